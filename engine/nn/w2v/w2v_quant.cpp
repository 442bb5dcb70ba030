#include "engine/nn/w2v/w2v_quant.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "engine/nn/w2v/int8_library.h"
#include "engine/nn/w2v/packed_matmul.h"
#include "engine/nn/w2v/w2v_rows.h"
#include "engine/nn/w2v/worker_pool.h"
#include "engine/nn/xfmr/gelu.h"

namespace w2v {

namespace {

// A row of n values quantised symmetrically to +-levels: its scale (0 for a row of zeros).
float quantise_weight_row(const float* x, int n, std::int8_t* q, int levels) {
  float top = 0;
  for (int i = 0; i < n; ++i) top = std::max(top, std::fabs(x[i]));
  if (top == 0) {
    std::fill(q, q + n, std::int8_t{0});
    return 0;
  }
  const float l = static_cast<float>(levels), inv = l / top;
  for (int i = 0; i < n; ++i) q[i] = static_cast<std::int8_t>(std::lrint(std::clamp(x[i] * inv, -l, l)));
  return top / l;
}

// The input's rows quantised over the pool (parts of rows).
void quantise_input(worker_pool& pool, q8_scratch& s, const float* x, int rows, int n) {
  s.xq.resize(static_cast<std::size_t>(rows) * n);
  s.xs.resize(static_cast<std::size_t>(rows));
  s.xz.resize(static_cast<std::size_t>(rows));
  const int parts = std::min(rows, pool.threads() * 4);
  pool.run(parts, [&](int part, int) {
    const int r0 = static_cast<int>(static_cast<long>(rows) * part / parts);
    const int r1 = static_cast<int>(static_cast<long>(rows) * (part + 1) / parts);
    quantise_rows(x, r0, r1, n, s.xq.data(), s.xs.data(), s.xz.data());
  });
}

// Rows [r0, r1) and columns [c0, c1) of a product's integer sums (acc, ld out; a row's input
// scale and zero point in xs and xz) scaled, biased (and GELU, or added to y) into y (ld out).
void q8_scale_back(const float* xs_rows, const std::int32_t* xz_rows, int r0, int r1, const q8_matrix& w,
                   const float* b, int c0, int c1, const std::int32_t* acc, float* y, q8_out how) {
  const int out = w.out;
  for (int r = r0; r < r1; ++r) {
    const float xs = xs_rows[r];
    const std::int32_t xz = xz_rows[r];
    const std::int32_t* a = acc + static_cast<std::size_t>(r) * out;
    float* row = y + static_cast<std::size_t>(r) * out;
    if (how == q8_out::gelu)
      for (int c = c0; c < c1; ++c)
        row[c] = xfmr::gelu_rational(static_cast<float>(a[c] - xz * w.row_sum[c]) * (xs * w.scale[c]) + b[c]);
    else if (how == q8_out::add)
      for (int c = c0; c < c1; ++c) row[c] += static_cast<float>(a[c] - xz * w.row_sum[c]) * (xs * w.scale[c]) + b[c];
    else
      for (int c = c0; c < c1; ++c) row[c] = static_cast<float>(a[c] - xz * w.row_sum[c]) * (xs * w.scale[c]) + b[c];
  }
}

// Columns [c0, c1) of one product: the integer sums into acc (ld out), then scaled, biased (and
// GELU) into y (ld out).
void q8_columns(const q8_scratch& s, int rows, const q8_matrix& w, const float* b, int c0, int c1, std::int32_t* acc,
                float* y, bool with_gelu) {
  const int out = w.out, in = w.in;
  int8_gemm_nt(rows, c1 - c0, in, s.xq.data(), in, w.q.data() + static_cast<std::size_t>(c0) * in, in, acc + c0, out);
  q8_scale_back(s.xs.data(), s.xz.data(), 0, rows, w, b, c0, c1, acc, y, with_gelu ? q8_out::gelu : q8_out::store);
}

// The part's rows of the packed products: [r0, r1) of `rows` over `parts`.
void part_rows(int rows, int parts, int part, int* r0, int* r1) {
  *r0 = static_cast<int>(static_cast<long>(rows) * part / parts);
  *r1 = static_cast<int>(static_cast<long>(rows) * (part + 1) / parts);
}

// The packed products of `count` matrices on one input, a part of the rows an item (one a
// thread): the part's inputs quantised (unless they are already), then each product's sums and
// their scaling back.
void q8_packed_rows(worker_pool& pool, q8_scratch& s, const float* x, int rows, int count, const q8_matrix* const* w,
                    const float* const* b, float* const* y, bool with_gelu, bool quantised) {
  const int n = w[0]->in;
  s.xq.resize(static_cast<std::size_t>(rows) * n);
  s.xs.resize(static_cast<std::size_t>(rows));
  s.xz.resize(static_cast<std::size_t>(rows));
  std::size_t total = 0;
  for (int m = 0; m < count; ++m) total += static_cast<std::size_t>(rows) * w[m]->out;
  s.acc.resize(total);
  const int parts = std::max(1, std::min(rows, pool.threads()));
  pool.run(parts, [&](int part, int) {
    int r0, r1;
    part_rows(rows, parts, part, &r0, &r1);
    if (r1 <= r0) return;
    if (!quantised) quantise_rows(x, r0, r1, n, s.xq.data(), s.xs.data(), s.xz.data());
    std::int32_t* acc = s.acc.data();
    for (int m = 0; m < count; ++m) {
      const q8_matrix& q = *w[m];
      q.packed->run(r1 - r0, s.xq.data() + static_cast<std::size_t>(r0) * n, acc + static_cast<std::size_t>(r0) * q.out);
      q8_scale_back(s.xs.data(), s.xz.data(), r0, r1, q, b[m], 0, q.out, acc, y[m],
                    with_gelu ? q8_out::gelu : q8_out::store);
      acc += static_cast<std::size_t>(rows) * q.out;
    }
  });
}

}  // namespace

int weight_levels() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a, b, c, d;
  if (__get_cpuid_max(0, nullptr) >= 7 && __get_cpuid_count(7, 0, &a, &b, &c, &d)) {
    if (c & (1u << 11)) return 127;  // AVX-512 VNNI
    if (a >= 1 && __get_cpuid_count(7, 1, &a, &b, &c, &d) && (a & (1u << 4))) return 127;  // AVX VNNI
  }
  return 63;
#else
  return 63;
#endif
}

