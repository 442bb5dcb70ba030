#pragma once
// The English recognition-paper maker. It reads the item's paper when it gets its context,
// turns the decoded units into word records (a word's label is its paper text with the paper
// sentence and word place the decoder claims, "%s_%d_%d"), aligns them with the paper's word
// labels by the word-string aligner (replace score -1000.0, so a word at the wrong place comes
// out inserted plus missing, never replaced), and writes aligned sentences into the recognition
// paper: class-1 nodes for the paper (sentence, word, syll, phone), class 2 for silences and 3 for
// other units shown as words between paper words.
//
// Builds: the whole paper with one alignment (create_rec_paper), one alignment per sentence over
// the whole result (create_rec_paper_dp_by_sent), sentence by sentence while units arrive
// (create_rec_by_sent; the final call also inserts unread sentences and merges repeated ones into
// a neighbour), and one sentence from the Trellis one-best words with their confusion-network
// cells (create_rec_paper_by_onebest). Failures are logged; nothing written is rolled back.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/decode/rectree/tree_base.h"
#include "engine/text/paper/string_dp.h"
#include "engine/text/textproc/seri_arrays.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;

namespace decinvoke {

// One recognised or paper word of an aligned sentence.
struct rec_word_item {
  std::int32_t first_unit = 0;
  std::int32_t last_unit = 0;
  std::int32_t dp = 0;
  std::int32_t index = 0;
  std::int32_t global_index = 0;
  std::int32_t property = 0;
  std::int32_t fuzzy_phone_count = 0;
  std::int32_t video_beg = 0;
  std::int32_t video_end = 0;
  float score = 0.0f;
  std::string content;
  std::string replace;
  seri::str_arr symbol;
  seri::str_arr continuas_symbol;
  bool ignore_prev = false;
  bool ignore_next = false;
  std::string add_phone;
};

struct rec_sent_item {
  std::int32_t index = 0;
  std::int32_t kind = 1;
  bool valid = true;
  std::int32_t dp = 0;
  std::vector<rec_word_item> words;
};

class tree_en_common : public tree_base {
 public:
  tree_en_common();
  ~tree_en_common() override;

  // Keeps the context, sets the flags and reads the paper. 0.
  int set_context(rec_tree_context* context) override;
  int create_rec_paper_by_onebest() override;
  int create_rec_by_sent(bool final_call) override;
  int create_rec_paper() override;
  int create_rec_paper_dp_by_sent() override;
  // Forgets the paper (arrays, sentence map, text); the incremental state stays.
  int clear() override;
  void set_rec_units(const std::vector<decoded_unit>* units) override { units_ = units; }
  void set_onebest(const std::vector<onebest_word>* words, const std::vector<cn_slot>* slots) override {
    onebest_ = words;
    cn_ = slots;
  }

  // Writes one sentence record into the recognition paper (also used by the builds).
  int inset_sent(const rec_sent_item& sent, bool last_sentence);
  // Inserts unread paper sentence i at position among the root's children, its words missing.
  int insert_del_sent(int i, int position);

  const std::string& paper_text() const { return paper_text_; }
  int sentence_count() const { return static_cast<int>(paper_sents_.size()); }
  int word_count() const { return static_cast<int>(paper_words_.size()); }
  const std::vector<rec_sent_item>& sentence_records() const { return sent_items_; }
  // The sentence alignment of the last final incremental call.
  const std::vector<dp::align_entry>& sentence_alignment() const { return sent_entries_; }

 private:
  struct label_group {
    int index = 0;
    std::vector<std::string> labels;
    std::vector<float> scores;
  };

  void read_paper();
  const decoded_unit* unit(int i) const;
  int unit_count() const;
  bool root_is_read_word() const;
  DOMElement* ensure_root(int* rc);
  int get_word_from_paper(int global_index, rec_word_item* out);
  int get_word_from_paper(int sentence, int place, rec_word_item* out);
  void fill_from_paper_word(DOMElement* word, rec_word_item* out);
  int get_paper_labels(std::vector<label_group>* groups);
  // Walks the units from first and makes word records (grouped per sentence when grouped).
  int split_units(int first, bool final_call, bool incremental, std::vector<label_group>* groups);
  int align(const std::vector<std::string>& reference, const std::vector<std::string>& hypothesis,
            const std::vector<float>& scores);
  int adjust_sent(const std::vector<dp::align_entry>& entries, int sentence, rec_sent_item* out);
  int adjust_rec_sents(const std::vector<dp::align_entry>& entries);
  float sent_score(const rec_sent_item& s) const;
  int align_sents();
  int update_sent_dp();
  int merge_extra_sent(std::size_t position, int code);
  int copy_word_to_sent(DOMElement* word, DOMElement* sentence, int position, int code, bool keep_v);

  // Writers of inset_sent.
  void show_units_as_words(DOMElement* sentence, int end_exclusive);
  int write_word_with_units(DOMElement* sentence, const rec_word_item& w, std::uint32_t* running_end);
  int write_missing_word(DOMElement* sentence, const rec_word_item& w, std::uint32_t position);
  int write_other_kind(const rec_sent_item& sent);
  void mark_sentence_phones(DOMElement* sentence);
  void write_phone(DOMElement* syll, const decoded_unit& u, std::int32_t word_code);
  void write_paper_word_attrs(DOMElement* node, const rec_word_item& w);

  // The paper.
  std::string paper_text_;
  std::vector<DOMElement*> paper_sents_;
  std::vector<DOMElement*> paper_words_;
  std::map<DOMElement*, int> sent_first_word_;

  const std::vector<decoded_unit>* units_ = nullptr;
  const std::vector<onebest_word>* onebest_ = nullptr;
  const std::vector<cn_slot>* cn_ = nullptr;
  dp::string_dp dp_;

  // Incremental state.
  int consumed_ = 0;
  std::size_t written_ = 0;
  std::vector<label_group> rec_groups_;
  std::size_t aligned_groups_ = 0;
  std::vector<rec_word_item> rec_words_;
  std::vector<label_group> paper_groups_;
  std::vector<rec_sent_item> sent_items_;
  std::vector<DOMElement*> sent_nodes_;  // the sentence node each written record made
  std::size_t rec_word_pos_ = 0;
  int last_unit_ = -1;  // the last consumed unit, -1 for none
  std::vector<dp::align_entry> sent_entries_;
};

}  // namespace decinvoke
