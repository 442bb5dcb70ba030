/*
 * Turns the registered name of a model type into a new foundry for that type, built with the name
 * and id it was given. The names are compared exactly, case included, and null is the answer for a
 * name outside the list.
 */
#include "engine/res/models/foundries.h"

#include <cstring>

#include "engine/res/models/cart_res.h"
#include "engine/res/models/dbn_res.h"
#include "engine/res/models/ivect_data_res.h"
#include "engine/res/models/matrix_res.h"
#include "engine/res/models/pw_res.h"
#include "engine/res/models/split_linear_res.h"
#include "engine/res/models/svm_res.h"
#include "engine/res/models/w2v_model_res.h"

namespace sres::models {

aux::res_foundry* make_foundry(const char* name, int id) {
  // strcmp must not see a null pointer, so a missing name ends here as an unknown one does.
  if (!name) return nullptr;
  if (std::strcmp(name, "pw_res") == 0) return new aux::res_foundry_t<pw_res>(name, id);
  // This registered name differs from its class name; the strings here are the key.
  if (std::strcmp(name, "split_linear") == 0) return new aux::res_foundry_t<split_linear_res>(name, id);
  if (std::strcmp(name, "svm_res") == 0) return new aux::res_foundry_t<svm_res>(name, id);
  if (std::strcmp(name, "ivect_data_res") == 0) return new aux::res_foundry_t<ivect_data_res>(name, id);
  if (std::strcmp(name, "cart_res") == 0) return new aux::res_foundry_t<cart_res>(name, id);
  if (std::strcmp(name, "dbn_res") == 0) return new aux::res_foundry_t<dbn_res>(name, id);
  if (std::strcmp(name, "online_seqnet_res") == 0) return new aux::res_foundry_t<online_seqnet_res>(name, id);
  if (std::strcmp(name, "seqnet_res_gpu") == 0) return new aux::res_foundry_t<seqnet_res_gpu>(name, id);
  if (std::strcmp(name, "matrix_res") == 0) return new aux::res_foundry_t<matrix_res>(name, id);
  if (std::strcmp(name, "w2v_model_res") == 0) return new aux::res_foundry_t<w2v_model_res>(name, id);
  return nullptr;
}

}  // namespace sres::models
