/*
 * Fits the GPU scorer to the shared frame loop. The scorer fills both the base's frame list and
 * this class's block list, so the memory is released here by block and never by frame.
 */
#include "engine/speech/submodules/seqnet_gpu_ac_ftr.h"

#include <new>

#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/scorers/seqnet_gpu_res_mngr.h"
#include "engine/speech/submodules/submod_data.h"
#include "engine/speech/submodules/tree_routines.h"

namespace speechproc {

namespace {
const recurrent_ac_ftr::traits k_gpu_traits{"seqnet_gpu_ac_ftr", "online_seqnet_ac_ftr", "NODE_WORKED_FTBK", 3992,
                                        false, true, false, false, false, &pexa::find_seqnet_res_gpu};

// The network the model manager holds: "seqnet_res_gpu_fb" of package "en".
sres::dbn_res_i* find_gpu_model() { return pexa::find_seqnet_res_gpu("en", "seqnet_res_gpu_fb"); }
}  // namespace

seqnet_gpu_ac_ftr::seqnet_gpu_ac_ftr() : recurrent_ac_ftr(k_gpu_traits) {}

seqnet_gpu_ac_ftr::~seqnet_gpu_ac_ftr() { clear(); }

recurrent_ac_ftr::keys seqnet_gpu_ac_ftr::read_keys() const {
  const auto& c = submod_data_->cfg->seqnet_gpu_ac_ftr;
  return {c.save_rnn, c.strategy.rnn_delay, c.strategy.do_softmax, c.strategy.is_use_vec_buf, c.strategy.is_skip_frame, &c.softmax};
}

bool seqnet_gpu_ac_ftr::make_scorer() {
  // Kept for scorer_load, which first_run calls later.
  gpu_id_ = submod_data_->cfg->seqnet_gpu_ac_ftr.strategy.gpu_id;
  // Registered before the scorer is made, so the finder is in place by the time a network is
  // loaded.
  dfseqnet_ns::seqnet_gpu_res_mngr::set_model_finder(&find_gpu_model);
  scorer_.reset(new (std::nothrow) dfseqnet_ns::dfseqnet());
  return scorer_ != nullptr;
}

// The scorer is stopped and destroyed before its output blocks are freed.
void seqnet_gpu_ac_ftr::drop_scorer() {
  if (scorer_) {
    scorer_->stop();
    scorer_->unload_res();
    scorer_.reset();
  }
  // The frame list points into these blocks; the base only forgets its entries.
  for (float* b : gpu_scorer_blocks_) dfseqnet_ns::free_block(b);
  // Emptied so that a second clear, as from the destructor after fini, does not free the blocks
  // again.
  gpu_scorer_blocks_.clear();
}

}  // namespace speechproc
