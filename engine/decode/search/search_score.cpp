// Scoring primitives of the Viterbi search.
#include "engine/decode/search/search_score.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/decode/search/net_records.h"

namespace {

// Ascending: 71..75, a documented placeholder run of 748 ids (76 + 9 i) until a Chinese model set
// exists, then 6823..6827.
const std::array<std::int32_t, 758>& cn_states() {
  // Built once, on the first call. The ids must rise, because is_known_cn_state halves this table:
  // index 5 holds 76, index 752 holds 76 + 9 * 747 = 6799, and index 753 goes on with 6823.
  static const std::array<std::int32_t, 758> t = [] {
    std::array<std::int32_t, 758> v{};
    for (int i = 0; i < 5; ++i) v[i] = 71 + i;
    for (int i = 0; i < 748; ++i) v[5 + i] = 76 + 9 * i;
    for (int i = 0; i < 5; ++i) v[753 + i] = 6823 + i;
    return v;
  }();
  return t;
}

// A missing level and a level at index 0 both give 0; a caller that must tell them apart passes
// present.
int level_index(const net_node* n, const char* level, bool* present = nullptr) {
  const level_entry* e = n ? find_level_entry(n->label_info, level) : nullptr;
  if (present) *present = e != nullptr;
  return e ? e->index : 0;
}

}  // namespace

float log_add_table(int k) { return k_log_add_table[std::clamp(k, 0, 100)]; }

void gauss_dist40(const float* mean, const float* x, float* result, const float* w) {
  __m128 acc = _mm_setzero_ps();
  // The aligned loads fault on an address that is not a multiple of 16.
  for (int i = 0; i < 40; i += 4) {
    const __m128 d = _mm_sub_ps(_mm_load_ps(x + i), _mm_load_ps(mean + i));
    acc = _mm_add_ps(acc, _mm_mul_ps(_mm_mul_ps(d, d), _mm_load_ps(w + i)));
  }
  alignas(16) float s[4];
  _mm_store_ps(s, acc);
  *result = ((s[1] + s[0]) + s[2]) + s[3];
}

void gauss_dist40_scalar(const float* mean, const float* x, float* result, const float* w) {
  float s[4] = {0, 0, 0, 0};
  for (int i = 0; i < 40; ++i) {
    const float d = x[i] - mean[i];
    const float sq = d * d;
    // i % 4 picks the lane the packed form uses, and the square is formed before the weight;
    // another grouping could round differently.
    s[i % 4] = s[i % 4] + sq * w[i];
  }
  *result = ((s[1] + s[0]) + s[2]) + s[3];
}

std::int32_t dot_int16(const std::int16_t* a, const std::int16_t* b, int n) {
  __m128i acc = _mm_setzero_si128();
  const int blocks = n > 0 ? n / 8 : 0;
  for (int i = 0; i < blocks; ++i) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 8 * i));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 8 * i));
    acc = _mm_add_epi32(acc, _mm_madd_epi16(va, vb));
  }
  alignas(16) std::int32_t s[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(s), acc);
  // Unsigned sums wrap modulo 2^32 as the packed additions do, where signed ones would be
  // undefined on overflow.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(s[0]) + static_cast<std::uint32_t>(s[1]) +
                                   static_cast<std::uint32_t>(s[2]) + static_cast<std::uint32_t>(s[3]));
}

float output_unit_score(const std::int16_t* hidden, int dim, const std::int16_t* weights, std::int32_t bias,
                        std::int32_t multiplier, float scale) {
  // Held in 64 bits so the multiplier's product is formed in 64 bits too. With dot 1000,
  // multiplier 3, bias 50 and scale 0.01 the result is 3050 * 0.01 = 30.5.
  const std::int64_t dot = dot_int16(hidden, weights, dim);
  const std::int64_t v = (multiplier != 0 ? multiplier * dot : dot) + bias;
  return static_cast<float>(v) * scale;
}

