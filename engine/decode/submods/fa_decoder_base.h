#pragma once
// The forced-alignment base: what the alignment sub-modules share. It reads its settings, finds
// the HMM set, dictionary and optional neural and pinyin resources in the configured package,
// creates the decoder wrapper and network manager, builds the expected-text network, feeds the
// frames that have arrived to the decoder, keeps the aligned path (published under the
// sub-module's name in the worked-data list) and writes the label file. The speaker-adapted
// ("user") HMM set is made from the item's user model on request.
//
// Driven on the engine instance's worker thread through the sub-module life cycle; the decoder
// and network manager live from first_run to clear.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/data_buffer.h"
#include "engine/decode/decinvoke/sub_module_base.h"
#include "engine/decode/search/build_net_node.h"
#include "engine/decode/search/viterbi_decode.h"
#include "engine/decode/submods/user_hmm_helper.h"

class cfghelper_decinvoke;
class cfgunit;
class network_mngr;
template <class T>
class ring_reader;
namespace sres {
class hmm_res_i;
class dict_res_i;
class res_if;
}  // namespace sres
namespace decinvoke_family {
class decinvoke_decoder_base;
}

namespace decinvoke {

// The frame reader's seek (engine/data/data_buffer.h).
using ::seek_frame;

// The resource `name` of package `package` (an sres::SRes_Resource), or null when the package
// manager, the package or the resource is missing.
void* find_package_res(const std::string& package, const std::string& name);
// Its typed interface (what query_if gives), or null.
sres::res_if* find_package_if(const std::string& package, const std::string& name);

// The log texts of one caller of make_user_model (each a printf format where it takes a name).
struct user_model_texts {
  const char* no_handle;      // no user-model record on the item's node
  const char* no_matrix;      // %s: the entry name
  const char* bad_matrix;     // the entry's matrix is not the package's resource
  const char* timer;          // the timed scope of the update
  const char* update;         // %s: the set's name, when the helper is asked
  const char* updating;       // %s: the set's name, when a copy is made
  const char* copy_failed;    // the copy could not be made (1299 registered)
  const char* update_failed;  // the transform could not be applied
};

// What a sub-module holds of its speaker-adapted set: the set in use, the helper's shared
// reference, and whether the set was made for this sub-module alone (released by it).
struct user_set_hold {
  sres::hmm_res_i* set = nullptr;
  submods::hmm_set_ptr shared;
  bool own = false;
};

// The speaker-adapted copy of `base` made from the item's NODE_USER_MODEL entry `entry_name`
// (its matrix must be the resource of that name in `package`), named "hmm_res_<identity>"; with
// `check_same`, the process's helper keeps it and hands the same user's set out again. Null when
// any step fails (logged with the caller's texts). A copy made before for this sub-module alone
// is released first (*in_use falls back to `base` when it was that copy).
sres::hmm_res_i* make_user_model(submod_data* data, const std::string& package, const std::string& entry_name,
                                 bool check_same, sres::hmm_res_i* base, sres::hmm_res_i* second,
                                 sres::hmm_res_i** in_use, user_set_hold* hold, const user_model_texts& texts);

// The flag recorded for a sub-module's name in the record (false for "NULL", "" or no record).
bool submod_flag(const submod_data* data, const char* name);

class fa_decoder_base : public sub_module_base {
 public:
  explicit fa_decoder_base(const char* name);
  ~fa_decoder_base() override;

  // Copies the settings (kept for the module instance's life): 0.
  int init() override;
  // clear, then forgets decoder, counter, reader and the record: 0.
  int fini() override;
  int reset() override { return 0; }
  // Frees manager and decoder, lets the user set go, empties the results and the item's state
  // (frame counter and reader included): 0.
  int clear() override;
  int run(int) override { return 0; }
  // Reader "for_vc", vector-mode bindings, then update_worked_data, load_res, create_decoder:
  // the first non-zero code.
  int first_run(int pass) override;
  int final_run(int) override { return 0; }
  int update_calc_size() override { return 0; }
  // Publishes {name, &results} in the record's worked-data list (once): 0, FAIL without a record.
  int update_worked_data() override;

  virtual int fa_calc();                          // 16
  virtual int fa_calc_rest();                     // 17
  virtual bool check_node(const char* name);      // 18
  virtual bool is_ready() { return true; }        // 19
  virtual int write_debug_files();                // 20
  virtual int load_res();                         // 21

