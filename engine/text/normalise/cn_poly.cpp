// Reading selection after tagging: the polyphone rule programs of one- and two-character words
// ({c7e90eec-...} Mandarin, {4680cce1-...} Cantonese), surname readings and the readings of
// special words.
#include <cstring>

#include "engine/text/normalise/cn_analysis.h"
#include "engine/text/normalise/cn_lexicon.h"
#include "engine/text/normalise/cn_stage.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/phones.h"
#include "engine/text/normalise/resource.h"
#include "engine/text/normalise/char_tables.h"

namespace {

// The character is its GBK code with the lead byte high; the pinyin must end in its tone digit,
// because code_of reads it from there.
struct reading_pair {
  std::uint16_t character;
  const char* pinyin;
};

// Readings used when the first character of a chunk is taken as a surname: 0xb5a5, for example,
// becomes shan4. The search runs in order, so the rows need no sorting.
const reading_pair cn_surname_readings[55] = {
    {0xb1a1, "bo2"},    {0xb2e9, "zha1"},   {0xb3f0, "qiu2"},   {0xb5a5, "shan4"},  {0xb8c9, "gan1"},
    {0xb8fc, "geng1"},  {0xb9fd, "guo1"},   {0xbbaa, "hua4"},   {0xbcd6, "jia3"},   {0xbee3, "ju1"},
    {0xc1ee, "ling2"},  {0xc4d8, "ni2"},    {0xc4fe, "ning4"},  {0xc6d3, "piao2"},  {0xc7f8, "ou1"},
    {0xc7fa, "qu1"},    {0xc8ce, "ren2"},   {0xceaa, "wei2"},   {0xcfe0, "xiang1"}, {0xd0a4, "xiao1"},
    {0xd1e0, "yan1"},   {0xd3a6, "ying1"},  {0xd4d8, "zai4"},   {0xd5bc, "zhan1"},  {0xd5db, "she2"},
    {0xd5fd, "zheng1"}, {0xe7d1, "miao4"},  {0xf2a1, "xie2"},   {0xf6a4, "zi1"},    {0xd4f8, "zeng1"},
    {0xbde2, "xie4"},   {0xb5d4, "zhai2"},  {0xb0d8, "bai3"},   {0xb6bc, "du1"},    {0xc0d6, "yue4"},
    {0xcaa2, "sheng4"}, {0xcfb4, "xian3"},  {0xb7b1, "po2"},    {0xb9db, "guan4"},  {0xbdb5, "jiang4"},
    {0xc4c7, "na1"},    {0xd2aa, "yao1"},   {0xcebe, "yu4"},    {0xb3a4, "zhang3"}, {0xd4b1, "yun4"},
    {0xd5b3, "nian3"},  {0xd6d6, "chong2"}, {0xc0d5, "le4"},    {0xb5c3, "de2"},    {0xbfa8, "ka3"},
    {0xcdd8, "tuo4"},   {0xbcd0, "jia2"},   {0xb9fe, "ha3"},    {0xb2d8, "zang4"},  {0xd5d9, "shao4"}};

struct special_word {
  const char* text;  // GBK
  std::uint8_t pos;
  const char* pinyin;  // of the first syllable
};
// 朝阳 with POS 10 reads chao2 and 更新 with POS 13 geng1. With any other POS the words keep the
// reading they have.
const special_word cn_special_word_readings[2] = {{"\xb3\xaf\xd1\xf4", 10, "chao2"}, {"\xb8\xfc\xd0\xc2", 13, "geng1"}};

// Packs a reading as the syllable's row plus one, shifted left by 4, with the tone in the low four
// bits: row 9 with tone 2 gives 10 * 16 + 2 = 0xa2. A syllable without a row gives 0xffff, which
// callers take as no reading.
std::uint16_t code_of(const char* pinyin) {
  const int n = static_cast<int>(std::strlen(pinyin));
  const std::uint16_t row = pinyin_row(pinyin, n - 1);
  if (row == 0xffff) return 0xffff;
  return static_cast<std::uint16_t>((row + 1) << 4 | (pinyin[n - 1] - '0'));
}

// Flags 0x02 and 0x80 protect a reading from the surname and special-word tables. Flag 0x200 lifts
// that, and give then limits the change to the tone.
bool fixed(const cn_syllable& y) { return (y.flags & (0x02 | 0x80)) != 0 && (y.flags & 0x200) == 0; }

// Code and tone byte are changed together so that they stay in step. A code of 0xffff is ignored,
// so a failed lookup can be passed straight in.
void give(cn_syllable& y, std::uint16_t code) {
  if (code == 0xffff) return;
  // Comparing without the low four bits compares syllables: 0xa2 may become 0xa4, but not 0xb4.
  if ((y.flags & 0x200) != 0 && (y.code >> 4) != (code >> 4)) return;  // a user reading keeps its syllable
  y.code = code;
  y.tone = pinyin_tone_byte(code & 0xf);
}

}  // namespace

