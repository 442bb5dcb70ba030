// Tests only: a decoder library with ten of the eleven procedures (no TrellisProcessBackWard).
#include "engine/trellis/trvd_types.h"
#include "platform/base/export.h"

extern "C" {
// C linkage exports each procedure under its plain name. The stubs answer 0 and never read the
// record passed in.
VEK_EXPORT int TrellisInitialize(trvd_inst*) { return 0; }
VEK_EXPORT int TrellisUninitialize(trvd_inst*) { return 0; }
VEK_EXPORT int TrellisAlloc(trvd_inst*) { return 0; }
VEK_EXPORT int TrellisFree(trvd_inst*) { return 0; }
VEK_EXPORT int TrellisStart(trvd_inst*) { return 0; }
VEK_EXPORT int TrellisStop(trvd_inst*) { return 0; }
VEK_EXPORT int TrellisProcessFrame(trvd_inst*, const int16_t*, int) { return 0; }
// Zeroes the count, so a caller sees no words; the result array is left unwritten, and count must
// not be null.
VEK_EXPORT int TrellisGetResult(trvd_inst*, trvd_word_result*, int32_t* count) {
  *count = 0;
  return 0;
}
VEK_EXPORT int TrellisSetParam(trvd_inst*, int, int) { return 0; }
VEK_EXPORT trvd_lattice TrellisGetLattice(trvd_inst*) { return {nullptr, nullptr}; }
}
