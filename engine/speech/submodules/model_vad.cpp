/*
 * Runs model-based speech detection over one item at a time. init takes two parameter records from
 * the configuration; first_run binds the item's MFCC reader, loads the models, publishes the
 * result lists and starts the detector. run then feeds the frames that have arrived, and final_run
 * feeds the rest, closes the first decision and, if configured, makes the second. The detector
 * writes through a raw pointer into a list that the data tree owns, so set_output has to follow
 * output_to_tree, and clear detaches it again.
 */
#include "engine/speech/submodules/model_vad.h"

#include <mutex>

#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/submodules/feature_frames.h"
#include "engine/speech/submodules/mfcc_base.h"
#include "engine/speech/submodules/mvad_setup.h"
#include "engine/speech/submodules/step_timing.h"
#include "engine/speech/submodules/submod_data.h"
#include "engine/speech/submodules/tree_routines.h"

namespace speechproc {

model_vad::model_vad() : instance_(next_debug_instance()) {}

model_vad::~model_vad() { mvad_proc_.set_output(nullptr); }

// Pointers and the frame count are cleared before the configuration is checked, so even a refused
// init leaves nothing from an earlier item.
int model_vad::init() {
  step_timing timing("speechproc::model_vad::init");
  worked_mfcc_buf_ = nullptr;
  worked_mfcc_buf_iter_ = nullptr;
  mvad_endpoint_ = vad_snr_endpoint_ptr_ = nullptr;
  frames_fed_ = 0;
  if (!submod_data_ || !submod_data_->cfg) return scom::ret_code(scom::ec::null_pointer);
  const auto& alg = submod_data_->cfg->model_vad.algorithm;
  first_ = vad_block(alg.vad);
  second_ = vad_block(alg.vad_snr);
  snr_pass_ = submod_data_->cfg->model_vad.snr_pass;
  if (const int rc = mvad_proc_.init(&first_)) {
    log_error("speechproc::model_vad::init mvad_proc_ init failed! ERR[0x%x]", static_cast<unsigned>(rc));
    return rc;
  }
  return 0;
}

int model_vad::update_worked_data() {
  eva_data_mgr_i* dm = data_mgr();
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item) {
    log_error("speechproc::model_vad::update_worked_data current eval item is NULL!");
    return -1;
  }
  // Filled through a local, so a failed lookup leaves worked_mfcc_buf_ as it was.
  feature_buffer<float>* buf = nullptr;
  if (worked_buffer(dm, item, "NODE_WORKED_MFCC", "model_vad", "worked_mfcc", &buf)) return -1;
  worked_mfcc_buf_ = buf;
  return 0;
}

int model_vad::load_res() { return load_mvad_models(submod_data_, &mvad_proc_, "model_vad"); }

int model_vad::output_to_tree() {
  eva_data_mgr_i* dm = data_mgr();
  if (const int rc = prepare(dm, &mvad_endpoint_, "NODE_WORKED_VAD_BOUND", eval_pools(dm))) {
    log_error("speechproc::model_vad::output_to_tree::find_form_cur_item_user_type_try_add mvad_endpoint_ failed!");
    return rc;
  }
  // With the second pass off, vad_snr_endpoint_ptr_ keeps the null from init, which final_run
  // tests before using it.
  if (!snr_pass_) return 0;
  if (const int rc = prepare(dm, &vad_snr_endpoint_ptr_, "NODE_WORKED_SNR_MVAD", eval_pools(dm))) {
    log_error(
        "speechproc::model_vad::output_to_tree::find_form_cur_item_user_type_try_add vad_snr_endpoint_ptr_ failed!");
    return rc;
  }
  return 0;
}

int model_vad::first_run(int) {
  step_timing timing("speechproc::model_vad::first_run");
  if (const int rc = update_worked_data()) {
    log_error("speechproc::model_vad::first_run update_worked_data failed!");
    return rc;
  }
  worked_mfcc_buf_iter_ = worked_mfcc_buf_->reader_by_kind(feature_buffer<float>::k_frame_reader, "for_vad");
  if (!worked_mfcc_buf_iter_) {
    log_error("speechproc::model_vad::first_run worked_mfcc_buf_iter_ is NULL!");
    return scom::ret_code(scom::ec::null_pointer);
  }
  if (const int rc = load_res()) return rc;
  if (const int rc = output_to_tree()) return rc;
  // A new item: the scores of the previous one are dropped.
  mvad_proc_.init(&first_);
  // The count has to restart with the item because final_run derives the last frame's number from
  // it.
  frames_fed_ = 0;
  mvad_proc_.set_output(mvad_endpoint_);
  if (const int rc = mvad_proc_.start()) {
    log_error("speechproc::model_vad::first_run mvad start_input failed! ERR[0x%x]", static_cast<unsigned>(rc));
    return rc;
  }
  return 0;
}

int model_vad::frame_calc() {
  // Before first_run has bound a reader a run is a successful no-op.
  if (!worked_mfcc_buf_ || !worked_mfcc_buf_iter_) return 0;
  return feed_mvad_frames(worked_mfcc_buf_iter_, &mvad_proc_, &frames_fed_);
}

int model_vad::final_run(int) {
  step_timing timing("speechproc::model_vad::final_run");
  // Frames that arrived since the last run must go in before finish closes the input.
  if (const int rc = frame_calc()) return rc;
  if (const int rc = mvad_proc_.finish()) {
    log_error("speechproc::model_vad::final_run mvad_proc_ end_input failed! ERR[0x%x]", static_cast<unsigned>(rc));
    return rc;
  }
  // Becomes true only after the second pass has run on a non-null list, so the fallback below can
  // use the pointer without testing it again.
  bool snr_empty = false;
  if (snr_pass_ && vad_snr_endpoint_ptr_) {
    // Redirected first, so that the second decision fills its own list and leaves the first one as
    // it stands.
    mvad_proc_.set_output(vad_snr_endpoint_ptr_);
    const int rc = mvad_proc_.redecide(&second_);
    // Without any frame there is nothing to decide again: the list stays empty.
    if (rc && rc != scom::ec::module_speech_exception.code) {
      log_error("speechproc::model_vad::final_run mvad_proc_ redecide failed! ERR[0x%x]", static_cast<unsigned>(rc));
      return rc;
    }
    snr_empty = vad_snr_endpoint_ptr_->segments.empty();
  }
  const bool use_all = submod_data_->cfg->sub_module.mvad.no_ret_use_all;
  // Both ends are inclusive: after 300 frames without a segment the list gets (0, 299). A list
  // that already holds a segment is left alone.
  if (mvad_endpoint_ && mvad_endpoint_->segments.empty() && use_all) mvad_endpoint_->segments.emplace_back(0, frames_fed_ - 1);
  if (snr_empty && use_all) vad_snr_endpoint_ptr_->segments.emplace_back(0, frames_fed_ - 1);
  // Written after the fallback, so the files show the whole-item pair too.
  if (submod_data_->cfg->model_vad.save_mvad) {
    if (mvad_endpoint_) write_bounds_file(debug_file_path(instance_, "vad_result.txt"), *mvad_endpoint_);
    if (snr_pass_ && vad_snr_endpoint_ptr_)
      write_bounds_file(debug_file_path(instance_, "vad_snr_result.txt"), *vad_snr_endpoint_ptr_);
  }
  return 0;
}

int model_vad::clear() {
  mvad_proc_.reset();
  // The lists belong to the item's nodes: the engine no longer writes into them.
  mvad_proc_.set_output(nullptr);
  return 0;
}

}  // namespace speechproc
