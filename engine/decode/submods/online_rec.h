#pragma once
// The streaming recogniser ("on_1st_rec", "on_2nd_rec"): each time the alignment published under
// using_fa_module has grown it recognises the newly aligned phones, and at the end of the item what
// is left; it can add multitask scores (native, filler and Chinese-accent models), the one-best
// and runner-up phone of every recognised phone, the word-reading check (word_check.cpp: words the
// alignment read with a replacement reading, compared phone by phone with the regular readings)
// and the continuous-reading check (conti_read.cpp: pairs of words that may be read as one
// stretch, aligned again against their continuous readings), builds the recognition paper and
// records whether a further pass is wanted.
#include <string>
#include <vector>

#include "engine/decode/submods/rec_decoder_base.h"

class paper_info_mgr_i;

namespace decinvoke {

class online_rec : public rec_decoder_base {
 public:
  explicit online_rec(const char* name);
  ~online_rec() override;

  // Empties the candidate lists, takes the settings record of this name (52 with a log line when
  // there is none), then the base's.
  int init() override;
  int fini() override;
  int reset() override;
  int first_run(int pass) override;
  int run(int pass) override;
  int final_run(int pass) override;
  bool post_decode() override;

  virtual int fetch_alignment();  // 21
  // 22: the best competitor (one-best) and the best other candidate (runner-up) of every
  // recognised phone.
  virtual int calc_one_best(rec_lists* lists, std::vector<TPathLabel>* alignment);

  // Native and filler triphone scores of the recognised phones.
  int calc_native_scores();
  // Chinese-accent scores of the recognised phones.
  int calc_accent_scores();

  // The word-reading check over the phones from the cursor on (word_check.cpp): 0; FAIL when the
  // standard paper has no word list.
  int check_word_reading(std::vector<TPathLabel>* alignment);
  // gwpp, one-best and runner-up of a relabelled phone against its candidates: always 0.
  int rescore_phone(TPathLabel* phone, const std::vector<TPathLabel>& candidates, int begin_frame);

  // The continuous-reading check over the whole alignment (conti_read.cpp).
  int sent_conti_read_farec();
  int create_temp_tree(const std::string& text1, const std::string& text2, const std::vector<std::string>& list1,
                       const std::vector<std::string>& list2);

  const online_rec_param& settings() const { return settings_; }
  paper_info_mgr_i* temp_tree() const { return temp_tree_; }

  // One continuous-reading pair as the scan found it.
  struct conti_pair {
    int word1 = 0;
    int first_frame = 0, end_frame = 0;
    int first_record = 0, word1_last = 0, word2_last = 0;
    int filler_frames = 0;
  };
  // diff_like of the pair's opening record from the pair's own alignment (pair_path).
  int get_diff_like(const std::vector<DOMElement*>& words, const conti_pair& pair,
                    const std::vector<TPathLabel>& pair_path);

 private:
  int recognise(bool streaming);
  void release_score_rows();

  bool multitask_ = false;
  paper_info_mgr_i* temp_tree_ = nullptr;
  online_rec_param settings_;
  ring_reader<float>* score_reader_ = nullptr;
};

// The standard paper's word list (root "read_word": the "node" whose "node_name" is "word", else
// the one whose "node_name" is "content") and all "word" nodes below it in document order; false
// when the paper has no word list.
bool paper_word_nodes(paper_info_mgr_i* paper, std::vector<DOMElement*>* out);
// A text list (seri::str_arr) of a paper node, also from a loaded paper's block; empty when absent.
std::vector<std::string> paper_text_list(paper_info_mgr_i* paper, DOMElement* node, const char* name);

}  // namespace decinvoke
