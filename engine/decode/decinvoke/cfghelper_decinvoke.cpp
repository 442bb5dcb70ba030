#include "engine/decode/decinvoke/cfghelper_decinvoke.h"

#include <string>
#include <utility>
#include <vector>

cfghelper_decinvoke::cfghelper_decinvoke() {
  module_name = "decinvoke";
  online_fa_params.names = {"on_1st_fa", "on_2nd_fa"};
  offline_fa_params.names = {"off_1stfa_before_adp", "off_1stfa_after_adp", "off_2ndfa_after_adp"};
  online_rec_params.names = {"on_1st_rec", "on_2nd_rec"};
  offline_rec_params.names = {"off_1strec_before_adp", "off_1strec_after_adp", "off_2ndrec_after_adp"};
}

namespace {

// An instance group's records with their sections (each instance's own top-level section), the
// table rebuilt first; in byte order of the names.
template <class R, std::size_t N>
std::vector<std::pair<std::string, R*>> instances_of(decinvoke_instance_group<R, N>& group) {
  group.rebuild();
  std::vector<std::pair<std::string, R*>> out;
  for (const auto& [name, record] : group.table) out.emplace_back(name, record);
  return out;
}

// The group's instance names, separated by '|'.
template <class R, std::size_t N>
std::string owners_of(const decinvoke_instance_group<R, N>& group) {
  std::string names;
  for (const char* name : group.names) names += (names.empty() ? "" : "|") + std::string(name);
  return names;
}

// The group in its section, owned by its instances.
template <class R, std::size_t N>
void register_group(const cfg_keys& keys, const char* section, decinvoke_instance_group<R, N>& group) {
  keys.in(section).owned_by(owners_of(group)).add_group(&group.defaults, [&group] { return instances_of(group); });
}

}  // namespace

void cfghelper_decinvoke::register_keys(cfg_keys k) {
  const cfg_keys keys = k.with_reset(cfg_reset::numbers);
  sub_module.register_keys(keys.in("sub_module"));
  sub_module_res.register_keys(keys.in("sub_module").in("res"));
  sub_module_strategy.register_keys(keys.in("sub_module").in("strategy"));
  adp_attribute.register_keys(keys.in("adp").in("attribute").owned_by("adp"));
  adp_strategy.register_keys(keys.in("adp").in("strategy").owned_by("adp"));
  search_res.register_keys(keys.in("search").in("res").owned_by("search"));
  trc_strategy.register_keys(keys.in("trc").in("strategy").owned_by("trc"));
  sfr_strategy.register_keys(keys.in("sfr").in("strategy").owned_by("sfr"));
  slt_map_data.register_keys(keys.in("slt_map_data").owned_by("slt_map_data"));
  tone_evaluate.register_keys(keys.in("tone_evaluate").owned_by("tone_evaluate"));
  fa_strategy.register_keys(keys.in("fa_decoder_base").in("strategy"));
  fa_network.register_keys(keys.in("fa_decoder_base").in("network"));
  rec_strategy.register_keys(keys.in("rec_decoder_base").in("strategy"));
  rec_clr.register_keys(keys.in("rec_decoder_base").in("clr"));
  rec_cpr.register_keys(keys.in("rec_decoder_base").in("cpr"));
  auto_track.register_keys(keys.in("auto_track").owned_by("auto_track"));
  ctc.register_keys(keys.in("off_ctc_rec").owned_by("off_ctc_rec|trc"));  // trc hears with it too
  // A group's values are checked when one of its instances runs.
  register_group(keys, "online_fa", online_fa_params);
  register_group(keys, "offline_fa", offline_fa_params);
  register_group(keys, "online_rec", online_rec_params);
  register_group(keys, "offline_rec", offline_rec_params);
}
