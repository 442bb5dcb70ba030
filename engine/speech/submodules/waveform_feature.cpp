/*
 * Turns the item's worked audio into a growing list of frame amplitudes on the data tree.
 * first_run opens the reader and publishes the list while it is still without this item's values;
 * run and final_run then append to the same list in place, so the node shows them without being
 * published again. lists_ owns every list and list_ points at the current one.
 */
#include "engine/speech/submodules/waveform_feature.h"

#include <new>

#include "engine/data/audio_buffer.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/speech/frontend/levels.h"
#include "engine/speech/submodules/step_timing.h"
#include "engine/speech/submodules/submod_data.h"
#include "engine/speech/submodules/tree_routines.h"

namespace speechproc {

namespace {
constexpr const char* k_amplitude_node = "NODE_WAV_AMPLITUDE";
// One frame of 400 samples at 2 bytes each.
constexpr std::uint32_t k_frame_bytes = 800;
}  // namespace

waveform_feature::~waveform_feature() { fini(); }

int waveform_feature::init() {
  step_timing timing(name(), "init");
  // Deletes the lists of earlier items too, so their nodes must no longer be read when init runs.
  lists_.clear();
  auto* list = new (std::nothrow) std::vector<std::int32_t>;
  if (!list) return scom::ret_code(scom::ec::alloc_failed);
  lists_.emplace_back(list);
  list_ = list;
  published_ = false;
  return scom::ret_code(scom::ec::ok);
}

int waveform_feature::fini() {
  lists_.clear();
  // With list_ null, a first_run after fini makes a new list even without another init.
  list_ = nullptr;
  audio_ite_for_amplitude_ = nullptr;
  published_ = false;
  return scom::ret_code(scom::ec::ok);
}

int waveform_feature::first_run(int) {
  step_timing timing("speechproc::waveform_feature::first_run");
  if (const int rc = update_worked_data()) {
    log_error("speechproc::waveform_feature::first_run update_worked_data failed!");
    return rc;
  }
  audio_ite_for_amplitude_ = worked_audio_buf_ ? worked_audio_buf_->reader_by_kind(1, "formagnitude") : nullptr;
  if (!audio_ite_for_amplitude_) {
    log_error("speechproc::waveform_feature::first_run audio_ite_for_amplitude_ is NULL!");
    return scom::ret_code(scom::ec::null_pointer);
  }
  // A new item gets a list of its own: the earlier item's node keeps showing its frames.
  if (published_ || !list_) {
    auto* list = new (std::nothrow) std::vector<std::int32_t>;
    if (!list) return scom::ret_code(scom::ec::alloc_failed);
    lists_.emplace_back(list);
    list_ = list;
    published_ = false;
  }
  // Publishing comes before any frame is measured, so a failure to make the node ends the item
  // early.
  return output_to_tree();
}

int waveform_feature::output_to_tree() {
  eva_data_mgr_i* dm = data_mgr();
  DOMElement* item = dm ? dm->current_item() : nullptr;
  DOMElement* node = item ? dm->create_by_path(k_amplitude_node, item, 1, 0, 0) : nullptr;
  if (!node) {
    log_error("speechproc::waveform_feature::output_to_tree::insert_node-->wav_amplitude_node is NULL!");
    return scom::ret_code(scom::ec::fail);
  }
  // A node that already holds a value (8) or no registry at hand (6) leaves the node as it is.
  if (set_ptr_content(eval_pools(dm), node, dm, static_cast<int32_list*>(list_)) == 0) published_ = true;
  return scom::ret_code(scom::ec::ok);
}

// Without a reader or list this does nothing and reports success. With 1440 bytes held (720
// samples), frames start at samples 0, 160 and 320 and give three values; the 480 bytes left are
// under one frame and wait for more audio. At the final run such a remainder gets no value.
int waveform_feature::amplitude_loop() {
  if (!audio_ite_for_amplitude_ || !list_) return scom::ret_code(scom::ec::ok);
  while (audio_ite_for_amplitude_->held_bytes() >= k_frame_bytes) {
    // A failed fetch or advance ends this pass without an error; the values already appended stay
    // in the list.
    if (audio_ite_for_amplitude_->fetch() != 0) break;
    list_->push_back(vad_ns::frame_amplitude(audio_ite_for_amplitude_->frame()));
    if (audio_ite_for_amplitude_->advance() != 0) break;
  }
  return scom::ret_code(scom::ec::ok);
}

}  // namespace speechproc
