#pragma once
// The Trellis recognition ("trc"): what the student said, recognised without assuming the
// expected text. Per item it makes the decoder's resources fit the paper (a private copy of the
// dictionary and lexicon tree holding the paper's new words; forward and backward models merged
// from the general ones and the paper's own, or the general ones as they are), opens the Trellis
// decoder through its wrapper, feeds it the item's frames in utterances of at most
// max_segment_len frames cut from the voice-activity segments, and after every utterance hands
// the one-best words and the confusion network to the English tree maker, which grows the
// recognition tree (tree type 2) that the flow hangs below the item. Each utterance's words can
// go to the client at once (event 14). At the end of the item the one-best and the confusion
// network are written as texts on the tree's root ("one_best", "cn_net") and, in study mode, the
// edit distance and the LCS ratio of the recognised against the aligned tokens ("edit_dist",
// "integrity_lcs_ratio").
//
// With [trc\strategy] is_use_speech_network and the package's speech network (the w2v_model
// resource that [off_ctc_rec] model_res names,
// run on [off_ctc_rec] threads) and the English tree maker, the item's end hears the whole
// recording once more through the network (trvd_neural.h): its words, over the same private
// dictionary and weighed by the same final forward model, replace the decoder's one-best, its
// confusion bins and the tree's sentences (one an utterance of the cutting: a word goes to the
// utterance its first frame falls in). Such an item is not fed to the decoder at all (its words
// would all be replaced), unless is_realtime_get_onebest asks for each utterance's words as it
// ends (events 14, the decoder's text) or the item is measured in study mode. Without the
// network or with a model that does not load the decoder hears the item as before; when the
// network's pass fails at the end, the decoder decodes the item then. While the audio comes (run)
// the network's windows of a long answer run on it ([off_ctc_rec] stream, network_stream.h).
//
// Resource names: the private dictionary "trvd_dict_<u>0x<tid>", the private tree
// "trvd_lexnet_<u>0x<tid>" (u a fresh unique text, tid the thread id; the names are stored under
// "trvd_dict_node_name" and "trvd_lexnet_node_name" below the item), the paper's models
// "user_forward_lm_<u>" / "user_backward_lm_<u>" (released at the end of load_network), the final
// models "final_forward_lm_<u>" / "final_backward_lm_<u>" (each instance its own: a shared plain
// name raced between instances) or, with is_check_same_lm, "forward_lm_<md5>_<u>" /
// "backward_lm_<md5>_<u>" (released when the next item makes new ones, and at fini); the user's
// acoustic model "hmm_res_<identity>" (with is_check_user_hmm).
//
// Driven on the engine instance's worker thread; nothing here takes a lock but the resource
// package's own.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/decode/ctc/ctc_beam.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/sub_module_base.h"
#include "engine/decode/rectree/tree_base.h"
#include "engine/decode/submods/fa_decoder_base.h"
#include "engine/decode/submods/network_stream.h"
#include "engine/decode/submods/trvd_feed.h"
#include "engine/decode/trellis_dec/cn_builder.h"
#include "engine/nn/w2v/w2v_model.h"
#include "engine/trellis/trellis_api.h"
#include "engine/trellis/trvd_types.h"

class cfghelper_decinvoke;
class paper_info_mgr_i;
namespace sres {
class hmm_res_i;
class dbn_res_i;
class trvd_dict_res_i;
class trvd_lexnet_res_i;
class trvd_lm_res_i;
}  // namespace sres
namespace decinvoke_family {
class decinvoke_trellis_dec;
class trvd_state_map_i;
}  // namespace decinvoke_family

