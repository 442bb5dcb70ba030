/*
 * Each getter owns a static holder and passes it with a service name to one shared helper, which
 * does the lookup.
 */
#include "engine/framework/getters.h"

#include "engine/framework/module.h"

namespace pexa {
namespace {

void** cached(void** holder, const char* name) {
  // While there is no module object the lookup is skipped, so the returned address can point at a
  // null holder.
  if (!*holder && scom::this_module()) scom::acquire_if_by_name(name, holder, scom::this_module(), nullptr);
  return holder;
}

}  // namespace

void** get_res_pack_mngr() {
  static void* holder = nullptr;
  return cached(&holder, "SRes_Pack_Mngr");
}

void** get_cfg_holder() {
  static void* holder = nullptr;
  return cached(&holder, "cfg_holder");
}

void** get_srconf() {
  static void* holder = nullptr;
  return cached(&holder, "srconf");
}

void** get_cfg_mngr() {
  static void* holder = nullptr;
  return cached(&holder, "orvo_cfg_mngr");
}

}  // namespace pexa
