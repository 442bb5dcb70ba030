/*
 * Fits the rnn scorer to the shared frame loop through a set of traits, the configuration keys and
 * the scorer's creation and release.
 */
#include "engine/speech/submodules/rnn_ac_ftr.h"

#include <new>

#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/submodules/submod_data.h"
#include "engine/speech/submodules/tree_routines.h"

namespace speechproc {

namespace {
const recurrent_ac_ftr::traits k_rnn_traits{"rnn_ac_ftr", "rnn_ac_ftr", "NODE_ORI_FTBK", 39,
                                        true, false, false, false, true, &pexa::find_seqnet_res_gpu};
}

rnn_ac_ftr::rnn_ac_ftr() : recurrent_ac_ftr(k_rnn_traits) {}

// Called here because the virtual drop_scorer still reaches this class.
rnn_ac_ftr::~rnn_ac_ftr() { clear(); }

recurrent_ac_ftr::keys rnn_ac_ftr::read_keys() const {
  // Reads submod_data_ unchecked; init tests it first.
  const auto& c = submod_data_->cfg->rnn_ac_ftr;
  return {c.save_rnn, c.strategy.rnn_delay, c.strategy.do_softmax, c.strategy.is_use_vec_buf, false, &c.softmax};
}

bool rnn_ac_ftr::make_scorer() {
  scorer_.reset(new (std::nothrow) rnn_ns::rnn());
  return scorer_ != nullptr;
}

void rnn_ac_ftr::drop_scorer() {
  // init clears before a scorer exists, so null is normal here.
  if (!scorer_) return;
  scorer_->stop();
  scorer_->unload_res();
  scorer_.reset();
}

}  // namespace speechproc
