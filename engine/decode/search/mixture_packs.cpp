// The mixtures' packs and their kernel. This file is compiled without contracted multiply-adds
// (CMakeLists.txt): every lane must round each product and each sum as the one-component form does.
#include "engine/decode/search/mixture_packs.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/decode/search/search_score.h"
#include "engine/res/acoustic/hmm_set.h"

namespace {

using lanes = float __attribute__((vector_size(64), may_alias));
static_assert(mixture_packs::k_lanes < 32, "a block's components are one bit each of a 32-bit mask");

// One block of 16 components over the frame: each lane's score as the one-component form gives it.
template <class Row>
__attribute__((always_inline)) inline void block_body(const float* x, const Row* b, float* out) {
  lanes s0 = {}, s1 = {}, s2 = {}, s3 = {};
  for (int i = 0; i < mixture_packs::k_values; i += 4) {
    const lanes d0 = x[i] - *reinterpret_cast<const lanes*>(b[2 * i].v);
    const lanes d1 = x[i + 1] - *reinterpret_cast<const lanes*>(b[2 * i + 2].v);
    const lanes d2 = x[i + 2] - *reinterpret_cast<const lanes*>(b[2 * i + 4].v);
    const lanes d3 = x[i + 3] - *reinterpret_cast<const lanes*>(b[2 * i + 6].v);
    s0 = s0 + (d0 * d0) * *reinterpret_cast<const lanes*>(b[2 * i + 1].v);
    s1 = s1 + (d1 * d1) * *reinterpret_cast<const lanes*>(b[2 * i + 3].v);
    s2 = s2 + (d2 * d2) * *reinterpret_cast<const lanes*>(b[2 * i + 5].v);
    s3 = s3 + (d3 * d3) * *reinterpret_cast<const lanes*>(b[2 * i + 7].v);
  }
  const lanes dist = ((s1 + s0) + s2) + s3;
  const lanes gconst = *reinterpret_cast<const lanes*>(b[2 * mixture_packs::k_values].v);
  const lanes term = *reinterpret_cast<const lanes*>(b[2 * mixture_packs::k_values + 1].v);
  const lanes score = (gconst + dist) * -0.5f + term;
  std::memcpy(out, &score, sizeof score);
}

struct kernel {
  const char* name;
  bool (*available)();
  void (*run)(const float* x, const void* block, float* out);
};

struct row16 {
  float v[mixture_packs::k_lanes];
};

__attribute__((target("avx512f"))) void run_avx512(const float* x, const void* b, float* out) {
  block_body(x, static_cast<const row16*>(b), out);
}
__attribute__((target("avx2"))) void run_avx2(const float* x, const void* b, float* out) {
  block_body(x, static_cast<const row16*>(b), out);
}
void run_sse2(const float* x, const void* b, float* out) { block_body(x, static_cast<const row16*>(b), out); }

bool has_avx512() { return __builtin_cpu_supports("avx512f"); }
bool has_avx2() { return __builtin_cpu_supports("avx2"); }
bool always() { return true; }

// Best first.
constexpr kernel k_kernels[] = {
    {"avx512f", has_avx512, run_avx512},
    {"avx2", has_avx2, run_avx2},
    {"sse2", always, run_sse2},
};

constexpr int k_kernel_count = static_cast<int>(sizeof k_kernels / sizeof k_kernels[0]);

int best_kernel() {
  static const int best = [] {
    for (int i = 0; i < k_kernel_count; ++i)
      if (k_kernels[i].available()) return i;
    return k_kernel_count - 1;
  }();
  return best;
}

}  // namespace

mixture_packs::mixture_packs() : kernel_(best_kernel()) {}

const char* mixture_packs::kernel_name() const { return k_kernels[kernel_].name; }

bool mixture_packs::use_kernel(const char* name) {
  for (int i = 0; i < k_kernel_count; ++i) {
    if (name && std::strcmp(k_kernels[i].name, name) == 0 && k_kernels[i].available()) {
      kernel_ = i;
      return true;
    }
  }
  return false;
}

void mixture_packs::renew() {
  rows_.clear();
  packed_ = 0;
  if (++epoch_ == 0) {  // the stamps would repeat: every slot is forgotten
    slots_.assign(slots_.size(), slot{});
    epoch_ = 1;
  }
}

