/*
 * Turns a resource type's registered name into a new foundry for that type, through a fixed table
 * of names and creator functions.
 */
#include "engine/res/lexical/foundries.h"

#include <cstring>

#include "engine/res/lexical/data_res.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/index_res.h"
#include "engine/res/lexical/list_res.h"

namespace sres::lexical {

namespace {
// Gives every type a creator of the same signature, so that one table can hold them all.
template <class T>
aux::res_foundry* row(const char* name, int id) {
  return new aux::res_foundry_t<T>(name, id);
}
}  // namespace

// The match is exact and case-sensitive. The foundry comes from new and no pointer to it is kept
// here.
aux::res_foundry* make_foundry(const char* name, int id) {
  if (!name) return nullptr;
  struct entry {
    const char* name;
    aux::res_foundry* (*make)(const char*, int);
  };
  // The keys are the registered names, which can differ from the class names, as "hash_dict" does.
  static const entry k_rows[] = {
      {"occ_res", row<occ_res>},
      {"pinyin_res", row<pinyin_res>},
      {"cost_weight_res", row<cost_weight_res>},
      {"lemma_index_res", row<lemma_index_res>},
      {"lemma_res", row<lemma_res>},
      {"error_list_res", row<err_list_res>},
      {"cdf_match_res", row<cdf_match_res>},
      {"simp_pron_res", row<simp_pron_res>},
      {"dict_res", row<dict_res>},
      {"custom_dict_res", row<custom_dict_res>},
      {"embed_dict_res", row<embed_dict_res>},
      {"hash_dict", row<hash_dict_res>},
      {"bin_data", row<binary_data_res>},
      {"binary_list", row<binary_list_res>},
      {"index_res", row<index_res>},
  };
  for (const auto& e : k_rows)
    if (std::strcmp(name, e.name) == 0) return e.make(name, id);
  return nullptr;
}

}  // namespace sres::lexical