namespace decinvoke {

// One-best records ready for the tree maker: times moved by offset and each word's "gwpp" its
// posterior probability in [0, 1] (the posterior of the same word in a confusion-network bin
// overlapping the word's frames; without one the decoder's own confidence). The free-text
// features compare it with confidences such as their "rec_threshold" (0.85), so it stays linear.
std::vector<onebest_word> onebest_for_tree(const std::vector<trvd_word_result>& words, const std::vector<trvd_cn_bin>& bins,
                                           int offset);
// The confusion-network bins as the tree maker's slots: each entry's word, its first and last
// frame (moved by offset, held in 16 bits) and its posterior.
std::vector<cn_slot> slots_for_tree(const std::vector<trvd_cn_bin>& bins, int offset);

class trvd_rec : public sub_module_base {
 public:
  explicit trvd_rec(const char* name);
  ~trvd_rec() override;

  int init() override;
  int fini() override;
  int reset() override;
  int clear() override;
  int run(int pass) override;
  int first_run(int pass) override;
  int final_run(int pass) override;
  int update_calc_size() override { return 0; }
  // Publishes the recognition tree in the record (its trvd_tree); reads NODE_DNN_STATESCORE's
  // "NODE_DNN_IS_NEED_VAD_INFO" (0), or FAIL with a warning when the item has no such node.
  int update_worked_data() override;

  // The per-paper resources (trvd_resources.cpp).
  int load_res();
  int load_network();

  // Read access for tests.
  paper_info_mgr_i* tree() const { return tree_; }
  const std::vector<trvd_word_result>& one_best() const { return one_best_; }
  const std::vector<trvd_cn_bin>& cn() const { return cn_; }
  sres::hmm_res_i* hmm() const { return hmm_; }
  sres::trvd_dict_res_i* dict() const { return dict_; }
  sres::trvd_lexnet_res_i* lexnet() const { return lexnet_; }
  sres::trvd_lm_res_i* final_forward() const { return final_fwd_; }
  sres::trvd_lm_res_i* final_backward() const { return final_bwd_; }
  sres::trvd_lm_res_i* base_forward() const { return base_fwd_; }
  // The item's words are the speech network's (its end reached with the network).
  bool heard_by_network() const { return heard_by_network_; }
  // The decoder was left out of the item (the network was to hear it).
  bool decoder_left_out() const { return skip_decoder_; }
  const std::string& dict_name() const { return dict_name_; }
  const std::string& lexnet_name() const { return lexnet_name_; }
  const std::string& merged_forward_name() const { return merged_fwd_name_; }
  const std::string& merged_backward_name() const { return merged_bwd_name_; }
  const float* scales() const { return scales_; }
  int max_segment_len() const { return cutter_.max_len(); }
  bool sentence_models() const { return has_sent_models_; }
  decinvoke_family::decinvoke_trellis_dec* decoder() const { return decoder_.get(); }
  // Where the debug files and merged model texts go (the instance's subfolder of the engine's
  // log folder by default).
  void set_debug_folder(const std::string& folder) { debug_folder_ = folder; }

 private:
  class steps;
  friend class steps;

  bool study() const { return calc_edit_dist_; }
  // Study mode with a paper lacking a sentence model: the item is passed over.
  bool passed_over() const { return calc_edit_dist_ && !has_sent_models_; }
  int make_wrapper();
  int make_tree_maker();
  int start_decode();
  int end_decode(int offset);
  bool feed_frame(int n, bool last);
  int frames_held() const;
  // The voice-activity segments of the item (at the end of the item, final, the open part is
  // closed at the last frame held).
  trvd_feed::segments item_segments(bool final) const;
  int store_measures(DOMElement* root);
  // The item heard by the speech network in place of the decoder's results (trvd_rec_neural.cpp);
  // false, nothing changed, without the network or when its pass fails.
  bool hear_by_network();
  // Whether the item's end will find the speech network (loading it at its first use).
  bool network_ready();
  // The item's audio so far to the network's stream (network_ready's network).
  void feed_network();
  // The sentences of the tree made again from one_best_ and cn_, one a decoded utterance.
  int remake_sentences();
  DOMElement* tree_root();
  std::string debug_path(const char* file) const;
  // Releases the resources this instance made (the acoustic copy unless the cache holds it, the
  // private dictionary and tree, the final models unless they are the general ones or named from
  // the paper).
  void release_private();
  void release_paper_models();
  void release_merged();

