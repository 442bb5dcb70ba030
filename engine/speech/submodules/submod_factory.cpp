#include "engine/speech/submodules/submod_factory.h"

#include <cstring>
#include <new>

#include "engine/speech/submodules/ftr_mngr_cn.h"
#include "engine/speech/submodules/mfcc_off_cmn.h"
#include "engine/speech/submodules/model_vad.h"
#include "engine/speech/submodules/sub_module_base.h"
#include "engine/speech/submodules/waveform_feature.h"

namespace speechproc {

namespace {

template <class T>
sub_module_i* make() {
  return new (std::nothrow) T();
}

struct submod_row {
  const char* name;
  sub_module_i* (*make)();  // null: the class is not built yet
};

// The name table in its order of testing.
constexpr submod_row k_submods[] = {
    {"speechproc_sub_module", make<sub_module_base>},
    {"audio_off_imnoise", nullptr},
    {"audio_on_imnoise", nullptr},
    {"tonal_invoking", nullptr},
    {"mfcc_off_cmn", make<mfcc_off_cmn>},
    {"mfcc_on_simp_cmn", nullptr},
    {"mfcc_on_evad_cmn", nullptr},
    {"mfcc_on_2mvad_cmn", nullptr},
    {"model_vad", make<model_vad>},
    {"mlp_ac_ftr", nullptr},
    {"rnn_ac_ftr", nullptr},
    {"online_seqnet_ac_ftr", nullptr},
    {"seqnet_gpu_ac_ftr", nullptr},
    {"pitch_base", nullptr},
    {"waveform_feature", make<waveform_feature>},
    {"ftr_mngr_cn", make<ftr_mngr_cn>},
    {"ivect_extract", nullptr},
    {"auto_record", nullptr},
};

const submod_row* row_of(const char* name) {
  if (!name) return nullptr;
  for (const submod_row& row : k_submods)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

}  // namespace

sub_module_i* speechproc_submod_factory::create(const char* name) {
  const submod_row* row = row_of(name);
  return row && row->make ? row->make() : nullptr;
}

int speechproc_submod_factory::assign_submod_data() {
  for (auto& [name, product] : list_)
    if (const int rc = product->set_submod_data(data_)) return rc;
  return 0;
}

}  // namespace speechproc