  // The wrapper of the HMM set's model form (and the manager); 52 for an unknown manager.
  int create_decoder();
  // Builds the expected-text network of the item from the configuration section `section`; OK
  // at once without a manager; FAIL for an empty or unknown net_type.
  int build_network(const char* section);
  // The beam of this pass, kept over the passes of the item (never shrinking).
  int sync_beam();
  // Stops the streaming search and takes its best path into `path`, or (path by sentence: the
  // path came sentence by sentence through the callback) into a list that is dropped; the codes
  // or-ed, 0 without a decoder.
  int end_streaming_search(std::vector<TPathLabel>* path);
  // Hands the decoder what decode type 3 scores with: the neural resource, the shared
  // hidden-data objects, the skip switch and the row cache (made empty when missing).
  int pass_hidden_data(decinvoke_family::decinvoke_decoder_base* d);
  // The per-frame value table summed into the results (when the table has entries).
  void sum_frame_values();
  // The speaker-adapted copy of `base` (tables shared with `second`), or null.
  sres::hmm_res_i* get_user_model(sres::hmm_res_i* base, sres::hmm_res_i* second);

  // Read access.
  const std::vector<TPathLabel>& results() const { return results_; }
  std::vector<TPathLabel>& mutable_results() { return results_; }
  decinvoke_family::decinvoke_decoder_base* decoder() const { return decoder_.get(); }
  network_mngr* manager() const { return manager_.get(); }
  sres::hmm_res_i* hmm() const { return hmm_; }
  sres::hmm_res_i* user_hmm() const { return user_hmm_; }
  int frame_counter() const { return counter_; }
  int beam() const { return beam_; }
  float scale() const { return scale_; }
  const std::string& package() const { return package_; }
  const std::string& user_model_name() const { return user_model_name_; }
  bool second_pass() const { return second_pass_; }
  // Where the label file goes: the engine's log folder by default (a subfolder per instance).
  void set_label_folder(const std::string& folder) { label_folder_ = folder; }

 protected:
  // The configuration record kept from init (the shared record loses it between items).
  const cfghelper_decinvoke* cfg() const { return cfg_; }
  int decode_type() const;
  bool use_vec_buf() const;
  // Positions the feature reader at the frame counter; the frame's values or null.
  const float* seek_feature();

  float scale_ = 1.0f;
  int beam_ = 300;
  int dbn_skip_ = 0;
  int cut_exp_phone_ = 0;
  int bucket_prune_ = 0;
  std::unique_ptr<network_mngr> manager_;
  ring_reader<float>* reader_ = nullptr;
  bool realtime_decision_ = false, give_path_ = false, realtime_check_ = false, path_by_sent_ = false;
  float track_threshold_ = 3.0f;
  bool track_flag_a_ = false, track_flag_b_ = true;
  int counter_ = 0;
  std::string package_;
  sres::hmm_res_i* hmm_ = nullptr;
  sres::hmm_res_i* user_hmm_ = nullptr;
  submods::hmm_set_ptr user_hold_;
  bool own_user_set_ = false;  // user_hmm_ made for this instance alone
  sres::dict_res_i* dict_ = nullptr;
  void* dnn_ = nullptr;
  const float* dnn_frame_ = nullptr;
  void* pinyin_ = nullptr;
  std::unique_ptr<decinvoke_family::decinvoke_decoder_base> decoder_;
  std::vector<TPathLabel> results_;
  const float* hid_frame_ = nullptr;
  const std::vector<const float*>* score_vector_ = nullptr;
  bool update_hmm_ = false;
  std::string text_a_, text_b_;
  std::string user_model_name_ = "NODE_USER_MODEL";
  int check_same_user_hmm_ = 1;
  bool second_pass_ = false;
  int row_delay_ = 0;
  std::int32_t* calc_size_ = nullptr;  // score rows computed so far (vector mode)
  std::int32_t* skip_flag_ = nullptr;  // the DNN-skip phase (vector mode)

 private:
  const cfghelper_decinvoke* cfg_ = nullptr;
  cfgunit* primary_unit_ = nullptr;
  cfgunit* fallback_unit_ = nullptr;
  std::string label_folder_;
};

}  // namespace decinvoke
