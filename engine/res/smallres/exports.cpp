// The three entry points of the small-resource loader. The library has no module object: the
// resource manager binds these exports by name, clears the out-slot, creates a resource by type
// name or id, loads and uses it through its own operations and gives it back with
// sres_destroy_resource. Callers may pass further arguments behind these; they are ignored.
#include "engine/framework/log_impl.h"
#include "engine/res/smallres/registration.h"

#define SRES_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Library load: the foundries in registration order, bound to the one resource group.
sres::aux::res_foundry* foundry_list[sres::k_foundry_count];
sres::aux::res_group& group() {
  static sres::aux::res_group g((sres::fill_foundry_list(foundry_list), foundry_list), sres::k_foundry_count);
  return g;
}
// Built while the library loads, before any export can run.
[[maybe_unused]] const bool k_bound = (group(), sres::phone_maps(), true);

// Armed on the first creator call; at library unload it gives back this library's reference to
// the engine logger.
struct log_release_guard {
  ~log_release_guard() { log_release(); }
};
void arm_log_release() { static log_release_guard guard; }

}  // namespace

SRES_EXPORT int sres_create_from_name(const char* name, sres::SRes_Resource** out) {
  arm_log_release();
  return group().create_from_name(name, out);
}

SRES_EXPORT int sres_create_from_id(int id, sres::SRes_Resource** out) {
  arm_log_release();
  return group().create_from_id(id, out);
}

SRES_EXPORT int sres_destroy_resource(sres::SRes_Resource* res) { return group().destroy_resource(res); }
