/*
 * Decides where a sentence gets phrase breaks, working on a local array with one item per word and
 * padding at both ends. The items are filled with word features and scored by the shared model;
 * then fixed expressions and the word table overwrite some scores, the word table last and so
 * winning. The pick runs on the result, and only the final step touches the utterance, by raising
 * syllable levels. Each step needs the one before it, and a zero status ends the sequence with the
 * utterance unchanged.
 */
#include "engine/text/normalise/en_breaks.h"

#include <cstring>

#include "engine/framework/bytes.h"
#include "engine/text/normalise/cn_prosody.h"
#include "engine/text/normalise/en_lexicon.h"
#include "engine/text/normalise/en_utterance.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/resource.h"

const fe_id en_break_ids[3] = {
    {0xd9c0fa35, 0x8f55, 0x45c6, {0x81, 0xde, 0x93, 0x76, 0x87, 0x7a, 0xf5, 0xb6}},
    {0xd787422f, 0x9eae, 0x43f3, {0x84, 0xea, 0x93, 0x69, 0x85, 0x73, 0xe1, 0xd2}},
    {0x89bd032a, 0xb0c7, 0x44d0, {0x80, 0x96, 0x03, 0x99, 0x01, 0x09, 0x35, 0x89}}};

namespace {

// Sizes the stack array in en_phrase_breaks. Five fillers leave room for 283 words; a longer
// sentence is left as it is.
constexpr int max_items = 288;
constexpr int fixed_b = 17, fixed_n = 236;

std::uint32_t section_bytes(const fe_stream* s) {
  if (s->end != stream_unbounded) return s->end - s->base;
  return s->record->size > s->base ? s->record->size - s->base : 0;
}

void filler(prosody_item& item) {
  std::memset(&item, 0, sizeof item);
  // Feature 1 is kept for fillers: words get 0 when unlisted and 2 or more when listed.
  item.feature = 1;
}

}  // namespace

bool en_break_load(tfe_env* env, en_break_model* model, section_set* sections) {
  std::memset(model, 0, sizeof *model);
  fe_stream** slots[3] = {&model->a, &model->b, &model->c};
  for (int i = 0; i < 3; ++i) {
    *slots[i] = section_find(env, sections, &en_break_ids[i]);
    if (env->status == 0) {
      en_break_unload(env, model);
      env->status = 0;
      return false;
    }
  }
  return true;
}

void en_break_unload(tfe_env* env, en_break_model* model) {
  fe_stream** slots[3] = {&model->c, &model->b, &model->a};
  for (fe_stream** s : slots) {
    if (*s != nullptr) stream_free(env, *s);
    *s = nullptr;
  }
}

bool en_break_ready(const en_break_model* model) { return model->a != nullptr && model->b != nullptr; }

int en_break_features(tfe_env* env, en_break_model* model, const utterance* u, prosody_item* items) {
  const int words = u->word_count;
  const int count = words + 5;
  for (int i = 0; i < count; ++i) filler(items[i]);
  fe_stream* a = model->a;
  a->pos = a->base;
  const std::uint32_t t = stream_read_u32(env, a);
  if (env->status == 0) return 0;
  const std::uint32_t size = section_bytes(a);
  // T is where the id list ends, and the list starts after T's own four bytes, so T = 44 means 10
  // ids. A T outside the section counts as an empty list, and every word gets feature 0.
  std::uint32_t keys = t >= 4 && t <= size ? (t - 4) / 4 : 0;
  const std::uint32_t* list = nullptr;
  if (keys > 0) {
    list = static_cast<const std::uint32_t*>(stream_load_bytes(env, a, keys * 4));
    if (list == nullptr) return 0;
  }
  for (int w = 0; w < words; ++w) {
    const utt_word& word = u->words[w];
    prosody_item& item = items[2 + w];
    item.syllables = word.syllables;
    item.pos = word.tag;
    item.last = static_cast<std::int16_t>(word.first_syllable + word.syllables - 1);
    const int at = list != nullptr && word.entry != 0 ? prosody_find_u32(list, static_cast<int>(keys), word.entry) : -1;
    item.feature = static_cast<std::uint16_t>(at >= 0 ? 2 + at : 0);
  }
  if (list != nullptr) stream_unload(env, a);
  return count;
}

void en_break_scores(tfe_env* env, en_break_model* model, const utterance* u, prosody_item* items, int count) {
  fe_stream* a = model->a;
  a->pos = a->base;
  const std::uint32_t t = stream_read_u32(env, a);
  if (env->status == 0) return;
  // Added in 64 bits, since a large T could wrap a 32-bit sum and pass the check.
  if (static_cast<std::uint64_t>(t) + 4ull * prosody_table_count > section_bytes(a)) {
    env->status = 0;
    return;
  }
  std::uint32_t tables[prosody_table_count];
  a->pos = a->base + t;
  if (stream_read_u32s(env, a, tables, prosody_table_count) == 0 || env->status == 0) return;
  prosody_cart_apply(env, a, u->syllable_count - utt_leading_syllables, tables, items, count);
  if (env->status == 0) return;
  for (int w = 0; w + 1 < u->word_count; ++w) {
    prosody_item& item = items[2 + w];
    // Equal scores are left unconverted: B keeps its raw score.
    if (item.b == item.n) item.n = 256 - item.b;
    else prosody_probability(&item);
  }
}