std::uint16_t cn_surname_reading(std::uint16_t character) {
  for (const reading_pair& p : cn_surname_readings)
    if (p.character == character) return code_of(p.pinyin);
  return 0xffff;
}

// The length is in bytes and is compared first, so memcmp stays within both strings. The POS has
// to match too.
std::uint16_t cn_special_word_reading(const char* text, int length, int pos) {
  for (const special_word& w : cn_special_word_readings)
    if (static_cast<int>(std::strlen(w.text)) == length && std::memcmp(w.text, text, static_cast<std::size_t>(length)) == 0 &&
        w.pos == pos)
      return code_of(w.pinyin);
  return 0xffff;
}

// Polyphone programs.

namespace {

// A longer program is cut here, and the rules beyond it have no effect.
constexpr int program_capacity = 4096;
constexpr int max_words = cn_max_syllables + 4;

std::uint32_t section_bytes(const fe_stream* s) {
  if (s->end != stream_unbounded) return s->end - s->base;
  return s->record->size > s->base ? s->record->size - s->base : 0;
}

// Joins two bytes low byte first, whatever the machine's byte order or the pointer's alignment.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

// Working state for one chunk. The word list is built once; then for each word cn_poly_open loads
// the program, the caller clears the scores, cn_poly_eval adds to them and cn_poly_choose reads
// them. The calls depend on this order.
struct cn_poly_state {
  tfe_env* env;
  cn_models* m;
  cn_chunk* c;
  int words;
  int start[max_words];
  int length[max_words];
  int word;  // the word being decided
  std::uint8_t program[program_capacity];
  int program_length;
  // Added to the candidate that equals the current reading, and also the score that a lone
  // candidate must reach.
  std::uint16_t bonus;
  // Numbers of candidates for the first and the second syllable of the word; the second group
  // follows the first in the list.
  int n1, n2;
  std::uint16_t candidates[16];
  int rules;  // offset of the first rule
  // The reading candidates come first, then the POS letters from index n1 + n2.
  std::int32_t scores[cn_poly_scores];
  bool broken;  // an operand ran past the program
};

// The header holds, for one- and then two-character words, the key count and the offsets of the
// key and program tables, and after them the POS letters. m->poly is set only once all these
// ranges fit, so the other functions need no more than a null test.
void cn_poly_load(tfe_env* env, cn_models* m, section_set* sections) {
  m->poly = nullptr;
  if (sections == nullptr) return;
  fe_stream* s = section_find_printed(env, sections, m->mode == 4 ? "{4680cce1-d8a1-454c-8fc7-2f223b0c1383}"
                                                                  : "{c7e90eec-5500-45ed-8df5-186c33183903}");
  if (s == nullptr || env->status == 0) return;
  s->pos = s->base;
  for (int i = 0; i < 2; ++i) {
    m->poly_keys[i] = stream_read_u16(env, s);
    m->poly_key_table[i] = stream_read_u32(env, s);
    m->poly_program_table[i] = stream_read_u32(env, s);
  }
  m->poly_pos_count = stream_read_u8(env, s);
  m->poly_pos_letters = stream_read_u32(env, s);
  const std::uint64_t size = section_bytes(s);
  bool fits = env->status != 0;
  // The sums are made in 64 bits against wrapping. Keys take 2 bytes for one character and 4 for
  // two, program offsets 4 each: 100 two-character words need 400 bytes in both tables.
  for (int i = 0; i < 2 && fits; ++i)
    fits = m->poly_key_table[i] + static_cast<std::uint64_t>(m->poly_keys[i]) * 2 * (i + 1) <= size &&
           m->poly_program_table[i] + 4ull * m->poly_keys[i] <= size;
  if (fits && m->poly_pos_count != 0) fits = m->poly_pos_letters + static_cast<std::uint64_t>(m->poly_pos_count) <= size;
  if (!fits) {
    stream_free(env, s);  // a header that does not fit its section: no programs
    return;
  }
  m->poly = s;
}

void cn_poly_unload(tfe_env* env, cn_models* m) {
  if (m->poly != nullptr) stream_free(env, m->poly);
  m->poly = nullptr;
}

// Binary search in the stream, so the keys must be sorted by byte value as memcmp compares them.
// -1 stands for a read failure as well as for an absent word, which is why cn_poly_open tests the
// status too.
int cn_poly_find(tfe_env* env, cn_models* m, const char* key, int chars) {
  if (m->poly == nullptr || chars < 1 || chars > 2) return -1;
  fe_stream* s = m->poly;
  const int width = 2 * chars;
  int lo = 0, hi = m->poly_keys[chars - 1];
  char probe[4];
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    s->pos = s->base + m->poly_key_table[chars - 1] + static_cast<std::uint32_t>(mid * width);
    if (stream_read_bytes(env, s, probe, static_cast<std::uint32_t>(width)) == 0 || env->status == 0) return -1;
    const int cmp = std::memcmp(probe, key, static_cast<std::size_t>(width));
    if (cmp == 0) return mid;
    if (cmp < 0) lo = mid + 1;
    else hi = mid;
  }
  return -1;
}

