// The neural library's settings file ferrow.cfg: arbitrary bytes through the section reader, the
// default parameters' file rules, the bind strategy and the exported parameter conversions.
#include <map>
#include <string>

#include "engine/nn/seqnet/cfg_mlp.h"
#include "engine/nn/seqnet/cfg_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  seqnet::cfg_section mlp, numa, hetero;
  seqnet::read_cfg_text(&mlp, "mlp", text);
  seqnet::read_cfg_text(&numa, "numa", text);
  seqnet::read_cfg_text(&hetero, "heterogeneous", text);
  seqnet::CFG_MLP cfg;
  cfg.apply(mlp);
  std::map<std::string, std::uint32_t> masks;
  for (const seqnet::CfgPair& p : numa) seqnet::parse_bing_stragy_str(p.value, &masks);
  // Every pair's value as each record parameter's exported text, and read back.
  char buffer[64];
  for (const seqnet::CfgPair& p : mlp)
    for (int i = 0; i < seqnet::k_param_names; ++i) {
      cfg.set_para_value(seqnet::k_param_name[i], p.value.c_str());
      cfg.get_para_value(buffer, seqnet::k_param_name[i], sizeof buffer);
    }
  return 0;
}
