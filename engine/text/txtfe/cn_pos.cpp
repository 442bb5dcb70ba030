/*
 * Picks one part-of-speech tag per word of an analysed phrase by finding the cheapest path through
 * the words' candidate tags. fe_cn_pos_load has to find the transition section first; while
 * res->pos is null, fe_cn_pos_tag returns and leaves the tags as they were. The tagger reads the
 * section's pair table into a scratch map, gathers candidates, sums costs forward, then follows
 * the back pointers and writes the result into phrase->a. The cost matrix itself stays in the
 * stream, and fe_cn_pos_trans reads a single cell per call.
 */
#include "engine/text/txtfe/cn_pos.h"

#include "engine/text/txtfe/cn_lexicon.h"

namespace txtfe {

const fe_id fe_cn_pos_id = {0x26508d1f, 0x9731, 0x4dcb, {0x92, 0xdf, 0xdb, 0x64, 0x77, 0x55, 0x3f, 0xc1}};

namespace {
constexpr char tag_letters[21] = "acdfmn|pqstuvhkorRy}";
constexpr std::uint32_t penalty_weight = 307;
constexpr char de[3] = "\xb5\xc3";  // 得
}  // namespace

// A code is the letter's index plus one, so 'a' gives 1 and '}' gives 20. The order of tag_letters
// fixes the codes, and the literals 6, 12 and 13 in the tagger depend on it.
std::uint8_t fe_cn_pos_code(std::uint8_t letter) {
  for (int i = 0; i < 20; ++i)
    if (static_cast<std::uint8_t>(tag_letters[i]) == letter) return static_cast<std::uint8_t>(i + 1);
  return 6;
}

std::uint8_t fe_cn_pos_letter(std::uint8_t code) {
  return code >= 1 && code <= 20 ? static_cast<std::uint8_t>(tag_letters[code - 1]) : 0;
}

bool fe_cn_pos_load(fe_context* context, fe_stream_set* streams, fe_cn_res* res) {
  res->pos = fe_find_section(streams, context, &fe_cn_pos_id);
  return res->pos != nullptr;
}

std::uint8_t fe_cn_pos_class(std::uint8_t tag, const fe_cn_pos_map* map) {
  for (int i = 0; i < map->count; ++i)
    if (map->pairs[2 * i] == tag) return map->pairs[2 * i + 1];
  return map->default_class;
}

std::uint16_t fe_cn_pos_trans(std::uint8_t previous, fe_stream* stream, const fe_cn_pos_map* map, fe_context* context,
                              std::uint8_t current) {
  const std::uint8_t row = fe_cn_pos_class(previous, map);
  const std::uint8_t column = fe_cn_pos_class(current, map);
  if (row >= 14 || column >= 14) return 65535;
  // Preset so that a read which stores nothing yields 65535, the cost of a class outside the
  // matrix. With 3 pairs the matrix starts at byte 8, and row 2, column 5 is read at 8 + 2 * 33 =
  // 74.
  std::uint8_t b[2] = {0xff, 0xff};
  fe_read_at(stream, context, map->matrix + 2u * (row * 14u + column), b, 2);
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

void fe_cn_pos_tag(fe_context* context, fe_cn_res* res, fe_cn_phrase* phrase) {
  if (res->pos == nullptr || context->status == 0) return;
  fe_cn_analysis& a = phrase->a;
  struct word {
    int start;
    fe_cn_candidates c;
    std::uint32_t cost[8];
    std::uint8_t back[8];
  };
  // One block holds the map and then the words, sized for the worst case of one word per syllable.
  // The same byte count has to go back to fe_free_low.
  const std::size_t bytes = fe_round8(sizeof(fe_cn_pos_map) + sizeof(word) * a.count);
  auto* scratch = static_cast<std::uint8_t*>(fe_alloc_low(bytes, context->heap));
  if (scratch == nullptr) {
    context->status = 0;
    return;
  }
  auto* map = reinterpret_cast<fe_cn_pos_map*>(scratch);
  auto* words = reinterpret_cast<word*>(scratch + sizeof(fe_cn_pos_map));
  std::uint8_t head[2] = {0, 0};
  if (fe_read_at(res->pos, context, 0, head, 2) != 0) {
    map->default_class = head[0];
    map->count = head[1];
    if (map->count != 0) fe_read_at(res->pos, context, 2, map->pairs, 2u * map->count);
    map->matrix = 2u + 2u * map->count;
  }
  // The words and their candidates.
  int n = 0;
  for (int s = 0; s < a.count && context->status != 0;) {
    const int length = a.word[s] > 0 ? a.word[s] : 1;
    word& w = words[n++];
    w.start = s;
    fe_memzero(sizeof(fe_cn_candidates), &w.c);
    w.c.count = 1;
    if (a.entry[s] != 0 && a.syll[s].kind == 1) {
      fe_cn_entry_pos(a.entry[s], &w.c, context, res);
    } else {
      w.c.tags[0] = a.syll[s].pos != 0 ? a.syll[s].pos : 6;
    }
    s += length;
  }
  // Viterbi.
  for (int i = 0; i < n && context->status != 0; ++i) {
    word& w = words[i];
    const bool single_de = a.word[w.start] <= 1 && fe_cn_is_char(phrase->t.text + a.syll[w.start].text_offset, de);
    for (int c = 0; c < w.c.count; ++c) {
      const std::uint32_t penalty = w.c.penalties[c] * penalty_weight;
      if (i == 0) {
        w.cost[c] = fe_cn_pos_trans(0, res->pos, map, context, w.c.tags[c]) + penalty;
        w.back[c] = 0;
        continue;
      }
      const word& p = words[i - 1];
      std::uint32_t best = 0xffffffffu;
      std::uint8_t back = 0;
      for (int k = 0; k < p.c.count; ++k) {
        if (w.c.tags[c] == 12 && p.c.tags[k] == 13 && single_de) {
          // A verb before 得 makes it the auxiliary at once.
          best = fe_cn_pos_trans(p.c.tags[k], res->pos, map, context, 12) + p.cost[k] + penalty;
          best = best > 10000 ? best - 10000 : 0;
          back = static_cast<std::uint8_t>(k);
          break;
        }
        const std::uint32_t cost = fe_cn_pos_trans(p.c.tags[k], res->pos, map, context, w.c.tags[c]) + p.cost[k] + penalty;
        // The strict comparison keeps the earliest candidate on a tie.
        if (cost < best) {
          best = cost;
          back = static_cast<std::uint8_t>(k);
        }
      }
      w.cost[c] = best;
      w.back[c] = back;
    }
  }
  if (context->status != 0 && n > 0) {
    const word& last = words[n - 1];
    std::uint32_t best = 0xffffffffu;
    int choice = 0;
    for (int c = 0; c < last.c.count; ++c) {
      // Tag 0 stands for the phrase's edge, here at the end as in the first word's cost.
      const std::uint32_t cost = last.cost[c] + fe_cn_pos_trans(last.c.tags[c], res->pos, map, context, 0);
      if (cost < best) {
        best = cost;
        choice = c;
      }
    }
    for (int i = n - 1; i >= 0 && context->status != 0; --i) {
      const word& w = words[i];
      const std::uint8_t tag = w.c.tags[choice];
      // The tag goes to the word's first syllable only.
      a.syll[w.start].pos = tag;
      if (tag == 13 && a.word[w.start] >= 2 && a.entry[w.start] != 0 &&
          (fe_cn_entry_word(context, res, a.entry[w.start]) & 0x4000) != 0)
        a.flags[w.start] |= fe_cn_verb_complement;
      choice = w.back[choice];
    }
  }
  fe_free_low(context->heap, bytes);
}

}  // namespace txtfe