// Loads the word's program: a 16-bit bonus, a byte with n1 in its low and n2 in its high nibble,
// the candidate codes, then the rules. A byte of 0x32 means 2 and 3 candidates, so the rules start
// at 3 + 2 * 5 = 13. Answers -1 when loaded, 0 when there is none.
int cn_poly_open(const char* key, int chars, cn_poly_state* st, tfe_env* env) {
  cn_models* m = st->m;
  const int index = cn_poly_find(env, m, key, chars);
  if (index < 0 || env->status == 0) return 0;
  fe_stream* s = m->poly;
  const std::uint32_t size = section_bytes(s);
  s->pos = s->base + m->poly_program_table[chars - 1] + 4u * static_cast<std::uint32_t>(index);
  const std::uint32_t from = stream_read_u32(env, s);
  // A program ends where the next word's begins; the last one runs to the end of the section.
  std::uint32_t to = size;
  if (index + 1 < m->poly_keys[chars - 1]) to = stream_read_u32(env, s);
  if (env->status == 0) return 0;
  if (to > size) to = size;
  if (from + 3 > to) return 0;  // no room for the program's head
  std::uint32_t n = to - from;
  if (n > program_capacity) n = program_capacity;  // rules past the buffer end the program
  s->pos = s->base + from;
  if (stream_read_bytes(env, s, st->program, n) == 0 || env->status == 0) return 0;
  st->program_length = static_cast<int>(n);
  st->bonus = le16(st->program);
  st->n1 = st->program[2] & 0x0f;
  st->n2 = st->program[2] >> 4;
  const int candidates = st->n1 + st->n2;
  if (3 + 2 * candidates > st->program_length) return 0;
  for (int i = 0; i < candidates; ++i) st->candidates[i] = le16(st->program + 3 + 2 * i);
  st->rules = 3 + 2 * candidates;
  return -1;
}

