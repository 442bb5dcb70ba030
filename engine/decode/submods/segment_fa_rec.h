#pragma once
// The segmenting alignment and recognition ("sfr"): free reading aligned piece by piece. The
// Trellis recognition ("trc") publishes its recognition tree sentence by sentence; each
// recognised sentence whose words were recognised confidently enough is force-aligned against
// exactly those words (its own frames), every aligned phone is measured against its error-list
// competitors (gwpp) and the aligned phones go through the tree maker into the recognition paper
// this sub-module publishes. When the book search ("search") runs in the same flow and found the
// passage that was read, the whole recording is aligned once against that passage instead
// (pronunciations from the package's "search_dict").
//
// Settings: [sfr\strategy] (scale, beam, the sentence selection), the shared [sub_module],
// [sub_module\res] and [sub_module\strategy] keys; networks from the sections "network_sfr"
// (sentences) and "network" (the passage). The steps that need no state are sfr_steps.h.
//
// Driven on the engine instance's worker thread; the decoder and network manager live from
// first_run to clear, the recognition paper from init to fini (kept past clear while the
// evaluation tree holds it).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/decode/decinvoke/sub_module_base.h"
#include "engine/decode/search/viterbi_decode.h"
#include "engine/decode/submods/fa_decoder_base.h"

class network_mngr;
class paper_info_mgr_i;
template <class T>
class ring_reader;
namespace sres {
class dict_res_i;
class err_list_res_i;
class hmm_res_i;
}  // namespace sres
namespace decinvoke_family {
class decinvoke_decoder_base;
}

namespace decinvoke {

class tree_base;
struct rec_tree_context;

class segment_fa_rec : public sub_module_base {
 public:
  // The cap of a competitor's advantage in the gwpp.
  static constexpr float k_gwpp_cap = 8.0f;

  explicit segment_fa_rec(const char* name);
  ~segment_fa_rec() override;

  // Settings, the tree maker ("tree_en_common" with its three papers, "tree_cn_common") and the
  // consumed-frame count: 0; 1570 without a paper manager; 6 for another maker.
  int init() override;
  // clear; the recognition paper and the user set let go: 0.
  int fini() override;
  int reset() override { return 0; }
  // Decoder, network manager and parameters freed, the item's papers and tree maker let go (made
  // again by the next first_run), the new words forgotten: 0.
  int clear() override;
  // Readers, the recognition tree and text source, resources, the paper's new words, decoder
  // set-up and NODE_REC_CALCU_SIZE: the first non-zero code.
  int first_run(int pass) override;
  // The sentences recognised since the last call (nothing while a book search runs in the flow).
  int run(int pass) override;
  // The user set, then the passage found by the search (global alignment) or the remaining
  // sentences.
  int final_run(int pass) override;
  // NODE_REC_CALCU_SIZE under the current item pointing to the consumed-frame count.
  int update_calc_size() override;
  // Publishes the recognition paper (worked data and the record's recognition trees): 0.
  int update_worked_data() override;

  int load_res();
  // Handles the recognised sentences not yet done (`section`: the network section); a failed
  // sentence is logged and the next one handled: 0.
  int sel_tre_map_data(const char* section);
  void mark_search_verdict(bool found);
  // Aligns words over frames [first, last] of the item: 0 (an empty path too) or the first
  // failure's code.
  int do_sent_farec(const std::vector<std::string>& words, std::int32_t first, std::int32_t last,
                    const char* section);
  // Aligns the whole item against a passage (sentences split at ",.?!", words at spaces).
  int do_global_farec(const std::string& passage, const char* section);
  // A word's pronunciations: customer dictionary, the paper's new words, embedded dictionary.
  int get_vocabulary_from_res(const std::string& word, std::vector<std::string>* prons);

  // Read access for tests.
  paper_info_mgr_i* rec_paper() const { return result_paper_; }
  paper_info_mgr_i* std_paper() const { return std_paper_; }
  const std::vector<TPathLabel>& last_path() const { return path_; }
  int sentences_done() const { return sentences_done_; }
  std::int32_t consumed_frames() const { return calc_size_ ? *calc_size_ : 0; }
  const std::map<std::string, std::string>& new_words() const { return new_words_; }
  // Where the debug files go: the instance's subfolder of the engine's log folder by default.
  void set_debug_folder(const std::string& folder) { debug_folder_ = folder; }

 private:
  int build_std_paper(const std::vector<std::string>& words);
  int build_passage_paper(const std::string& passage);
  int build_network(const char* section);
  int post_process(std::vector<TPathLabel>* path, std::int32_t offset, std::int32_t last);
  // The neural per-label sums (decode type 2) over the path's frames plus offset.
  void sum_neural_scores(std::vector<TPathLabel>* path, std::int32_t offset);
  // The hidden-value sums (decode type 3): each frame's 16-bit hidden vector from the hidden-value
  // reader through the output layer the item's network parameters describe, less the network's
  // priors. Without the layer, the priors or a frame's vector, nothing is added.
  void sum_hidden_values(std::vector<TPathLabel>* path, std::int32_t offset);
  void write_debug_files(const std::vector<TPathLabel>& path, const std::vector<std::vector<TPathLabel>>& lists) const;
  int load_new_words();
  int setup_decoder();
  int make_papers();
  sres::hmm_res_i* get_user_model(sres::hmm_res_i* base, sres::hmm_res_i* second);

  const cfghelper_decinvoke* cfg_ = nullptr;
  cfgunit* primary_unit_ = nullptr;
  cfgunit* fallback_unit_ = nullptr;
  std::unique_ptr<tree_base> tree_maker_;
  std::unique_ptr<rec_tree_context> context_;
  paper_info_mgr_i* std_paper_ = nullptr;
  paper_info_mgr_i* label_paper_ = nullptr;
  paper_info_mgr_i* result_paper_ = nullptr;
  paper_info_mgr_i* rec_tree_ = nullptr;
  paper_info_mgr_i* text_source_ = nullptr;
  std::string package_;
  sres::hmm_res_i* hmm_ = nullptr;
  sres::dict_res_i* dict_ = nullptr;
  sres::err_list_res_i* error_list_ = nullptr;
  sres::dict_res_i* embed_dict_ = nullptr;
  sres::dict_res_i* customer_dict_ = nullptr;
  void* dnn_ = nullptr;
  std::map<std::string, std::string> new_words_;
  ring_reader<float>* score_reader_ = nullptr;
  ring_reader<float>* hidden_reader_ = nullptr;
  ring_reader<float>* reader_ = nullptr;
  std::unique_ptr<decinvoke_family::decinvoke_decoder_base> decoder_;
  std::unique_ptr<network_mngr> manager_;
  std::string section_ = "network_sfr";
  float scale_ = 1.0f;
  std::int32_t beam_ = 0;
  std::int32_t dbn_skip_ = 0;
  bool check_same_user_hmm_ = false;
  std::string user_model_name_;
  user_set_hold user_;
  std::int32_t cut_exp_phone_ = 0;
  int sentences_done_ = 0;
  std::int32_t* calc_size_ = nullptr;
  std::vector<TPathLabel> path_;
  std::vector<TPathLabel> units_;
  std::string debug_folder_;
};

// Installs the maker of the segmenting alignment ("sfr") into the factory's row (once per library).
void install_sfr_submod();

}  // namespace decinvoke
