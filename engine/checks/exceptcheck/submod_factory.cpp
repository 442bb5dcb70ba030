#include "engine/checks/exceptcheck/submod_factory.h"

#include <set>
#include <string>
#include <vector>

#include "engine/framework/log.h"
#include "engine/framework/text.h"
#include "engine/checks/exceptcheck/abnormal_reading.h"
#include "engine/checks/exceptcheck/sub_module_base.h"

namespace exceptcheck {

namespace {

pexa::submod_row<submod_data> k_submods[] = {
    {"exceptcheck_sub_module", pexa::make_sub_module<sub_module_base>},
    {"abnormal_reading", pexa::make_sub_module<abnormal_reading>},
};

}  // namespace

pexa::submod_table<submod_data> submod_rows() { return {"exceptcheck_submod_factory", k_submods}; }

int exceptcheck_submod_factory::produce(const char* names) {
  // The pieces as the base splits and trims them, each name kept once.
  std::vector<std::string> pieces;
  scom::split_str("|", names ? names : "", &pieces, true, true);
  std::set<std::string> seen;
  std::string once;
  for (std::string& piece : pieces) {
    scom::trim_gbk(piece, ' ', true);
    if (piece.empty()) continue;
    if (!seen.insert(piece).second) {
      log_warning("exceptcheck_submod_factory::produce \"%s\" is listed again, made once", piece.c_str());
      continue;
    }
    if (!once.empty()) once += '|';
    once += piece;
  }
  return submod_factory::produce(once.c_str());
}

}  // namespace exceptcheck