  // Configuration copies.
  const cfghelper_decinvoke* cfg_ = nullptr;
  int trvd_type_ = 0;
  float ac_scale_ = 0;
  int lm_scale_ = 0;
  bool dbn_skip_ = false, output_result_ = false, output_str_ = false, use_vec_buf_ = false, fini_merged_lm_ = false,
       calc_edit_dist_ = false, realtime_onebest_ = false;
  float costs_[5] = {};
  std::string package_, user_model_name_;

  // Flags while working.
  bool has_sent_models_ = false;
  bool need_vad_info_ = false;
  bool common_lm_ = false;
  bool named_from_paper_ = false;
  bool release_final_at_clear_ = false;

  // Resources.
  sres::hmm_res_i* hmm_ = nullptr;
  user_set_hold user_;
  sres::trvd_dict_res_i* dict_ = nullptr;
  sres::trvd_lexnet_res_i* lexnet_ = nullptr;
  sres::trvd_lm_res_i* base_fwd_ = nullptr;
  sres::trvd_lm_res_i* base_bwd_ = nullptr;
  sres::trvd_lm_res_i* paper_fwd_ = nullptr;
  sres::trvd_lm_res_i* paper_bwd_ = nullptr;
  sres::trvd_lm_res_i* final_fwd_ = nullptr;
  sres::trvd_lm_res_i* final_bwd_ = nullptr;
  sres::dbn_res_i* dnn_ = nullptr;
  std::unique_ptr<decinvoke_family::trvd_state_map_i> cost_weight_;
  std::string dict_name_, lexnet_name_, merged_fwd_name_, merged_bwd_name_;

  std::unique_ptr<decinvoke_family::decinvoke_trellis_dec> decoder_;
  std::unique_ptr<tree_base> tree_maker_;
  rec_tree_context context_;
  rec_tree_params tree_params_;
  std::unique_ptr<rec_word_dict> word_ids_;
  paper_info_mgr_i* tree_ = nullptr;

  ring_reader<float>* reader_ = nullptr;
  ring_reader<float>* score_reader_ = nullptr;
  trvd_feed::segmenter cutter_{trvd_feed::k_longest_utterance};
  float scales_[43] = {};
  std::int16_t frame_[trvd_feed::k_frame_values] = {};
  int utterances_ = 0;
  std::vector<int> utterance_offsets_;  // the first frame of each decoded utterance
  std::string model_res_;
  decinvoke_ctc_load_options net_load_;  // how the network is loaded ([off_ctc_rec\load])
  w2v::pass_options net_pass_;  // the network pass's threads, products and time bound ([off_ctc_rec])
  bool net_stream_on_ = false;  // [off_ctc_rec] stream
  w2v::stream_options net_cut_;  // how the stream cuts the audio
  network_stream net_stream_;   // the network's pass while the audio comes
  ctc::beam_options beam_;       // the search over its letters ([off_ctc_rec\beam])
  bool told_no_model_ = false;
  bool heard_by_network_ = false;
  bool skip_decoder_ = false;  // the network is to hear the item: the decoder is not fed
  bool use_network_ = false;   // [trc\strategy] is_use_speech_network

  // The item's results.
  std::vector<trvd_word_result> one_best_;
  std::deque<trvd_cn_entry> cn_cells_;  // copies of the cells the columns point to
  std::vector<trvd_cn_bin> cn_;
  std::vector<trvd_lat_node> lat_nodes_;
  std::vector<trvd_lat_arc> lat_arcs_;
  std::string rec_text_, ref_text_;
  float edit_dist_ = 0, lcs_ratio_ = 0;
  std::string debug_folder_;
};

// Installs the maker of "trc" into the decoding module's factory.
void install_trc_submod();

}  // namespace decinvoke
