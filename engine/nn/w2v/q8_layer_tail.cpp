#include "engine/nn/w2v/q8_layer_tail.h"

#include <algorithm>

#include "engine/nn/w2v/worker_pool.h"

namespace w2v {

namespace {

// The largest part a thread runs whole: its wide rows (32 x 3072 floats at the hub's widths) and
// sums stay within a core's second-level cache. The parts' row counts are at most this, so each
// product meets at most this many counts in any window (its primitives are kept: packed_matmul.h).
constexpr int k_part_rows = 32;

}  // namespace

bool q8_tail_packed(const layer_weights& l) {
  return l.o.q8 && l.o.q8->packed && l.ff1.q8 && l.ff1.q8->packed && l.ff2.q8 && l.ff2.q8->packed;
}

void q8_layer_tail(worker_pool& pool, q8_scratch& s, const layer_weights& l, const float* ctx, float* h, int rows,
                   const rows_norm& norm, q8_scratch* next) {
  if (rows <= 0) return;
  const q8_matrix &o = *l.o.q8, &ff1 = *l.ff1.q8, &ff2 = *l.ff2.q8;
  const int H = o.out, wide = ff1.out;
  // At least a part a thread, at most k_part_rows rows a part.
  const int parts = std::min(rows, std::max(pool.threads(), (rows + k_part_rows - 1) / k_part_rows));
  if (next) {
    next->xq.resize(static_cast<std::size_t>(rows) * H);
    next->xs.resize(static_cast<std::size_t>(rows));
    next->xz.resize(static_cast<std::size_t>(rows));
  }
  const int most = (rows + parts - 1) / parts;
  if (s.parts.size() < static_cast<std::size_t>(pool.threads())) s.parts.resize(static_cast<std::size_t>(pool.threads()));
  for (q8_part_scratch& p : s.parts) {
    p.xq.resize(static_cast<std::size_t>(most) * std::max(H, wide));
    p.xs.resize(static_cast<std::size_t>(most));
    p.xz.resize(static_cast<std::size_t>(most));
    p.acc.resize(static_cast<std::size_t>(most) * std::max(H, wide));
    p.wide.resize(static_cast<std::size_t>(most) * wide);
  }
  pool.run(parts, [&](int part, int th) {
    const int r0 = static_cast<int>(static_cast<long>(rows) * part / parts);
    const int r1 = static_cast<int>(static_cast<long>(rows) * (part + 1) / parts);
    const int m = r1 - r0;
    if (m <= 0) return;
    q8_part_scratch& p = s.parts[static_cast<std::size_t>(th)];
    float* y = h + static_cast<std::size_t>(r0) * H;
    quantise_rows(ctx + static_cast<std::size_t>(r0) * H, 0, m, H, p.xq.data(), p.xs.data(), p.xz.data());
    q8_packed_part(o, m, p.xq.data(), p.xs.data(), p.xz.data(), l.o.b, p.acc.data(), y, q8_out::add);
    norm(y, m, l.ln);
    quantise_rows(y, 0, m, H, p.xq.data(), p.xs.data(), p.xz.data());
    q8_packed_part(ff1, m, p.xq.data(), p.xs.data(), p.xz.data(), l.ff1.b, p.acc.data(), p.wide.data(), q8_out::gelu);
    quantise_rows(p.wide.data(), 0, m, wide, p.xq.data(), p.xs.data(), p.xz.data());
    q8_packed_part(ff2, m, p.xq.data(), p.xs.data(), p.xz.data(), l.ff2.b, p.acc.data(), y, q8_out::add);
    norm(y, m, l.final_ln);
    if (next)
      quantise_rows(y, 0, m, H, next->xq.data() + static_cast<std::size_t>(r0) * H, next->xs.data() + r0,
                    next->xz.data() + r0);
  });
}

}  // namespace w2v
