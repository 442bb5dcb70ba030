/*
 * Parses a paper through a text-processing instance made by the caller's module manager, and hands
 * it on with the category and this object's heap, tree and package to parse_paper_with_context.
 * The instance is kept after the call and released when the next parse starts.
 */
#include "engine/control/orvoinst/orvoinst.h"

#include "engine/control/named/named.h"
#include "engine/control/orvoinst/orvoinst_impl.h"
#include "engine/framework/cfghelper.h"
#include "engine/framework/log.h"

namespace pexa {

using namespace orvo_impl;

// ---- paper parsing ------------------------------------------------------------------------------

std::int32_t orvoinst::parse_paper(const char* text, int length, char* out1, int* out1_size, char* out2,
                                   int* out2_size, void* module_manager) {
  lock_t g(inst_lock_);
  if (!module_manager) return rc_of(ec::invalid_arg);
  release_textproc();  // one text-processing instance at a time
  textproc_mngr_ = static_cast<module_mngr_i*>(module_manager);
  if (const int rc = textproc_mngr_->create(&textproc_handle_, nullptr)) {
    log_error("PXE::parse_paper textproc get textproc_inst_ failed! Err[0x%x]", static_cast<unsigned>(rc));
    return rc;
  }
  // Set as soon as create succeeds, so an instance whose interface cannot be had is still known to
  // be held.
  has_textproc_ = true;
  ++textproc_count_;
  module_i* iface = textproc_mngr_->get(textproc_handle_);
  if (!iface) {
    log_error("PXE::parse_paper Get textproc interface handle failed!");
    return rc_of(ec::fail);
  }
  char category[k_text] = {};
  // The result is ignored: get_param empties the buffer first, so an unset category goes on as "".
  get_param("category", category);
  paper_parse_parts parts;
  parts.heap = &heap_;
  parts.data_mgr = static_cast<eva_data_mgr_i*>(data_);
  parts.textproc = iface;
  parts.vars = vars_.get();
  parts.package = package_;
  return parse_paper_with_context(text, length, out1, out1_size, out2, out2_size, category, parts);
}

}  // namespace pexa
