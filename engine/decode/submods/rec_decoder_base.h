#pragma once
// The recognition base: what the whole-item and streaming recognisers share. After the forced
// alignment has placed every expected phone in time, recognition decodes each aligned phone's
// frames against the phone and its error-list competitors, keeps every candidate with its score
// and turns the candidates into a confidence per phone ("gwpp": the log posterior of the aligned
// phone among its competitors, per-frame scores, each competitor's advantage capped). It builds
// the recognition paper through the tree maker, decides whether the item needs a further pass
// (the error-ratio check, the shared beam flag) and can re-split syllables whose inner boundary
// the alignment placed badly.
//
// Never made on its own (offline_rec, online_rec). Driven on the engine instance's worker thread
// through the sub-module life cycle; the decoder and the network managers live from first_run to
// clear; the recognition paper lives from init to fini and is rebuilt per item.
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/search/build_error_list_net.h"
#include "engine/decode/submods/fa_decoder_base.h"

class heap_mgr;
class network_mngr;
class paper_info_mgr_i;
namespace sres {
class err_list_res_i;
class pinyin_res_i;
}

namespace decinvoke {

class tree_base;
struct rec_tree_context;

using rec_lists = std::vector<std::vector<TPathLabel>>;

// The log-addition of two log values in double precision: m + ln(1 + e^d) with m the larger and
// d the difference (down to -23.02585, below which m alone), except that m below -5e9 gives
// -1e10. Inline: the adaptation engine's alignment spends most of its time here.
inline double rec_log_add(double a, double b) {
  const double m = a > b ? a : b;
  const double d = (a > b ? b : a) - m;
  if (m < -5000000000.0) return -10000000000.0;
  if (d < -23.02585) return m;
  return m + std::log(1.0 + std::exp(d));
}

namespace vctrl {

// The English form: the aligned phone's candidate is the first with phone code `code`; every
// candidate is summed except those whose name has more than two characters and ends in "en", "cn"
// or "na"; starting sum 0. FAIL (result untouched) for an empty list or no such candidate, else
// *result = -ln(sum of exp(min(score / D - base, cap))) with D the first candidate's frames (a
// first candidate of 0 frames: FAIL logged, *result 0.0).
int calc_gwpp(const std::vector<TPathLabel>& list, std::uint8_t code, float* result, float cap);
// The Chinese form: the candidate of the same name; every candidate of another name summed;
// starting sum 1.
int calc_gwpp(const std::vector<TPathLabel>& list, const TPathLabel& phone, float* result, float cap);

}  // namespace vctrl

// The alignment paper "fa_label_tree" (root, a "node" named "content", a "part", one "phone" a
// record: the record itself as "content", its frames as "beg_pos" and "end_pos") of the records
// from `from` on: 0; 259 "无效句柄" when a node cannot be made (the root's line logged).
int write_label_tree(paper_info_mgr_i* paper, heap_mgr* heap, std::vector<TPathLabel>* alignment, std::size_t from);

// The debug files' number: "%s%d.%03d" with "-" for values strictly between -1 and 0, the value
// truncated toward zero and three decimals rounded (|v| x 1000 + 0.5, modulo 1000).
std::string debug_number(float value);

class rec_decoder_base : public sub_module_base {
 public:
  explicit rec_decoder_base(const char* name);
  ~rec_decoder_base() override;

  int init() override;
  int fini() override;
  int reset() override { return 0; }
  int clear() override;
  // Reader "for_re", then update_worked_data, load_res, create_decoder (first non-zero code).
  int first_run(int pass) override;
  int update_calc_size() override { return 0; }
  // Publishes {name, recognition paper, true, false} in the worked-data list and registers the
  // paper in the record's recognition trees (once per item): 0, FAIL without record or paper.
  int update_worked_data() override;

  virtual void* check_name(const char* name);  // 16: the data published under that name
  virtual bool check_node(const char* name);   // 17: the flag recorded for that name
  virtual bool post_decode() { return false; }  // 18
  // 19: the error-ratio check; true only when the check itself failed (nothing recorded).
  virtual bool check_error_ratio();
  virtual int write_debug_files();  // 20

  int load_res();
  int create_decoder();
  sres::hmm_res_i* get_user_model(sres::hmm_res_i* base, sres::hmm_res_i* second);
  // The alignment paper "fa_label_tree" of the aligned phones from the cursor on.
  int get_cur_network_param(paper_info_mgr_i* paper, std::vector<TPathLabel>* alignment);
  int entire_rec(std::vector<TPathLabel>* alignment, rec_lists* lists);
  int solo_rec(std::vector<TPathLabel>* alignment, rec_lists* lists);
  int unit_rec(TPathLabel* record, std::vector<TPathLabel>* list);
  int calc_label_gwpp_en();
  int calc_label_gwpp_cn();
  // Syllable re-split (Chinese papers).
  int prepare_resplit();
  int second_split(std::vector<TPathLabel>* out, const std::vector<TPathLabel>& phones);
  int resplit_syllables();

