#pragma once
// `mixture_packs`: a state's Gaussian mixture laid out so that its components are scored side by
// side (component c of a block of 16 in lane c: every value of the frame's 40 has a row of the
// 16 means and a row of the 16 inverse variances, then a row of the constants and one of the
// log weights), made the first time a search asks for the state and kept until the next search
// starts. Each lane computes what the one-component form computes, in its order (the four
// partial sums of every fourth value, added as ((s1 + s0) + s2) + s3, then (gconst + d) * -0.5 +
// term), and the components' scores are then log-added in their order: the same bits as
// gmm_frame_scorer::mixture_score's 40-value form, on any of the instruction sets the kernel is
// built for (AVX-512, AVX2, SSE2; chosen once by what the processor has). The packs copy the
// model's values: a search that starts asks `renew` (the mixtures may have been adapted since).
#include <cstdint>
#include <vector>

namespace sres {
struct hmm_state;
}

class mixture_packs {
 public:
  static constexpr int k_lanes = 16;   // components scored together
  static constexpr int k_values = 40;  // the frame's values the distance reads

  mixture_packs();

  // Forgets every pack (the next search's states are packed afresh).
  void renew();
  // The state's mixture log-likelihood (unscaled) over a frame of k_values floats; false when the
  // state cannot be packed (no components, an id outside 0 .. k_max_id).
  bool score(const sres::hmm_state* state, const float* frame, float* out);
  // score for each of `count` states (the same bits), four states' sums advanced together; done[i]
  // false where score would give false (out[i] is then not written).
  void score_many(const sres::hmm_state* const* states, int count, const float* frame, float* out, bool* done);
  // Packs held since the last renew.
  int packed_states() const { return packed_; }

  // The instruction set the kernel runs on ("avx512f", "avx2" or "sse2"): the best the processor
  // has, or the one asked for by `use_kernel` (false, nothing changed, when the processor lacks it
  // or the name is none of these).
  const char* kernel_name() const;
  bool use_kernel(const char* name);

 private:
  static constexpr int k_max_id = 1 << 20;
  struct alignas(64) row {
    float v[k_lanes];
  };
  // A block: k_values pairs of rows (means, inverse variances), the constants, the log weights.
  static constexpr int k_block_rows = 2 * k_values + 2;
  struct slot {
    const sres::hmm_state* state = nullptr;
    std::uint32_t epoch = 0;  // 0: never packed
    std::uint32_t first = 0;  // the first row in rows_
    std::uint32_t components = 0;
  };
  bool pack(const sres::hmm_state* state, slot* s);
  // The state's pack, made when it has none from this search; null when it cannot be packed.
  const slot* slot_of(const sres::hmm_state* state);
  int kernel_;  // index in the kernel table
  std::vector<slot> slots_;  // by state id
  std::vector<row> rows_;
  std::uint32_t epoch_ = 1;
  int packed_ = 0;
};
