// Empty matrix set resources for user models, made by the current resource package.
#include <map>
#include <new>

#include "engine/data/heap/element_heap.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/res/res_object.h"
#include "engine/resmanage/res_pack_if.h"
#include "platform/base/mutex.h"

namespace {

constexpr int k_matrix_type = 9;

// The resource object behind each matrix interface handed out (the interface is all the caller
// keeps; no type information crosses libraries to find the object again).
struct made_resources {
  vek::Mutex lock;
  std::map<const void*, sres::SRes_Resource*> by_if GUARDED_BY(lock);
};
// Never destroyed: a module released at exit (after this file's statics) still finds it. Made in
// the library's own static storage, not on the heap: a library unloaded at the end of a host's run
// takes it along, where a heap block only the unloaded library pointed to would be left behind.
made_resources& made() {
  alignas(made_resources) static unsigned char storage[sizeof(made_resources)];
  static made_resources* m = new (storage) made_resources;
  return *m;
}

sres::SRes_Pack_Mngr* pack_mngr() { return static_cast<sres::SRes_Pack_Mngr*>(*pexa::get_res_pack_mngr()); }

}  // namespace

int create_matrix_resource(const char* name, sres::matrix_res_i** out) {
  if (!out) return -1;
  *out = nullptr;
  sres::SRes_Pack_Mngr* mngr = pack_mngr();
  sres::SRes_Pack* pack = mngr ? mngr->current_package() : nullptr;
  if (!pack) {
    log_error("create_matrix_resource | no current resource package.");
    return -1;
  }
  sres::SRes_Resource* res = nullptr;
  pack->add_resource(&res, nullptr, k_matrix_type, "", 0);
  if (!res) return -1;
  res->cfg()->set_mode(0);
  res->cfg()->set_preload(1);
  res->cfg()->set_access(0);
  res->set_type(k_matrix_type);
  res->set_flag_a(false);
  res->set_data_loaded(true);
  res->set_name(name ? name : "");
  // The package that made the resource removes it again.
  if (!res->package()) res->set_package(pack);
  void* intf = nullptr;
  if (res->query_if(nullptr, &intf) != 0 || !intf) {
    log_error("create_matrix_resource | resource \"%s\" has no matrix interface.", name ? name : "");
    int pos = pack->first_resource();
    if (pos) pack->remove_resource_ptr(&pos, res);
    return -1;
  }
  {
    vek::MutexLock g(made().lock);
    made().by_if[intf] = res;
  }
  *out = static_cast<sres::matrix_res_i*>(intf);
  return 0;
}

int release_matrix_resource(sres::matrix_res_i** res) {
  if (!res || !*res) return -1;
  sres::SRes_Resource* object = nullptr;
  {
    vek::MutexLock g(made().lock);
    auto it = made().by_if.find(*res);
    if (it != made().by_if.end()) object = it->second;
  }
  if (!object) return -1;
  sres::SRes_Pack* pack = object->package();
  if (!pack) return -1;
  int pos = pack->first_resource();
  if (!pos) return -1;
  if (pack->remove_resource_ptr(&pos, object) != 0) return -1;
  {
    vek::MutexLock g(made().lock);
    made().by_if.erase(*res);
  }
  *res = nullptr;
  return 0;
}
