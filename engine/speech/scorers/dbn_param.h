#pragma once
// The post-processing record of one output section of an acoustic network: which outputs it
// covers and how their posteriors become acoustic scores (restriction, prior, lift, scale, the
// silence, short-pause and filler rules). A network's outputs are divided into consecutive
// sections, each with its record, read from the "|"-separated lists of a neural sub-module's
// "softmax" section (read_dbn_params).
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/nn/netcalc/netcalc_api.h"

struct speechproc_softmax_set;

namespace mlp_ns {

struct dbn_param {
  std::int32_t section_max_id = 0;  // the section's last output
  std::int32_t fil_id = -1;         // the filler output
  std::int32_t sp_id = -1;          // the short-pause output
  float softmax_weight = 1.0f;      // factor before the log-softmax
  float pri_scaling = 0.0f;         // factor of the output's prior
  float lift_like = 0.0f;           // added to every score
  float ac_scaling = 0.0f;          // applied last
  float sil_penalty = 0.0f;         // of the silence and short-pause outputs
  float fil_penalty = 0.0f;         // of the filler output
  std::int32_t restrict_type = 0;   // 1 floor at min_score, 2 ceiling at max_score, 3 both
  float min_score = -1.0f;
  float max_score = -1.0f;
  std::set<std::int32_t> sil_id_set;  // silence outputs
};

// What the last-hidden-layer output of a DNN sub-module publishes (NODE_DBN_PARAM): its sections
// and the network's output layer, for the decoder to finish the network itself.
struct dbn_param_pack {
  const dbn_param* sections = nullptr;
  int count = 0;
  MLPHid2OutParam* hid2out = nullptr;
};

// Reads the sections of a "softmax" section: 0 with *out one record per element of
// section_max_id; 23 "无效配置" with a line "<owner>::get_pri_param can't get dnn section from cfg!
// <list>" when there is none, or "<owner>::get_pri_param dnn section in <key> <list> isn't equal
// to <n>" for the first list of another length (key "max"/"min" for max_score/min_score). Numbers
// are read as decimal; ids of sil_id_set are separated by ",". out is emptied on failure.
int read_dbn_params(const speechproc_softmax_set& lists, const char* owner, std::vector<dbn_param>* out);

}  // namespace mlp_ns