namespace {

// The word's text.
void word_text(const cn_poly_state* st, int w, const char** text, int* length) {
  const cn_chunk* c = st->c;
  const int k = st->start[w];
  // The word's text runs up to the first syllable of the next word, or to the end of the chunk's
  // text.
  const int end = k + st->length[w] < c->syllable_count ? c->syllables[k + st->length[w]].text_offset : c->text_length;
  *text = c->text + c->syllables[k].text_offset;
  *length = end - c->syllables[k].text_offset;
  if (*length < 0) *length = 0;
}

// Whether word w passes the op's test on the operand (bytes op_data..op_end).
bool word_passes(const cn_poly_state* st, int op, int w, const std::uint8_t* data, int n) {
  const char* text = nullptr;
  int length = 0;
  word_text(st, w, &text, &length);
  switch (op) {
    case 2:
    case 3: {
      // The POS of a word is that of its first syllable. A POS without a letter matches nothing.
      const std::uint8_t letter = pos_to_letter(st->c->syllables[st->start[w]].pos);
      for (int i = 0; i < n; ++i)
        if (letter != 0 && data[i] == letter) return true;
      return false;
    }
    case 4:
    case 5:
      // The operand is a row of words, each after its length in bytes. An entry that runs past the
      // operand ends the test as not passed.
      for (int i = 0; i < n;) {
        const int len = data[i];
        if (i + 1 + len > n) return false;
        if (len == length && std::memcmp(data + i + 1, text, static_cast<std::size_t>(len)) == 0) return true;
        i += 1 + len;
      }
      return false;
    case 6:
    case 7:
      // The operand is a set of two-byte characters; one of them anywhere in the word is enough.
      // Both loops step by 2 so that the halves of two neighbours are not taken for a character.
      for (int i = 0; i + 1 < n; i += 2)
        for (int j = 0; j + 1 < length; j += 2)
          if (static_cast<std::uint8_t>(text[j]) == data[i] && static_cast<std::uint8_t>(text[j + 1]) == data[i + 1])
            return true;
      return false;
    default: return false;
  }
}

}  // namespace

// Tests one condition and returns the address after it, or null when it does not hold. An item is
// an operation, a signed position, a span and, for operations 2 to 7, a 16-bit length with that
// many operand bytes. An item cut short also sets st->broken, which ends the program; an unknown
// operation fails just its own rule.
const std::uint8_t* cn_poly_item(const std::uint8_t* item, int previous, cn_poly_state* st, bool chain, int* matched) {
  const std::uint8_t* end = st->program + st->program_length;
  if (item + 3 > end) {
    st->broken = true;
    return nullptr;
  }
  const int op = item[0];
  // Signed, so that 0xff means -1, the word before.
  const int position = static_cast<std::int8_t>(item[1]);
  const int span = item[2];
  const std::uint8_t* operand = item + 3;
  const std::uint8_t* next = operand;
  int n = 0;
  if (op >= 2 && op <= 7) {
    if (operand + 2 > end || operand + 2 + le16(operand) > end) {
      st->broken = true;  // an operand past the program ends it
      return nullptr;
    }
    n = le16(operand);
    operand += 2;
    next = operand + n;
  } else if (op != 0 && op != 1 && op != 9) {
    return nullptr;
  }
  // Positions from 50 count forward from the word the first condition matched. If that was word 4,
  // position 51 in the second condition is word 5; smaller positions are relative to the word
  // being decided.
  const int base = chain && position >= 50 ? previous : st->word;
  const int from = base + (position >= 50 ? position - 50 : position);
  int to = from + span;
  const bool empty = from < 0 || from >= st->words;
  // The span counts further words: span 2 tests up to three, fewer at the end of the chunk.
  if (to >= st->words) to = st->words - 1;
  bool result = false;
  // Operations that match no particular word report the word being decided, so the second
  // condition then counts from there.
  int at = st->word;
  switch (op) {
    // Operation 0 holds when the position lies outside the chunk, 1 when it lies inside, and 9 in
    // either case.
    case 0: result = empty; break;
    case 1:
      result = !empty;
      at = from;
      break;
    case 9: result = true; break;
    case 2:
    case 4:
    case 6:
      for (int w = from; !empty && w <= to && !result; ++w)
        if (word_passes(st, op, w, operand, n)) result = true, at = w;
      break;
    default:
      // Operations 3, 5 and 7 hold when no word of the span passes the test, and so also when the
      // position lies outside the chunk.
      result = true;
      for (int w = from; !empty && w <= to && result; ++w)
        if (word_passes(st, op, w, operand, n)) result = false;
      break;
  }
  if (!result) return nullptr;
  if (matched != nullptr) *matched = at;
  return next;
}