bool mixture_packs::pack(const sres::hmm_state* state, slot* s) {
  const std::uint32_t count = state->mix_count;
  if (count == 0 || !state->mixes) return false;
  const std::size_t blocks = (count + k_lanes - 1) / k_lanes;
  const std::size_t first = rows_.size();
  rows_.resize(first + blocks * k_block_rows, row{});
  for (std::uint32_t c = 0; c < count; ++c) {
    const sres::hmm_mix* m = state->mixes[c];
    if (!m || !m->mean || !m->ivar) {
      rows_.resize(first);
      return false;
    }
    row* b = rows_.data() + first + (c / k_lanes) * k_block_rows;
    const int lane = static_cast<int>(c % k_lanes);
    for (int i = 0; i < k_values; ++i) {
      b[2 * i].v[lane] = m->mean[i];
      b[2 * i + 1].v[lane] = m->ivar[i];
    }
    b[2 * k_values].v[lane] = m->gconst;
    b[2 * k_values + 1].v[lane] = m->term;
  }
  s->state = state;
  s->epoch = epoch_;
  s->first = static_cast<std::uint32_t>(first);
  s->components = count;
  ++packed_;
  return true;
}

namespace {

// The components of a block that log_add may change the sum by. The running sum is never below
// the largest score before it (log_add gives at least the larger), so a component more than 10
// below that bound is one log_add leaves the sum as it is: only the others go through it, in
// their order. With a score or the sum not a number, every component does.
std::uint32_t open_components(const float* scores, std::uint32_t n, float total) {
  std::uint32_t open = 0;
  float bound = total;
  bool number = total == total;
  for (std::uint32_t c = 0; c < n; ++c) {
    const float v = scores[c];
    open |= static_cast<std::uint32_t>(!(bound - v > 10.0f)) << c;
    bound = bound >= v ? bound : v;
    number = number && v == v;
  }
  return number ? open : (1u << n) - 1u;
}

}  // namespace

const mixture_packs::slot* mixture_packs::slot_of(const sres::hmm_state* state) {
  const int id = state ? state->id : -1;
  if (id < 0 || id >= k_max_id) return nullptr;
  if (static_cast<std::size_t>(id) >= slots_.size()) slots_.resize(static_cast<std::size_t>(id) + 1);
  slot& s = slots_[static_cast<std::size_t>(id)];
  if ((s.epoch != epoch_ || s.state != state) && !pack(state, &s)) return nullptr;
  return &s;
}

bool mixture_packs::score(const sres::hmm_state* state, const float* frame, float* out) {
  const slot* s = slot_of(state);
  if (!s) return false;
  const kernel& k = k_kernels[kernel_];
  alignas(64) float scores[k_lanes];
  float total = k_search_log_zero;
  const row* b = rows_.data() + s->first;
  for (std::uint32_t done = 0; done < s->components; done += k_lanes, b += k_block_rows) {
    k.run(frame, b, scores);
    const std::uint32_t n = std::min<std::uint32_t>(k_lanes, s->components - done);
    for (std::uint32_t open = open_components(scores, n, total); open != 0; open &= open - 1)
      total = log_add(total, scores[__builtin_ctz(open)]);
  }
  *out = total;
  return true;
}

void mixture_packs::score_many(const sres::hmm_state* const* states, int count, const float* frame, float* out,
                               bool* done) {
  constexpr int k_group = 4;
  const kernel& k = k_kernels[kernel_];
  // Each state's scores, and a last entry that log_add leaves any sum by (-inf: a state with
  // nothing left to add takes it, so the four sums advance together without a branch).
  alignas(64) float scores[k_group][k_lanes + 1];
  for (int q = 0; q < k_group; ++q) scores[q][k_lanes] = -std::numeric_limits<float>::infinity();
  for (int g = 0; g < count; g += k_group) {
    const int in_group = std::min(k_group, count - g);
    std::uint32_t open[k_group] = {};
    float total[k_group];
    bool together[k_group] = {};
    for (int q = 0; q < k_group; ++q) total[q] = k_search_log_zero;
    for (int q = 0; q < in_group; ++q) {
      const sres::hmm_state* state = states[g + q];
      const slot* s = slot_of(state);
      done[g + q] = s != nullptr;
      if (!s) continue;
      bool number = s->components <= static_cast<std::uint32_t>(k_lanes);
      if (number) {
        k.run(frame, rows_.data() + s->first, scores[q]);
        for (std::uint32_t c = 0; c < s->components; ++c) number = number && scores[q][c] == scores[q][c];
      }
      if (!number) {
        // More than one block, or a score that is not a number: the state alone.
        done[g + q] = score(state, frame, &out[g + q]);
        continue;
      }
      open[q] = open_components(scores[q], s->components, total[q]);
      together[q] = true;
    }
    while (open[0] | open[1] | open[2] | open[3]) {
      for (int q = 0; q < k_group; ++q) {
        const int c = open[q] ? __builtin_ctz(open[q]) : k_lanes;
        total[q] = log_add(total[q], scores[q][c]);
        open[q] &= open[q] - 1;
      }
    }
    for (int q = 0; q < in_group; ++q)
      if (together[q]) out[g + q] = total[q];
  }
}
