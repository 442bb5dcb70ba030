/*
 * Scores HMM states against feature frames and resolves triphones to state ids. An id from
 * tri_state goes to state_score in the forward pass, while state_score_store serves the backward
 * pass; both share one cache with a row of state_count entries per frame and fall back on
 * score_state_frames. The forward path scores five frames at once and keeps them in ring rows for
 * the following calls. In the cache and the ring rows 0 means not computed, so a ring row must
 * hold only zeros or scores of the frame now in its slot.
 */
#include "engine/trellis/decoder/state_score.h"

#include <algorithm>

#include "engine/trellis/decoder/dec_types.h"
#include "engine/trellis/decoder/gauss_kernel.h"

namespace trellis {

const int32_t kLogAddTable[16] = {161, 133, 109, 89, 71, 57, 46, 36, 28, 22, 17, 14, 11, 8, 6, 5};

// Adds a table correction to the larger value, picked by the difference in steps of 64. For 1000
// and 900 the step is 100 / 64 = 1, so the result is 1000 + 109 = 1109.
int32_t log_add(int32_t a, int32_t b) {
  if (a < b) std::swap(a, b);
  // The difference is taken in 64 bits because LOG_ZERO against a large value could overflow 32.
  const int64_t d = (int64_t{a} - b) / 64;
  if (d >= 16) return a;
  return static_cast<int32_t>(std::min<int64_t>(int64_t{a} + kLogAddTable[d], std::numeric_limits<int32_t>::max()));
}

void score_state_frames(const trvd_inst* r, int32_t s, const trvd_frame_slot* const* frames, int n, int16_t* out) {
  const trvd::AcModel* ac = r->m_pAcModel;
  const trvd::AcState st = trvd::rd<trvd::AcState>(ac->state, s);
  if (st.gauss_count == 0) {
    for (int f = 0; f < n; ++f) out[f] = -32768;
    return;
  }
  // A score shift of 3 gives a right shift by 8; model shifts of 11 or more give none.
  const int shift = std::clamp(11 - ac->score_shift, 0, 31);
  const float scale = r->m_fAcScale;
  int32_t acc[kRingSlots];
  int32_t dist[kRingSlots];
  for (int f = 0; f < n; ++f) acc[f] = LOG_ZERO;
  const auto* gauss = reinterpret_cast<const unsigned char*>(ac->gauss);
  for (int32_t g = 0; g < st.gauss_count; ++g) {
    const unsigned char* gp = gauss + sizeof(trvd::AcGauss) * (static_cast<int64_t>(st.first_gauss) + g);
    const auto qconst = trvd::rd_at<uint32_t>(gp, 0);
    gauss_dist(gp, frames, n, dist);
    for (int f = 0; f < n; ++f) {
      // The subtraction is done unsigned so that it wraps instead of overflowing, and the result
      // is then read as signed.
      const auto diff = static_cast<int32_t>(qconst - static_cast<uint32_t>(dist[f]));
      const int32_t e = f2i(static_cast<float>(diff) * scale) >> shift;
      acc[f] = log_add(acc[f], e);
    }
  }
  // Halving doubles the range that fits in int16. The shift rounds down, so -3001 becomes -1501.
  for (int f = 0; f < n; ++f) out[f] = static_cast<int16_t>(std::clamp(acc[f] >> 1, -32768, 32767));
}

// The caller must keep t within the cache's rows and have frames t to t + 4 in the ring, because
// only the state id is checked here.
int16_t state_score(trvd_inst* r, int32_t t, int32_t s) {
  const int32_t S = state_count(r);
  if (s < 0 || s >= S) return -32768;
  int16_t& cached = r->m_psScoreCache[static_cast<int64_t>(t) * S + s];
  // A state whose real score is 0 looks like an empty entry and is computed again.
  if (cached != 0) return cached;
  const int16_t ahead = r->m_psRingScore[t % kRingSlots][s];
  if (ahead != 0) return cached = ahead;
  const trvd_frame_slot* frames[kRingSlots];
  // Slots wrap around: for t = 7 the frames come from slots 2, 3, 4, 0 and 1, and the scores go
  // back to the same rows.
  for (int k = 0; k < kRingSlots; ++k) frames[k] = &r->m_FeatRing[(t + k) % kRingSlots];
  int16_t out[kRingSlots];
  score_state_frames(r, s, frames, kRingSlots, out);
  for (int k = 0; k < kRingSlots; ++k) r->m_psRingScore[(t + k) % kRingSlots][s] = out[k];
  return cached = out[0];
}

int16_t state_score_store(trvd_inst* r, int32_t t, int32_t s) {
  const int32_t S = state_count(r);
  if (s < 0 || s >= S || t < 0 || t > kMaxFrames) return -32768;
  int16_t& cached = r->m_psScoreCache[static_cast<int64_t>(t) * S + s];
  if (cached != 0) return cached;
  // Scores one frame and leaves the ring rows untouched.
  const trvd_frame_slot* frame = &r->m_pFeatStore[t];
  int16_t out = 0;
  score_state_frames(r, s, &frame, 1, &out);
  return cached = out;
}

namespace {

// Records of the triphone table: it ends where the next table of the model's blob begins (or
// at the blob's end). Without the blob known, unbounded.
int64_t triphone_records(const trvd::AcModel* ac) {
  if (!ac->blob || ac->blob_size <= 0) return INT64_MAX;
  const auto base = reinterpret_cast<uintptr_t>(ac->blob);
  const auto tri = reinterpret_cast<uintptr_t>(ac->triphone);
  if (tri < base) return 0;
  uintptr_t end = base + static_cast<uintptr_t>(ac->blob_size);
  const void* const tables[] = {ac->hmm,     ac->exit_cost, ac->self_cost,      ac->table3,  ac->state_id,
                                ac->trans_id, ac->state,     ac->table8,         ac->gauss,   ac->table16,
                                ac->table17, ac->table18,   ac->table19,        ac->table20, ac->table21,
                                ac->table22, ac->scale_mantissa, ac->table24,   ac->scale_shift, ac->phone_data};
  // Finds the nearest table start behind the triphones without assuming an order of the tables.
  // With triphones at 1000 and others at 400, 1600 and 2400, the table ends at 1600. Null pointers
  // lie below it and drop out.
  for (const void* table : tables) {
    const auto at = reinterpret_cast<uintptr_t>(table);
    if (at > tri && at < end) end = at;
  }
  return static_cast<int64_t>((end - tri) / sizeof(trvd::AcTriphone));
}

}  // namespace

// Follows three tables: the phone map gives a triphone record, the record a base into the state id
// list, and base plus pos the id. Each index is checked before it is used to read, as far as the
// blob's size is known.
int32_t tri_state(const trvd_inst* r, int32_t left, int32_t centre, int32_t right, int32_t pos) {
  const trvd::AcPhoneTable* ph = r->m_pAcModelPhone;
  const trvd::AcModel* ac = r->m_pAcModel;
  if (!ph || !ac || !ph->tri_map || left < 0 || centre < 0 || right < 0 || left >= trvd::MAP_DIM ||
      centre >= trvd::MAP_DIM || right >= trvd::MAP_DIM || pos < 0) {
    return -1;
  }
  // Only the low 16 bits of a map entry are the triphone index.
  const int64_t entry = trvd::rd<int32_t>(ph->tri_map, trvd::map_index(left, centre, right)) & 0xFFFF;
  if (entry >= triphone_records(ac)) return -1;
  const trvd::AcTriphone tri = trvd::rd<trvd::AcTriphone>(ac->triphone, entry);
  const int64_t slot = int64_t{tri.state_base} + pos;
  if (slot < 0) return -1;
  if (ac->blob) {
    const auto from = reinterpret_cast<uintptr_t>(ac->state_id) - reinterpret_cast<uintptr_t>(ac->blob);
    // Ids take two bytes, so the end of the entry is tested: with the list at offset 100, slot 10
    // needs a blob of at least 122 bytes.
    if (static_cast<int64_t>(from) + (slot + 1) * 2 > ac->blob_size) return -1;
  }
  const int32_t id = trvd::rd<uint16_t>(ac->state_id, slot);
  return id < ac->state_count ? id : -1;
}

}  // namespace trellis
