/*
 * Turns a serialized acoustic model into typed table pointers and answers bounds-checked lookups
 * in it. load_ac_mode checks the head, the phone data and the state table first and only then
 * fills the two records; their pointers lead straight into the caller's blob, which must outlive
 * them. AcView follows the chain from phone triple to map entry, triphone record and HMM, and from
 * those records to the state, transition and cost slots. Its lookups all end in read, which tests
 * the position against the blob's size.
 */
#include "engine/trellis/ac_view.h"

#include <cstring>

#include "engine/trellis/res_codes.h"

namespace trellisres {

namespace {

// [offset, offset + bytes) lies inside a blob of `size` bytes.
bool span_inside(int64_t offset, int64_t bytes, int64_t size) {
  // Subtracting avoids an overflowing sum, since offset is already known to lie in 0 ... size.
  // With size 16, offset 10 leaves room for 6 bytes but not 7, and an empty span at offset 16
  // passes.
  return offset >= 0 && bytes >= 0 && offset <= size && bytes <= size - offset;
}

// Tables the builders and the decoder read: they lie behind the head.
constexpr int32_t kReadTables[] = {trvd::AW_HMM,       trvd::AW_EXIT_COST, trvd::AW_SELF_COST,
                                   trvd::AW_TRIPHONE,  trvd::AW_STATE_ID,  trvd::AW_TRANS_ID,
                                   trvd::AW_STATE,     trvd::AW_GAUSS,     trvd::AW_SCALE_MANTISSA,
                                   trvd::AW_SCALE_SHIFT, trvd::AW_PHONE_DATA};

}  // namespace

int32_t load_ac_mode(const void* blob, int32_t size, trvd::AcModel* model, trvd::AcPhoneTable* phones) {
  if (!blob || !model || !phones) return kNullArg;
  if (size <= 0 || size < trvd::AC_HEAD_BYTES) return kBadInput;
  const auto* b = static_cast<const unsigned char*>(blob);
  int32_t w[trvd::AW_COUNT];
  std::memcpy(w, b, sizeof w);
  for (int32_t k = 0; k < trvd::AW_COUNT; ++k) {
    // An offset equal to size passes here as an empty table at the blob's end. The tables in
    // kReadTables are held to more below: they must start before the end.
    if (trvd::ac_word_relocated(k) && !span_inside(w[k], 0, size)) return kBadInput;
  }
  for (int32_t k : kReadTables) {
    if (w[k] < trvd::AC_HEAD_BYTES || w[k] >= size) return kBadInput;
  }
  const int64_t pd = w[trvd::AW_PHONE_DATA];
  if (!span_inside(pd, trvd::AC_PHONE_NAMES_AT, size)) return kBadInput;
  // The count is bounded before use because it places the map, which follows directly after the
  // names.
  const int32_t count = trvd::rd_at<int32_t>(b, pd + trvd::AC_PHONE_COUNT_AT);
  if (count < 1 || count > trvd::MAX_PHONES) return kBadInput;
  const int64_t names = pd + trvd::AC_PHONE_NAMES_AT;
  const int64_t map = names + int64_t{trvd::PHONE_NAME_BYTES} * count;
  if (!span_inside(map, int64_t{4} * trvd::MAP_ENTRIES, size)) return kBadInput;
  if (w[trvd::AW_STATE_COUNT] < 0 || !span_inside(w[trvd::AW_STATE], int64_t{8} * w[trvd::AW_STATE_COUNT], size)) {
    return kBadInput;
  }

  auto at = [b, &w](int32_t k) { return static_cast<const void*>(b + w[k]); };
  // No check follows this point, so a failed load leaves both output records untouched.
  trvd::AcModel m = *model;  // words 11, 13-15 stay as the caller had them
  m.hmm = static_cast<const trvd::AcHmm*>(at(0));
  m.exit_cost = static_cast<const uint16_t*>(at(1));
  m.self_cost = static_cast<const uint16_t*>(at(2));
  m.table3 = at(3);
  m.triphone = static_cast<const trvd::AcTriphone*>(at(4));
  m.state_id = static_cast<const uint16_t*>(at(5));
  m.trans_id = static_cast<const uint16_t*>(at(6));
  m.state = static_cast<const trvd::AcState*>(at(7));
  m.table8 = at(8);
  m.blob = blob;
  m.blob_size = size;
  m.gauss = static_cast<const trvd::AcGauss*>(at(12));
  m.table16 = at(16);
  m.table17 = at(17);
  m.table18 = at(18);
  m.table19 = at(19);
  m.table20 = at(20);
  m.table21 = at(21);
  m.table22 = at(22);
  m.scale_mantissa = static_cast<const int32_t*>(at(23));
  m.table24 = at(24);
  m.scale_shift = static_cast<const int16_t*>(at(25));
  m.phone_data = b + w[26];
  m.state_count = w[27];
  m.value28 = w[28];
  m.value29 = w[29];
  m.value30 = w[30];
  m.score_shift = w[31];
  *model = m;
  phones->phone_count = count;
  phones->tri_map = reinterpret_cast<const int32_t*>(b + map);
  phones->names = reinterpret_cast<const char(*)[trvd::PHONE_NAME_BYTES]>(b + names);
  return kOk;
}

// Turns the table pointer back into a blob offset, so that one test covers both table and index.
// Slot 3 of a uint16_t table at offset 1000 lies at 1006 and needs a blob of at least 1008 bytes.
template <class T>
bool AcView::read(const void* table, int64_t index, T* out) const {
  if (!m_ || !m_->blob || !table || index < 0) return false;
  const auto base = reinterpret_cast<uintptr_t>(m_->blob);
  const auto t = reinterpret_cast<uintptr_t>(table);
  if (t < base) return false;
  const int64_t offset = static_cast<int64_t>(t - base) + index * static_cast<int64_t>(sizeof(T));
  if (!span_inside(offset, sizeof(T), m_->blob_size)) return false;
  *out = trvd::rd_at<T>(m_->blob, static_cast<std::size_t>(offset));
  return true;
}

bool AcView::triphone(int32_t left, int32_t centre, int32_t right, AcTriphoneModel* out) const {
  // Each id is tested by itself, as one that is too large could still combine with the others into
  // an index inside the map.
  if (!ph_ || left < 0 || centre < 0 || right < 0 || left >= trvd::MAP_DIM || centre >= trvd::MAP_DIM ||
      right >= trvd::MAP_DIM) {
    return false;
  }
  int32_t entry = 0;
  if (!read(ph_->tri_map, trvd::map_index(left, centre, right), &entry) || entry < 0) return false;
  // m_ can be followed here because the read above fails on a null model. out->tri is written
  // before the HMM is looked up, so out counts only when the result is true.
  return read(m_->triphone, entry, &out->tri) && hmm(out->tri.hmm, &out->hmm);
}

bool AcView::hmm(int32_t index, trvd::AcHmm* out) const { return m_ && read(m_->hmm, index, out); }

// j counts from the record's own base. Only the blob's bounds are tested, so the caller keeps j
// within the triphone's states.
bool AcView::state_id(const trvd::AcTriphone& t, int32_t j, uint16_t* out) const {
  return m_ && read(m_->state_id, int64_t{t.state_base} + j, out);
}

bool AcView::trans_id(const trvd::AcTriphone& t, int32_t j, uint16_t* out) const {
  return m_ && read(m_->trans_id, int64_t{t.trans_base} + j, out);
}

// Self and exit costs share cost_base: the same j picks matching slots in the two tables.
bool AcView::self_cost(const trvd::AcHmm& h, int32_t j, uint16_t* out) const {
  return m_ && read(m_->self_cost, int64_t{h.cost_base} + j, out);
}

bool AcView::exit_cost(const trvd::AcHmm& h, int32_t j, uint16_t* out) const {
  return m_ && read(m_->exit_cost, int64_t{h.cost_base} + j, out);
}

}  // namespace trellisres
