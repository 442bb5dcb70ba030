// The three entry points of the decoder's model-resource loader (libdecdictres.so in the engine
// home's bin folder): dictionaries ("trvd_dict", 22), lexicon trees ("trvd_lexnet", 23) and
// language models ("trvd_lm", 24), asked in that order. The library has no module object: the
// resource manager binds these exports by name. An out pointer must be null on entry (a set one
// is refused with -1 rather than overwritten).
#include "engine/framework/log_impl.h"
#include "engine/res/decdict/trvd_dict_res.h"
#include "engine/res/decdict/trvd_lexnet_res.h"
#include "engine/res/decdict/trvd_lm_res.h"
#include "engine/res/res_group.h"

#define SRES_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int k_decdict_foundries = 3;
sres::aux::res_foundry* decdict_foundry_list[k_decdict_foundries];

sres::aux::res_group& decdict_group() {
  static sres::aux::res_group g(
      (decdict_foundry_list[0] = new sres::aux::res_foundry_t<sres::trvd_dict_res>("trvd_dict", sres::k_trvd_dict_type),
       decdict_foundry_list[1] = new sres::aux::res_foundry_t<sres::trvd_lexnet_res>("trvd_lexnet", sres::k_trvd_lexnet_type),
       decdict_foundry_list[2] = new sres::aux::res_foundry_t<sres::trvd_lm_res>("trvd_lm", sres::k_trvd_lm_type),
       decdict_foundry_list),
      k_decdict_foundries);
  return g;
}
[[maybe_unused]] const bool k_decdict_bound = (decdict_group(), true);

// Armed on the first creator call; at library unload it gives back this library's reference to
// the engine logger.
struct decdict_log_guard {
  ~decdict_log_guard() { log_release(); }
};
void arm_decdict_log_release() { static decdict_log_guard guard; }

}  // namespace

SRES_EXPORT int sres_create_from_name(const char* name, sres::SRes_Resource** out) {
  if (!out || *out) return -1;
  arm_decdict_log_release();
  return decdict_group().create_from_name(name, out);
}

SRES_EXPORT int sres_create_from_id(int id, sres::SRes_Resource** out) {
  if (!out || *out) return -1;
  arm_decdict_log_release();
  return decdict_group().create_from_id(id, out);
}

SRES_EXPORT int sres_destroy_resource(sres::SRes_Resource* res) { return decdict_group().destroy_resource(res); }