// A rule is a 16-bit length, two conditions and an action: a 16-bit score and the index it is
// added to. Scores pile up over all the rules that hold. Returns -1 if any rule held, else 0.
int cn_poly_eval(cn_poly_state* st, tfe_env* env) {
  int fired = 0;
  int at = st->rules;
  st->broken = false;
  while (env->status != 0 && !st->broken && at + 2 <= st->program_length) {
    const int length = le16(st->program + at);
    const int body = at + 2;
    if (body + length > st->program_length) break;  // a rule past its program ends it
    // Moved on before the conditions are tested, so that each continue goes to the next rule.
    at = body + length;
    int matched = st->word;
    const std::uint8_t* second = cn_poly_item(st->program + body, st->word, st, false, &matched);
    // A condition may fit the program and still run past its own rule; such a rule is skipped.
    if (second == nullptr || second > st->program + at) continue;
    const std::uint8_t* action = cn_poly_item(second, matched, st, true, nullptr);
    if (action == nullptr || action + 4 > st->program + at) continue;
    // The score is signed: 0xfff6 takes 10 away.
    const int score = static_cast<std::int16_t>(le16(action));
    const int index = action[2];
    if (index < cn_poly_scores) st->scores[index] += score;  // the list has 20 entries
    fired = -1;
  }
  return fired;
}

void cn_poly_choose(cn_poly_state* st, tfe_env*) {
  cn_chunk* c = st->c;
  const int k = st->start[st->word];
  for (int j = 0; j < st->length[st->word] && j < 2; ++j) {
    const int from = j == 0 ? 0 : st->n1;
    const int count = j == 0 ? st->n1 : st->n2;
    if (count == 0) continue;
    cn_syllable& y = c->syllables[k + j];
    for (int i = from; i < from + count && i < cn_poly_scores; ++i)
      if (st->candidates[i] == y.code) st->scores[i] += st->bonus;
    // The strict comparison gives a tie to the candidate listed first.
    int best = from;
    for (int i = from + 1; i < from + count && i < cn_poly_scores; ++i)
      if (st->scores[i] > st->scores[best]) best = i;
    // A lone candidate has no rival, so its score must reach the bonus: with a bonus of 50, rules
    // worth 30 change nothing and rules worth 60 do.
    if (count == 1 && st->scores[best] < st->bonus) continue;
    const std::uint16_t code = st->candidates[best];
    const bool user = (y.flags & (0x02 | 0x80)) != 0;
    if (user) {
      // A reading with flag 0x02 or 0x80 stays as it is, except that a user form outside mode 4
      // may take another tone of the same syllable.
      if ((y.flags & cn_flag_user_form) != 0 && st->m->mode != 4 && (y.code >> 4) == (code >> 4)) {
        y.code = code;
        y.tone = pinyin_tone_byte(code & 0xf);
      }
      continue;
    }
    y.code = code;
    y.tone = st->m->mode == 4 ? jyutping_tone_byte(code & 0xf) : pinyin_tone_byte(code & 0xf);
  }
}

