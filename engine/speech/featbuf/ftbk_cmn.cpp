#include "engine/speech/featbuf/ftbk_cmn.h"

namespace cmn_ns {

ftbk_cmn::ftbk_cmn() { init(); }

ftbk_cmn::~ftbk_cmn() = default;

int ftbk_cmn::init() {
  reset_state();
  computed_mean_ = new float[k_channels]();
  return 0;
}

}  // namespace cmn_ns
