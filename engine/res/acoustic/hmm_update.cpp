// The HMM-set update by transforms: a speaker's mean transforms applied to the set (transform A
// in the provider's normal layout, transform B in its update layout), and for the decoder model
// of form 3 the requantisation of its mixture tables with the feature scales fixed by the first
// update.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "engine/framework/log.h"
#include "engine/res/acoustic/hmm_image.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/acoustic/vec_kernels.h"
#include "engine/res/models/matrix_res.h"

namespace sres {

namespace {

// Moves the means of an HMM set by a speaker's transforms and, for form 3, writes the moved means
// and inverse variances back into the decoder model as scaled integers. Both update methods lend
// two scratch vectors to m_TmpMixture, then go through transform_hmm and transform_mixture for the
// HMMs concerned. On the first requantising update the peaks gathered on the way become scales in
// fix_scales, and requantise_model applies them. While those scale vectors exist, later form-3
// updates through the first method skip the transform step and can only requantise. The scratch
// vectors live for one call, so m_TmpMixture is cleared before they are freed.
constexpr int k_update_width = vec_kernels::k_width;  // transform B and the requantisation: 40 floats

// A state used by one of these HMMs is still requantised when an HMM of another name shares it.
bool never_requantised(const char* name) {
  return std::strcmp(name, "speech") == 0 || std::strcmp(name, "nonspeech") == 0 || std::strcmp(name, "sp") == 0;
}

// The two buffers of m_TmpMixture, zeroed, for one call.
struct tmp_buffers {
  float* mean = nullptr;
  float* ivar = nullptr;
  // Either allocation may come back null; copy_to_tmp tests both pointers before it writes.
  explicit tmp_buffers(std::size_t n)
      : mean(static_cast<float*>(hmm_image::alloc_block(sizeof(float) * n))),
        ivar(static_cast<float*>(hmm_image::alloc_block(sizeof(float) * n))) {}
  ~tmp_buffers() {
    std::free(mean);
    std::free(ivar);
  }
  // A copy would free the same two buffers a second time.
  tmp_buffers(const tmp_buffers&) = delete;
  tmp_buffers& operator=(const tmp_buffers&) = delete;
};

// Round half away from zero into an integer type's range.
template <class T>
T rounded(float v, float lo, float hi) {
  // Only NaN differs from itself. It becomes 0 here because clamping would let it through to the
  // integer conversion, where it has no defined result.
  if (!(v == v)) return T{0};
  // With limits of -16383 and 16383, 2.5 gives 3, -2.5 gives -3 and 20000 gives 16383.
  return static_cast<T>(std::round(std::clamp(v, lo, hi)));
}

}  // namespace

bool hmm_res::copy_to_tmp(const hmm_mix* mx, std::uint32_t vec) {
  if (!mx || !mx->mean || !mx->ivar || !m_TmpMixture.mean || !m_TmpMixture.ivar) return false;
  // The copy stops at the packed size, the length of the scratch buffers. For 39 dimensions packed
  // to 40, the last float keeps the zero from its allocation, which the 40-wide product relies on.
  const std::uint32_t n = std::min<std::uint32_t>(vec, static_cast<std::uint32_t>(m_PackVecSize));
  m_TmpMixture.size = mx->size;
  m_TmpMixture.term = mx->term;
  m_TmpMixture.gconst = mx->gconst;
  m_TmpMixture.cluster = mx->cluster;
  m_TmpMixture.stats = mx->stats;
  m_TmpMixture.reg_class = mx->reg_class;
  std::memcpy(m_TmpMixture.mean, mx->mean, sizeof(float) * n);
  std::memcpy(m_TmpMixture.ivar, mx->ivar, sizeof(float) * n);
  return true;
}

bool hmm_res::transform_fits(const matrix_transform* t, bool update_layout) const {
  const auto vec = static_cast<std::int32_t>(m_VecSize);
  // The block count is tested for being positive before the division below uses it.
  if (!t || t->block_count <= 0 || t->block_count > vec || !t->blocks || !t->bias) return false;
  // Each block is square with this side: 39 dimensions in 3 blocks need blocks of side 13.
  const std::int32_t d = vec / t->block_count;
  // The update layout has fixed rows of 40 floats, so it is taken only as one block over 39
  // dimensions with vectors packed to 40.
  if (update_layout && (t->block_count != 1 || vec != 39 || m_PackVecSize != k_update_width)) return false;
  for (std::int32_t f = 0; f < t->block_count; ++f)
    if (!t->blocks[f].data || t->blocks[f].n != d) return false;
  return true;
}

// Transforms act in list order, each on the result of the one before, because the scratch copy is
// renewed inside the loop. Only the means change. A transform that does not fit is skipped and the
// rest still apply.
void hmm_res::transform_mixture(hmm_mix* mx, const std::vector<matrix_transform*>& list, bool update_layout) {
  const auto vec = static_cast<std::int32_t>(m_VecSize);
  for (const matrix_transform* t : list) {
    if (!transform_fits(t, update_layout)) {
      log_warning("hmm_res::Updata_HMMSet | a transform of %d blocks does not fit %d dimensions; skipped.",
                  t ? t->block_count : 0, vec);
      continue;
    }
    if (!copy_to_tmp(mx, m_VecSize)) return;  // the mixture keeps its values
    // Products read this copy while results go to mx->mean; reading the live mean would mix new
    // values into later sums.
    const float* old = m_TmpMixture.mean;
    if (update_layout) {
      // Transform B: row k of the update layout (column k of the matrix, then 0) with the whole
      // copied mean (its 40th value 0).
      const float* rows = t->blocks[0].data;
      // Row k starts at float k * 40, so row 2 starts at 80.
      for (std::int32_t k = 0; k < vec; ++k)
        mx->mean[k] = t->bias[k] + vec_kernels::DotProduct40(rows + static_cast<std::size_t>(k) * k_update_width, old);
      continue;
    }
    // Transform A: per block, the d products added in order of m.
    const std::int32_t d = vec / t->block_count;
    for (std::int32_t f = 0; f < t->block_count; ++f) {
      const float* a = t->blocks[f].data;
      // Element k takes column k of the block. For d = 2 and the first block, the second mean
      // becomes bias[1] + a[1] * old[0] + a[3] * old[1]. Block f covers dimensions f * d onwards,
      // so with d = 13 the second block covers 13 to 25.
      for (std::int32_t k = 0; k < d; ++k) {
        float sum = 0.0f;
        for (std::int32_t m = 0; m < d; ++m) sum += a[m * d + k] * old[f * d + m];
        mx->mean[f * d + k] = t->bias[f * d + k] + sum;
      }
    }
  }
}

void hmm_res::transform_hmm(hmm_def* hmm, matrix_res_i* provider, bool update_layout, std::unordered_set<hmm_state*>* seen,
                            float* peaks) {
  if (!hmm || !hmm->states) return;
  std::vector<matrix_transform*> list;
  provider->GetTransforms(hmm->name, &list);
  // An HMM without transforms returns before its states are marked as seen, so another HMM that
  // shares them can still transform them. It also adds nothing to the peaks.
  if (list.empty()) return;
  // Writing s + 2 on the left avoids an unsigned wrap for counts below 2. Five states give three
  // emitting ones, 0 to 2.
  for (std::uint32_t s = 0; s + 2 < hmm->state_count; ++s) {
    hmm_state* st = hmm->states[s];
    // A shared state must be moved once only; a second pass would transform means that are already
    // transformed. The first HMM with transforms to reach the state decides which ones it gets.
    if (!st || (seen && !seen->insert(st).second)) continue;
    for (std::uint32_t x = 0; x < st->mix_count; ++x) {
      hmm_mix* mx = st->mixes[x];
      transform_mixture(mx, list, update_layout);
      // Peaks are taken after the whole transform list has run, so they describe the means that
      // will be quantised.
      if (peaks && mx && mx->mean)
        for (std::uint32_t d = 0; d < m_VecSize; ++d) peaks[d] = std::max(peaks[d], std::fabs(mx->mean[d]));
    }
  }
}

bool hmm_res::Updata_HMMSet(void* matrix, bool requantise, const std::map<std::string, int>*) {
  // The cast from void* is unchecked, so the caller must pass a pointer that was converted from
  // matrix_res_i* itself.
  auto* provider = static_cast<matrix_res_i*>(matrix);
  if (!provider) {
    log_error("hmm_res::Updata_HMMSet updata_matrix is NULL!");
    return false;
  }
  const std::uint32_t form = m_nModelForm;
  if (form >= 2 && m_PackVecSize != k_update_width) {
    log_error("hmm_res::Updata_HMMSet | packed vector size %d: the update of form %u needs 40; nothing changed.",
              m_PackVecSize, form);
    return false;
  }
  // These tests come before the first change to the set. The limit of 39 matters to fix_scales,
  // which writes element m_VecSize of vectors that are 40 floats long.
  if (requantise && form == 3 &&
      (!m_pACHMMSet || !m_pACHMMSet->scale_shift || !m_pACHMMSet->scale_mantissa || !m_pHMMSet || m_VecSize > 39)) {
    log_error("hmm_res::Updata_HMMSet | no decoder model of 39 dimensions to requantise; nothing changed.");
    return false;
  }
  // At least one float is requested, so a zero or negative packed size never turns into a huge
  // unsigned count.
  tmp_buffers tmp(static_cast<std::size_t>(std::max(m_PackVecSize, 1)));
  m_TmpMixture = hmm_mix{};
  m_TmpMixture.mean = tmp.mean;
  m_TmpMixture.ivar = tmp.ivar;
  hmm_set_head* set = m_pHMMSet;
  const std::uint32_t count = set && set->hmms ? set->hmm_count : 0;
  if (form < 2) {
    for (std::uint32_t h = 0; h < count; ++h) transform_hmm(set->hmms[h], provider, false, nullptr, nullptr);
  } else if (form == 2) {
    provider->BeginUpdate();
    std::unordered_set<hmm_state*> seen;
    for (std::uint32_t h = 0; h < count; ++h) transform_hmm(set->hmms[h], provider, true, &seen, nullptr);
    provider->EndUpdate();
  } else {
    // Only the form-3 model is requantised: a form-4 model carries no set its means could come from.
    const bool quantise = requantise && form == 3;
    if (requantise && form == 4) log_warning("hmm_res::Updata_HMMSet | the form-4 model is not requantised.");
    provider->BeginUpdate();
    // Once a requantising update has stored its scales, the means are not transformed again
    // through this method. Without requantising both vectors stay null, so each such call
    // transforms the set anew.
    if (!m_pDimVectorA && !m_pDimVectorB) {
      float* peaks = nullptr;
      if (quantise) peaks = m_pDimVectorA = static_cast<float*>(hmm_image::alloc_block(sizeof(float) * k_update_width));
      std::unordered_set<hmm_state*> seen;
      for (std::uint32_t h = 0; h < count; ++h) transform_hmm(set->hmms[h], provider, true, &seen, peaks);
      // This waits for the full loop, since fix_scales overwrites the peaks with scales.
      if (quantise) fix_scales();
    }
    // Runs on later calls too, when the transform step was skipped, and then works from the means
    // and scales already held.
    if (quantise) requantise_model();
    provider->EndUpdate();
  }
  // The buffers are freed when tmp leaves scope, so the member must not keep their addresses.
  m_TmpMixture.mean = m_TmpMixture.ivar = nullptr;
  return true;
}

bool hmm_res::Updata_HMMSet(void* matrix, bool exclude, const std::vector<std::string>& names) {
  auto* provider = static_cast<matrix_res_i*>(matrix);
  if (!provider) {
    log_error("hmm_res::Updata_HMMSet updata_matrix is NULL!");
    return false;
  }
  // Form 3 reports success here with nothing changed.
  if (m_nModelForm == 3) return true;
  tmp_buffers tmp(static_cast<std::size_t>(std::max(m_PackVecSize, 1)));
  m_TmpMixture = hmm_mix{};
  m_TmpMixture.mean = tmp.mean;
  m_TmpMixture.ivar = tmp.ivar;
  hmm_set_head* set = m_pHMMSet;
  std::unordered_set<hmm_state*> seen;
  for (std::uint32_t h = 0; set && set->hmms && h < set->hmm_count; ++h) {
    hmm_def* hmm = set->hmms[h];
    const bool listed = std::find(names.begin(), names.end(), hmm->name) != names.end();
    // With exclude set, the listed HMMs are left out; without it, only they are transformed. An
    // empty list therefore means all HMMs in the first case and none in the second.
    if (listed == exclude) continue;
    transform_hmm(hmm, provider, false, m_nModelForm == 2 ? &seen : nullptr, nullptr);
  }
  m_TmpMixture.mean = m_TmpMixture.ivar = nullptr;
  return true;
}

void hmm_res::fix_scales() {
  // m_pDimVectorA holds the largest absolute mean per dimension. A dimension without any (all
  // means 0) is scaled as if its largest were 1, so that no scale becomes infinite.
  float* sa = m_pDimVectorA;
  const std::uint32_t vec = m_VecSize;
  // A largest mean of 2 gives 1 / (4 * 2) = 0.125.
  for (std::uint32_t d = 0; d < vec; ++d) sa[d] = 1.0f / (4.0f * (sa[d] > 0.0f ? sa[d] : 1.0f));
  auto* shifts = const_cast<std::int16_t*>(m_pACHMMSet->scale_shift);
  auto* mantissas = const_cast<std::int32_t*>(m_pACHMMSet->scale_mantissa);
  // The 39 dimensions form three groups of 13, and the scale of a group is divided by 1, 10 or 100
  // before it is split into mantissa and shift.
  static const float k_divisor[3] = {1.0f, 10.0f, 100.0f};
  for (int t = 0; t < 13; ++t) {
    for (int g = 0; g < 3; ++g) {
      const int dim = t + 13 * g;
      if (static_cast<std::uint32_t>(dim) >= vec) continue;
      const double base = static_cast<double>(sa[dim]) / k_divisor[g];
      // Finds the first power of two that lifts the base above 32768, then steps back one. A base
      // of 0.125 reaches exactly 32768 at 18 and passes it at 19, so the shift is 18 and the
      // mantissa 32768. For 0.0125 the shift is 21 and the mantissa 26214. If no power up to 30 is
      // enough, the shift is 30.
      int k = 31;
      for (int i = 0; i <= 30; ++i) {
        if (std::ldexp(base, i) > 32768.0) {
          k = i;
          break;
        }
      }
      const int shift = k - 1;
      double mantissa = std::round(std::ldexp(base, shift));
      if (!(mantissa >= 0.0)) mantissa = 0.0;
      trvd::wr<std::int16_t>(shifts, static_cast<std::size_t>(dim), static_cast<std::int16_t>(shift));
      trvd::wr<std::int32_t>(mantissas, static_cast<std::size_t>(dim),
                             static_cast<std::int32_t>(std::min(mantissa, 2147483647.0)));
    }
  }
  m_pDimVectorB = static_cast<float*>(hmm_image::alloc_block(sizeof(float) * k_update_width));
  float* sb = m_pDimVectorB;
  for (std::uint32_t d = 0; d < vec; ++d) {
    // The order matters, because sb needs sa before it is enlarged. For a peak of 2, sa is 0.125,
    // so sb becomes 512 and sa then becomes 2048, which puts the peak mean at 4096.
    sb[d] = 64.0f / sa[d];
    sa[d] = sa[d] * 16384.0f;
  }
  sa[vec] = 0.0f;
  sb[vec] = 0.0f;
}

void hmm_res::requantise_model() {
  const trvd::AcModel* m = m_pACHMMSet;
  const float* sa = m_pDimVectorA;
  const float* sb = m_pDimVectorB;
  hmm_set_head* set = m_pHMMSet;
  if (!m || !sa || !sb || !set || !set->hmms) return;
  const std::uint32_t vec = std::min<std::uint32_t>(m_VecSize, 39);
  static const float hi[4] = {16383.0f, 16383.0f, 16383.0f, 16383.0f};
  static const float lo[4] = {-16383.0f, -16383.0f, -16383.0f, -16383.0f};
  static const float cap[4] = {200.0f, 200.0f, 200.0f, 200.0f};
  alignas(16) float q[k_update_width];
  alignas(16) float r[k_update_width];
  auto* gauss = static_cast<unsigned char*>(const_cast<void*>(static_cast<const void*>(m->gauss)));
  // State ids already written; states shared between triphones are quantised once.
  std::unordered_set<std::uint16_t> done;
  for (std::uint32_t h = 0; h < set->hmm_count; ++h) {
    const hmm_def* hmm = set->hmms[h];
    if (!hmm || never_requantised(hmm->name)) continue;
    // The same index h selects the set's HMM and the model's triphone row, so both must be in the
    // same order. Reordering one alone would write an HMM's values into another's states.
    const trvd::AcTriphone tri = trvd::rd<trvd::AcTriphone>(m->triphone, h);
    const trvd::AcHmm model_hmm = trvd::rd<trvd::AcHmm>(m->hmm, static_cast<std::size_t>(tri.hmm));
    // The loop ends at the smaller of the two state counts, and the mixture loop below does the
    // same with mixture counts, so neither side is read past its end.
    for (int s = 0; s < model_hmm.state_count && static_cast<std::uint32_t>(s) + 2 < hmm->state_count; ++s) {
      const std::uint16_t sid = trvd::rd<std::uint16_t>(m->state_id, static_cast<std::size_t>(tri.state_base + s));
      if (!done.insert(sid).second) continue;
      const trvd::AcState st = trvd::rd<trvd::AcState>(m->state, sid);
      const hmm_state* set_state = hmm->states[s];
      for (int j = 0; j < st.gauss_count && static_cast<std::uint32_t>(j) < set_state->mix_count; ++j) {
        const hmm_mix* mx = set_state->mixes[j];
        vec_kernels::ClampProduct(mx->mean, sa, hi, lo, q);
        vec_kernels::SqrtMinProduct(mx->ivar, sb, cap, hi, r);
        // The model's Gaussians are overwritten in place, and only the first vec means and
        // precisions of the record change.
        unsigned char* rec = gauss + sizeof(trvd::AcGauss) * static_cast<std::size_t>(st.first_gauss + j);
        for (std::uint32_t d = 0; d < vec; ++d) {
          const auto qm = rounded<std::int16_t>(q[d], -16383.0f, 16383.0f);
          const auto qv = rounded<std::uint16_t>(r[d], 0.0f, 16383.0f);
          // Copying bytes asks for no alignment of the record in the model image.
          std::memcpy(rec + offsetof(trvd::AcGauss, mean) + 2 * d, &qm, 2);
          std::memcpy(rec + offsetof(trvd::AcGauss, prec) + 2 * d, &qv, 2);
        }
      }
    }
  }
}

}  // namespace sres