void en_break_fixed_expressions(tfe_env* env, lexicon* lex, const utterance* u, prosody_item* items) {
  if (lex == nullptr) return;
  auto fix = [&](int w) {
    items[2 + w].b = fixed_b;
    items[2 + w].n = fixed_n;
  };
  int i = 0;
  while (i + 1 < u->word_count && env->status != 0) {
    const std::uint32_t third = i + 2 < u->word_count ? u->words[i + 2].entry : 0;
    // Answer 1 binds two words and answer 2 three, and the junctures inside are set against a
    // break. Matched words are skipped, so expressions do not overlap: a 2 at word 0 fixes
    // junctures 0 and 1 and goes on at word 3.
    const int r = lexicon_association(env, lex, u->words[i].entry, u->words[i + 1].entry, third);
    if (env->status == 0) return;
    if (r == 1) {
      fix(i);
      i += 2;
    } else if (r == 2) {
      fix(i);
      fix(i + 1);
      i += 3;
    } else {
      ++i;
    }
  }
}

int en_break_lookup(tfe_env* env, fe_stream* b, const char* word, int length, int first, int last) {
  if (length <= 0 || length > 15 || first < 0 || last < first) return -1;
  char key[16] = {};
  std::memcpy(key, word, static_cast<std::size_t>(length));
  int lo = first / 16, hi = last / 16 + 1;  // records [lo, hi)
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    char record[16] = {};
    b->pos = b->base + static_cast<std::uint32_t>(mid) * 16u;
    if (stream_read_bytes(env, b, record, 15) == 0 || env->status == 0) return -1;
    const int record_length = static_cast<int>(strnlen(record, 15));
    if (record_length == length && bytes_compare_nocase(record, key, length) == 0) return mid * 16 + 15;
    // Only the record's own length is compared with the zero-padded key, so a prefix sorts first:
    // looking for "into", the record "in" moves lo up; looking for "in", the record "into" moves
    // hi down.
    if (bytes_compare_nocase(record, key, record_length) <= 0) lo = mid + 1;
    else hi = mid;
  }
  return -1;
}

void en_break_word_table(tfe_env* env, en_break_model* model, const utterance* u, prosody_item* items) {
  fe_stream* b = model->b;
  const std::uint32_t size = section_bytes(b);
  if (size < 16) return;
  // Offset of the last whole record: 100 bytes hold six records, which gives 80, and the 4 bytes
  // left over are ignored.
  const int last = static_cast<int>(size / 16 - 1) * 16;
  for (int w = 0; w < u->word_count && env->status != 0; ++w) {
    const utt_word& word = u->words[w];
    if (word.text == nullptr || word.letters == 0) continue;
    const int at = en_break_lookup(env, b, word.text, word.letters, 0, last);
    // A failed read also answers -1; the loop condition then stops on the status.
    if (at < 0) continue;
    b->pos = b->base + static_cast<std::uint32_t>(at);
    const int v = stream_read_u8(env, b);
    if (env->status == 0) return;
    // In both cases b ends up no larger than n. A value of 200 gives the juncture after the word n
    // 200 and b 56; 40 gives the juncture before it b 40 and n 216, which the first word does not
    // have.
    if (v > 128) {
      items[2 + w].n = v;
      items[2 + w].b = 256 - v;
    } else if (w > 0) {
      items[1 + w].b = v;
      items[1 + w].n = 256 - v;
    }
  }
}

void en_break_apply(utterance* u, const prosody_item* items) {
  for (int w = 0; w < u->word_count; ++w) {
    if (items[2 + w].b <= items[2 + w].n) continue;
    const utt_word& word = u->words[w];
    // Without syllables the index below would fall on the syllable before the word.
    if (word.syllables == 0) continue;
    utt_syllable& s = u->syllables[word.first_syllable + word.syllables - 1];
    // Other levels stay, so a joined syllable at 1 is not split and a stronger boundary is not
    // lowered.
    if (s.level == 2 || s.level == 3) s.level = 4;
  }
}

void en_phrase_breaks(tfe_env* env, en_break_model* model, utterance* u, lexicon* lex) {
  if (env->status == 0 || !en_break_ready(model) || u->word_count <= 0 || u->word_count + 5 > max_items) return;
  prosody_item items[max_items];
  const int count = en_break_features(env, model, u, items);
  if (env->status == 0 || count == 0) return;
  en_break_scores(env, model, u, items, count);
  if (env->status == 0) return;
  en_break_fixed_expressions(env, lex, u, items);
  if (env->status == 0) return;
  en_break_word_table(env, model, u, items);
  if (env->status == 0) return;
  phrase_break_pick(items + 2, u->word_count, 2);
  en_break_apply(u, items);
}
