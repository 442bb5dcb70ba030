// The three entry points of the acoustic-model resource loader: HMM dictionaries ("hmm_dict_res",
// 15) and HMM sets ("hmm_res", 1), asked in that order. The library has no module object: the
// resource manager binds these exports by name. Callers may pass further arguments behind these;
// they are ignored.
#include "engine/framework/log_impl.h"
#include "engine/res/acoustic/hmm_dict_res.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/res_group.h"

#define SRES_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int k_foundries = 2;
sres::aux::res_foundry* foundry_list[k_foundries];

sres::aux::res_group& group() {
  static sres::aux::res_group g(
      (foundry_list[0] = new sres::aux::res_foundry_t<sres::hmm_dict_res>("hmm_dict_res", sres::k_hmm_dict_res_type),
       foundry_list[1] = new sres::aux::res_foundry_t<sres::hmm_res>("hmm_res", sres::k_hmm_res_type), foundry_list),
      k_foundries);
  return g;
}
// Built while the library loads, before any export can run (the phone codes are built by their
// own unit at the same time).
[[maybe_unused]] const bool k_bound = (group(), true);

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
