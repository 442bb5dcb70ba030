#pragma once
// Process-wide services of the paper path: the named mutex that guards the seeding and use of the
// run-time library's random generator, unique time-stamped names for resources made at run time,
// and cached lookups of interfaces other libraries publish in the module ring.
#include <string>

#include "platform/win/types.h"

class cfg_holder;
namespace sres {
class SRes_Pack_Mngr;
}
namespace pexa {
class ctts_front_helper_imp;
}

namespace scom {

inline constexpr const char* k_process_mutex_name = "__ORVOE_PROCESS_MUTEX_PRODUCT_UNIQUE_STR__";

struct process_guard {
  HANDLE mutex = nullptr;
  std::string name;
};

// The guard of this library; its mutex handle is closed when the library is unloaded.
process_guard& process_guard_record();

// Stores the name, closes a handle held before and creates or opens the named mutex (not owned):
// 0, or the system's last error when no handle was obtained.
DWORD open_process_mutex(process_guard* guard, const char* name);

// The guard. The first call in the library clears it, opens the mutex and, holding it, seeds the
// random generator from the current time.
process_guard* seed_rand_once();

}  // namespace scom

// Takes the guard's mutex (when there is one), formats
// "YYYY_MM_DD_hh_mm_ss_<counter seconds>_<thread id>_<random>_<random>" (the random value drawn
// second written first) and releases the mutex.
std::string make_time_stamp_name(scom::process_guard* guard);

// The interfaces "SRes_Pack_Mngr", "cfg_holder" and "tts_front_helper", looked up from the module
// "main" while the cache is empty and kept once found; null while nobody publishes them.
sres::SRes_Pack_Mngr* res_pack_mngr_instance();
cfg_holder* cfg_holder_instance();
pexa::ctts_front_helper_imp* tts_front_helper_instance();
