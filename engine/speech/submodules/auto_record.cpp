/*
 * Judges at each run whether the speaker has finished and, if so, notifies the host through a
 * callback. init reads the silence limit, first_run binds a pointer to the current item's silence
 * counter, and run reads that counter afresh along with the phone marks. The counter belongs to
 * the item, so it must be bound again for a new item and must outlive the runs that read it.
 */
#include "engine/speech/submodules/auto_record.h"

#include "engine/control/ifaces/pcd_if.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/control/named/heap_forms.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/submodules/step_timing.h"
#include "engine/speech/submodules/submod_data.h"

namespace speechproc {

namespace {
constexpr int k_event_recording = 6;
constexpr int k_status_may_end = 2;
constexpr int k_reason_phones_read = 1;
constexpr int k_reason_no_phone = 3;
constexpr int k_reason_silence_after_phones = 4;
}  // namespace

int auto_record::init() {
  if (!submod_data_ || !submod_data_->cfg) return scom::ret_code(scom::ec::null_pointer);
  sil_threshold_ = submod_data_->cfg->auto_record.silence_time;
  cur_sil_len_ = nullptr;
  return 0;
}

int auto_record::update_worked_data() {
  // Dropped first, so that a failed lookup leaves null, which run takes as nothing to judge,
  // rather than the counter of an earlier item.
  cur_sil_len_ = nullptr;
  eva_data_mgr_i* dm = data_mgr();
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item) return scom::ret_code(scom::ec::invalid_arg);
  std::int32_t* value = nullptr;
  const int rc = get_private_attr_data("ATTR_CUR_SIL_LEN", item, &value);
  if (rc == 0) cur_sil_len_ = value;
  return rc;
}

int auto_record::first_run(int) {
  step_timing timing("auto_record::first_run");
  if (const int rc = update_worked_data()) {
    log_error("speechproc::auto_record::first_run update_worked_data failed!");
    return rc;
  }
  return 0;
}

int auto_record::run(int) {
  step_timing timing("auto_record::run");
  // Without the silence counter (first_run failed) there is nothing to judge.
  if (!cur_sil_len_) return 0;
  eva_data_mgr_i* dm = data_mgr();
  DOMElement* item = dm ? dm->current_item() : nullptr;
  std::int32_t begin = 0, end = 0;
  // The aligner's marks; an absent one counts as 0.
  get_heap_value("ATTR_PHONE_BEGIN", item, &begin);
  get_heap_value("ATTR_PHONE_END", item, &end);
  const std::int32_t silence = *cur_sil_len_;
  int reason = 0;
  // A marked last phone needs only some silence, so the time limit is not consulted in that case.
  if (end == 1) {
    if (silence > 0) reason = k_reason_phones_read;
  } else if (silence > sil_threshold_ * 100) {
    reason = begin == 1 ? k_reason_silence_after_phones : k_reason_no_phone;
  }
  if (reason != 0) {
    // A host that set no callback is simply not told.
    if (auto cb = reinterpret_cast<pcd::step_callback>(submod_data_->callback))
      cb(k_event_recording, k_status_may_end, reason, submod_data_->callback_context);
  }
  return 0;
}

}  // namespace speechproc
