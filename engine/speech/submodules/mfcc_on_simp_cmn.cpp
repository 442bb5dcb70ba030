/*
 * Runs the MFCC front end of the base class and passes its frames to a delayed-mean normaliser.
 * output_to_tree allocates the buffers and publishes the normalised one, and first_run wires those
 * buffers, the delay and the frame callback together. From then on send_mfcc_frame_cb stores each
 * frame the front end delivers and lets the normaliser work on what is there. final_run makes one
 * last normaliser call to flush it and can then dump both buffers.
 */
#include "engine/speech/submodules/mfcc_on_simp_cmn.h"

#include "engine/data/audio_buffer.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/submodules/step_timing.h"
#include "engine/speech/submodules/submod_data.h"
#include "engine/speech/submodules/tree_routines.h"

namespace speechproc {

// The instance number goes into the debug file names, so dumps from different objects can be told
// apart.
mfcc_on_simp_cmn::mfcc_on_simp_cmn() : instance_(next_debug_instance()) {}

int mfcc_on_simp_cmn::load_cfg() {
  if (!submod_data_ || !submod_data_->cfg) return scom::ret_code(scom::ec::null_pointer);
  fill_mfcc_cfg(submod_data_->cfg->mfcc_trk, &cfg_);
  return 0;
}

int mfcc_on_simp_cmn::init() {
  step_timing timing("speechproc::mfcc_on_simp_cmn::init");
  if (const int rc = mfcc_base::init()) return rc;
  delay_time_ = submod_data_->cfg->mfcc_on_simp_cmn.cmn.delay_time;
  return 0;
}

int mfcc_on_simp_cmn::output_to_tree() {
  eva_data_mgr_i* dm = data_mgr();
  heap_mgr* pools = tree_pools();
  pools_ = pools;
  if (alloc_custom_type(pools, &mfcc_ori_buf_) != 0 || !mfcc_ori_buf_) {
    log_error("speechproc::mfcc_base::output_to_tree::alloc_custom_type-->mfcc_ori_buf_ is NULL!");
    return scom::ret_code(scom::ec::alloc_failed);
  }
  if (alloc_custom_type(pools, &mfcc_cmn_buf_) != 0 || !mfcc_cmn_buf_) {
    log_error("speechproc::mfcc_base::output_to_tree::alloc_custom_type-->mfcc_cmn_buf_ is NULL!");
    return scom::ret_code(scom::ec::alloc_failed);
  }
  if (alloc_custom_type(pools, &ftbk_ori_buf_) != 0 || !ftbk_ori_buf_) {
    log_error("speechproc::mfcc_base::output_to_tree::alloc_custom_type-->ftbk_ori_buf_ is NULL!");
    return scom::ret_code(scom::ec::alloc_failed);
  }
  // A missing data manager or current item ends in the same failure as a node that could not be
  // created. The three buffers stay in their members in that case.
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* node = item ? dm->create_by_path("NODE_SIMP_MFCC", item, 1, 0, 0) : nullptr;
  if (!node) {
    log_error("speechproc::mfcc_on_simp_cmn::output_to_tree::insert_node-->mfcc_simp_node is NULL!");
    return scom::ret_code(scom::ec::fail);
  }
  set_ptr_content(pools, node, dm, static_cast<feature_buffer<float>*>(mfcc_cmn_buf_));
  return 0;
}

int mfcc_on_simp_cmn::first_run(int pass) {
  step_timing timing("speechproc::mfcc_on_simp_cmn::first_run");
  cmn_.init();
  if (const int rc = mfcc_base::first_run(pass)) return rc;
  // A missing audio buffer and a missing reader give the same error, and the reader set by the
  // base is then left in place.
  data_buffer<short>::reader* own = worked_audio_buf_ ? worked_audio_buf_->reader_by_kind(1, "formfcc_trk") : nullptr;
  if (!own) {
    log_error("speechproc::mfcc_on_simp_cmn::first_run audio_ite_for_mfcc_ is NULL!");
    return scom::ret_code(scom::ec::null_pointer);
  }
  // "formfcc" stays as it is: another MFCC sub-module of the chain may read through it.
  audio_ite_for_mfcc_ = own;
  // The normaliser gets these pointers directly, so output_to_tree must have filled both buffer
  // members before this point.
  cmn_.input = mfcc_ori_buf_;
  cmn_.output = mfcc_cmn_buf_;
  cmn_.start_window = delay_time_;
  // The callback is static, so this object travels as the untyped argument and must stay alive
  // while the front end can still deliver frames.
  mfcc_proc_->set_mfcc_frame_callback(&mfcc_on_simp_cmn::send_mfcc_frame_cb, this);
  return 0;
}

int mfcc_on_simp_cmn::send_mfcc_frame_cb(mfcc_ns::frame_record* frame, void* pthis) {
  auto* self = static_cast<mfcc_on_simp_cmn*>(pthis);
  // Storing comes first because the normaliser reads its input from the raw buffer. A storing
  // error is returned before the frame is examined, and a frame without stat is not passed on for
  // normalising.
  if (const int rc = keep_mfcc_frame(self, frame, "speechproc::mfcc_on_simp_cmn::send_mfcc_frame_cb")) return rc;
  if (!frame || !frame->stat) return 0;
  // The prior weighs as 50 frames against the first delay_time frames; fixed from then on.
  self->cmn_.onlineCMN_prior(false, self->initial_mean_);
  return 0;
}

int mfcc_on_simp_cmn::final_run(int pass) {
  step_timing timing("speechproc::mfcc_on_simp_cmn::final_run");
  if (const int rc = mfcc_base::final_run(pass)) return rc;
  // The flush has to follow the base final run, so that it covers the frames stored there. The
  // dumps come later still, so the normalised file includes what the flush wrote.
  cmn_.onlineCMN_prior(true, initial_mean_);
  if (submod_data_->cfg->mfcc_on_simp_cmn.save_mfcc) {
    mfcc_ori_buf_->save_binary(debug_file_path(instance_, "pre_cmn.mfc").c_str(), true, true);
    mfcc_cmn_buf_->save_binary(debug_file_path(instance_, "simp_online_cmn.mfc").c_str(), true, true);
  }
  return 0;
}

}  // namespace speechproc
