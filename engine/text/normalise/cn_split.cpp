// Long-word splitting: the split dictionary gives, for spans that begin with a two-character key,
// the preferred word starts inside the span; a span whose word boundaries disagree is divided
// again into lexicon words.
#include <cstring>

#include "engine/text/normalise/cn_analysis.h"
#include "engine/text/normalise/cn_lexicon.h"
#include "engine/text/normalise/cn_stage.h"
#include "engine/text/normalise/char_tables.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/phones.h"
#include "engine/text/normalise/resource.h"

namespace {

// The key takes two of these, so at most 62 further characters can match, which makes 124 bytes of
// text and 8 mask bytes. The buffers below are sized from this figure.
constexpr int max_span = 64;  // characters of a span, key included

// Uses the stream's own end when it has one, otherwise what the record holds past base. A base
// beyond the record gives 0, so the unsigned subtraction cannot wrap.
std::uint32_t section_bytes(const fe_stream* s) {
  if (s->end != stream_unbounded) return s->end - s->base;
  return s->record->size > s->base ? s->record->size - s->base : 0;
}

// Index 0 is the leading sentinel and an index past the last syllable gives false, so callers may
// probe ahead without a range test of their own.
bool chinese(const cn_chunk* c, int k) {
  return k >= 1 && k < c->syllable_count && (c->syllables[k].kind == 1 || c->syllables[k].kind == 11);
}

// A zero or negative entry, as inside a word, counts as 1, so a walk moves on. A length running
// past the chunk is cut: 4 at syllable 8 with a count of 10 gives 2.
int word_len(const cn_chunk* c, int k) {
  const int n = c->word_length[k];
  if (n <= 0) return 1;
  return k + n <= c->syllable_count ? n : c->syllable_count - k;
}

// Characters from syllable k that lie back to back in the text.
int contiguous(const cn_chunk* c, int k, int limit) {
  // Syllable k is counted untested, so callers check it first. Characters are two bytes wide: from
  // offset 6 the next must lie at 8, then at 10.
  int n = 1;
  while (n < limit && chinese(c, k + n) && c->syllables[k + n].text_offset == c->syllables[k].text_offset + 2 * n) ++n;
  return n;
}

}  // namespace

// The section is a 16-bit count followed by entries of 8 bytes (four key bytes, then a 32-bit
// block offset), so 3 entries need 26 bytes. Without a usable section m->split stays null, which
// turns splitting off.
void cn_split_load(tfe_env* env, cn_models* m, section_set* sections) {
  m->split = nullptr;
  m->split_count = 0;
  if (sections == nullptr) return;
  fe_stream* s = section_find_printed(env, sections, "{dd4a748b-f760-4879-af47-feb176ff359d}");
  if (s == nullptr || env->status == 0) return;
  s->pos = s->base;
  const std::uint16_t count = stream_read_u16(env, s);
  if (env->status == 0 || 2ull + 8ull * count > section_bytes(s)) {
    stream_free(env, s);  // entries past the section: the dictionary stays off
    return;
  }
  m->split = s;
  m->split_count = count;
}

// Clearing the pointer after the release makes a second call harmless.
void cn_split_unload(tfe_env* env, cn_models* m) {
  if (m->split != nullptr) stream_free(env, m->split);
  m->split = nullptr;
  m->split_count = 0;
}

// Binary search directly on the stream. Keys are compared as raw bytes, so the entries have to be
// sorted in memcmp order. The result is an offset from the section base; 0 stands for no entry or
// a failed read.
std::uint32_t cn_split_lookup(tfe_env* env, cn_models* m, const char* key) {
  fe_stream* s = m->split;
  if (s == nullptr) return 0;
  int lo = 0, hi = m->split_count;
  char probe[4];
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    s->pos = s->base + 2 + 8u * static_cast<std::uint32_t>(mid);
    if (stream_read_bytes(env, s, probe, 4) == 0 || env->status == 0) return 0;
    const int cmp = std::memcmp(probe, key, 4);
    // Reading the four key bytes left the stream at the entry's offset field, so no new
    // positioning is needed.
    if (cmp == 0) return stream_read_u32(env, s);
    if (cmp < 0) lo = mid + 1;
    else hi = mid;
  }
  return 0;
}

