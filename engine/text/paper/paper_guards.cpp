#include "engine/text/paper/paper_guards.h"

#include <cstdlib>
#include <ctime>
#include <mutex>

#include "engine/control/ifaces/speech_helpers_if.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/module.h"
#include "engine/framework/unique_stamp.h"
#include "engine/resmanage/res_pack_if.h"
#include "platform/win/sync.h"

namespace scom {
namespace {

// Closes the guard's handle when the library is unloaded.
struct guard_closer {
  ~guard_closer() {
    process_guard& g = process_guard_record();
    if (g.mutex) CloseHandle(g.mutex);
    g.mutex = nullptr;
  }
};

}  // namespace

process_guard& process_guard_record() {
  static process_guard guard;
  return guard;
}

DWORD open_process_mutex(process_guard* guard, const char* name) {
  guard->name = name ? name : "";
  if (guard->mutex) CloseHandle(guard->mutex);
  guard->mutex = CreateMutex(nullptr, FALSE, guard->name.c_str());
  return guard->mutex ? 0 : GetLastError();
}

process_guard* seed_rand_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    process_guard& g = process_guard_record();
    g = process_guard();
    open_process_mutex(&g, k_process_mutex_name);
    if (g.mutex) WaitForSingleObject(g.mutex, INFINITE);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    if (g.mutex) ReleaseMutex(g.mutex);
    static guard_closer closer;
  });
  return &process_guard_record();
}

}  // namespace scom

std::string make_time_stamp_name(scom::process_guard* guard) {
  const bool locked = guard && guard->mutex;
  if (locked) WaitForSingleObject(guard->mutex, INFINITE);
  const int first = std::rand();
  const int second = std::rand();
  std::string name = scom::format_time_stamp(second, first);
  if (locked) ReleaseMutex(guard->mutex);
  return name;
}

namespace {

template <class I>
I* cached_instance() {
  static void* holder = nullptr;
  if (!holder && scom::this_module()) scom::acquire_if_by_name(I::if_name(), &holder, scom::this_module(), "main");
  return static_cast<I*>(holder);
}

}  // namespace

sres::SRes_Pack_Mngr* res_pack_mngr_instance() { return cached_instance<sres::SRes_Pack_Mngr>(); }
cfg_holder* cfg_holder_instance() { return cached_instance<cfg_holder>(); }
pexa::ctts_front_helper_imp* tts_front_helper_instance() {
  static void* holder = nullptr;
  if (!holder && scom::this_module())
    scom::acquire_if_by_name(pexa::ctts_front_helper::if_name(), &holder, scom::this_module(), "main");
  return static_cast<pexa::ctts_front_helper_imp*>(static_cast<pexa::ctts_front_helper*>(holder));
}
