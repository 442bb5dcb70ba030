// Part-of-speech tagging of a segmented Chinese chunk: a second-order Viterbi search over the
// lexicon's POS sets with a trigram table of transition costs.
#include <cstring>

#include "engine/text/normalise/char_tables.h"
#include "engine/text/normalise/cn_analysis.h"
#include "engine/text/normalise/cn_lexicon.h"
#include "engine/text/normalise/cn_stage.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/resource.h"

namespace {

// Higher than the largest 16-bit table cost, so a transition the table can't price loses to a
// priced one unless the rest of the path makes up the difference.
constexpr std::uint32_t unknown_cost = 75086;
constexpr int max_positions = cn_max_syllables + 4;

// The tags one word may take, each with a penalty; the cap of 8 sizes the cost and back-pointer
// arrays in cn_tag_pos.
struct candidates {
  std::uint8_t count;
  std::uint8_t codes[8];
  std::uint8_t weights[8];
};

// True when a one-syllable word starts at k and its two text bytes, first byte high, equal ch.
bool single_char(const cn_chunk* c, int k, std::uint16_t ch) {
  if (k < 1 || k >= c->syllable_count || c->word_length[k] != 1) return false;
  const int at = c->syllables[k].text_offset;
  if (at + 1 >= c->text_length) return false;
  const auto code = static_cast<std::uint16_t>((static_cast<unsigned char>(c->text[at]) << 8) |
                                               static_cast<unsigned char>(c->text[at + 1]));
  return code == ch;
}

}  // namespace

// Folds a POS code onto the 14 rows of the trigram table. Codes 15 to 20 borrow another row or go
// to 14, which has no row and makes pos_trigram_cost answer 0xffff.
int pos_class(int code) {
  if (code >= 0 && code <= 14) return code;
  switch (code) {
    case 15: return 6;
    case 16: return 14;
    case 17: return 6;
    case 18: return 7;
    case 19: return 14;
    case 20: return 7;
    default: return 14;
  }
}

void cn_pos_load(tfe_env* env, cn_models* m, section_set* sections) {
  m->pos_trigrams = nullptr;
  m->pos_trigram_table = 0;
  if (sections == nullptr) return;
  fe_stream* s = section_find_printed(env, sections, "{26508d1f-9731-4dcb-92df-db6477553fc1}");
  if (s == nullptr || env->status == 0) return;
  s->pos = s->base + 1;
  const std::uint8_t n = stream_read_u8(env, s);
  // An unbounded stream counts as size 0, so the length test below refuses it.
  const std::uint32_t size = s->end != stream_unbounded ? s->end - s->base : 0;
  // The table starts after a stretch of n byte pairs: with n = 20 it lies at 2 + 40 = 42 and the
  // section needs 42 + 5488 bytes.
  const std::uint32_t table = 2u + 2u * n;
  if (env->status == 0 || table + 14u * 14u * 14u * 2u > size) {
    stream_free(env, s);  // a section too short for its table: the tagger runs without it
    return;
  }
  m->pos_trigrams = s;
  m->pos_trigram_table = table;
}

void cn_pos_unload(tfe_env* env, cn_models* m) {
  if (m->pos_trigrams != nullptr) stream_free(env, m->pos_trigrams);
  m->pos_trigrams = nullptr;
}

std::uint16_t pos_trigram_cost(int c1, fe_stream* s, tfe_env* env, std::uint32_t header, int c2, int c3) {
  const int a = pos_class(c1), b = pos_class(c2), c = pos_class(c3);
  if (s == nullptr || a == 14 || b == 14 || c == 14) return 0xffff;
  // Row-major table of two-byte costs: classes 1, 2, 3 lie at 392 + 56 + 6 = 454 past the header.
  s->pos = s->base + header + 392u * a + 28u * b + 2u * c;
  return stream_read_u16(env, s);
}

