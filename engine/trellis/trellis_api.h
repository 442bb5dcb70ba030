#pragma once
// The exports of libTrellis.so ("Trellis.dll") and libTrellis_sse2.so ("Trellis_sse2.dll"): the
// decoder. Every export works in one caller-owned decoder record `trvd_inst` (trvd_types.h):
// zero-filled, 16-byte aligned, sizeof(trvd_inst) bytes; the library has no other state, so
// records decode in parallel on separate threads (one thread per record at a time).
//
// Calling order: TrellisInitialize; the resource fields filled; TrellisAlloc; per utterance
// TrellisStart, TrellisSetParam (type 2, then type 1), TrellisProcessFrame for each frame with
// the last flag on the last one, TrellisGetResult / TrellisGetLattice, TrellisStop; at the end
// TrellisFree and TrellisUninitialize. After a change of dictionary or lexicon tree: TrellisFree
// and TrellisAlloc before the next TrellisStart.
//
// Codes: 0 success; 1 no path reached the sentence end (last frame) or no lattice
// (TrellisGetResult); 2 already running (TrellisAlloc, TrellisStart) or, at the last frame, the
// lattice was built; 3 not running (TrellisProcessFrame, TrellisStop); 4 a frame beyond the
// 3000 an utterance holds (not stored); 5 out of memory (the utterance then only stops).
#include <cstdint>

#include "engine/trellis/trvd_types.h"
#include "platform/base/export.h"

enum : int {
  TRELLIS_OK = 0,
  TRELLIS_NO_PATH = 1,
  TRELLIS_BUSY = 2,  // also: the last frame built the lattice
  TRELLIS_IDLE = 3,
  TRELLIS_FRAME_LIMIT = 4,
  TRELLIS_NO_MEMORY = 5,
};

// TrellisSetParam types.
enum : int {
  DEC_LM_SCALE = 1,  // LM weight (46 after TrellisAlloc)
  DEC_AC_SCALE = 2,  // acoustic scale = value / 100 (1.0 at every TrellisStart)
};

extern "C" {

VEK_EXPORT int TrellisInitialize(trvd_inst* inst);
VEK_EXPORT int TrellisUninitialize(trvd_inst* inst);
VEK_EXPORT int TrellisAlloc(trvd_inst* inst);
VEK_EXPORT int TrellisFree(trvd_inst* inst);
VEK_EXPORT int TrellisStart(trvd_inst* inst);
VEK_EXPORT int TrellisStop(trvd_inst* inst);
// `frame40`: 40 features; only the low byte of `last` counts.
VEK_EXPORT int TrellisProcessFrame(trvd_inst* inst, const int16_t* frame40, int last);
VEK_EXPORT int TrellisProcessBackWard(trvd_inst* inst);
// `count`: in, the array's capacity in records (0 = 200); out, the records written.
VEK_EXPORT int TrellisGetResult(trvd_inst* inst, trvd_word_result* out, int32_t* count);
VEK_EXPORT int TrellisSetParam(trvd_inst* inst, int type, int value);
// Node and arc arrays of the output lattice (counts m_nLatNodeNum, m_nLatArcNum); a null pair
// without a lattice.
VEK_EXPORT trvd_lattice TrellisGetLattice(trvd_inst* inst);

}  // extern "C"

// The exports as a caller binds them by name.
using TrellisRecordFn = int (*)(trvd_inst*);
using TrellisProcessFrameFn = int (*)(trvd_inst*, const int16_t*, int);
using TrellisGetResultFn = int (*)(trvd_inst*, trvd_word_result*, int32_t*);
using TrellisSetParamFn = int (*)(trvd_inst*, int, int);
using TrellisGetLatticeFn = trvd_lattice (*)(trvd_inst*);
