/*
 * Scores a frame of 16 int16 values against a packed mixture model using integers alone. gmm_load
 * follows the same chain the scorer will, class entry to group count to group list to group to
 * Gaussians, and then stores bare pointers into the caller's blob. gmm_class_score walks that
 * chain with no bounds checks, so a model must have loaded successfully first. Its Gaussians are
 * joined by gmm_log_add, and gmm_frame_passes compares the last class with the rest.
 */
#include "engine/quality/vad/tonal_gmm.h"

#include <algorithm>
#include <cstring>

#include "engine/quality/tonal_api.h"

namespace tonal {
namespace {

constexpr int32_t gmm_log_table[16] = {5182, 4285, 3511, 2854, 2303, 1846, 1472, 1168,
                                       924,  728,  572,  449,  352,  275,  215,  168};

// Copied with memcpy because the blob may sit at any alignment; the bytes are taken in the host's
// order.
int32_t gmm_i32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return static_cast<int32_t>(v);
}
int16_t gmm_i16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// The entry `index` of `bytes` bytes at blob offset `offset` lies inside the blob.
bool gmm_inside(size_t size, int64_t offset, int64_t index, int64_t bytes) {
  if (offset < 0 || index < 0) return false;
  const int64_t end = offset + (index + 1) * bytes;
  return end <= static_cast<int64_t>(size);
}

}  // namespace

int32_t gmm_log_add(int32_t a, int32_t b) {
  const int32_t hi = std::max(a, b);
  // Widened because a positive score less one near the floor does not fit in 32 bits.
  const int64_t diff = int64_t{hi} - std::min(a, b);
  // Sixteen steps of 256 cover differences below 4096. For 1000 and 400 the difference 600 picks
  // entry 2, giving 1000 + 3511 = 4511.
  if (diff >= 4096) return hi;
  return static_cast<int32_t>(std::min<int64_t>(int64_t{hi} + gmm_log_table[diff / 256], INT32_MAX));
}

int32_t gmm_load(gmm_model* m, const void* blob, size_t size) {
  *m = gmm_model{};
  if (!blob || size < gmm_head_bytes) return TONAL_E_ARG;
  const auto* b = static_cast<const uint8_t*>(blob);
  const int64_t off_counts = gmm_i32(b + 0 * 4), off_classes = gmm_i32(b + 4 * 4), off_list = gmm_i32(b + 5 * 4),
                off_groups = gmm_i32(b + 7 * 4), off_gauss = gmm_i32(b + 9 * 4);
  const int16_t classes = gmm_i16(b + 108);
  if (classes < 1) return TONAL_E_ARG;
  for (int c = 0; c < classes; ++c) {
    if (!gmm_inside(size, off_classes, c, 16)) return TONAL_E_ARG;
    const uint8_t* ce = b + off_classes + 16 * c;
    const int16_t first = gmm_i16(ce), count_index = gmm_i16(ce + 8);
    if (!gmm_inside(size, off_counts, count_index, 4)) return TONAL_E_ARG;
    const int16_t ngroups = gmm_i16(b + off_counts + 4 * count_index);
    for (int g = 0; g < ngroups; ++g) {
      if (!gmm_inside(size, off_list, int64_t{first} + g, 2)) return TONAL_E_ARG;
      const int16_t gn = gmm_i16(b + off_list + 2 * (int64_t{first} + g));
      if (!gmm_inside(size, off_groups, gn, 8)) return TONAL_E_ARG;
      const uint8_t* ge = b + off_groups + 8 * int64_t{gn};
      const int16_t ng = gmm_i16(ge), fg = gmm_i16(ge + 4);
      // An empty group's first index goes unchecked, since the scorer's loop never reads it.
      if (ng <= 0) continue;
      // Gaussians of a group are contiguous, so a non-negative first and a last one inside the
      // blob cover them all.
      if (fg < 0 || !gmm_inside(size, off_gauss, int64_t{fg} + ng - 1, 96)) return TONAL_E_ARG;
    }
  }
  m->blob = b;
  m->size = size;
  m->classes = classes;
  m->group_counts = b + off_counts;
  m->class_table = b + off_classes;
  m->group_list = b + off_list;
  m->groups = b + off_groups;
  m->gaussians = b + off_gauss;
  return TONAL_OK;
}

int32_t gmm_class_score(const gmm_model& m, int c, const int16_t x[gmm_dims]) {
  {
    const uint8_t* ce = m.class_table + 16 * c;
    const int16_t first = gmm_i16(ce);
    const int16_t ngroups = gmm_i16(m.group_counts + 4 * gmm_i16(ce + 8));
    int32_t total = gmm_score_floor;
    for (int g = 0; g < ngroups; ++g) {
      const uint8_t* ge = m.groups + 8 * int64_t{gmm_i16(m.group_list + 2 * (int64_t{first} + g))};
      const int16_t ng = gmm_i16(ge), fg = gmm_i16(ge + 4);
      for (int k = 0; k < ng; ++k) {
        const uint8_t* gs = m.gaussians + 96 * (int64_t{fg} + k);
        int64_t sum = 0;
        for (int d = 0; d < gmm_dims; ++d) {
          // With x - mean = 200 and a scale of 16384, z is 100 and adds 10000 to the sum.
          const int64_t z = ((int64_t{x[d]} - gmm_i16(gs + 16 + 2 * d)) * gmm_i16(gs + 48 + 2 * d)) >> 15;
          sum += z * z;
        }
        const int64_t s = (int64_t{gmm_i32(gs)} - sum) / 2;
        // Clamped before the cast, as a distant frame's sum can exceed 32 bits.
        total = gmm_log_add(total, static_cast<int32_t>(std::max<int64_t>(s, gmm_score_floor)));
      }
    }
    return total;
  }
}

void gmm_score(const gmm_model& m, const int16_t x[gmm_dims], int32_t* out) {
  for (int c = 0; c < m.classes; ++c) out[c] = gmm_class_score(m, c, x);
}

bool gmm_frame_passes(const gmm_model& m, const int16_t x[gmm_dims], int32_t threshold) {
  // Held in 64 bits so that adding the threshold cannot overflow; with a single class it stays at
  // the floor.
  int64_t best = gmm_score_floor;
  for (int c = 0; c + 1 < m.classes; ++c) best = std::max<int64_t>(best, gmm_class_score(m, c, x));
  return gmm_class_score(m, m.classes - 1, x) >= best + threshold;
}

}  // namespace tonal
