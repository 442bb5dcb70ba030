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

#include "engine/decode/decinvoke/sub_module_base.h"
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

// Positions a frame reader at frame `index` of its buffer (counted from the buffer's first frame,
// released frames included) and copies that frame: its values, or null when the frame has been
// released or has not arrived. Readers shared by several sub-modules may be sought in any order.
const float* seek_frame(ring_reader<float>* reader, int index);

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
