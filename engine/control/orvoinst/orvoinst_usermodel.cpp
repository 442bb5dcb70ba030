/*
 * Loads a user model held by the controller into this instance, and saves the instance's own user
 * model to a file. Both directions go through inner_op_ with the same element list,
 * k_user_model_elements, so what one writes the other can parse. Binding is refused while a task
 * is evaluating or cancelling; saving needs a partly or finally evaluated instance. Arguments and
 * status are checked before the data is collected, so a refused save leaves the disk untouched.
 */
#include "engine/control/orvoinst/orvoinst.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/control/orvoinst/orvoinst_impl.h"
#include "engine/control/pexactl/pexactlr_i.h"
#include "engine/data/inner/inner_data_operator.h"
#include "engine/framework/log.h"

namespace pexa {

using namespace orvo_impl;

// ---- user models --------------------------------------------------------------------------------

std::int32_t orvoinst::bind_usermodel(int model_id, int) {
  // The status is loaded once, so both comparisons look at the same value even if another thread
  // changes it meanwhile.
  const std::int32_t s = status_.load();
  if (s == status_evaluating || s == status_cancelling) {
    log_error("orvoinst::bind_usermodel Instance 0x%08X is having task to evaluating or cancelling.", handle_);
    return rc_of(ec::no_response);
  }
  if (!pexactlr_) {
    log_error("orvoinst::bind_usermodel pexactlr_ is NULL!");
    return rc_of(ec::load_controller_failed);
  }
  user_model_rec* model = nullptr;
  if (const std::int32_t rc = pexactlr_->check_user_model(model_id, &model)) return rc;
  if (!data_) return rc_of(ec::data_mngr_unreachable);
  // An empty container is refused here, before inner_op_ is touched.
  if (!model || model->content.empty()) return rc_of(ec::data_size);
  // Reading a container changes its bytes: the controller's copy stays as it was loaded.
  std::vector<char> bytes(model->content);
  inner_op_->set_data_mgr(data_);
  inner_op_->set_heap_mgr(tree_heap());
  if (const int rc = inner_op_->unserialize(bytes.data(), static_cast<int>(bytes.size()))) {
    log_error("orvoinst::bind_usermodel unserialize user model data failed!");
    return rc;
  }
  if (const int rc = inner_op_->parse(k_user_model_elements)) {
    log_error("orvoinst::bind_usermodel parse user model data failed!");
    return rc;
  }
  return 0;
}

std::int32_t orvoinst::write_file(const char* path, const char* bytes, std::size_t length) {
  // Mode "wb" creates the file or empties an existing one, so a save replaces the earlier model.
  std::FILE* f = std::fopen(path, "wb");
  if (!f) {
    log_error("orvoinst::write_file file %s can't open!", path);
    return rc_of(ec::open_file);
  }
  const std::size_t written = std::fwrite(bytes, 1, length, f);
  // The file is closed before the write count is tested, so a short write does not leak the
  // handle. The close result counts too, because buffered bytes may reach the disk only then and a
  // full disk can show up first at this point.
  const bool closed = std::fclose(f) == 0;
  if (written != length || !closed) {
    log_error("orvoinst::write_file file %s can't be written!", path);
    return rc_of(ec::write_file);
  }
  return 0;
}

std::int32_t orvoinst::save_usermodel(const char* file_name, const char* identification) {
  const std::int32_t s = status_.load();
  if (s != status_part_evaluated && s != status_final_evaluated) {
    log_error("orvoinst::save_usermodel instance status is %d, not status_final_evaluated, get_result rejected", s);
    return check_status(status_final_evaluated);
  }
  const std::int32_t invalid = rc_of(ec::invalid_arg);
  if (!file_name || !identification) {
    log_error("orvoinst::save_usermodel The name pointer is NULL. ERR[%x]", static_cast<unsigned>(invalid));
    return invalid;
  }
  if (std::strlen(file_name) > k_max_file_name || std::strlen(identification) > k_max_identification) {
    log_error("orvoinst::save_usermodel The file name length is > %d, or the identification name is > %d. ERR[%x]",
              static_cast<int>(k_max_file_name), static_cast<int>(k_max_identification),
              static_cast<unsigned>(invalid));
    return invalid;
  }
  const std::string name(file_name);
  const std::size_t slash = name.find_last_of("/\\");
  // For "models/a.irp" the folder is "models" and the last part "a.irp". A bare "a.irp" gives an
  // empty folder, which skips the directory check.
  const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash);
  struct stat st {};
  if (!folder.empty() && (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
    log_error("orvoinst::save_usermodel file path %s is't exist!", folder.c_str());
    return invalid;
  }
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  // Only the text from the last dot counts: "a.b.irp" passes and "a.txt" fails. A name without a
  // dot passes and is used unchanged, while "models/" fails because nothing follows the separator.
  if (last.empty() || (dot != std::string::npos && last.substr(dot) != ".irp")) {
    log_error("orvoinst::save_usermodel The save file name %s extern file name error, dose not equal .irp", file_name);
    return invalid;
  }
  if (!data_) return rc_of(ec::data_mngr_unreachable);
  // Collecting comes first, since serialize_size and serialize work on what inner_op_ holds.
  if (const int rc = collect(k_user_model_elements)) return rc;
  std::vector<char> bytes(static_cast<std::size_t>(inner_op_->serialize_size()));
  int n = static_cast<int>(bytes.size());
  if (const int rc = inner_op_->serialize(bytes.data(), &n)) {
    log_error("orvoinst::save_usermodel inner_data_op_ serialize user model is failed!");
    return rc;
  }
  return write_file(file_name, bytes.data(), static_cast<std::size_t>(n));
}

}  // namespace pexa