  // Read access for the derived sub-modules and tests.
  std::vector<TPathLabel>* alignment() const { return alignment_; }
  void set_alignment(std::vector<TPathLabel>* alignment) { alignment_ = alignment; }
  rec_lists& candidate_lists() { return lists_; }
  int cursor() const { return cursor_; }
  void set_cursor(int cursor) { cursor_ = cursor; }
  bool ready_flag() const { return ready_; }
  paper_info_mgr_i* rec_paper() const { return rec_paper_; }
  paper_info_mgr_i* fa_paper() const { return fa_paper_; }
  tree_base* tree_maker() const { return tree_maker_.get(); }
  decinvoke_family::decinvoke_decoder_base* decoder() const { return decoder_.get(); }
  network_mngr* phone_manager() const { return phone_net_.get(); }
  network_mngr* syllable_manager() const { return syll_net_.get(); }
  sres::hmm_res_i* hmm() const { return hmm_; }
  sres::err_list_res_i* error_list() const { return err_list_; }
  // Where the debug files go: the instance's subfolder of the engine's log folder by default.
  void set_debug_folder(const std::string& folder) { debug_folder_ = folder; }
  // The tree maker's units: the alignment as the maker reads it (end frames inclusive; records of
  // no frame left out unless the word check inserted them). Position items pass unchanged.
  static std::vector<TPathLabel> maker_units(const std::vector<TPathLabel>& alignment);

 protected:
  const cfghelper_decinvoke* cfg() const { return cfg_; }
  int decode_type() const;
  // Chinese items ("tree_cn_common"): the expected-text manager, units with exclusive ends.
  bool chinese() const { return cfg_ && cfg_->sub_module.tree_maker == "tree_cn_common"; }
  // A network manager of the configured kind ("eot_manager": the expected-text manager, not
  // available here: null with a log line; anything else the common manager).
  virtual std::unique_ptr<network_mngr> make_manager(const std::string& kind);
  // The tree maker's context for this item, handed to the maker (its set_context).
  int ready_tree_maker();
  // Builds the recognition paper by type (1 whole, 2 incremental, other per sentence).
  int build_rec_paper(int type, bool final_call);

  const cfghelper_decinvoke* cfg_ = nullptr;
  // The units parameter sets load from (kept from init: the flow empties the record's references
  // between items): the category's module section, then the module's own unit.
  cfgunit* primary_unit_ = nullptr;
  cfgunit* fallback_unit_ = nullptr;
  std::unique_ptr<tree_base> tree_maker_;
  std::unique_ptr<rec_tree_context> context_;
  std::vector<TPathLabel> units_;  // what the maker reads (maker_units of the alignment)
  float scale_ = 1.0f;
  int dbn_skip_ = 0;
  int bucket_prune_ = 0;
  std::unique_ptr<network_mngr> phone_net_;
  std::unique_ptr<network_mngr> syll_net_;
  paper_info_mgr_i* rec_paper_ = nullptr;
  paper_info_mgr_i* fa_paper_ = nullptr;
  ring_reader<float>* reader_ = nullptr;
  std::string package_;
  sres::hmm_res_i* hmm_ = nullptr;
  sres::dict_res_i* dict_ = nullptr;
  sres::hmm_res_i* adp_hmm_ = nullptr;
  sres::err_list_res_i* err_list_ = nullptr;
  sres::pinyin_res_i* pinyin_ = nullptr;  // the Chinese maker's (pinyin_res)
  void* triphone_dict_ = nullptr;
  user_set_hold user_;
  void* dnn_ = nullptr;
  std::unique_ptr<decinvoke_family::decinvoke_decoder_base> decoder_;
  int cursor_ = 0;
  std::string text_a_, text_b_, text_c_;
  std::string rec_paper_name_;
  bool update_hmm_ = false;
  bool check_same_user_hmm_ = false;
  std::string user_model_name_ = "NODE_USER_MODEL";
  std::map<std::string, std::string> name_map_;
  int phone_wpp_attr_ = 0;
  int dp_attr_ = 0;
  std::vector<TPathLabel>* alignment_ = nullptr;
  rec_lists lists_;
  bool ready_ = false;
  std::unique_ptr<CBuildErrorListNet::TErrorParam> resplit_param_;
  std::string debug_folder_;
};

}  // namespace decinvoke
