/*
 * Takes the one library record through loading, starting and finishing. lts_load fills and
 * publishes it, lts_start calls an entry point bound there, and lts_finish withdraws it and clears
 * its pointers.
 */
#include "engine/api/lts.h"

#include "engine/api/published.h"
#include "engine/framework/codes.h"
#include "engine/framework/ret_code.h"
#include "platform/win/module.h"

namespace pxe {

pexa::lts_helper_rec& lts_record() {
  static pexa::lts_helper_rec record;
  return record;
}

int lts_load(const char* path) {
  pexa::lts_helper_rec& r = lts_record();
  // Cleared first, so a load that fails without setting an error gives the general failure and not
  // an older call's code.
  SetLastError(ERROR_SUCCESS);
  HMODULE module = LoadLibrary(path && *path ? path : "spellsound.dll");
  if (!module) {
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? static_cast<int>(error) : scom::ret_code(scom::ec::fail);
  }
  r.module = module;
  r.finished = 0;
  r.init = reinterpret_cast<pexa::lts_init_fn>(GetProcAddress(module, "lts_init"));
  r.fini = reinterpret_cast<pexa::lts_fini_fn>(GetProcAddress(module, "lts_fini"));
  r.get = reinterpret_cast<pexa::lts_get_fn>(GetProcAddress(module, "lts_get"));
  publish(published_name::lts_helper, &r);
  return 0;
}

int lts_start(const std::string& us_model, const std::string& uk_model) {
  pexa::lts_helper_rec& r = lts_record();
  r.started = 1;
  if (!r.init) return scom::ret_code(scom::ec::fail);
  return r.init(us_model.c_str(), uk_model.c_str());
}

int lts_finish() {
  pexa::lts_helper_rec& r = lts_record();
  if (r.fini) {
    // Leaving here keeps the record published and its pointers bound, so lts_finish can be called
    // again.
    if (const int rc = r.fini()) return rc;
  }
  // Withdrawn before the unload, so the name no longer leads to entry points that are about to
  // vanish.
  withdraw(published_name::lts_helper);
  int result = 0;
  if (r.module) {
    SetLastError(ERROR_SUCCESS);
    if (!FreeLibrary(r.module)) result = static_cast<int>(GetLastError());
  }
  // Nothing of the unloaded library stays reachable through the record.
  r.module = nullptr;
  r.init = nullptr;
  r.fini = nullptr;
  r.get = nullptr;
  r.finished = 1;
  r.started = 0;
  return result;
}

}  // namespace pxe
