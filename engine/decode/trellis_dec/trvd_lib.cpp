/*
 * Fills a table of procedure pointers by looking up each fixed name in the loaded library, empties
 * it again on unload, and reports whether the table has any gap.
 */
#include "engine/decode/trellis_dec/trvd_lib.h"

#include "engine/framework/log.h"

namespace sres {

// The order must match proc_index, since a name's position here picks the slot its pointer is
// stored in.
const char* const trvd_lib::k_proc_names[proc_count] = {
    "TrellisInitialize", "TrellisUninitialize", "TrellisStart",    "TrellisAlloc",
    "TrellisFree",       "TrellisStop",         "TrellisProcessFrame", "TrellisGetResult",
    "TrellisSetParam",   "TrellisGetLattice",   "TrellisProcessBackWard"};

int trvd_lib::bind_procs() {
  bool all = true;
  for (int i = 0; i < proc_count; ++i) {
    names_[i] = k_proc_names[i];
    procs_[i] = get_proc(k_proc_names[i]);
    if (!procs_[i]) {
      log_error("load proc %s failed.", k_proc_names[i]);
      all = false;
    }
  }
  return all ? 0 : -2;
}

int trvd_lib::unload() {
  for (void*& p : procs_) p = nullptr;
  return su_lib::unload();
}

bool trvd_lib::complete() const {
  for (void* p : procs_) {
    if (!p) return false;
  }
  return true;
}

}  // namespace sres