void cn_tag_pos(tfe_env* env, cn_models* m, cn_chunk* c) {
  if (env->status == 0 || c->syllable_count <= 1) return;
  // Word starts and candidates; two boundary positions after the last word.
  candidates cand[max_positions];
  int first[max_positions];
  std::uint8_t back[max_positions][8][8];
  int words = 0;
  // Syllable 0 is left out, and the limit keeps room for the two boundary positions.
  for (int k = 1; k < c->syllable_count && words < max_positions - 2;) {
    const int n = c->word_length[k] > 0 ? c->word_length[k] : 1;
    candidates& w = cand[words];
    std::memset(&w, 0, sizeof w);
    const cn_syllable& y = c->syllables[k];
    if ((y.kind == 1 || y.kind == 11) && c->word_id[k] != 0) {
      cn_pos_set set{};
      cn_lex_word_pos(env, m, c->word_id[k], &set);
      if (env->status == 0) return;
      w.count = set.count > 8 ? 8 : set.count;
      std::memcpy(w.codes, set.codes, w.count);
      std::memcpy(w.weights, set.weights, w.count);
    }
    // Without lexicon tags the word gets one candidate: the tag already on a Chinese syllable,
    // such as the one cn_rule_apply sets on a joined word, or else 6.
    if (w.count == 0) {
      w.count = 1;
      w.codes[0] = (y.kind == 1 || y.kind == 11) && y.pos != 0 ? y.pos : 6;
      w.weights[0] = 0;
    }
    first[words++] = k;
    k += n;
  }
  const int total = words + 2;
  for (int i = words; i < total; ++i) {
    std::memset(&cand[i], 0, sizeof cand[i]);
    cand[i].count = 1;
  }
  static const candidates boundary = {1, {0}, {0}};
  auto at = [&](int i) -> const candidates& { return i < 0 ? boundary : cand[i]; };
  // prev[t1][t2] is the cheapest cost of a path ending in those two candidates; only entries below
  // the current counts are written and read.
  std::uint32_t prev[8][8];
  std::uint32_t cur[8][8];
  std::memset(prev, 0, sizeof prev);
  for (int i = 0; i < total; ++i) {
    const candidates& c1 = at(i - 2);
    const candidates& c2 = at(i - 1);
    const candidates& c3 = at(i);
    const bool di_before = i >= 1 && i - 1 < words && single_char(c, first[i - 1], 0xb5d8);   // 地
    const bool de_here = i < words && single_char(c, first[i], 0xb5c3);                     // 得
    for (int t3 = 0; t3 < c3.count; ++t3) {
      for (int t2 = 0; t2 < c2.count; ++t2) {
        std::uint32_t best = 0xffffffffu;
        int arg = 0;
        for (int t1 = 0; t1 < c1.count; ++t1) {
          std::uint32_t t = pos_trigram_cost(c1.codes[t1], m->pos_trigrams, env, m->pos_trigram_table, c2.codes[t2], c3.codes[t3]);
          if (env->status == 0) return;
          // Without a table every transition costs the same, so the weights and the two bonuses
          // alone decide.
          std::uint32_t cost = (t == 0xffff ? unknown_cost : t) + prev[t1][t2];
          const bool bonus = (di_before && c1.codes[t1] == 3 && c2.codes[t2] == 12 && c3.codes[t3] == 13) ||
                             (de_here && c2.codes[t2] == 13 && c3.codes[t3] == 12);
          // The clamp keeps the unsigned cost from wrapping: 12000 becomes 2000, 4000 becomes 0.
          if (bonus) cost = cost > 10000 ? cost - 10000 : 0;
          if (cost < best) best = cost, arg = t1;
        }
        back[i][t2][t3] = static_cast<std::uint8_t>(arg);
        cur[t2][t3] = best + static_cast<std::uint32_t>(c3.weights[t3]) * 267u;
      }
    }
    std::memcpy(prev, cur, sizeof prev);
  }
  // Trace back from the final boundary.
  int t3 = 0, t2 = 0;
  // Both boundaries have a single candidate, so the best path ends in state (0, 0) without a
  // search. back[i] names the tag of position i - 2, hence the stop at 2; the tag goes on the
  // word's first syllable only.
  for (int i = total - 1; i >= 2; --i) {
    const int t1 = back[i][t2][t3];
    const int word = i - 2;
    if (word < words) c->syllables[first[word]].pos = cand[word].codes[t1];
    t3 = t2;
    t2 = t1;
  }
}
