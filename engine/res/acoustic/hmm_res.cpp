// The HMM-set resource: construction, look-ups by id, name and phones, and the small accessors.
#include "engine/res/acoustic/hmm_res.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/acoustic/ac_model.h"
#include "engine/res/acoustic/hmm_image.h"
#include "engine/res/acoustic/phone_ids.h"

namespace sres {

namespace {

// The resource's fixed key: eight groups of four hexadecimal digits and the letter "h".
constexpr char k_key[] = "5E2B,91C7,0D4F,A36E,7B18,C2D9,4F60,E8A3h";
static_assert(sizeof k_key == 41);

}  // namespace

hmm_res::hmm_res() {
  std::memcpy(m_szKey, k_key, sizeof m_szKey);
  set_type(k_hmm_res_type);
}

hmm_res::~hmm_res() {
  free_set();
  free_ac_model();
  std::free(m_pDimVectorA);
  std::free(m_pDimVectorB);
  m_mapStateByName.clear();
  m_mapTranspByName.clear();
}

// ---- ids ----

std::int32_t hmm_res::hmm_id_of(const char* name) {
  if (!name) return -1;
  if (!ac_form()) return phone_ids::builtin_hmm_id(name);
  phone_ids::name_parts cx = phone_ids::hmm_id_parts(name);
  const hmm_set_head* set = m_pHMMSet;
  if (cx.too_long || !set || !set->phone_names || !set->tri_map) return -1;
  if (cx.left.empty() && cx.right.empty()) cx.left = cx.right = cx.centre;
  const int l = FindPhoneName(set->phone_count, set->phone_names, cx.left.c_str());
  const int c = FindPhoneName(set->phone_count, set->phone_names, cx.centre.c_str());
  const int r = FindPhoneName(set->phone_count, set->phone_names, cx.right.c_str());
  if (l < 0 || c < 0 || r < 0) return -1;
  const std::int64_t n = m_nPhoneDim;
  return trvd::rd<std::int32_t>(set->tri_map, static_cast<std::size_t>((l * n + c) * n + r));
}

// ---- look-ups ----

hmm_def* hmm_res::GetHMMById(std::int32_t id) {
  const hmm_set_head* set = m_pHMMSet;
  if (!set || !set->hmms) return nullptr;
  if (ac_form()) return id >= 0 && static_cast<std::uint32_t>(id) < set->hmm_count ? set->hmms[id] : nullptr;
  const int at = FindPairById(id, set->pair_count, set->pairs);
  return at < 0 ? nullptr : set->pairs[at].hmm;
}

hmm_def* hmm_res::GetHMMByPhoneNames(const char* left, const char* centre, const char* right) {
  if (!left || !centre || !right) return nullptr;
  if (!ac_form())
    return GetHMMById(phone_ids::pack_ids(phone_ids::id_of(left), phone_ids::id_of(centre), phone_ids::id_of(right)));
  const hmm_set_head* set = m_pHMMSet;
  if (!set || !set->phone_names || !set->tri_map) return nullptr;
  const int l = FindPhoneName(set->phone_count, set->phone_names, left);
  const int c = FindPhoneName(set->phone_count, set->phone_names, centre);
  const int r = FindPhoneName(set->phone_count, set->phone_names, right);
  if (l < 0 || c < 0 || r < 0) return GetHMMById(-1);
  return GetHMMByPhoneIds(static_cast<std::uint8_t>(l), static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(r));
}

hmm_def* hmm_res::GetHMMByPhoneIds(std::uint8_t left, std::uint8_t centre, std::uint8_t right) {
  if (!ac_form()) return GetHMMById((left << 16) | (centre << 8) | right);
  const hmm_set_head* set = m_pHMMSet;
  // 255 means no phone; an index past the phone table has no triphone-table entry.
  if (!set || !set->tri_map || left == 255 || centre == 255 || right == 255 || left >= set->phone_count ||
      centre >= set->phone_count || right >= set->phone_count)
    return GetHMMById(-1);
  const std::int64_t n = m_nPhoneDim;
  return GetHMMById(trvd::rd<std::int32_t>(set->tri_map, static_cast<std::size_t>((left * n + centre) * n + right)));
}

hmm_def* hmm_res::GetHMMByName(const char* name) {
  if (!name) return nullptr;
  const std::int32_t id = hmm_id_of(name);
  hmm_def* hmm = id == -1 ? nullptr : GetHMMById(id);
  // Sets without pair rows for a name (merged sets, copies) still find it by name.
  return hmm ? hmm : FindHMMByName(name);
}

hmm_def* hmm_res::GetSilHMM() {
  if (!m_pSilHMM) m_pSilHMM = GetHMMByName("sil");
  return m_pSilHMM;
}

hmm_def* hmm_res::FindHMMByName(const char* name) {
  if (!name) return nullptr;
  if (!ac_form()) return FindHMMInSet(m_pHMMSet, name);
  phone_ids::name_parts cx = phone_ids::split_hmm_name(name);
  if (cx.too_long) return nullptr;
  if (cx.left.empty()) cx.left = cx.centre;
  if (cx.right.empty()) cx.right = cx.centre;
  return GetHMMByPhoneNames(cx.left.c_str(), cx.centre.c_str(), cx.right.c_str());
}

std::int32_t hmm_res::GetPhoneId(const char* name) {
  if (!name) return ac_form() ? 255 : -1;
  if (!ac_form()) return phone_ids::id_of(name);
  const hmm_set_head* set = m_pHMMSet;
  const int at = set ? FindPhoneName(set->phone_count, set->phone_names, name) : -1;
  return at < 0 ? 255 : at;
}

const char* hmm_res::GetPhoneName(std::int32_t id) {
  if (!ac_form()) return phone_ids::phone_name(id);
  const trvd::AcPhoneTable* ph = m_pACHMMPhone;
  return ph && ph->names && id >= 0 && id < ph->phone_count ? ph->names[id] : "err";
}

const char* hmm_res::GetFinalName(std::int32_t id) { return phone_ids::final_name(id); }
const char* hmm_res::GetToneName(std::int32_t id) { return phone_ids::tone_name(id); }

void hmm_res::MakeTriPhoneName(std::string* out, std::int32_t left, std::int32_t centre, std::int32_t right) {
  if (!out) return;
  *out = std::string(GetPhoneName(left)) + "-" + GetPhoneName(centre) + "+" + GetPhoneName(right);
}

hmm_state* hmm_res::GetState(std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < m_ppStates.size() ? m_ppStates[index] : nullptr;
}

hmm_dict_pair* hmm_res::GetHMMDictPair(std::uint32_t* count) {
  if (count) *count = m_pHMMSet ? m_pHMMSet->pair_count : 0;
  return m_pHMMSet ? m_pHMMSet->pairs : nullptr;
}

int hmm_res::FindPairById(std::int32_t id, std::uint32_t count, const hmm_dict_pair* pairs) {
  return hmm_image::find_pair_by_id(id, count, pairs);
}

int hmm_res::FindPhoneName(std::uint32_t count, const char (*names)[k_phone_name_bytes], const char* name) {
  return hmm_image::find_phone_name(count, names, name);
}

// ---- vectors, keys, the decoder model ----

void hmm_res::SetDimVectorB(const float* v) {
  if (!v || m_PackVecSize <= 0) return;
  if (!m_pDimVectorB) m_pDimVectorB = static_cast<float*>(hmm_image::alloc_block(sizeof(float) * m_PackVecSize));
  if (m_pDimVectorB) std::memcpy(m_pDimVectorB, v, sizeof(float) * m_PackVecSize);
}

void hmm_res::SetDimVectorA(const float* v) {
  if (!v || m_PackVecSize <= 0) return;
  if (!m_pDimVectorA) m_pDimVectorA = static_cast<float*>(hmm_image::alloc_block(sizeof(float) * m_PackVecSize));
  if (m_pDimVectorA) std::memcpy(m_pDimVectorA, v, sizeof(float) * m_PackVecSize);
}

int hmm_res::GetEncryptData(void*, int*) {
  log_error("hmm_res::GetEncryptData Not Support!");
  return scom::ret_code(scom::ec::not_supported);
}

int hmm_res::SetEncryptData(const void*, int) {
  log_error("hmm_res::SetEncryptData Not Support!");
  return scom::ret_code(scom::ec::not_supported);
}

void hmm_res::GetFeatureScale(float* out) {
  // Writes no more than the vector size, so an output of GetVecSize floats is enough.
  if (!out || !m_pACHMMSet) return;
  ac_model::feature_scale(*m_pACHMMSet, out, static_cast<int>(std::min<std::uint32_t>(m_VecSize, 43)));
}

void* hmm_res::CopyACModelData() {
  if (!m_pACModelData || m_nACModelSize == 0) return nullptr;
  void* copy = hmm_image::alloc_block(m_nACModelSize);
  if (copy) std::memcpy(copy, m_pACModelData, m_nACModelSize);
  return copy;
}

}  // namespace sres
