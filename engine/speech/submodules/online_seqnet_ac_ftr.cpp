/*
 * Plugs the online recurrent scorer into the shared recurrent_ac_ftr base, which gets its traits,
 * configuration keys and the scorer's lifetime from here.
 */
#include "engine/speech/submodules/online_seqnet_ac_ftr.h"

#include <new>

#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/submodules/submod_data.h"
#include "engine/speech/submodules/tree_routines.h"

namespace speechproc {

namespace {
const recurrent_ac_ftr::traits k_online_traits{"online_seqnet_ac_ftr", "online_seqnet_ac_ftr", "NODE_WORKED_FTBK", 3992,
                                        false, false, true, true, false, &pexa::find_online_seqnet_res};
}

online_seqnet_ac_ftr::online_seqnet_ac_ftr() : recurrent_ac_ftr(k_online_traits) {}

// Called while this class's overrides still apply; from the base destructor a virtual call could
// no longer reach drop_scorer.
online_seqnet_ac_ftr::~online_seqnet_ac_ftr() { clear(); }

recurrent_ac_ftr::keys online_seqnet_ac_ftr::read_keys() const {
  const auto& c = submod_data_->cfg->online_seqnet_ac_ftr;
  // The last entry points into the configuration, which must therefore outlive the keys.
  return {c.save_rnn, c.strategy.rnn_delay, c.strategy.do_softmax, c.strategy.is_use_vec_buf, c.strategy.is_skip_frame, &c.softmax};
}

bool online_seqnet_ac_ftr::make_scorer() {
  // A failed allocation gives null and is answered as false instead of throwing.
  scorer_.reset(new (std::nothrow) rnn_online_ns::rnn_online());
  return scorer_ != nullptr;
}

void online_seqnet_ac_ftr::drop_scorer() {
  if (!scorer_) return;
  scorer_->stop();
  scorer_->unload_res();
  scorer_.reset();
}

}  // namespace speechproc
