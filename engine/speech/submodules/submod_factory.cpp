/*
 * Ties each sub-module name to the make_sub_module instance for its class, in one table private to
 * the file. The header's factory alias takes submod_rows as a template argument, so creation by
 * name reads its rows from here. A new sub-module needs its include and a row in the table, and
 * its class must work with the shared submod_data record.
 */
#include "engine/speech/submodules/submod_factory.h"

#include "engine/speech/submodules/audio_off_imnoise.h"
#include "engine/speech/submodules/audio_on_imnoise.h"
#include "engine/speech/submodules/auto_record.h"
#include "engine/speech/submodules/ftr_mngr_cn.h"
#include "engine/speech/submodules/ivect_extract.h"
#include "engine/speech/submodules/mfcc_off_cmn.h"
#include "engine/speech/submodules/mfcc_on_2mvad_cmn.h"
#include "engine/speech/submodules/mfcc_on_evad_cmn.h"
#include "engine/speech/submodules/mfcc_on_simp_cmn.h"
#include "engine/speech/submodules/mlp_ac_ftr.h"
#include "engine/speech/submodules/model_vad.h"
#include "engine/speech/submodules/online_seqnet_ac_ftr.h"
#include "engine/speech/submodules/rnn_ac_ftr.h"
#include "engine/speech/submodules/seqnet_gpu_ac_ftr.h"
#include "engine/speech/submodules/pitch_base.h"
#include "engine/speech/submodules/sub_module_base.h"
#include "engine/speech/submodules/tonal_invoking.h"
#include "engine/speech/submodules/waveform_feature.h"

namespace speechproc {

namespace {

using pexa::make_sub_module;

// The name table in its order of testing.
pexa::submod_row<submod_data> k_submods[] = {
    {"speechproc_sub_module", make_sub_module<sub_module_base>},
    {"audio_off_imnoise", make_sub_module<audio_off_imnoise>},
    {"audio_on_imnoise", make_sub_module<audio_on_imnoise>},
    {"tonal_invoking", make_sub_module<tonal_invoking>},
    {"mfcc_off_cmn", make_sub_module<mfcc_off_cmn>},
    {"mfcc_on_simp_cmn", make_sub_module<mfcc_on_simp_cmn>},
    {"mfcc_on_evad_cmn", make_sub_module<mfcc_on_evad_cmn>},
    {"mfcc_on_2mvad_cmn", make_sub_module<mfcc_on_2mvad_cmn>},
    {"model_vad", make_sub_module<model_vad>},
    {"mlp_ac_ftr", make_sub_module<mlp_ac_ftr>},
    {"rnn_ac_ftr", make_sub_module<rnn_ac_ftr>},
    {"online_seqnet_ac_ftr", make_sub_module<online_seqnet_ac_ftr>},
    {"seqnet_gpu_ac_ftr", make_sub_module<seqnet_gpu_ac_ftr>},
    {"pitch_base", make_sub_module<pitch_base>},
    {"waveform_feature", make_sub_module<waveform_feature>},
    {"ftr_mngr_cn", make_sub_module<ftr_mngr_cn>},
    {"ivect_extract", make_sub_module<ivect_extract>},
    {"auto_record", make_sub_module<auto_record>},
};

}  // namespace

// The table has static storage, so a result that refers to its rows stays valid after the call,
// where a local array would dangle. The unnamed namespace hides k_submods from other files, which
// makes this function their way to it.
pexa::submod_table<submod_data> submod_rows() { return {"", k_submods}; }

}  // namespace speechproc
