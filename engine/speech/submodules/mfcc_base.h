#pragma once
// The common base of the MFCC sub-modules: owns the MFCC front end, the worked-audio reader
// "formfcc" (400-sample frames every 160 samples) that feeds it, and the three feature buffers it
// publishes under the current item: raw MFCC (NODE_ORI_MFCC), first-pass normalised MFCC
// (NODE_WORKED_MFCC) and raw filter banks (NODE_ORI_FTBK, and NODE_WORKED_FTBK for "read_word",
// whose filter banks hold 24 values per stream; other categories 40 and NODE_WORKED_FTBK stays
// without content). It also holds the first mean normaliser and the initial cepstral means.
//
// The base never adds noise (ADDNOISE of section mfcc is not copied). Derived sub-modules install
// the front end's frame callbacks after first_run and decide how the normaliser runs. A partial
// frame at the end of the audio is never computed. One evaluation thread at a time.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/data/data_buffer.h"
#include "engine/speech/featbuf/cmn.h"
#include "engine/speech/frontend/mfcc.h"
#include "engine/speech/frontend/mfcc_cfg.h"
#include "engine/speech/submodules/sub_module_base.h"

class mfcc_buffer;
class ftbk_buffer;
class heap_mgr;

namespace speechproc {

class mfcc_base : public sub_module_base {
 public:
  static constexpr std::uint32_t k_audio_frame_bytes = 800;

  mfcc_base();
  ~mfcc_base() override;

  // clear_members, a new front end with the configured settings (load_cfg), the initial means,
  // the front end's init (its code, logged) and the first normaliser's init: 0, or 23 "无效配置"
  // for an unknown initial_cmn_name, or 517 "空指针" without a configuration.
  int init() override;
  int fini() override;
  int run(int) override;
  // update_worked_data, the reader "formfcc", load_res, output_to_tree, the readers of the three
  // buffers and the front end's start: 0 or the failing step's code (517 without a reader; 23
  // when the filter-bank buffer's width is not the front end's FTBKNUMCEPS + 1).
  int first_run(int) override;
  // frame_calc, then the front end's end of input.
  int final_run(int) override;
  // Returns the three buffers to their pool (readers closed, input finished), deletes the front
  // end and empties the first normaliser. 0.
  int clear() override;
  int output_to_tree() override;
  // The base step, then the item's user model (content of NODE_USER_MODEL, a float array whose
  // first 13 values are the stored cepstral mean), null when absent.
  int update_worked_data() override;

  virtual void clear_members();
  virtual int load_res() { return 0; }
  // Copies section mfcc into the front-end record, all but TARGETKIND and ADDNOISE.
  virtual int load_cfg();
  // Every whole frame the reader holds through the front end, one step (160 samples) at a time.
  virtual int frame_calc();

  // Selects the initial means: 0, or 23 "无效配置" (logged) for an unknown name.
  int get_initial_cmn(const char* name);

  const mfcc_cfg& cfg_record() const { return cfg_; }
  std::int32_t frames_computed() const { return frame_count_; }
  mfcc_ns::mfcc* frontend() const { return mfcc_proc_.get(); }
  mfcc_buffer* ori_mfcc() const { return mfcc_ori_buf_; }
  mfcc_buffer* cmn_mfcc() const { return mfcc_cmn_buf_; }
  ftbk_buffer* ori_ftbk() const { return ftbk_ori_buf_; }
  const float* initial_mean() const { return initial_mean_; }
  const float* initial_ftbk_mean() const { return initial_ftbk_mean_; }
  float* user_model() const { return user_model_; }

 protected:
  // The last component of the current item's category path ("" without one).
  virtual std::string category_name();
  heap_mgr* tree_pools() const;
  // The registry the held buffers came from (set by output_to_tree).
  heap_mgr* held_pools() const;
  // Appends a front-end frame to a buffer (all its values).
  static void append_frame(feature_buffer<float>* buf, const float* values);
  // What the sub-modules' frame callbacks share, for the sub-module self (the callback's user
  // value): a front-end MFCC frame to the raw-MFCC buffer and the first normaliser; a filter-bank
  // frame to the raw filter-bank buffer. 0 (also for a frame without values); without self
  // "<who> pthis is NULL" and 0x80000000 "FAIL".
  static int keep_mfcc_frame(mfcc_base* self, const mfcc_ns::frame_record* frame, const char* who);
  static int keep_ftbk_frame(mfcc_base* self, const mfcc_ns::frame_record* frame, const char* who);

  std::int32_t frame_count_ = 0;
  mfcc_cfg cfg_;
  std::unique_ptr<mfcc_ns::mfcc> mfcc_proc_;
  data_buffer<short>::reader* audio_ite_for_mfcc_ = nullptr;
  mfcc_buffer* mfcc_ori_buf_ = nullptr;
  mfcc_buffer* mfcc_cmn_buf_ = nullptr;
  data_buffer<float>::reader* ori_mfcc_ite_ = nullptr;
  data_buffer<float>::reader* cmn_mfcc_ite_ = nullptr;
  ftbk_buffer* ftbk_ori_buf_ = nullptr;
  data_buffer<float>::reader* ori_ftbk_ite_ = nullptr;
  cmn_ns::cmn cmn_;
  const float* initial_mean_ = nullptr;
  float* stored_mean_ = nullptr;
  const float* initial_ftbk_mean_ = nullptr;
  float* user_model_ = nullptr;
  heap_mgr* pools_ = nullptr;
};

// Every whole 400-sample frame the reader holds into the front end (noise_scale -1.0: no noise),
// one step (160 samples) at a time, counting them.
void feed_audio_frames(data_buffer<short>::reader* reader, mfcc_ns::mfcc* front, float noise_scale,
                       std::int32_t* count);
// Closes a feature buffer's reader, finishes the buffer, gives it back to the registry (when
// there is one) and forgets both.
void give_back_buffer(mfcc_buffer*& buf, data_buffer<float>::reader*& reader, heap_mgr* pools);
void give_back_buffer(ftbk_buffer*& buf, data_buffer<float>::reader*& reader, heap_mgr* pools);

// Copies a configured MFCC section into the front-end record: every field but TARGETKIND and
// ADDNOISE (those keep the record's values).
void fill_mfcc_cfg(const mfcc_cfg& section, mfcc_cfg* out);

// The binary dump path of a debug file: the engine's log folder, the name prefixed with the
// module instance's number ("<n>_<name>").
std::string debug_file_path(int instance, const char* name);
// A new instance number for the debug files of one sub-module object.
int next_debug_instance();

}  // namespace speechproc
