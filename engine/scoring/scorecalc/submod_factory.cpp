#include "engine/scoring/scorecalc/submod_factory.h"

#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "engine/framework/log.h"
#include "engine/framework/text.h"
#include "engine/scoring/category/score_mapping.h"
#include "engine/scoring/scorecalc/flow_decision.h"
#include "engine/scoring/scorecalc/sub_module_base.h"

namespace scorecalc {

namespace {

using submod_maker = sub_module_i* (*)();

struct submod_row {
  const char* name;
  submod_maker make;  // null: the class is not built yet
};

const submod_row k_submods[] = {
    {"scorecalc_sub_module", [] { return static_cast<sub_module_i*>(new (std::nothrow) sub_module_base()); }},
    {"score_mapping", [] { return static_cast<sub_module_i*>(new (std::nothrow) score_mapping()); }},
    {"score_sum", nullptr},
    {"score_fusion", nullptr},
    {"flow_decision", [] { return static_cast<sub_module_i*>(new (std::nothrow) flow_decision()); }},
};

}  // namespace

scorecalc_submod_factory::scorecalc_submod_factory() {
  std::strncpy(name_, "scorecalc_submod_factory", sizeof name_ - 1);
}

sub_module_i* scorecalc_submod_factory::create(const char* name) {
  if (!name) return nullptr;
  for (const submod_row& row : k_submods)
    if (std::strcmp(row.name, name) == 0) return row.make ? row.make() : nullptr;
  return nullptr;
}

int scorecalc_submod_factory::produce(const char* names) {
  // The pieces as the base splits and trims them, each name kept once.
  std::vector<std::string> pieces;
  scom::split_str("|", names ? names : "", &pieces, true, true);
  std::set<std::string> seen;
  std::string once;
  for (std::string& piece : pieces) {
    scom::trim_gbk(piece, ' ', true);
    if (piece.empty()) continue;
    if (!seen.insert(piece).second) {
      log_warning("scorecalc_submod_factory::produce \"%s\" is listed again, made once", piece.c_str());
      continue;
    }
    if (!once.empty()) once += '|';
    once += piece;
  }
  return factory_mod_base::produce(once.c_str());
}

int scorecalc_submod_factory::attach_submod_data() {
  for (auto& [name, product] : list_)
    if (const int rc = product->set_submod_data(data_)) return rc;
  return 0;
}

}  // namespace scorecalc
