#pragma once
// Scoring primitives of the Viterbi search: the table log-add, the 40-value Gaussian distance,
// the 16-bit dot product of the hidden-data output layer, the per-frame state-score cache and the
// small network tests the search makes around words.
#include <cstdint>
#include <vector>

struct net_node;
namespace sres {
struct hmm_state;
}

inline constexpr float k_search_log_zero = -1e10f;

// ln(1 + e^(-k/10)) for k = 0..100, each the float nearest to the double log1p(exp(-k / 10.0)).
inline constexpr float k_log_add_table[101] = {
    0x1.62e43p-1f, 0x1.49ee5cp-1f, 0x1.323f42p-1f, 0x1.1bd474p-1f, 0x1.06a9fp-1f,
    0x1.e5747p-2f, 0x1.bffcd8p-2f, 0x1.9cdccep-2f, 0x1.7c01dp-2f, 0x1.5d577p-2f,
    0x1.40c7acp-2f, 0x1.263b3cp-2f, 0x1.0d99ecp-2f, 0x1.ed95d8p-3f, 0x1.c36a34p-3f,
    0x1.9c7e9p-3f, 0x1.78a0f4p-3f, 0x1.57a034p-3f, 0x1.394c54p-3f, 0x1.1d76cep-3f,
    0x1.03f2d6p-3f, 0x1.d92bp-4f, 0x1.ae6bd8p-4f, 0x1.875aaep-4f, 0x1.63ae4ep-4f,
    0x1.4321e2p-4f, 0x1.2574e8p-4f, 0x1.0a6b1ep-4f, 0x1.e398dp-5f, 0x1.b6c948p-5f,
    0x1.8e071p-5f, 0x1.68f8d6p-5f, 0x1.474c36p-5f, 0x1.28b54ap-5f, 0x1.0cee4ap-5f,
    0x1.e76e4cp-6f, 0x1.b9aa3ep-6f, 0x1.9024d8p-6f, 0x1.6a7bbp-6f, 0x1.4854ep-6f,
    0x1.295e5p-6f, 0x1.0d4d22p-6f, 0x1.e7ba2ep-7f, 0x1.b9a00ap-7f, 0x1.8fdab2p-7f,
    0x1.6a0334p-7f, 0x1.47bbfp-7f, 0x1.28afd6p-7f, 0x1.0c9198p-7f, 0x1.e63612p-8f,
    0x1.b818dap-8f, 0x1.8e57e4p-8f, 0x1.688a3ep-8f, 0x1.4650bcp-8f, 0x1.27550cp-8f,
    0x1.0b48ecp-8f, 0x1.e3cadep-9f, 0x1.b5d49p-9f, 0x1.8c3a68p-9f, 0x1.6692d6p-9f,
    0x1.447e36p-9f, 0x1.25a5e2p-9f, 0x1.09bb64p-9f, 0x1.e0ef52p-10f, 0x1.b334bp-10f,
    0x1.89d254p-10f, 0x1.645eb6p-10f, 0x1.427a4ep-10f, 0x1.23ce98p-10f, 0x1.080d48p-10f,
    0x1.dddef4p-11f, 0x1.b06a0cp-11f, 0x1.8747aap-11f, 0x1.620eacp-11f, 0x1.405fe4p-11f,
    0x1.21e534p-11f, 0x1.0650a8p-11f, 0x1.dab75cp-12f, 0x1.ad8cdep-12f, 0x1.84ae44p-12f,
    0x1.5fb2f6p-12f, 0x1.3e3c4ep-12f, 0x1.1ff4a2p-12f, 0x1.048e7p-12f, 0x1.d78728p-13f,
    0x1.aaa924p-13f, 0x1.820ff2p-13f, 0x1.5d53ap-13f, 0x1.3c161ap-13f, 0x1.1e0242p-13f,
    0x1.02cb0cp-13f, 0x1.d4558ep-14f, 0x1.a7c4cp-14f, 0x1.7f7188p-14f, 0x1.5af49ep-14f,
    0x1.39f088p-14f, 0x1.1c10b6p-14f, 0x1.0108a2p-14f, 0x1.d1261ap-15f, 0x1.a4e29cp-15f,
    0x1.7cd564p-15f,
};

// The table entry k (0..100).
float log_add_table(int k);