// Three steps whose order matters: the surname table, the rule programs, then the special words,
// which can replace what a program chose.
void cn_pick_readings(tfe_env* env, cn_models* m, cn_chunk* c, bool surname) {
  if (env->status == 0 || c->syllable_count <= 1) return;
  bool programs = true;
  if (surname && m->mode != 4) {
    cn_syllable& y = c->syllables[1];
    const int at = y.text_offset;
    if (!fixed(y) && at + 1 < c->text_length) {
      const auto ch = static_cast<std::uint16_t>((static_cast<unsigned char>(c->text[at]) << 8) |
                                                 static_cast<unsigned char>(c->text[at + 1]));
      const std::uint16_t code = cn_surname_reading(ch);
      if (code != 0xffff) {
        give(y, code);
        // A surname hit turns the programs off for the whole chunk, even if give kept the old
        // reading; the special words still run.
        programs = false;
      }
    }
  }
  if (programs && m->poly != nullptr) {
    static_assert(sizeof(cn_poly_state) < 16384, "the rule state stays small");
    cn_poly_state st{};
    st.env = env;
    st.m = m;
    st.c = c;
    for (int k = 1; k < c->syllable_count && st.words < max_words;) {
      const int n = c->word_length[k] > 0 && k + c->word_length[k] <= c->syllable_count ? c->word_length[k] : 1;
      st.start[st.words] = k;
      st.length[st.words++] = n;
      k += n;
    }
    for (int w = 0; w < st.words && env->status != 0; ++w) {
      const int k = st.start[w];
      const int n = st.length[w];
      // Programs exist for words of one or two characters, looked up by text; the length test
      // below rejects text that is not two bytes per syllable.
      if (c->syllables[k].kind != 1 || n > 2) continue;
      const char* text = nullptr;
      int length = 0;
      st.word = w;
      word_text(&st, w, &text, &length);
      if (length != 2 * n) continue;
      if (cn_poly_open(text, n, &st, env) == 0) continue;
      // cn_poly_eval only adds, so the scores of the previous word must go first.
      std::memset(st.scores, 0, sizeof st.scores);
      const int fired = cn_poly_eval(&st, env);
      if (env->status == 0) return;
      // A single character is decided even if no rule held: the bonus then favours its current
      // reading, and a reading that is not among several candidates gives way to the first of
      // them. A two-character word needs a rule that held.
      if (fired != 0 || n == 1) cn_poly_choose(&st, env);
      if (fired == 0 || m->poly_pos_count == 0) continue;
      // POS letters score after the candidates; the word's own letter gets 100 more.
      char letters[32];
      const int count = m->poly_pos_count < 32 ? m->poly_pos_count : 32;
      m->poly->pos = m->poly->base + m->poly_pos_letters;
      if (stream_read_bytes(env, m->poly, letters, static_cast<std::uint32_t>(count)) == 0 || env->status == 0) return;
      const int base = st.n1 + st.n2;
      const std::uint8_t own = pos_to_letter(c->syllables[k].pos);
      int best = -1;
      std::int32_t best_score = 0;
      for (int i = 0; i < count && base + i < cn_poly_scores; ++i) {
        std::int32_t v = st.scores[base + i];
        // The 100 makes the present POS hard to displace: at 20 it counts 120 and still beats
        // another letter at 110.
        if (own != 0 && static_cast<std::uint8_t>(letters[i]) == own) v += 100;
        if (best < 0 || v > best_score) best = i, best_score = v;
      }
      // Words are decided from left to right, so the rules of later words, and the special words
      // below, see the new POS.
      if (best >= 0) c->syllables[k].pos = pos_from_letter(static_cast<std::uint8_t>(letters[best]));
    }
  }
  // The special readings are pinyin, so mode 4, which uses jyutping tones, stops here.
  if (m->mode == 4) return;
  for (int k = 1; k < c->syllable_count;) {
    const int n = c->word_length[k] > 0 ? c->word_length[k] : 1;
    cn_syllable& y = c->syllables[k];
    // This loop takes word lengths as they are, so the end of the word must be checked before its
    // text is used.
    if (n >= 2 && k + n <= c->syllable_count && (y.kind == 1 || y.kind == 11) && !fixed(y)) {
      const int from = y.text_offset;
      const int to = k + n < c->syllable_count ? c->syllables[k + n].text_offset : c->text_length;
      if (to > from) give(y, cn_special_word_reading(c->text + from, to - from, y.pos));
    }
    k += n;
  }
}
