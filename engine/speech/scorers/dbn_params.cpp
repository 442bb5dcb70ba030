/*
 * Turns the text lists of a softmax section into one record per output section. The first list,
 * section_max_id, fixes the number of records; a table then pairs each other list with the field
 * it fills, and one loop splits, checks and stores them. The records are built aside and reach the
 * caller only when every list has passed.
 */
#include <cstdlib>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/scorers/dbn_param.h"

namespace mlp_ns {

namespace {

std::vector<std::string> pieces_of(const std::string& list, const char* separators) {
  std::vector<std::string> pieces;
  scom::split_str(separators, list.c_str(), &pieces, true, false);
  return pieces;
}

// Reading stops at the first character that doesn't belong to the number, so "12x" gives 12 and
// text without a number gives 0, with no error.
std::int32_t int_of(const std::string& text) { return static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10)); }
float float_of(const std::string& text) { return static_cast<float>(std::strtod(text.c_str(), nullptr)); }

}  // namespace

int read_dbn_params(const speechproc_softmax_set& lists, const char* owner, std::vector<dbn_param>* out) {
  out->clear();
  const std::vector<std::string> ids = pieces_of(lists.section_max_id, "|");
  if (ids.empty()) {
    log_error("%s::get_pri_param can't get dnn section from cfg! %s", owner, lists.section_max_id.c_str());
    return scom::ret_code(scom::ec::invalid_config);
  }
  const int n = static_cast<int>(ids.size());
  std::vector<dbn_param> sections(n);
  for (int i = 0; i < n; ++i) sections[i].section_max_id = int_of(ids[i]);

  using setter = void (*)(dbn_param&, const std::string&);
  // Row order decides which bad list is logged first, and name is the word shown in that log line.
  // The lambdas capture nothing, so they fit the plain function pointer.
  const struct {
    const char* name;
    const std::string& list;
    setter set;
  } keys[] = {
      {"softmax_weight", lists.softmax_weight, [](dbn_param& p, const std::string& v) { p.softmax_weight = float_of(v); }},
      {"pri_scaling", lists.pri_scaling, [](dbn_param& p, const std::string& v) { p.pri_scaling = float_of(v); }},
      {"lift_like", lists.lift_like, [](dbn_param& p, const std::string& v) { p.lift_like = float_of(v); }},
      {"ac_scaling", lists.ac_scaling, [](dbn_param& p, const std::string& v) { p.ac_scaling = float_of(v); }},
      {"fil_penalty", lists.fil_penalty, [](dbn_param& p, const std::string& v) { p.fil_penalty = float_of(v); }},
      {"sil_penalty", lists.sil_penalty, [](dbn_param& p, const std::string& v) { p.sil_penalty = float_of(v); }},
      {"sp_id", lists.sp_id, [](dbn_param& p, const std::string& v) { p.sp_id = int_of(v); }},
      {"fil_id", lists.fil_id, [](dbn_param& p, const std::string& v) { p.fil_id = int_of(v); }},
      {"restrict_type", lists.restrict_type, [](dbn_param& p, const std::string& v) { p.restrict_type = int_of(v); }},
      {"max", lists.max_score, [](dbn_param& p, const std::string& v) { p.max_score = float_of(v); }},
      {"min", lists.min_score, [](dbn_param& p, const std::string& v) { p.min_score = float_of(v); }},
      {"sil_id_set", lists.sil_id_set,
       [](dbn_param& p, const std::string& v) {
         // Second level of splitting: with two sections, "0,1|5" gives {0, 1} and {5}. Empty
         // pieces are skipped, since int_of would turn them into output 0.
         for (const std::string& id : pieces_of(v, ","))
           if (!id.empty()) p.sil_id_set.insert(int_of(id));
       }},
  };
  for (const auto& k : keys) {
    const std::vector<std::string> values = pieces_of(k.list, "|");
    // With section_max_id "99|199" n is 2, so a softmax_weight of "1.0" fails here; a single value
    // isn't spread over the sections.
    if (static_cast<int>(values.size()) != n) {
      log_error("%s::get_pri_param dnn section in %s %s isn't equal to %d", owner, k.name, k.list.c_str(), n);
      return scom::ret_code(scom::ec::invalid_config);
    }
    for (int i = 0; i < n; ++i) k.set(sections[i], values[i]);
  }
  *out = std::move(sections);
  return 0;
}

}  // namespace mlp_ns
