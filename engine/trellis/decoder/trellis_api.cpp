// The eleven exports of the decoder library. No exception leaves them: running out of memory
// returns code 5.
#include "engine/trellis/trellis_api.h"

#include <new>

#include "engine/trellis/decoder/decoder.h"
#include "engine/trellis/decoder/lattice.h"

namespace {

// Common wrapper of the exports that return a code. A null instance is answered with TRELLIS_IDLE
// before the body runs, so the bodies may use the pointer freely. Whatever is thrown, not only a
// failed allocation, becomes TRELLIS_NO_MEMORY.
template <class F>
int guarded(trvd_inst* r, F&& f) {
  if (!r) return TRELLIS_IDLE;
  try {
    return f();
  } catch (...) {
    return TRELLIS_NO_MEMORY;
  }
}

}  // namespace

int TrellisInitialize(trvd_inst* inst) { return guarded(inst, [&]() -> int { return trellis::initialize(inst); }); }
int TrellisUninitialize(trvd_inst* inst) { return guarded(inst, [&]() -> int { return trellis::uninitialize(inst); }); }
int TrellisAlloc(trvd_inst* inst) { return guarded(inst, [&]() -> int { return trellis::alloc(inst); }); }
int TrellisFree(trvd_inst* inst) { return guarded(inst, [&]() -> int { return trellis::free_cache(inst); }); }
int TrellisStart(trvd_inst* inst) { return guarded(inst, [&]() -> int { return trellis::start(inst); }); }
int TrellisStop(trvd_inst* inst) { return guarded(inst, [&]() -> int { return trellis::stop(inst); }); }

int TrellisProcessFrame(trvd_inst* inst, const int16_t* frame40, int last) {
  return guarded(inst, [&]() -> int { return trellis::process_frame(inst, frame40, last); });
}

int TrellisProcessBackWard(trvd_inst* inst) {
  return guarded(inst, [&]() -> int {
    // In a state other than running there is nothing to trace back, and the call succeeds without
    // doing anything.
    if (inst->m_nState != trellis::STATE_RUNNING) return TRELLIS_OK;
    // The inner handler marks the instance failed and releases the partly built lattice, then
    // rethrows so that guarded supplies the return code.
    try {
      trellis::process_backward(inst);
    } catch (...) {
      inst->m_nState = trellis::STATE_FAILED;
      trellis::release_lattice(inst);
      throw;
    }
    return TRELLIS_OK;
  });
}

int TrellisGetResult(trvd_inst* inst, trvd_word_result* out, int32_t* count) {
  return guarded(inst, [&]() -> int {
    if (!count) return TRELLIS_NO_PATH;
    // Without a result array the count is still set to zero, so the caller doesn't read an old
    // value.
    if (!out) {
      *count = 0;
      return TRELLIS_NO_PATH;
    }
    return trellis::get_result(inst, out, count);
  });
}

int TrellisSetParam(trvd_inst* inst, int type, int value) {
  return guarded(inst, [&]() -> int { return trellis::set_param(inst, type, value); });
}

// Returns a struct rather than a code, so a null instance is answered with two null pointers.
trvd_lattice TrellisGetLattice(trvd_inst* inst) {
  if (!inst) return trvd_lattice{nullptr, nullptr};
  return trellis::lattice(inst);
}
