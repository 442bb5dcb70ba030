/*
 * Passes an item's raw audio to the pitch front end in fixed blocks and collects the resulting
 * frames in a pooled buffer published in the data tree. first_run binds the audio reader,
 * publishes the buffer and opens the input; run feeds whole blocks; final_run feeds what is left
 * and ends the input. Frames come back through the static callback on_frame, so pitch_buf_ has to
 * be in place before the front end delivers them. clear returns the buffer to its registry.
 */
#include "engine/speech/submodules/pitch_base.h"

#include "engine/data/audio_buffer.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/submodules/mfcc_base.h"
#include "engine/speech/submodules/step_timing.h"
#include "engine/speech/submodules/submod_data.h"
#include "engine/speech/submodules/tree_routines.h"

namespace speechproc {

namespace {
// At two bytes a sample, 160 samples make 320 bytes.
constexpr std::uint32_t k_block_bytes = 320;  // 160 samples
}  // namespace

pitch_base::pitch_base() : instance_(next_debug_instance()) {}

pitch_base::~pitch_base() { pitch_base::fini(); }

// self is the pointer given to bind in init. One frame is three floats, 12 bytes; without a buffer
// it is dropped and still answered with 0.
int pitch_base::on_frame(const float* frame, void* self) {
  auto* me = static_cast<pitch_base*>(self);
  if (me->pitch_buf_ && frame) me->pitch_buf_->write(frame, 3 * sizeof(float));
  return 0;
}

int pitch_base::init() {
  step_timing timing(name(), "init");
  front_.bind(this, &pitch_base::on_frame);
  front_.start();
  blocks_ = 0;
  return 0;
}

int pitch_base::update_worked_data() {
  eva_data_mgr_i* dm = data_mgr();
  if (!submod_data_) return -1;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item) {
    log_error("speechproc::sub_module_base::update_worked_data current eval item is NULL!");
    return -1;
  }
  DOMElement* node = dm->find_by_path("NODE_ORI_WAV", item);
  if (!node) return -1;
  // Starts as null so that a slot read that succeeds but yields no buffer is still caught below.
  audio_buffer* buffer = nullptr;
  if (const int rc = get_slot_data(dm, node, &buffer)) return rc;
  if (!buffer) {
    log_error("speechproc::sub_module_base::update_worked_data worked_audio_buf_ is NULL!");
    return -1;
  }
  worked_audio_buf_ = buffer;
  return 0;
}

int pitch_base::first_run(int) {
  step_timing timing("speechproc::pitch_base::first_run");
  if (const int rc = update_worked_data()) {
    log_error("speechproc::pitch_base::first_run update_worked_data failed!");
    return rc;
  }
  audio_ite_for_pitch_ = worked_audio_buf_ ? worked_audio_buf_->reader_by_kind(2, "forpitch") : nullptr;
  if (!audio_ite_for_pitch_) {
    log_error("speechproc::pitch_base::first_run audio_ite_for_mfcc_ is NULL!");
    return scom::ret_code(scom::ec::null_pointer);
  }
  blocks_ = 0;
  // The buffer must exist before input starts, because on_frame writes into it.
  if (const int rc = output_to_tree()) return rc;
  if (const int rc = front_.start_input()) {
    log_error("speechproc::pitch_base::first_run pitch start_input failed! ERR[0x%x]", static_cast<unsigned>(rc));
    return rc;
  }
  return 0;
}

int pitch_base::output_to_tree() {
  eva_data_mgr_i* dm = data_mgr();
  heap_mgr* pools = eval_pools(dm);
  pitch_buffer* buf = nullptr;
  // Allocated into a local first: if that fails, the members still describe the previous buffer
  // and its registry.
  if (alloc_custom_type(pools, &buf) != 0 || !buf) {
    log_error("speechproc::pitch_base::output_to_tree::alloc_custom_type-->pitch_buf_ is NULL!");
    return scom::ret_code(scom::ec::alloc_failed);
  }
  give_back();
  pitch_buf_ = buf;
  pools_ = pools;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* node = item ? dm->create_by_path("NODE_PITCH", item, 1, 0, 0) : nullptr;
  if (!node) {
    log_error("speechproc::pitch_base::output_to_tree::insert_node-->pitch_node is NULL!");
    return scom::ret_code(scom::ec::fail);
  }
  // The cast hands the node the buffer under its feature_buffer<float> type, not as a
  // pitch_buffer.
  set_ptr_content(pools, node, dm, static_cast<feature_buffer<float>*>(pitch_buf_));
  return 0;
}

int pitch_base::frame_calc() {
  if (!audio_ite_for_pitch_) return 0;
  // Only whole blocks are fed. With 800 bytes held, two blocks go in and 160 bytes wait for more
  // audio; a remainder that short at the final run is not fed.
  while (audio_ite_for_pitch_->held_bytes() >= k_block_bytes) {
    if (audio_ite_for_pitch_->fetch() != 0) break;
    const int rc = front_.append_data(audio_ite_for_pitch_->frame(), nullptr);
    if (rc != 0) {
      log_error("speechproc::pitch_base::frame_calc pitch input_data failed! - frame[%d]. ERR[0x%x]", blocks_,
                static_cast<unsigned>(rc));
      // Leaves before advance, so the refused block is still the reader's current one at the next
      // call.
      return rc;
    }
    if (audio_ite_for_pitch_->advance() != 0) break;
    ++blocks_;
  }
  return 0;
}

int pitch_base::final_run(int) {
  step_timing timing("speechproc::pitch_base::final_run");
  if (const int rc = frame_calc()) return rc;
  // Has to come before the save below, since the pitch values reach the buffer only when the input
  // ends.
  if (const int rc = front_.end_input()) return rc;
  if (submod_data_ && submod_data_->cfg && submod_data_->cfg->pitch_base.save_pitch && pitch_buf_) {
    const std::string path = debug_file_path(instance_, "ori_pitch.mfc");
    // 39 values to a line are 13 frames of three. A failed write is logged but does not fail the
    // run.
    if (!pitch_buf_->save_text(path.c_str(), true, 39)) log_error("speechproc::pitch_base::final_run cannot write %s", path.c_str());
  }
  return 0;
}

void pitch_base::give_back() {
  // Back to the registry it came from while the item's tree is still there (as the MFCC buffers
  // at clear): the pool rewinds a buffer only when it hands it out again, so NODE_PITCH stays
  // readable; kept until fini, the buffer would outlive a tree freed in between.
  if (!pitch_buf_) return;
  if (audio_ite_for_pitch_) audio_ite_for_pitch_ = nullptr;
  // The buffer must go back to the registry that supplied it, hence the pools_ kept beside it.
  // Nulling both afterwards means a repeated clear or fini, such as the destructor's, does not
  // free it twice.
  if (pools_) free_custom_type(pitch_buf_, pools_);
  pitch_buf_ = nullptr;
  pools_ = nullptr;
}

int pitch_base::clear() {
  // The front end is cleared while its target buffer is still held.
  front_.clear();
  give_back();
  audio_ite_for_pitch_ = nullptr;
  blocks_ = 0;
  return 0;
}

int pitch_base::fini() {
  clear();
  front_.fini();
  return 0;
}

}  // namespace speechproc