// Returns 1 when the dictionary's word starts differ from the present ones, 0 when they agree and
// 255 when there is nothing to decide. *end is set only for 0 and 1, to the last syllable of the
// span.
int cn_split_check(tfe_env* env, cn_models* m, const cn_chunk* c, int k, std::uint32_t block, int* end,
                   std::uint8_t* mask) {
  fe_stream* s = m->split;
  const std::uint32_t size = section_bytes(s);
  if (block + 2ull > size) return 255;
  s->pos = s->base + block;
  const int f = stream_read_u16(env, s);
  // A block holds a 16-bit f, f length bytes and f 32-bit text offsets: f = 3 takes 2 + 15 = 17
  // bytes.
  if (env->status == 0 || block + 2ull + 5ull * f > size) return 255;
  const int available = contiguous(c, k, max_span);
  // Candidates from the last to the first: the first whose further characters follow the key.
  for (int i = f - 1; i >= 0; --i) {
    s->pos = s->base + block + 2 + static_cast<std::uint32_t>(i);
    const int further = stream_read_u8(env, s);
    s->pos = s->base + block + 2 + static_cast<std::uint32_t>(f) + 4u * static_cast<std::uint32_t>(i);
    const std::uint32_t at = stream_read_u32(env, s);
    if (env->status == 0) return 255;
    const int bytes = 2 * further;
    // The mask has further + 1 bits: 7 further characters need 8 bits in one byte, 8 need 9 bits
    // in two.
    const int mask_bytes = further / 8 + 1;
    // The sum is formed in 64 bits so a large offset cannot wrap below the size. The length test
    // also keeps the read within the text buffer.
    if (2 + further > available || at + static_cast<std::uint64_t>(bytes) + mask_bytes > size) continue;
    char text[2 * max_span];
    s->pos = s->base + at;
    if (stream_read_bytes(env, s, text, static_cast<std::uint32_t>(bytes)) == 0 || env->status == 0) return 255;
    if (std::memcmp(text, c->text + c->syllables[k].text_offset + 4, static_cast<std::size_t>(bytes)) != 0) continue;
    // The key is k and k + 1, so k = 3 with 2 further characters spans 3 to 6.
    const int last = k + 1 + further;
    // The character after the span must start a word.
    if (last + 1 < c->syllable_count && c->word_length[last + 1] <= 0) return 255;
    // The mask is stored right behind the text, where the previous read left the stream.
    if (stream_read_bytes(env, s, mask, static_cast<std::uint32_t>(mask_bytes)) == 0 || env->status == 0) return 255;
    *end = last;
    // Bit j, lowest first, belongs to character k + 1 + j. The first character of the span has no
    // bit, as it starts a word anyway.
    for (int j = 0; j <= further; ++j) {
      const bool starts = ((mask[j / 8] >> (j % 8)) & 1) != 0;
      if (starts != (c->word_length[k + 1 + j] > 0)) return 1;
    }
    return 0;
  }
  return 255;
}

// Writes one lexicon word over the syllables from k and returns its length, or 0 if the text is no
// word of exactly that length. A cleared status also gives 0, so callers test the status before
// believing it.
int cn_place_word(tfe_env* env, cn_models* m, cn_chunk* c, int k, const char* text, int chars, bool first_piece,
                  int placed, int first) {
  (void)first;
  if (chars < 1 || chars > 4) return 0;
  cn_lex_result r{};
  cn_lex_lookup_len(env, m, text, chars, &r);
  if (env->status == 0 || r.ids[chars - 1] == 0) return 0;
  // The head holds the length and the rest their negative distance from it: 3, -1, -2.
  c->word_length[k] = static_cast<std::int8_t>(chars);
  for (int j = 1; j < chars; ++j) c->word_length[k + j] = static_cast<std::int8_t>(-j);
  // A later piece of the same segment joins the group before it while that stays under five.
  if (!first_piece && placed > 0 && placed + chars < 5) {
    // With 2 placed and 2 more, the group at k - 2 becomes 4, -1, -2, -3. With 3 placed, 2 more
    // would make five, so the piece opens its own group.
    const int g = k - placed;
    c->prosodic[g] = static_cast<std::int8_t>(placed + chars);
    for (int j = 1; j < placed + chars; ++j) c->prosodic[g + j] = static_cast<std::int8_t>(-j);
  } else {
    const int structure = r.structure[chars - 1];
    c->prosodic[k] = static_cast<std::int8_t>(structure != 0 ? structure : chars);
    for (int j = 1; j < chars; ++j) c->prosodic[k + j] = static_cast<std::int8_t>(-j);
  }
  c->cost[k] = r.cost[chars - 1];
  c->word_id[k] = r.ids[chars - 1];
  for (int j = 1; j < chars; ++j) c->word_id[k + j] = 0;
  const std::uint8_t* index = chars == 1 ? nullptr : chars == 2 ? r.reading2 : chars == 3 ? r.reading3 : r.reading4;
  for (int j = 0; j < chars; ++j) {
    cn_syllable& y = c->syllables[k + j];
    // A syllable with either flag keeps the code and tone it already has.
    if ((y.flags & (0x02 | 0x80)) != 0) continue;
    const int reading = index == nullptr ? r.default_reading : index[j];
    const std::uint16_t code = cn_lex_char_reading(env, m, c->readings[k + j], reading, nullptr, nullptr, nullptr);
    if (env->status == 0) return 0;
    if (code != 0) {
      y.code = code;
      y.tone = m->mode == 4 ? jyutping_tone_byte(code & 0xf) : pinyin_tone_byte(code & 0xf);
    }
  }
  return chars;
}