q8_matrix quantise_per_channel(const float* w, int out, int in) { return quantise_per_channel(w, out, in, weight_levels()); }

q8_matrix quantise_per_channel(const float* w, int out, int in, int levels) {
  q8_matrix m;
  m.out = out;
  m.in = in;
  m.q.resize(static_cast<std::size_t>(out) * in);
  m.scale.resize(static_cast<std::size_t>(out));
  m.row_sum.resize(static_cast<std::size_t>(out));
  for (int o = 0; o < out; ++o) {
    std::int8_t* q = m.q.data() + static_cast<std::size_t>(o) * in;
    m.scale[o] = quantise_weight_row(w + static_cast<std::size_t>(o) * in, in, q, levels);
    std::int32_t sum = 0;
    for (int i = 0; i < in; ++i) sum += q[i];
    m.row_sum[o] = sum;
  }
  return m;
}

std::vector<float> dequantise(const q8_matrix& m) {
  std::vector<float> w(m.q.size());
  for (int o = 0; o < m.out; ++o)
    for (int i = 0; i < m.in; ++i) {
      const std::size_t at = static_cast<std::size_t>(o) * m.in + i;
      w[at] = m.q[at] * m.scale[o];
    }
  return w;
}

void quantise_rows(const float* x, int r0, int r1, int n, std::uint8_t* q, float* scale, std::int32_t* zero) {
  for (int r = r0; r < r1; ++r) {
    const float* row = x + static_cast<std::size_t>(r) * n;
    std::uint8_t* qr = q + static_cast<std::size_t>(r) * n;
    float lo = 0, hi = 0;  // the range holds 0, so that 0 is a level
    for (int i = 0; i < n; ++i) {
      lo = std::min(lo, row[i]);
      hi = std::max(hi, row[i]);
    }
    if (hi == lo) {
      std::fill(qr, qr + n, std::uint8_t{0});
      scale[r] = 0;
      zero[r] = 0;
      continue;
    }
    const float step = (hi - lo) / 255.0f, inv = 1.0f / step;
    const std::int32_t z = static_cast<std::int32_t>(std::lrint(-lo * inv));
    // lrint's rounding (to the nearest, ties to even) without its call, so that the loop
    // vectorises: adding and taking away 1.5 x 2^23 leaves a float below 2^22 in magnitude rounded
    // so (no contraction, no reassociation in this library). The same levels as lrint's.
    const float magic = 12582912.0f, zf = static_cast<float>(z);
    for (int i = 0; i < n; ++i) {
      const float r = (row[i] * inv + magic) - magic;
      qr[i] = static_cast<std::uint8_t>(static_cast<int>(std::min(255.0f, std::max(0.0f, r + zf))));
    }
    scale[r] = step;
    zero[r] = z;
  }
}

void q8_packed_part(const q8_matrix& w, int m, const std::uint8_t* xq, const float* xs, const std::int32_t* xz,
                    const float* b, std::int32_t* acc, float* y, q8_out how) {
  if (m <= 0) return;
  w.packed->run(m, xq, acc);
  q8_scale_back(xs, xz, 0, m, w, b, 0, w.out, acc, y, how);
}

void q8_linear_rows(worker_pool& pool, q8_scratch& s, const float* x, int rows, const q8_matrix& w, const float* b,
                    float* y, bool with_gelu) {
  if (w.packed) {
    const q8_matrix* const ws[1] = {&w};
    q8_packed_rows(pool, s, x, rows, 1, ws, &b, &y, with_gelu, false);
    return;
  }
  quantise_input(pool, s, x, rows, w.in);
  s.acc.resize(static_cast<std::size_t>(rows) * w.out);
  const int parts = rows::column_parts(w.out, pool.threads());
  pool.run(parts, [&](int part, int) {
    int c0, c1;
    rows::column_range(w.out, parts, part, &c0, &c1);
    if (c1 > c0) q8_columns(s, rows, w, b, c0, c1, s.acc.data(), y, with_gelu);
  });
}

void q8_qkv_rows(worker_pool& pool, q8_scratch& s, const float* x, int rows, const q8_matrix* const w[3],
                 const float* const b[3], float* const y[3], bool quantised) {
  if (w[0]->packed && w[1]->packed && w[2]->packed) {
    q8_packed_rows(pool, s, x, rows, 3, w, b, y, false, quantised);
    return;
  }
  const int width = w[0]->out;
  quantise_input(pool, s, x, rows, w[0]->in);
  const std::size_t one = static_cast<std::size_t>(rows) * width;
  s.acc.resize(3 * one);
  const int parts = rows::column_parts(width, pool.threads());
  pool.run(3 * parts, [&](int item, int) {
    const int m = item / parts, part = item % parts;
    int c0, c1;
    rows::column_range(width, parts, part, &c0, &c1);
    if (c1 > c0) q8_columns(s, rows, *w[m], b[m], c0, c1, s.acc.data() + m * one, y[m], false);
  });
}

}  // namespace w2v
