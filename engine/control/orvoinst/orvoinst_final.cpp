#include "engine/control/orvoinst/orvoinst.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <xercesc/dom/DOMElement.hpp>

#include "engine/control/named/named_data.h"
#include "engine/control/named/named_sets.h"
#include "engine/control/orvoinst/orvoinst_impl.h"
#include "engine/control/params/cfg_mngr.h"
#include "engine/framework/log.h"
#include "engine/framework/text.h"
#include "platform/base/mutex.h"

namespace pexa {

using namespace orvo_impl;

// ---- final pass and cancelling ------------------------------------------------------------------

std::int32_t orvoinst::final_item(int index) {
  bool flag = true;
  data_->select_item(index);
  DOMElement* item = data_->current_item();
  int rc = get_ref_attr(k_flow_flag, item, data_, &flag);
  if (rc != 0) {
    log_error("The category index %d is not run, get the flag failed!", index);
    return rc;
  }
  data_->select_item(0);
  const std::string category = data_->current_category_path() ? data_->current_category_path() : "";
  orvo_cfg_mngr* store = cfg_store();
  if (!store) return rc_of(ec::inst_init_failed);
  DOMElement* atom = store->item_atom(category.c_str(), index);
  if ((rc = get_store_param_set(store, &params_, atom, "param")) != 0 ||
      (rc = get_store_pcd_set(store, &flow_, atom, "module")) != 0) {
    log_error("orvoinst::set_param --> \"%s\"", "get_data_ref failed!");
    return rc;
  }
  if (!flag) {
    std::size_t adp = 0;
    for (std::size_t i = flow_.modules.size(); i-- > 1;)
      if (flow_.modules[i] == "adp") {
        adp = i;
        break;
      }
    if (adp == 0) {
      log_info("The category index %d is not run, the flag is false, and there is no \"adp\" in it!", index);
      return 0;
    }
    std::string listed;
    store->get_param_text((category + "\\param\\item_index").c_str(), "value", &listed);
    std::vector<std::string> indexes;
    scom::split_str("|", listed.c_str(), &indexes, true, true);
    bool any = false;
    for (const std::string& text : indexes) {
      bool run = false;
      rc = get_ref_attr(k_flow_flag, data_->item_at(static_cast<int>(std::strtol(text.c_str(), nullptr, 0))), data_,
                        &run);
      if (rc != 0) {
        log_error("The category index %d is not run, get the flag failed!", index);
        return rc;
      }
      if (run) {
        any = true;
        break;
      }
    }
    if (!any) {
      // GBK: "No item that updates the acoustic model runs; no adaptation is needed!"
      log_info("\xB8\xFC\xD0\xC2\xC9\xF9\xD1\xA7\xC4\xA3\xD0\xCD\xB5\xC4\xD0\xA1\xCC\xE2\xB6\xBC\xB2\xBB\xD4\xCB"
               "\xD0\xD0\xA3\xAC\xB2\xBB\xD0\xE8\xD2\xAA\xD7\xF6\xD7\xD4\xCA\xCA\xD3\xA6\xA3\xA1");
      return 0;
    }
    flow_.modules.resize(adp + 1);
  }
  data_->select_item(index);
  char node_name[1024] = {};
  store->node_name(atom, node_name);
  std::string path = category + "\\" + node_name;
  if (path.find("item") == std::string::npos) path = data_->current_category_path() ? data_->current_category_path() : "";
  if ((rc = copy_config_unit(path.c_str())) != 0) return rc;
  // A paper of several items already holds the procedure of a flow it evaluated: the final pass
  // runs on it, its modules reloaded for the (possibly shortened) flow, instead of being refused
  // as busy.
  auto held = procedures_.find(flow_.key);
  if (held != procedures_.end()) {
    procedure_ = held->second;
    procedure_->reset();
    procedure_->set_config(unit_.get());
    // A final pass over modules that did not load again would run nothing and report success.
    if (const int reloaded = procedure_->load_modules(&flow_)) {
      log_error("orvoinst final pass: reloading the modules of %s failed", flow_.key.c_str());
      return reloaded;
    }
    procedure_->set_data(static_cast<eva_data_mgr_i*>(data_));
    procedure_->set_callback(&pexainst_base::callback_trampoline);
    procedure_->set_callback_context(this);
  } else if ((rc = create_procedure()) != 0) {
    return rc;
  }
  return procedure_ ? procedure_->process(0, 1) : 0;
}

std::int32_t orvoinst::final_process() {
  lock_t g(inst_lock_);
  if (!data_ || !data_->current_item()) return rc_of(ec::inst_not_evaluated);
  data_->select_item(0);
  const std::string category = data_->current_category_path() ? data_->current_category_path() : "";
  orvo_cfg_mngr* store = cfg_store();
  const int first = store ? store->item_index_count(category.c_str()) : 0;
  const int flows = store ? store->max_flow_type(category.c_str()) : 0;
  const int count = data_->item_count();
  // A category without a flow count is taken as one flow.
  const unsigned per = static_cast<unsigned>(count) / static_cast<unsigned>(flows > 0 ? flows : 1);
  if (count <= 1) return 0;
  if (status_.load() != status_part_evaluated) return check_status(status_part_evaluated);
  // The final pass's items read the recording again (a second system scoring an item scored
  // before, which is why an item whose first scoring found no speech is skipped below): its
  // samples stay, and every reader starts afresh at the first of them. Choosing the next item
  // empties the buffer.
  audio_.drop_readers();
  reader_ = audio_.reader_by_kind(1, "audio");
  for (int i = first + 1; i < count; ++i) {
    if (per > 0 && static_cast<unsigned>(i) > per) {
      std::int32_t earlier = 0;
      {
        vek::MutexLock r(results_lock_);
        auto it = item_results_.find(static_cast<std::int32_t>(static_cast<unsigned>(i) % per));
        if (it != item_results_.end()) earlier = it->second;
      }
      if (is_speech_exception(earlier)) continue;
    }
    const std::int32_t rc = final_item(i);
    if (!final_pass_goes_on(rc)) {
      log_error("orvoinst::final_process() return 0x%x at item_index %d", static_cast<unsigned>(rc), i);
      return rc;
    }
  }
  const std::int32_t rc = final_item(0);
  if (!final_pass_goes_on(rc)) {
    log_error("orvoinst::final_process() return 0x%x at item_index %d", static_cast<unsigned>(rc), 0);
    return rc;
  }
  status_ = status_final_evaluated;
  return rc;
}

std::int32_t orvoinst::cancel() { return cancel_evaluation("orvoinst::cancel"); }

}  // namespace pexa