// Rewrites syllables k to end by the mask. Inside a masked segment the longest word of up to four
// characters is taken first: a segment of 6 that begins with a four-character word leaves 2 for
// the next round.
void cn_split_span(tfe_env* env, cn_models* m, cn_chunk* c, int k, int end, const std::uint8_t* mask, int first) {
  int at = k;
  while (at <= end && env->status != 0) {
    // The masked segment from `at`: up to the next word start of the mask.
    int stop = at + 1;
    while (stop <= end && ((mask[(stop - k - 1) / 8] >> ((stop - k - 1) % 8)) & 1) == 0) ++stop;
    const int segment = stop - at;
    int placed = 0;
    bool first_piece = true;
    int p = at;
    while (p < stop) {
      const char* t = c->text + c->syllables[p].text_offset;
      int n = stop - p < 4 ? stop - p : 4;
      int got = 0;
      if (segment <= 4 && p == at) got = cn_place_word(env, m, c, p, t, segment, true, 0, first);
      while (got == 0 && n >= 1 && env->status != 0) {
        got = cn_place_word(env, m, c, p, t, n, first_piece, placed, first);
        if (got == 0) --n;
      }
      // Tested before got, since 0 may mean a failure and not a missing word.
      if (env->status == 0) return;
      if (got == 0) {
        // A character that is no word: one syllable of its own without a word id.
        got = 1;
        c->word_length[p] = 1;
        c->word_id[p] = 0;
        if (!first_piece && placed > 0 && placed + 1 < 5) {
          const int g = p - placed;
          c->prosodic[g] = static_cast<std::int8_t>(placed + 1);
          for (int j = 1; j <= placed; ++j) c->prosodic[g + j] = static_cast<std::int8_t>(-j);
        } else {
          c->prosodic[p] = 1;
        }
      }
      // A piece that started a new group restarts the count of the group it joins.
      placed = c->prosodic[p] > 0 ? got : placed + got;
      first_piece = false;
      p += got;
    }
    at = stop;
  }
}

void cn_split_long_words(tfe_env* env, cn_models* m, cn_chunk* c, int first) {
  if (env->status == 0 || m->split == nullptr) return;
  if (first < 1) first = 1;
  for (int k = first; k < c->syllable_count && env->status != 0;) {
    const int n = word_len(c, k);
    if (!chinese(c, k)) {
      k += n;
      continue;
    }
    // 1. The key: the first two characters, through the following Chinese words.
    int taken = k + n;
    while (taken - k < 2 && chinese(c, taken)) taken += word_len(c, taken);
    // A one-character word before a three-character one gives taken - k = 4, yet the key is still
    // just the first two characters, which must be adjacent in the text.
    if (taken - k < 2 || contiguous(c, k, 2) < 2) {
      k += n;
      continue;
    }
    // 2. Not before an English word.
    if (taken < c->syllable_count && !chinese(c, taken)) {
      k += n;
      continue;
    }
    const std::uint32_t block = cn_split_lookup(env, m, c->text + c->syllables[k].text_offset);
    if (env->status == 0) return;
    if (block != 0) {
      int end = 0;
      std::uint8_t mask[max_span / 8 + 1] = {};
      const int verdict = cn_split_check(env, m, c, k, block, &end, mask);
      if (env->status == 0) return;
      if (verdict == 1) {
        cn_split_span(env, m, c, k, end, mask, first);
        if (env->status == 0) return;
        // The check made sure that a word starts here or the chunk ends, so the walk stays on word
        // starts.
        k = end + 1;
        continue;
      }
    }
    k += n;
  }
}