// ln(e^a + e^b) through the table: the larger when they differ by more than 10, else the larger
// plus the entry of the difference's tenths. Inline and without a branch on the difference (the
// mixtures' sums call it once a component, and which side of 10 a component falls is random), the
// same bits as the branching form: k is 0 for a difference that is not a number, as the clamped
// conversion gave.
inline float log_add(float a, float b) {
  const float m = a >= b ? a : b;
  const float o = a >= b ? b : a;
  const float d = m - o;
  const float tenths = 10.0f * (d > 10.0f ? 10.0f : d);
  const int k = tenths >= 0.0f ? static_cast<int>(tenths) : 0;
  const float sum = m + k_log_add_table[k];
  return d > 10.0f ? m : sum;
}

// sum_i (x_i - mean_i)^2 * w_i over 40 floats in four lane sums (lane = i mod 4) combined as
// ((s1 + s0) + s2) + s3. The three arrays are 16-byte aligned. The packed and the plain forms
// give the same bits.
void gauss_dist40(const float* mean, const float* x, float* result, const float* w);
void gauss_dist40_scalar(const float* mean, const float* x, float* result, const float* w);

// Sum of the products of the first 8 * floor(n / 8) pairs (16-byte aligned arrays), in four
// partial sums added at the end.
std::int32_t dot_int16(const std::int16_t* a, const std::int16_t* b, int n);
// ((multiplier != 0 ? multiplier * dot : dot) + bias) * scale.
float output_unit_score(const std::int16_t* hidden, int dim, const std::int16_t* weights, std::int32_t bias,
                        std::int32_t multiplier, float scale);

// Hidden-data mode: the output layer applied to a row of int16 hidden values. The layer record
// and the parameter record of the output-layer object, in their field order.
struct hid_layer_record {
  std::int32_t hidden_dim;
  std::int32_t units_per_block;
  std::int32_t ring_length;
  std::int32_t block_count;
  std::int32_t multiplier;
  float scale;
  const std::int16_t* weights;  // one row of hidden_dim values per output unit
  const std::int32_t* bias;     // one per output unit
  std::int32_t unit_count;      // output units held (rows of weights and bias)
};
struct hid_param_record {
  std::int32_t kept0;
  std::int32_t special_a;  // lowered by the second penalty
  std::int32_t special_b;  // lowered by the first penalty, like the silence columns
  std::int32_t kept3;
  float prior_weight;
  float offset;
  float out_scale;
  float penalty_a;  // first penalty
  float penalty_b;  // second penalty
  std::vector<std::int32_t> silence;  // silence columns
  std::vector<float> priors;          // state prior of every column (from the model set)
};
struct hid_output {
  hid_param_record* params;
  hid_layer_record* layer;
};

// The per-frame state-score cache the decoder wrapper owns and the search resets every frame.
// Rows are indexed by state id; an entry counts as cached by its own flag, so a score of 0 or
// above is cached like any other, and each id is listed once per frame.
struct score_cache {
  std::vector<std::vector<float>> rows;
  std::vector<std::vector<int>> filled;     // state ids written in each row
  std::vector<int> filled_count;
  int width = 0;                             // entries per row (state ids 0 .. width - 1)
  int capacity = 0;                          // rows held
  std::vector<std::vector<std::uint8_t>> cached;
};
// Sizes a cache to rows x width, everything uncached.
int score_cache_init(score_cache* cache, int rows, int width);
// 0 and the score when cached; -1 when not cached, the cache has no rows or the id is outside the
// row width; a row beyond the capacity grows the cache to row + 1 rows and gives -1.
int score_cache_lookup(score_cache* cache, int row, int state_id, float* out);
// score_cache_lookup of row 0 inline (the search's frame): true and the score when cached.
inline bool score_cache_find(const score_cache* cache, int state_id, float* out) {
  if (cache->capacity <= 0 || state_id < 0 || state_id >= cache->width) return false;
  if (!cache->cached[0][static_cast<std::size_t>(state_id)]) return false;
  *out = cache->rows[0][static_cast<std::size_t>(state_id)];
  return true;
}
// Stores a score (no-op for ids outside the width); the id is listed once.
void score_cache_store(score_cache* cache, int row, int state_id, float score);
// Clears row 0 (its listed entries and count); 0, or 0x80000000 without rows or capacity.
int score_cache_reset(score_cache* cache);

// False for the labels "sil", "fil", "sp" and "chfiller" (exact), true otherwise.
bool is_real_phone(const net_node* node);
// The first node of the phone position of the filler that follows the node's word, or null.
net_node* find_filler_after_word(const net_node* node);
// Whether the id is one of the known Chinese state ids.
bool is_known_cn_state(std::int32_t id);
