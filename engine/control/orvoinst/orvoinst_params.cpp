/*
 * Reads and changes the task's parameters, and carries out the work that some of them trigger. A
 * new category builds the evaluation data, and an item index then prepares one item of it:
 * parameter and step sets, configuration unit, procedure, cleared results and an empty recording.
 * So the category has to be set before the item index. Changes land in params_ first and are
 * copied into the data root at the end, and a step that fails returns at once, leaving the earlier
 * steps done.
 */
#include "engine/control/orvoinst/orvoinst.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <xercesc/dom/DOMElement.hpp>

#include "engine/control/named/named_data.h"
#include "engine/control/orvoinst/orvoinst_impl.h"
#include "engine/control/params/cfg_mngr.h"
#include "engine/data/inner/tree_values.h"
#include "engine/framework/log.h"
#include "engine/framework/text.h"

namespace pexa {

using namespace orvo_impl;

// ---- parameters ---------------------------------------------------------------------------------

std::int32_t orvoinst::get_param(const char* name, char* out) { return get_param(name, out, k_text); }

std::int32_t orvoinst::get_param(const char* name, char* out, int capacity) {
  if (!name || !out || capacity <= 0) return rc_of(ec::invalid_arg);
  out[0] = '\0';
  param_entry* entry = nullptr;
  const int rc = params_.find_param(name, &entry);
  // 35 is let through because it means an unknown name, which the null entry below reports; other
  // codes are real failures.
  if (rc != 0 && rc != 35) {
    log_error("inst_para_.get_para [%s] failed", name);
    return rc;
  }
  if (!entry) {
    log_error("orvoinst::get_param --> unit");
    return rc_of(ec::param_type_missing);
  }
  std::string value;
  if (entry->get_value(&value) != 0) return rc_of(ec::param_not_set);
  // The terminator counts: a value of 128 characters needs 129 bytes, just what the two-argument
  // form assumes.
  if (value.size() + 1 > static_cast<std::size_t>(capacity)) return rc_of(ec::caller_buffer_too_small);
  std::memcpy(out, value.c_str(), value.size() + 1);
  return 0;
}

std::int32_t orvoinst::write_parameters() {
  DOMElement* root = data_ ? data_->get_root() : nullptr;
  if (!root) return 0;
  return put_param_set(k_parameters, tree_heap(), k_attr_kind_output, params_, root);
}

std::int32_t orvoinst::remark_items() {
  // Keeps the tree as it is and resets each item's flow flag to true and its result to 0, so that
  // earlier outcomes do not carry over.
  const int count = data_->item_count();
  const std::string version = count > 0 ? interface_version() : std::string();
  for (int i = 0; i < count; ++i) {
    DOMElement* item = data_->item_at(i);
    if (!item) break;
    const int rc = set_ref_attr(item, k_flow_flag, true, k_attr_kind_output, tree_heap());
    if (rc != 0) {
      log_error("pexainst_base::create_eval_data() set_ref_attr %s  return %x", k_flow_flag, rc);
      return rc;
    }
    set_item_result(i, 0);
    mark_item(item, version);
  }
  return 0;
}

std::int32_t orvoinst::set_param(const char* name, const char* value, int value_length) {
  if (const std::int32_t rc = param_refusal("orvoinst::set_param", name, value, value_length)) return rc;
  const std::int32_t s = status_.load();
  char key[k_text] = {};
  char val[k_text] = {};
  // param_refusal has bounded both lengths to 128, so the zeroed 129-byte copies stay terminated.
  std::memcpy(key, name, std::strlen(name));
  if (value_length > 0) std::memcpy(val, value, static_cast<std::size_t>(value_length));
  scom::trim_blank(key);
  scom::trim_blank(val);

  char old_category[k_text] = {};
  get_param("category", old_category);
  // The special names are compared with name as given, not with the trimmed key: " item_index" is
  // stored as "item_index" but prepares no item.
  const bool is_item_index = std::strcmp(name, "item_index") == 0;
  if (is_item_index) {
    // After the final pass an index just chooses the item whose results are read. It is not stored
    // and clears nothing. Base 0 lets strtol take "0x10" as 16 and "010" as 8.
    if (s == status_final_evaluated) {
      const int rc = data_ ? data_->select_item(static_cast<int>(std::strtol(val, nullptr, 0)))
                           : rc_of(ec::data_mngr_null);
      if (rc != 0) log_error("orvoinst::set_param --> \"%s\"", "set_cur_eval_item failed!");
      return rc;
    }
    if (const std::int32_t rc = load_store_sets(old_category, 0, "orvoinst::set_param")) return rc;
  }

  std::int32_t rc = params_.set_param_linked(key, val, unit_.get());
  if (rc != 0) {
    log_error("orvoinst::set_param --> \"%s\"", "cfg_para_.set_param failed");
    return rc;
  }

  if (std::strcmp(name, "category") == 0) {
    char category[k_text] = {};
    get_param("category", category);
    // The same category again keeps the tree and its items. A different one falls through and gets
    // new evaluation data.
    if (std::strcmp(category, old_category) == 0) {
      write_parameters();
      if (!data_) return rc;
      const std::int32_t marks = remark_items();
      return marks != 0 ? marks : rc;
    }
    // The unit of the new category is copied before the data is created, and the sets of item 0
    // are loaded last.
    if (const std::int32_t step = copy_config_unit(category)) return step;
    if (const std::int32_t step = create_eval_data(category)) {
      log_error("orvoinst::set_param --> \"%s\"", "create_eval_data failed!");
      return step;
    }
    char listening[k_text] = {};
    if (data_ && data_->get_root() && get_param("listening_float", listening) == 0) {
      const float f = static_cast<float>(std::strtod(listening, nullptr));
      if (set_ref_attr(data_->get_root(), "listening_score", f, k_attr_kind_output, tree_heap()) != 0)
        log_warning("pexactl::set_param set %s to %f failed at eval_data_!", "listening_score", f);
    }
    if (const std::int32_t step = load_store_sets(category, 0, "orvoinst::set_param")) return step;
  } else if (is_item_index) {
    char stored[k_text] = {};
    char category[k_text] = {};
    get_param("item_index", stored);
    get_param("category", category);
    const int index = static_cast<int>(std::strtol(stored, nullptr, 0));
    if (const std::int32_t step = load_store_sets(category, index, "orvoinst::set_param")) return step;
    // The index is written again after the load, so that params_ ends with the one asked for
    // whatever the load put there.
    if (const std::int32_t step = params_.set_param("item_index", stored)) {
      log_error("orvoinst::set_param --> \"%s\"", "cfg_para_.set_param failed");
      return step;
    }
    orvo_cfg_mngr* store = cfg_store();
    char node_name[1024] = {};
    if (store) store->node_name(store->item_atom(category, index), node_name);
    // Category "a" and node "item1" give the path "a\item1", whose unit must be in place before
    // create_procedure runs.
    const std::string path = std::string(category) + "\\" + node_name;
    if (!data_) return rc_of(ec::data_mngr_null);
    if (const int step = data_->select_item(index)) {
      log_error("orvoinst::set_param --> \"%s\"", "set_cur_eval_item failed!");
      return step;
    }
    if (const std::int32_t step = copy_config_unit(path.c_str())) return step;
    if (const std::int32_t step = create_procedure()) {
      // The failure is also kept as the item's result, so it can be found after this call has
      // returned.
      set_item_result(index, step);
      log_error("orvoinst::set_param --> \"%s\"", "create_procedure failed!");
      return step;
    }
    if (const int step = data_->clear_item(index)) {
      log_error("orvoinst::set_param --> \"%s\"", "reset_eval_item failed!");
      return step;
    }
    DOMElement* item = data_->current_item();
    // Clearing the item can leave it without a user-model node, so the bound model is attached
    // again.
    if (item && !data_->find_by_path(k_node_user_model, item)) {
      DOMElement* model = data_->create_by_path(k_node_user_model, item, 1, 0, 0);
      if (model && user_model_) set_user_model_data(tree_heap(), model, data_, user_model_);
    }
    // Back to idle, so that input_begin takes a paper for this item. The old samples are released
    // before the new reader is opened.
    status_ = status_idle;
    audio_.release();
    reader_ = audio_.reader_by_kind(1, "audio");
    audio_.rewind();
    eval_done_ = false;
  } else if (std::strcmp(name, "thread_lvl") == 0) {
    char level[k_text] = {};
    get_param("thread_lvl", level);
    // A refused level becomes the return value, though the parameter stays stored and is still
    // written to the root below.
    rc = inst_scheduler::instance().set_thread_level(level);
  } else if (std::strcmp(name, "listening_float") == 0 && data_ && data_->get_root()) {
    const float f = static_cast<float>(std::strtod(val, nullptr));
    if (set_ref_attr(data_->get_root(), "listening_float", f, k_attr_kind_output, tree_heap()) != 0)
      log_warning("pexactl::set_param set %s to %f failed at eval_data_!", "listening_float", f);
  }
  write_parameters();
  return rc;
}

}  // namespace pexa