int score_cache_init(score_cache* cache, int rows, int width) {
  if (!cache || rows < 0 || width < 0) return static_cast<int>(0x80000000u);
  cache->rows.assign(rows, std::vector<float>(width, 0.0f));
  cache->cached.assign(rows, std::vector<std::uint8_t>(width, 0));
  cache->filled.assign(rows, {});
  // An id is listed at most once per row, so room for width ids spares these lists any
  // reallocation in score_cache_store.
  for (auto& f : cache->filled) f.reserve(width);
  cache->filled_count.assign(rows, 0);
  cache->width = width;
  cache->capacity = rows;
  return 0;
}

int score_cache_lookup(score_cache* cache, int row, int state_id, float* out) {
  if (!cache || cache->capacity <= 0 || row < 0) return -1;
  // Growing on a miss gives the following score_cache_store a row to write, since it ignores rows
  // beyond the capacity.
  if (row >= cache->capacity) {
    const int width = cache->width;
    cache->rows.resize(row + 1, std::vector<float>(width, 0.0f));
    cache->cached.resize(row + 1, std::vector<std::uint8_t>(width, 0));
    cache->filled.resize(row + 1);
    cache->filled_count.resize(row + 1, 0);
    cache->capacity = row + 1;
    return -1;
  }
  if (state_id < 0 || state_id >= cache->width || !cache->cached[row][state_id]) return -1;
  if (out) *out = cache->rows[row][state_id];
  return 0;
}

void score_cache_store(score_cache* cache, int row, int state_id, float score) {
  if (!cache || row < 0 || row >= cache->capacity || state_id < 0 || state_id >= cache->width) return;
  cache->rows[row][state_id] = score;
  if (!cache->cached[row][state_id]) {
    cache->cached[row][state_id] = 1;
    cache->filled[row].push_back(state_id);
    ++cache->filled_count[row];
  }
}

int score_cache_reset(score_cache* cache) {
  if (!cache || cache->capacity <= 0 || cache->rows.empty()) return static_cast<int>(0x80000000u);
  // Wiping just the listed ids makes the cost follow the states scored in the frame, not the row
  // width.
  for (int id : cache->filled[0]) {
    cache->rows[0][id] = 0.0f;
    cache->cached[0][id] = 0;
  }
  cache->filled[0].clear();
  cache->filled_count[0] = 0;
  return 0;
}

bool is_real_phone(const net_node* node) {
  // Null counts as a real phone here, so a caller that wants null refused tests it first.
  if (!node) return true;
  for (const char* s : {"sil", "fil", "sp", "chfiller"})
    if (std::strcmp(node->label, s) == 0) return false;
  return true;
}

// Tries the outgoing arcs of every node at the phone position. A filler of the same sentence and
// word ends the arc loop at once; one at the start of the next word or sentence is the second
// choice.
net_node* find_filler_after_word(const net_node* node) {
  if (!node) return nullptr;
  const int s = level_index(node, "sentence");
  const int w = level_index(node, "word");
  const net_node* first = node->link ? node->link : node;
  const int count = node->link ? std::max(node->link_flag, 1) : 1;
  const bool real = is_real_phone(node);
  net_node* result = nullptr;
  for (int k = 0; k < count; ++k) {
    const net_node* a = first + k;
    for (const net_arc* arc = a->first_out; arc; arc = arc->next_out) {
      const net_node* t = arc->to;
      if (!t || std::strcmp(t->label, "fil") != 0) continue;
      bool has_word = false;
      const int s2 = level_index(t, "sentence");
      const int w2 = level_index(t, "word", &has_word);
      net_node* pos = t->link ? t->link : const_cast<net_node*>(t);
      if (s2 == s && w2 == w) {
        result = pos;
        break;
      }
      // From sentence 2, word 4 this takes a filler at sentence 2, word 5, or at sentence 3 with
      // word 0 or no word entry. A node that is itself a filler or silence keeps looking for one
      // of its own word.
      if ((s2 == s && w2 == w + 1) || (s2 == s + 1 && (!has_word || w2 == 0))) {
        result = pos;
        if (real) break;
      }
    }
  }
  return result;
}

bool is_known_cn_state(std::int32_t id) {
  const auto& t = cn_states();
  // Both bounds are inclusive; 757 is the last index of the 758 ids.
  int lo = 0, hi = 757;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    if (t[mid] == id) return true;
    if (t[mid] < id) lo = mid + 1;
    else hi = mid - 1;
  }
  return false;
}
