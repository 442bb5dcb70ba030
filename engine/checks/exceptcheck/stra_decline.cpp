/*
 * Turns the audio check items into exception codes on the shared record and writes the
 * signal-to-noise value to the result node. ready must succeed first, since it finds the item list
 * and the result node that final_run uses. final_run clears stale codes, judges the items in list
 * order and merges each code as it goes.
 */
#include "engine/checks/exceptcheck/stra_decline.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/framework/log.h"
#include "engine/framework/trace.h"

namespace exceptcheck {

namespace {
constexpr int k_clipping = 0x7012, k_no_speech = 0x7001, k_low_snr = 0x7008;
}  // namespace

int stra_decline_base::init() {
  if (data_ && data_->cfg) cfg_ = data_->cfg->decline_base;
  return 0;
}

int stra_decline_base::ready() {
  // Both pointers are dropped before the first possible failure, so a failed ready leaves no node
  // or list of the previous item behind. final_run then sees a null list and returns at once.
  tonal_result_ = nullptr;
  result_node_ = nullptr;
  DOMElement* item = current_item(data_);
  if (!item) {
    log_error("exceptcheck::stra_decline_base::ready current eval item is NULL!");
    return -1;
  }
  result_node_ = data_->data_mgr->find_by_path("NODE_RESULT", item);
  if (!result_node_) result_node_ = data_->data_mgr->create_by_path("NODE_RESULT", item, 1, 0, 0);
  if (!result_node_) return scom::ret_code(scom::ec::fail);
  DOMElement* tonal = data_->data_mgr->find_by_path("NODE_AUDIO_INFO", item);
  if (!tonal) {
    log_error("exceptcheck::sub_module_base::ready tonal_node is NULL!");
    return -1;
  }
  if (get_slot_data(data_->data_mgr, tonal, &tonal_result_) != 0 || !tonal_result_) {
    tonal_result_ = nullptr;
    log_error("exceptcheck::stra_decline_base::ready tonal_result_ is NULL!");
    return -1;
  }
  return 0;
}

int stra_decline_base::run(int) {
  perf_timer timer("exceptcheck::stra_decline_base::run");
  return 0;
}

int stra_decline_base::first_run(int) {
  perf_timer timer("exceptcheck::stra_decline_base::first_run");
  return 0;
}

int stra_decline_base::final_run(int) {
  perf_timer timer("exceptcheck::stra_decline_base::final_run");
  if (!tonal_result_ || tonal_result_->empty()) return 0;
  if (TException* ex = data_->exception; ex && (ex->code() == k_clipping || ex->code() == k_low_snr))
    ex->set_code(0, true);
  clear_node_exception(rec_paper_root(data_), k_clipping, k_low_snr);
  float snr = 0.0f, cut = 0.0f;
  for (tonal_ns::tonal_item& item : *tonal_result_) {
    switch (item.id) {
      case 4:
        // The division truncates here but not for id 8: a val2 of 1999 gives a cut of 19, whereas
        // the same val2 gives an snr of 19.99.
        cut = static_cast<float>(item.val2 / 100);
        item.err_info = cfg_.min_cutrate <= cut ? k_clipping : 0;
        break;
      case 5:
        // No speech samples at all (the library passes the check then, with its limit as the
        // value): a recording of noise or room sound without speech is no speech as well.
        item.err_info = static_cast<float>(item.val1) < cfg_.min_speech_energy || item.val2 <= 0 ? k_no_speech : 0;
        break;
      case 8:
        snr = static_cast<float>(item.val2 / 100.0);
        item.err_info = snr <= cfg_.min_snr ? k_low_snr : 0;
        break;
      default: break;
    }
    merge_exception(data_, item.err_info);
  }
  heap_mgr* pools = data_->attr_pools;
  if (data_->cfg && data_->cfg->flow.is_output_str) {
    // The size is ample: the longest float prints as 47 characters, so two of them, two tabs,
    // 0.000000 and the terminator need 105.
    char text[160];
    std::snprintf(text, sizeof text, "%f\t%f\t%f", snr, cut, 0.0);
    put_private_attr_text(pools, result_node_, "wav_exception", text);
  }
  put_private_value(pools, result_node_, "snr_value", std::isnan(snr) ? 0.0f : snr, k_attr_kind_output);
  return 0;
}

}  // namespace exceptcheck
