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

// ln(e^a + e^b) through a 101-entry table of ln(1 + e^(-k/10)).
float log_add(float a, float b);
// The table entry k (0..100).
float log_add_table(int k);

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
