// Tests only: a decoder library standing in for the neural-score variant (row 4) with scripted
// answers. TrellisStart makes the frame store and a state-score table of 3000 frames over the
// record's model states, TrellisStop and TrellisFree release them; TrellisProcessFrame answers
// the scripted codes and moves the record's current frame on after a success.
#include <cstdlib>
#include <cstring>

#include "engine/trellis/trvd_types.h"
#include "platform/base/export.h"

namespace {
int g_mid_code = 0;   // answer to a frame that is not the last
int g_last_code = 2;  // answer to the last frame
int g_frames = 0;     // frames seen since the last start

void scripted_release(trvd_inst* r) {
  std::free(r->m_pFeatStore);
  std::free(r->m_psScoreCache);
  r->m_pFeatStore = nullptr;
  r->m_psScoreCache = nullptr;
}
}  // namespace

extern "C" {
VEK_EXPORT void TrellisScript(int mid_code, int last_code) {
  g_mid_code = mid_code;
  g_last_code = last_code;
}
VEK_EXPORT int TrellisScriptFrames() { return g_frames; }

VEK_EXPORT int TrellisInitialize(trvd_inst*) { return 0; }
VEK_EXPORT int TrellisUninitialize(trvd_inst*) { return 0; }
VEK_EXPORT int TrellisAlloc(trvd_inst*) { return 0; }
VEK_EXPORT int TrellisFree(trvd_inst* r) {
  scripted_release(r);
  return 0;
}
VEK_EXPORT int TrellisStart(trvd_inst* r) {
  scripted_release(r);
  const int states = r->m_pAcModel ? r->m_pAcModel->state_count : 0;
  r->m_pFeatStore = static_cast<trvd_frame_slot*>(std::calloc(3000, sizeof(trvd_frame_slot)));
  r->m_psScoreCache = static_cast<int16_t*>(std::calloc(static_cast<std::size_t>(3000) * (states + 1), sizeof(int16_t)));
  r->m_nCurFrame = 0;
  g_frames = 0;
  return 0;
}
VEK_EXPORT int TrellisStop(trvd_inst* r) {
  scripted_release(r);
  return 0;
}
VEK_EXPORT int TrellisProcessFrame(trvd_inst* r, const int16_t*, int last) {
  ++g_frames;
  const int rc = (last & 0xFF) ? g_last_code : g_mid_code;
  if (rc == 0 || rc == 2) ++r->m_nCurFrame;
  return rc;
}
VEK_EXPORT int TrellisProcessBackWard(trvd_inst*) { return 0; }
VEK_EXPORT int TrellisGetResult(trvd_inst*, trvd_word_result*, int32_t* count) {
  *count = 0;
  return 0;
}
VEK_EXPORT int TrellisSetParam(trvd_inst*, int, int) { return 0; }
VEK_EXPORT trvd_lattice TrellisGetLattice(trvd_inst*) { return {nullptr, nullptr}; }
}
