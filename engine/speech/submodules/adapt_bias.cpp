/*
 * Multiplies the adaptation matrices lying in a raw data block by an i-vector and strings the
 * products together into one bias array. compute_adapt_bias walks the block table twice: the first
 * pass checks sizes, offsets and bounds and adds up the row counts, the second multiplies. Nothing
 * is allocated or handed to the caller until the whole table has passed, so the second pass can
 * read without further checks. normalize_ivector is a separate step for the caller:
 * compute_adapt_bias uses the vector at whatever length it has.
 */
#include "engine/speech/submodules/adapt_bias.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/framework/log.h"
#include "engine/speech/frontend/aligned.h"

namespace speechproc {

namespace {

constexpr const char* k_where = "speechproc::mlp_ac_ftr::calc_sc_adapt_bias";

float lanes(__m128 v) {
  alignas(16) float f[4];
  _mm_store_ps(f, v);
  return (f[0] + f[1]) + (f[2] + f[3]);
}

// out[r] = row r of m (rows x cols, row-major) times v, rows four at a time with one-row
// remainder, columns four at a time with a scalar remainder (none in the padded layout).
void multiply(const float* m, std::int64_t rows, std::int64_t cols, const float* v, float* out) {
  // With 10 columns wide is 8: two vector steps cover columns 0 to 7 and the tail loop adds 8 and
  // 9.
  const std::int64_t wide = cols / 4 * 4;
  std::int64_t r = 0;
  for (; r + 4 <= rows; r += 4) {
    const float* row[4] = {m + r * cols, m + (r + 1) * cols, m + (r + 2) * cols, m + (r + 3) * cols};
    __m128 acc[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    for (std::int64_t c = 0; c < wide; c += 4) {
      // Unaligned loads are needed because a plain block is only required to start at a whole
      // float, not on a 16-byte boundary.
      const __m128 x = _mm_loadu_ps(v + c);
      for (int k = 0; k < 4; ++k) acc[k] = _mm_add_ps(acc[k], _mm_mul_ps(_mm_loadu_ps(row[k] + c), x));
    }
    for (int k = 0; k < 4; ++k) {
      float tail = 0.0f;
      for (std::int64_t c = wide; c < cols; ++c) tail += row[k][c] * v[c];
      out[r + k] = lanes(acc[k]) + tail;
    }
  }
  for (; r < rows; ++r) {
    const float* row = m + r * cols;
    __m128 acc = _mm_setzero_ps();
    for (std::int64_t c = 0; c < wide; c += 4) acc = _mm_add_ps(acc, _mm_mul_ps(_mm_loadu_ps(row + c), _mm_loadu_ps(v + c)));
    float tail = 0.0f;
    for (std::int64_t c = wide; c < cols; ++c) tail += row[c] * v[c];
    out[r] = lanes(acc) + tail;
  }
}

int refuse(const char* what) {
  log_error("%s %s", k_where, what);
  return -1;
}

}  // namespace

int normalize_ivector(int length, float* v) {
  if (!v || length < 1) return -1;
  float sum = 0.0f;
  for (int i = 0; i < length; ++i) sum += v[i] * v[i];
  // A nearly zero vector would get a huge or infinite scale, so it stays as it is and still counts
  // as success.
  if (sum < 1.1920929e-07f) return 0;
  const float scale = 1.0f / std::sqrt(sum);
  for (int i = 0; i < length; ++i) v[i] *= scale;
  return 0;
}

int compute_adapt_bias(const ivect_ns::adapt_layout& a, const void* data, std::int64_t size, const float* ivec,
                       int length, float** bias, int* rows, int* used) {
  if (a.layout != 0 && a.layout != 1) return refuse("nUseAlig Type is Error!");
  if (a.blocks < 0 || a.blocks > ivect_ns::k_table_entries) return refuse("block count is outside 0..20");
  const bool padded = a.layout == 1;
  std::int64_t total = 0, kept = 0;
  for (int i = 0; i < a.blocks; ++i) {
    // In the plain layout rows_kept is not consulted: u equals r, and kept ends up equal to total.
    const std::int64_t r = a.rows[i], u = padded ? a.rows_kept[i] : a.rows[i], c = a.cols[i], o = a.offsets[i];
    if (r < 0 || c < 0 || o < 0 || u < 0 || u > r) return refuse("a block has negative sizes or keeps more rows than it has");
    if (c > length) return refuse("a block has more columns than the i-vector");
    if (padded && (r % 4 || c % 4 || o % 16)) return refuse("a padded block is not in groups of four");
    // Blocks are read as floats where they lie: an offset inside a float would misalign every row.
    if (o % 4 || reinterpret_cast<std::uintptr_t>(data) % alignof(float)) return refuse("a block does not start at a whole float");
    // Rows times columns (a row of no columns counted as one float) must lie inside the data.
    const std::int64_t room = size - o;
    // Dividing the room instead of multiplying rows by columns keeps large table values from
    // overflowing. With size 100, offset 20 and 4 columns, room is 80 and 80 / 16 allows at most 5
    // rows.
    if (r > 0 && (!data || room < 0 || r > room / (4 * std::max<std::int64_t>(c, 1))))
      return refuse("a block reaches past the data");
    total += r;
    kept += u;
  }
  if (total > 0 && !ivec) return refuse("current ivct_ftr_buf_ item is NULL!");
  float* out = nullptr;
  if (total > 0) {
    out = mfcc_ns::aligned_alloc16<float>(static_cast<std::size_t>(total));
    if (!out) return refuse("cannot allocate the bias");
  }
  std::int64_t at = 0, to = 0;
  for (int i = 0; i < a.blocks; ++i) {
    const std::int64_t r = a.rows[i], c = a.cols[i];
    if (r > 0 && c > 0)
      multiply(reinterpret_cast<const float*>(static_cast<const unsigned char*>(data) + a.offsets[i]), r, c, ivec,
               out + at);
    if (padded) {
      // The kept results follow those of the earlier blocks.
      const std::int64_t u = a.rows_kept[i];
      // The source and target can overlap, hence memmove. If an 8-row block keeps 4 and the next
      // keeps all 8, floats 8 to 15 move to 4 to 11. Since u never exceeds r, to never passes at,
      // and no result still waiting to be moved is overwritten.
      if (u > 0 && to != at) std::memmove(out + to, out + at, static_cast<std::size_t>(u) * sizeof(float));
      to += u;
    }
    at += r;
  }
  *bias = out;
  *rows = static_cast<int>(total);
  *used = static_cast<int>(kept);
  return 0;
}

}  // namespace speechproc
