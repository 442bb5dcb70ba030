/*
 * Turns the two-byte characters of a Chinese chunk into syllables with words, readings, prosodic
 * groups and final tones. cn_segment takes the text added since its last call, picks the cheapest
 * word split, assigns readings and then regroups numerals. cn_predict_prosodic_words turns the
 * groups into break levels, and cn_tone_rules uses those levels to bound its tone changes, so it
 * has to run after them. The passes share the cn_chunk, where syllables count from 1 and a word or
 * group is a positive start byte followed by -1, -2 and so on. A failure shows as env->status 0,
 * which callers check after lexicon calls.
 */
#include "engine/text/normalise/cn_analysis.h"

#include <cstring>
#include <initializer_list>

#include "engine/text/normalise/char_tables.h"
#include "engine/text/normalise/cn_lexicon.h"
#include "engine/text/normalise/cn_stage.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/phones.h"
#include "engine/text/normalise/resource.h"

// The index is the numeral code that the grouping code compares with, so the order is fixed: 0 to
// 20 are digits, 21 and 22 are 多 and 余, and units start at 23 with 十. Code 32, just past the
// table, stands for 分之.
const std::uint16_t cn_numeral_chars[32] = {
    0xc1e3, 0xd2bb, 0xc1bd, 0xb6fe, 0xc8fd, 0xcbc4, 0xcee5, 0xc1f9, 0xc6df, 0xb0cb, 0xbec5,
    0xd2bc, 0xb7a1, 0xc8fe, 0xcbc1, 0xcee9, 0xc2bd, 0xc6e2, 0xb0c6, 0xbec1, 0xe7db, 0xb6e0,
    0xd3e0, 0xcaae, 0xb0d9, 0xc7a7, 0xcdf2, 0xd2da, 0xb5e3, 0xb0db, 0xc7aa, 0xcab0};

// Entry n spells the group sizes for n digits, so 7 gives 3, 2, 2. Entry 0 yields no group.
const char* const cn_digit_group_patterns[9] = {"0", "1", "2", "3", "22", "23", "222", "322", "2222"};

// As the last syllable of a longer chunk, one of these takes the neutral tone in cn_tone_rules.
const std::uint16_t cn_modal_particles[23] = {0xb0a1, 0xb0c8, 0xb0c9, 0xb9fe, 0xbfa9, 0xc0b2, 0xc1a4, 0xc2be,
                                              0xc2f0, 0xc4c4, 0xc4c5, 0xc4d8, 0xc5b6, 0xced8, 0xcddb, 0xd1bd,
                                              0xdfb7, 0xdfb9, 0xdfba, 0xdfc0, 0xdfc2, 0xdfcf, 0xdfed};

namespace {

// Characters the rules name.
enum : std::uint16_t {
  ch_fen = 0xb7d6,   // 分
  ch_zhi = 0xd6ae,   // 之
  ch_bu = 0xb2bb,    // 不
  ch_yi = 0xd2bb,    // 一
  ch_di = 0xb5da,    // 第
  ch_hao = 0xbac5,   // 号
  ch_yue = 0xd4c2,   // 月
  ch_zhi4 = 0xd6c1,  // 至
  ch_ri = 0xc8d5,    // 日
  ch_she = 0xc9e3,   // 摄
  ch_shi = 0xcacf,   // 氏
  ch_ling = 0xc1e3,  // 零
  ch_wan = 0xcdf2,   // 万
  ch_yi4 = 0xd2da,   // 亿
  ch_dian = 0xb5e3,  // 点
  ch_bai = 0xb0d9,   // 百
  ch_qian = 0xc7a7,  // 千
  ch_shi2 = 0xcaae,  // 十
  ch_liang = 0xc1bd, // 两
};

// The Cantonese characters behind the placeholders (X, 0xFF), X = 0xB1..0xE6.
const std::uint16_t cantonese_chars[54] = {
    0x81da, 0x8253, 0x83d3, 0x83dd, 0x85ee, 0x85f8, 0x864f, 0x8671, 0x86a7, 0x86aa, 0x86ab, 0x86ac, 0x86b8, 0x86d5,
    0x86f0, 0x86f1, 0x86f2, 0x86fe, 0x8753, 0x876e, 0x87ad, 0x87d3, 0x926d, 0x92f0, 0x9368, 0x937d, 0x947b, 0x95f5,
    0x9aeb, 0xae68, 0x83e4, 0x85a0, 0x85f1, 0x867a, 0x867d, 0x8692, 0x86a8, 0x86c6, 0x86f8, 0x874e, 0x8754, 0x8768,
    0x887a, 0x8a43, 0x8bb0, 0x8cc5, 0x9251, 0x9280, 0x92a5, 0x9b58, 0x9f68, 0xc39a, 0xc941, 0xfc5b};

// Regional readings, as character and pinyin; the first match wins.
struct regional {
  // Character code, lead byte first, as gbk_at builds it.
  std::uint16_t character;
  const char* reading;
};
const regional cn_regional_readings[50] = {
    {0xc6f3, "qi4"},    {0xbbae, "hua4"},  {0xdbda, "zun4"},  {0xb5cc, "ti2"},   {0xb8da, "gang3"},
    {0xb7ab, "fan2"},   {0xb8c9, "gan1"},  {0xcfa2, "xi2"},   {0xcfa7, "xi2"},   {0xb0d8, "bo2"},
    {0xcfab, "xi4"},    {0xbebf, "jiu4"},  {0xd6fe, "zhu2"},  {0xcbe7, "sui1"},  {0xdcba, "qiong1"},
    {0xd2ea, "yi4"},    {0xcefd, "xi2"},   {0xdae9, "pi2"},   {0xc57b, "jia3"},  {0xb4a2, "chu2"},
    {0xdbd9, "yi1"},    {0xbfa6, "ka1"},   {0xdca5, "ku1"},   {0xc0b2, "la1"},   {0xe4f0, "ta4"},
    {0xc6d2, "pu3"},    {0xc7ac, "gan1"},  {0xcab2, "she2"},  {0xd1c7, "ya4"},   {0xd2ac, "ye2"},
    {0x8965, "wen1"},   {0x8d80, "kan3"},  {0x8d8b, "kun1"},  {0x8d91, "lun2"},  {0x9061, "heng2"},
    {0x92f1, "cai3"},   {0x954e, "sheng1"}, {0x9caf, "nan3"}, {0xae60, "shen1"}, {0xc74e, "lao3"},
    {0xc757, "dou4"},   {0xd2bb, "yi4"},   {0xceaa, "wei2"},  {0xbbaf, "hua4"},  {0xc7f8, "qu1"},
    {0xb7a2, "fa1"},    {0xb5d8, "di4"},   {0xd7d3, "zi3"},   {0xb4f2, "da3"},   {0xb6b7, "dou3"}};

std::uint16_t gbk_at(const char* t) {
  // The casts to unsigned keep a byte above 0x7f from being sign-extended into the other half.
  return static_cast<std::uint16_t>((static_cast<unsigned char>(t[0]) << 8) | static_cast<unsigned char>(t[1]));
}

int last_of(const cn_chunk* c) { return c->syllable_count - 1; }

bool chinese(const cn_chunk* c, int k) {
  // Answers false outside 1 to syllable_count - 1, so rules can look a syllable or two ahead
  // without a bounds check of their own.
  return k >= 1 && k < c->syllable_count && (c->syllables[k].kind == 1 || c->syllables[k].kind == 11);
}

// The GBK code of syllable k's character, 0 for none.
std::uint16_t char_of(const cn_chunk* c, int k) {
  if (!chinese(c, k)) return 0;
  const int at = c->syllables[k].text_offset;
  if (at + 1 >= c->text_length) return 0;
  return gbk_at(c->text + at);
}

bool in_list(std::uint16_t ch, const std::uint16_t* list, int n) {
  for (int i = 0; i < n; ++i)
    if (list[i] == ch) return true;
  return false;
}

bool is_unit_char(std::uint16_t ch) {
  // Covers the everyday forms and 点, but not 佰, 仟 and 拾, which cn_numeral_code does know. The
  // segmentation and the 一 rules therefore see fewer numerals than the grouping does.
  static const std::uint16_t units[] = {ch_shi2, ch_bai, ch_qian, ch_wan, ch_yi4, ch_dian};
  return in_list(ch, units, 6);
}
bool is_digit_char(std::uint16_t ch) {
  static const std::uint16_t digits[] = {0xc1e3, 0xd2bb, 0xb6fe, 0xc8fd, 0xcbc4, 0xcee5,
                                         0xc1f9, 0xc6df, 0xb0cb, 0xbec5, ch_liang};
  return in_list(ch, digits, 11);
}
bool is_numeral_char(std::uint16_t ch) { return is_unit_char(ch) || is_digit_char(ch); }

bool reading_open(const cn_syllable& y) {
  // Tells whether rules may still change the reading: yes unless the user gave one, and yes again
  // if that reading carries the form flag.
  return (y.flags & cn_flag_user_reading) == 0 || (y.flags & cn_flag_user_form) != 0;
}

// Writes a word or group of n syllables from k: n (or the start byte) then -1, -2, ...
void write_run(std::int8_t* bytes, int k, int n, int start) {
  // For n = 3 this writes 3, -1, -2. The start byte can differ from n because a prosodic start
  // also carries split bits in its high nibble.
  bytes[k] = static_cast<std::int8_t>(start);
  for (int j = 1; j < n; ++j) bytes[k + j] = static_cast<std::int8_t>(-j);
}

int word_length_at(const cn_chunk* c, int k) {
  // Answers at least 1 even from inside a word, so loops that step by it move forward. A word
  // running past the chunk is cut at its end.
  const int n = c->word_length[k];
  if (n <= 0) return 1;
  return k + n <= c->syllable_count ? n : c->syllable_count - k;
}

// Word indices follow the word-length bytes from the first syllable on.
void renumber_words(cn_chunk* c, int first) {
  // Continues from the word before the new range; the slot before syllable 1 does not count, so
  // numbering there starts at 0.
  int word = first > 1 ? c->syllables[first - 1].word + 1 : 0;
  for (int k = first; k < c->syllable_count; ++k) {
    if (k > first && c->word_length[k] > 0) ++word;
    c->syllables[k].word = static_cast<std::uint8_t>(word);
  }
  c->word_count = word + 1;
}

// Sets a syllable's reading from a syllable code.
void set_reading(cn_syllable& y, std::uint16_t code, int mode) {
  // The low four bits of a code are the tone digit, the rest is the syllable's table row plus 1.
  // Code 0 means no reading and gives tone 0.
  y.code = code;
  y.tone = code == 0 ? 0 : (mode == 4 ? jyutping_tone_byte(code & 0xf) : pinyin_tone_byte(code & 0xf));
}

// A reading from the lexicon for a syllable not fixed by the user: with a user reading to refine
// (0x02 with 0x200) only the tone is taken, and only when initial and final agree.
void take_reading(cn_syllable& y, std::uint16_t code, int mode) {
  if (code == 0) return;
  if ((y.flags & cn_flag_user_reading) != 0) {
    // Comparing without the low four bits compares the syllables alone.
    if ((y.code >> 4) == (code >> 4)) set_reading(y, code, mode);
    return;
  }
  set_reading(y, code, mode);
}

// Parses "pinyin<digit>" into a syllable code; 0 when it is no syllable.
std::uint16_t code_of_text(const char* text, int length, int mode) {
  // The length includes the tone digit, so at least one letter must come before it.
  if (length < 2 || length > 8) return 0;
  const char digit = text[length - 1];
  if (digit < '1' || digit > '9') return 0;
  const std::uint16_t row = mode == 4 ? jyutping_row(text, length - 1) : pinyin_row(text, length - 1);
  if (row == 0xffff) return 0;
  // Adding 1 keeps row 0 apart from "no reading": row 5 with tone 3 gives 6 << 4 | 3, or 0x63.
  return static_cast<std::uint16_t>((row + 1) << 4 | (digit - '0'));
}

// The character's default reading from the lexicon.
std::uint16_t default_reading(tfe_env* env, cn_models* m, const char* text) {
  cn_lex_result r{};
  cn_lex_lookup_len(env, m, text, 1, &r);
  if (env->status == 0 || r.ids[0] == 0) return 0;
  return cn_lex_char_reading(env, m, r.readings, r.default_reading, nullptr, nullptr, nullptr);
}

// One cell per new character in the backward search of cn_segment; it holds the best word starting
// there.
struct choice {
  std::uint32_t best;  // cost of the rest of the new text from here
  std::uint32_t id;
  std::uint8_t length;
  std::uint8_t cost;
  std::uint8_t structure;
  std::uint8_t user;  // 0 lexicon, 1 ordinary user lexicon, 2 priority user lexicon
  std::uint8_t reading[4];
};

// Characters from new syllable k that lie back to back in the text, at most `limit`.
int contiguous(const cn_chunk* c, int k, int limit) {
  // A letter between two characters breaks the run, so lexicon matches do not reach across it.
  int n = 1;
  while (n < limit && k + n < c->syllable_count &&
         c->syllables[k + n].text_offset == c->syllables[k].text_offset + 2 * n)
    ++n;
  return n;
}

// The user lexicon's match at syllable k: its length in characters, 0 for none.
int user_match(tfe_env* env, mode_lexicon* lex, const cn_chunk* c, int k, int available) {
  if (lex->stream == nullptr) return 0;
  const char* t = c->text + c->syllables[k].text_offset;
  // A result of 0 can mean no match or a failure, so callers have to check env->status afterwards.
  if (mode_lexicon_match(env, lex, t, 2 * available) != -1 || env->status == 0) return 0;
  const int n = mode_lexicon_match_length(lex);
  return n >= 1 && n <= available ? n : 0;
}

// Reading assignment of a user-lexicon word at syllable k of n characters.
void read_user_word(tfe_env* env, cn_models* m, cn_chunk* c, int k, int n) {
  mode_lexicon* lex = nullptr;
  const int available = contiguous(c, k, 64);
  // Matches again, priority lexicon first, because the reading and segment calls below name no
  // entry and work on the lexicon's current match. The length must equal the one the segmentation
  // chose; if neither lexicon agrees, the default readings are used.
  for (int which : {1, 0}) {
    if (m->user_lexicons[which].stream == nullptr) continue;
    if (user_match(env, &m->user_lexicons[which], c, k, available) == n) {
      lex = &m->user_lexicons[which];
      break;
    }
    if (env->status == 0) return;
  }
  c->syllables[k].flags |= cn_flag_read;
  write_run(c->word_length, k, n, n);
  for (int j = 1; j < n; ++j) c->syllables[k + j].flags &= static_cast<std::uint16_t>(~cn_flag_user_word);
  for (int j = 0; j < n; ++j) {
    cn_syllable& y = c->syllables[k + j];
    // A reading the user fixed outright stays as it is.
    if ((y.flags & cn_flag_user_reading) != 0 && (y.flags & cn_flag_user_form) == 0) continue;
    std::uint16_t code = 0;
    if (lex != nullptr) {
      char buffer[16];
      const int got = mode_lexicon_reading(env, lex, j, buffer, static_cast<int>(sizeof buffer));
      if (env->status == 0) return;
      if (got > 1) code = code_of_text(buffer, got - 1, m->mode);
    }
    if (code == 0) code = default_reading(env, m, c->text + y.text_offset);
    if (env->status == 0) return;
    take_reading(y, code, m->mode);
    // Clearing 0x200 and setting 0x02 makes reading_open answer false, so the tone rules that ask
    // it leave this reading alone.
    y.flags = static_cast<std::uint16_t>((y.flags & ~0x200) | 0x402);
  }
  // The entry's groups.
  int groups = lex != nullptr ? mode_lexicon_segment_count(env, lex) : 254;
  if (env->status == 0) return;
  int at = 0;
  // A count of 254 means no groups of its own: the whole word becomes one group at the end.
  if (groups >= 1 && groups != 254) {
    for (int g = 0; g < groups && at < n; ++g) {
      int size = mode_lexicon_segment_size(env, lex, g);
      // A size below 1 is raised to 1 so that the loop advances, and the last group is cut to the
      // word's end.
      if (size < 1) size = 1;
      if (at + size > n) size = n - at;
      write_run(c->prosodic, k + at, size, size);
      c->syllables[k + at].flags |= cn_flag_user_word;
      at += size;
    }
  }
  if (at < n) write_run(c->prosodic, k + at, n - at, n - at);
  // Leaves the flag on groups after the first, marking the inner boundaries of the word.
  c->syllables[k].flags &= static_cast<std::uint16_t>(~cn_flag_user_word);
}

// Groups of the given sizes from syllable a: one word and group each, or the whole run as one
// word and one group when it has fewer than five syllables.
void write_groups(cn_chunk* c, int a, int m, const int* sizes, int count) {
  if (m < 5) {
    write_run(c->word_length, a, m, m);
    // 0x24 means four syllables with a split after the second, which expand_group reads as 2 and
    // 2.
    write_run(c->prosodic, a, m, m == 4 ? 0x24 : m);
    c->word_id[a] = 0;
    return;
  }
  int at = a;
  for (int g = 0; g < count && at < a + m; ++g) {
    int size = sizes[g];
    // Trims the last group to the run, so sizes that add up to more than m do not spill into the
    // next word.
    if (at + size > a + m) size = a + m - at;
    if (size < 1) continue;
    write_run(c->word_length, at, size, size);
    write_run(c->prosodic, at, size, size);
    // A number is not a lexicon word, so the id left by the segmentation is dropped.
    c->word_id[at] = 0;
    at += size;
  }
}

void append_pattern(int n, int* sizes, int* count, int capacity) {
  // Lengths outside the table add nothing; longer runs are cut into fours by the callers first.
  if (n < 0 || n > 8) return;
  for (const char* p = cn_digit_group_patterns[n]; *p != '\0' && *count < capacity; ++p)
    if (*p != '0') sizes[(*count)++] = *p - '0';
}

}  // namespace

int cn_numeral_code(std::uint16_t character) {
  for (int i = 0; i < 32; ++i)
    if (cn_numeral_chars[i] == character) return i;
  return -1;
}

// Segmentation.

void cn_segment(tfe_env* env, cn_models* m, cn_chunk* c) {
  const int first = c->syllable_count;
  // 1. A syllable for every new two-byte character; single bytes (letters) wait for the reader
  // of English inside Chinese text.
  int p = c->flushed;
  while (p < c->text_length && c->syllable_count < cn_max_syllables) {
    const auto b = static_cast<unsigned char>(c->text[p]);
    if (b < 0x80 || p + 1 >= c->text_length) {
      ++p;
      continue;
    }
    const int k = c->syllable_count;
    cn_syllable& y = c->syllables[k];
    // A slot can hold a user reading before its character arrives. Its flags, code and tone
    // survive the clearing of the rest.
    const std::uint16_t keep = static_cast<std::uint16_t>(y.flags & (cn_flag_user_reading | cn_flag_user_form));
    const std::uint16_t code = y.code;
    const std::uint8_t tone = y.tone;
    std::memset(&y, 0, sizeof y);
    if (keep != 0) y.flags = keep, y.code = code, y.tone = tone;
    y.text_offset = static_cast<std::uint16_t>(p);
    y.kind = 1;
    c->word_length[k] = 1;
    c->prosodic[k] = 1;
    c->word_id[k] = 0;
    c->cost[k] = 0;
    c->readings[k] = 0;
    c->unit_kind[k] = 1;
    c->unit_syllable[k] = static_cast<std::uint8_t>(k);
    ++c->unit_count;
    ++c->syllable_count;
    p += 2;
  }
  // The next call resumes here, so a character is turned into a syllable once.
  c->flushed = p;
  const int e = c->syllable_count - first;
  if (e <= 0) return;
  c->syllables[first].flags &= static_cast<std::uint16_t>(~cn_flag_fixed);

  // 2. Least-cost segmentation from the last new character backwards.
  choice work[cn_max_syllables + 1];
  // The extra cell past the last character costs nothing and ends the recurrence. Going backwards
  // means work[i + n] is final before a word of n characters needs it.
  work[e].best = 0;
  const bool mandarin = m->mode != 4;
  for (int i = e - 1; i >= 0; --i) {
    const int k = first + i;
    choice& w = work[i];
    std::memset(&w, 0, sizeof w);
    w.length = 1;
    const char* t = c->text + c->syllables[k].text_offset;
    const auto lead = static_cast<unsigned char>(t[0]);
    const auto trail = static_cast<unsigned char>(t[1]);
    // Lexicon words have at most four characters and may not cross a letter or the end of the new
    // text.
    int max_length = contiguous(c, k, 4 < e - i ? 4 : e - i);
    // In 二百五十 this holds at 百: a numeral before it, a digit and a unit after it.
    if (i > 0 && e - i >= 3 && is_unit_char(char_of(c, k)) && is_digit_char(char_of(c, k + 1)) &&
        is_numeral_char(char_of(c, k - 1)) && is_unit_char(char_of(c, k + 2)))
      max_length = 1;  // spelled numbers stay single characters for the numeral grouping
    // A trail byte below 0x80 marks a pair that carries a syllable code instead of a character.
    // The bytes 0x82 0x13 give 1 << 7 | 0x13 = 0x93, a syllable with tone digit 3.
    const bool coded = lead >= 0x81 && trail < 0x80;
    if (coded || lead < 0xb0) {
      w.best = work[i + 1].best + 110;
      c->syllables[k].pos = 110;
      cn_syllable& y = c->syllables[k];
      if (coded && (y.flags & cn_flag_user_reading) == 0) {
        set_reading(y, static_cast<std::uint16_t>((lead - 0x81) << 7 | trail), m->mode);
        y.flags |= cn_flag_read;
      }
      c->readings[k] = 0;
    } else {
      cn_lex_result r{};
      cn_lex_lookup(env, m, t, max_length, &r);
      if (env->status == 0) return;
      // Kept for each character, also those that end up inside a word, because step 3 resolves a
      // word's reading indices against them.
      c->readings[k] = r.readings;
      w.best = work[i + 1].best + 110 + 32;  // a character without any word: one syllable, id 0
      bool found = false;
      for (int n = max_length; n >= 1; --n) {
        if (r.ids[n - 1] == 0) continue;
        // Each word adds 110 and a single character 32 more, which favours few, long words. Two
        // characters of cost 10 make 2 * 152 = 304, while one word of cost 40 makes 150.
        const std::uint32_t total = r.cost[n - 1] + work[i + n].best + 110 + (n == 1 ? 32 : 0);
        // Lengths run from long to short and must be strictly cheaper, so a tie keeps the longer
        // word. The found flag lets the first real entry replace the fallback even at a higher
        // cost.
        if (found && total >= w.best) continue;
        found = true;
        w.best = total;
        w.length = static_cast<std::uint8_t>(n);
        w.id = r.ids[n - 1];
        w.cost = r.cost[n - 1];
        w.structure = r.structure[n - 1];
        const std::uint8_t* idx = n == 1 ? r.reading1 : n == 2 ? r.reading2 : n == 3 ? r.reading3 : r.reading4;
        if (n == 1) w.reading[0] = r.default_reading;
        else for (int j = 0; j < n; ++j) w.reading[j] = idx[j];
      }
    }
    if (!mandarin) continue;
    {
      // User words are not held to four characters; they may fill the whole unbroken run of new
      // text.
      const int available = contiguous(c, k, e - i);
      // A priority match is taken whatever it costs. The ordinary lexicon below has to be strictly
      // cheaper than the choice made so far.
      const int n2 = user_match(env, &m->user_lexicons[1], c, k, available);
      if (env->status == 0) return;
      if (n2 > 0) {
        w = choice{};
        w.best = work[i + n2].best + 110;
        w.length = static_cast<std::uint8_t>(n2);
        w.user = 2;
        continue;
      }
      const int n1 = user_match(env, &m->user_lexicons[0], c, k, available);
      if (env->status == 0) return;
      if (n1 > 0 && work[i + n1].best + 110 < w.best) {
        w = choice{};
        w.best = work[i + n1].best + 110;
        w.length = static_cast<std::uint8_t>(n1);
        w.user = 1;
      }
    }
  }

  // 3. Reading assignment, word by word.
  for (int i = 0; i < e;) {
    // Walks forward along the chosen lengths; cells that lie inside a chosen word are passed over.
    const int k = first + i;
    const choice& w = work[i];
    const int n = w.length;
    if (w.user != 0) {
      c->syllables[k].flags |= cn_flag_user_word;
      read_user_word(env, m, c, k, n);
      if (env->status == 0) return;
      c->word_id[k] = 0;
      i += n;
      continue;
    }
    write_run(c->word_length, k, n, n);
    // A structure byte from the lexicon carries the word's inner split; without one the word is a
    // single group of n.
    write_run(c->prosodic, k, n, w.structure != 0 ? w.structure : n);
    c->word_id[k] = w.id;
    c->cost[k] = w.cost;
    for (int j = 0; j < n; ++j) {
      cn_syllable& y = c->syllables[k + j];
      if (j > 0) c->word_id[k + j] = 0;
      // Already read from an embedded syllable code in step 2.
      if ((y.flags & cn_flag_read) != 0) continue;
      if ((y.flags & cn_flag_user_reading) != 0 && (y.flags & cn_flag_user_form) == 0) continue;
      // No lexicon word covers this character, so it is left without a reading unless the user
      // supplied one.
      if (w.id == 0) {
        if ((y.flags & cn_flag_user_reading) == 0) set_reading(y, 0, m->mode);
        continue;
      }
      const std::uint16_t code = cn_lex_char_reading(env, m, c->readings[k + j], w.reading[j], nullptr, nullptr, nullptr);
      if (env->status == 0) return;
      take_reading(y, code, m->mode);
    }
    i += n;
  }

  // 4. Text clean-up and regional readings.
  for (int k = first; k < c->syllable_count; ++k) {
    cn_syllable& y = c->syllables[k];
    char* t = c->text + y.text_offset;
    const auto lead = static_cast<unsigned char>(t[0]);
    const auto trail = static_cast<unsigned char>(t[1]);
    if (lead >= 0x81 && trail < 0x80) {
      // The embedded code has been read by now. Putting a fixed two-byte symbol in its place keeps
      // the text offsets valid.
      t[0] = static_cast<char>(0xa1);
      t[1] = static_cast<char>(0xf5);
    } else if (trail == 0xff && lead >= 0xb1 && lead <= 0xe6) {
      // The lookup in step 2 used the placeholder bytes, so the real character may replace them
      // only now. Lead byte 0xb1 becomes the first table entry, 0x81da.
      const std::uint16_t real = cantonese_chars[lead - 0xb1];
      t[0] = static_cast<char>(real >> 8);
      t[1] = static_cast<char>(real & 0xff);
    } else if (c->taiwan != 0 && (y.flags & (0x02 | 0x80)) == 0) {
      const std::uint16_t ch = gbk_at(t);
      for (const regional& r : cn_regional_readings) {
        if (r.character != ch) continue;
        // The table is written in pinyin, hence mode 1 here; in mode 4 the result is not used.
        const std::uint16_t code = code_of_text(r.reading, static_cast<int>(std::strlen(r.reading)), 1);
        if (code != 0 && m->mode != 4) {
          set_reading(y, code, m->mode);
          y.flags = static_cast<std::uint16_t>((y.flags & ~0x200) | 0x402);
        }
        break;
      }
    }
  }

  // 5. Numeral grouping and the context rules.
  cn_group_numerals(env, c, first);
  cn_apply_context_rules(env, m, c, first);
  cn_split_long_words(env, m, c, first);
  // Comes last because the passes above can still change the word-length bytes.
  renumber_words(c, first);
}

// Numeral grouping.

void cn_group_numerals(tfe_env* env, cn_chunk* c, int a) {
  // Collects whole words made of numerals into a run and hands it on: with a unit such as 十 or 百
  // in it as a spelled number, otherwise as a digit string.
  if (a < 1) a = 1;
  // Indexed by absolute syllable while scanning; the spelled-number pass gets it shifted so that
  // its index 0 is the run's first syllable.
  std::int8_t codes[cn_max_syllables + 4];
  while (a < c->syllable_count) {
    bool units = false;
    bool recorded = false;
    int end = a - 1;
    int w = a;
    int stopper = -1;
    while (w < c->syllable_count) {
      const int n = word_length_at(c, w);
      bool stop = false;
      bool any = false;
      for (int j = 0; j < n; ++j) {
        const int s = w + j;
        const std::uint16_t ch = char_of(c, s);
        const int code = ch == 0 ? -1 : cn_numeral_code(ch);
        if (code == 21 || code == 22) {
          codes[s] = static_cast<std::int8_t>(code);  // 多 and 余: passed over, with their table codes
        } else if (code >= 23) {
          codes[s] = static_cast<std::int8_t>(code);
          units = true;
          any = true;
        } else if (code >= 0) {
          codes[s] = static_cast<std::int8_t>(code);
          any = true;
        } else if (ch == ch_fen && n - j >= 2 && char_of(c, s + 1) == ch_zhi) {
          // 分之 counts when both characters lie in one word. It does not set units, so 三, 分之, 二
          // goes to the digit-string pass.
          codes[s] = codes[s + 1] = 32;
          any = true;
          ++j;
        } else {
          // One other character in a word ends the run before that word, so a run does not cut
          // into it.
          stop = true;
          break;
        }
      }
      // A word of just 多 or 余 can continue a run but not open one.
      if (stop || (!any && !recorded)) {
        stopper = w;
        break;
      }
      recorded = recorded || any;
      end = w + n - 1;
      w += n;
    }
    // A run that ends before a word beginning with 两 (两个) takes that word.
    if (recorded && stopper >= 0 && char_of(c, stopper) == ch_liang) {
      codes[stopper] = 2;
      for (int j = 1; j < word_length_at(c, stopper); ++j) codes[stopper + j] = 2;
      end = stopper + word_length_at(c, stopper) - 1;
    }
    // A run of one syllable or none needs no regrouping and keeps the word it has.
    if (end <= a) {
      a += word_length_at(c, a);
      continue;
    }
    if (units) cn_group_spelled_numeral(env, c, a, end, codes + a);
    else cn_group_digit_string(env, c, a, end);
    a = end + 1;
  }
}

void cn_group_spelled_numeral(tfe_env*, cn_chunk* c, int a, int last, const std::int8_t* q) {
  // For 三百二十五, 三百 makes a group of 2, 二十 would bring it to 4 and starts another, and 五 joins that
  // one: 2, 3.
  const int m = last - a + 1;
  if (m <= 0) return;
  int sizes[cn_max_syllables];
  int count = 0;
  const int capacity = cn_max_syllables;
  auto width = [&](int i) { return q[i] == 32 && i + 1 < m && q[i + 1] == 32 ? 2 : 1; };
  // 余 (22) is not counted as a digit here and is handled like a unit.
  auto digit = [&](int i) { return q[i] >= 0 && q[i] <= 21; };
  for (int i = 0; i < m && count < capacity;) {
    if (digit(i)) {
      int n = 0;
      while (i < m && digit(i)) n += 1, ++i;
      // The unit after the digits stays in their group; 分之 counts as two syllables.
      if (i < m) n += width(i), i += width(i);
      if (count > 0 && sizes[count - 1] + n < 4) {
        sizes[count - 1] += n;
      } else {
        if (n > 8) {
          // Cuts fours until 5 to 8 syllables remain, which the pattern table can split. Twelve
          // gives 4 and then 2, 2, 2, 2.
          const int fours = (n - 5) / 4;
          for (int f = 0; f < fours && count < capacity; ++f) sizes[count++] = 4;
          n -= 4 * fours;
        }
        append_pattern(n, sizes, &count, capacity);
      }
    } else {
      const int n = width(i);
      // A unit that follows another unit joins the group while it stays below four syllables, so
      // 三百万 is one group of 3. 十 and 拾 start a new group instead.
      if (count == 0) sizes[count++] = n;
      else if (sizes[count - 1] + n < 4 && q[i] != 23 && q[i] != 31) sizes[count - 1] += n;
      else sizes[count++] = n;
      i += n;
    }
  }
  write_groups(c, a, m, sizes, count);
}

void cn_group_digit_string(tfe_env*, cn_chunk* c, int a, int last) {
  const int m = last - a + 1;
  if (m <= 0) return;
  int sizes[cn_max_syllables];
  int count = 0;
  // Fixed splits for strings of 11, 15 and 18 digits; each list has to add up to its length.
  static const int eleven[] = {3, 4, 4};
  static const int fifteen[] = {4, 2, 2, 4, 3};
  static const int eighteen[] = {4, 2, 4, 4, 4};
  auto copy = [&](const int* s, int n) {
    for (int i = 0; i < n; ++i) sizes[count++] = s[i];
  };
  if (m == 11) copy(eleven, 3);
  else if (m == 15) copy(fifteen, 5);
  else if (m == 18) copy(eighteen, 5);
  else if (m >= 9) {
    for (int f = 0; f < (m - 5) / 4 && count < cn_max_syllables; ++f) sizes[count++] = 4;
    // The fours above leave 5 to 8 digits. For ten digits that is one 4 and a rest of 9 % 4 + 5 =
    // 6, giving 4, 2, 2, 2.
    append_pattern(((m - 1) % 4) + 5, sizes, &count, cn_max_syllables);
  } else {
    append_pattern(m, sizes, &count, cn_max_syllables);
  }
  write_groups(c, a, m, sizes, count);
}

// Prosodic words.

namespace {

// Sub-group sizes of a group start byte; answers their count.
int expand_group(int start, int* out) {
  // The low nibble is the group's length; bit i of the high nibble puts a boundary after syllable
  // i + 1. 0x13 gives 1 and 2, and 0x24 gives 2 and 2.
  const int total = start & 0x0f;
  int mask = (start >> 4) & 0x0f;
  int count = 0;
  int size = 1;
  int used = 0;
  // Boundaries at or past the end of the group are ignored, and the rest forms the last part.
  while (mask != 0 && used + size < total) {
    if ((mask & 1) != 0) {
      out[count++] = size;
      used += size;
      size = 1;
    } else {
      ++size;
    }
    mask >>= 1;
  }
  if (total - used > 0) out[count++] = total - used;
  return count;
}
}  // namespace

// The section is optional: without it prosodic_words stays null and cn_predict_prosodic_words
// returns at once. Once loaded, the stream belongs to the model until cn_pw_unload.
void cn_pw_load(tfe_env* env, cn_models* m, section_set* sections) {
  m->prosodic_words = nullptr;
  if (sections == nullptr) return;
  fe_stream* s = section_find_printed(env, sections, "{1a2d8b27-412d-441a-b98d-0528158762ca}");
  if (s == nullptr || env->status == 0) return;
  s->pos = s->base;
  const std::uint32_t size = stream_read_u32(env, s);
  const std::uint32_t available = s->end != stream_unbounded ? s->end - s->base
                                  : (s->record->size > s->base ? s->record->size - s->base : 0);
  // The leading size does not count its own four bytes. The sum is done in 64 bits so that a size
  // near the 32-bit limit cannot wrap and pass.
  if (env->status == 0 || static_cast<std::uint64_t>(size) + 4 > available) {
    // A body that does not fit: the pass stays off.
    stream_free(env, s);
    return;
  }
  m->prosodic_words = s;
}

void cn_pw_unload(tfe_env* env, cn_models* m) {
  if (m->prosodic_words != nullptr) stream_free(env, m->prosodic_words);
  // Clearing the pointer makes a second unload do nothing and turns the pass off.
  m->prosodic_words = nullptr;
}

void cn_predict_prosodic_words(tfe_env* env, cn_models* m, cn_chunk* c, int first) {
  if (m->prosodic_words == nullptr || env->status == 0) return;
  // Step 3 writes to the syllable before each position, so the walk cannot start at 0.
  if (first < 1) first = 1;
  // 1-2. Sub-groups, the longer than four split at a word boundary.
  for (int k = first; k < c->syllable_count;) {
    int start = c->prosodic[k];
    if (start <= 0) start = 1;
    int total = start & 0x0f;
    if (total < 1) total = 1;
    // A group reaching past the chunk is shortened before its parts are worked out.
    if (k + total > c->syllable_count) total = c->syllable_count - k;
    int parts[16];
    const int count = expand_group((start & 0xf0) | total, parts);
    int at = k;
    for (int g = 0; g < count; ++g) {
      int size = parts[g];
      while (size > 4) {
        // Tries pieces of 4, 3, then 2. The next piece must begin at a word start and not with a
        // neutral or marked tone (9 and up). If no place fits, it cuts after two syllables
        // regardless.
        int cut = 4;
        while (cut > 1) {
          const int s = at + cut;  // the syllable that would start the next piece
          const bool inside = c->word_length[s] < 0;
          if (!inside && c->syllables[s].tone <= 8) break;
          --cut;
        }
        if (cut <= 1) cut = 2;
        write_run(c->prosodic, at, cut, cut);
        at += cut;
        size -= cut;
      }
      // A group that was neither expanded nor cut keeps its start byte; other pieces get their
      // plain size.
      if (size > 0) write_run(c->prosodic, at, size, size == parts[g] && count == 1 ? start : size);
      at += size;
    }
    k += total;
  }
  // 3. Levels: 2 after the syllable before a group start, 0 inside a group.
  for (int k = first; k < c->syllable_count; ++k) {
    cn_syllable& before = c->syllables[k - 1];
    // Levels at fixed or quoted places were set elsewhere and are not overwritten.
    if ((before.flags & (cn_flag_fixed | cn_flag_quote)) != 0) continue;
    if (c->prosodic[k] <= 0) before.level = 0;
    else before.level = 2;
  }
}

// Tone rules.

namespace {

// Tone bytes 5 to 9 are tones 1 to 4 and neutral; the marked forms lie 5 higher, so 12 counts as a
// third tone, 7.
int plain(std::uint8_t tone) { return tone >= 10 ? tone - 5 : tone; }

// Third tone to second: a marked tone is decremented, a plain one stored as 6.
void to_second(cn_chunk* c, int k) {
  cn_syllable& y = c->syllables[k];
  y.tone = static_cast<std::uint8_t>(y.tone >= 10 ? y.tone - 1 : 6);
  // Keeps the digit in the code in step with the tone byte: 6 is stored as 2, 11 as 7. A code of 0
  // stays "no reading".
  if (y.code != 0) y.code = static_cast<std::uint16_t>((y.code & ~0xf) | ((y.tone - 4) & 0xf));
}

void store_tone(cn_chunk* c, int k, std::uint8_t tone) {
  cn_syllable& y = c->syllables[k];
  y.tone = tone;
  if (y.code != 0) y.code = static_cast<std::uint16_t>((y.code & ~0xf) | ((tone - 4) & 0xf));
}

bool open_at(const cn_chunk* c, int k) { return reading_open(c->syllables[k]); }

int tone_at(const cn_chunk* c, int k) { return plain(c->syllables[k].tone); }

// The group ends at the first syllable with a break level of 2 or more, so the levels must be in
// place before the tone rules run.
int group_end(const cn_chunk* c, int k) {
  while (k + 1 < c->syllable_count && c->syllables[k].level < 2) ++k;
  return k;
}

}  // namespace

// Works group by group, then looks across the boundary: a plain third tone before another plain
// third tone also rises unless the break level is 4 or more. The next group is still untouched
// then, so its first syllable shows its own tone.
void cn_third_tone_sandhi(tfe_env* env, cn_models* m, cn_chunk* c) {
  const int last = last_of(c);
  for (int a = 1; a <= last;) {
    const int b = group_end(c, a);
    const int n = b - a + 1;
    bool all_chinese = true;
    // One syllable of another kind leaves the inside of the group unchanged.
    for (int k = a; k <= b; ++k) all_chinese = all_chinese && chinese(c, k);
    if (n >= 2 && all_chinese) {
      int t[cn_max_syllables + 4];
      // A copy of the tones before any change, so that raising one syllable does not hide a third
      // tone from its neighbour.
      for (int k = a; k <= b; ++k) t[k] = tone_at(c, k);
      const bool three = t[a] == 7 && t[a + 1] == 7 && (n < 3 || t[a + 2] == 7);
      if (n == 3 && three) {
        // Of three third tones the middle one rises. The first rises too unless the last two form
        // a unit: 展览馆 becomes 2 2 3, while 纸老虎 stays 3 2 3 if the lexicon has 老虎.
        if (open_at(c, a + 1)) to_second(c, a + 1);
        bool word23 = false;
        // The lookup reads both characters from one place in the text, so they must be adjacent
        // there.
        if (chinese(c, a + 1) && c->syllables[a + 2].text_offset == c->syllables[a + 1].text_offset + 2) {
          cn_lex_result r{};
          cn_lex_lookup_len(env, m, c->text + c->syllables[a + 1].text_offset, 2, &r);
          if (env->status == 0) return;
          word23 = r.ids[1] != 0;
        }
        const bool one_two = static_cast<std::uint8_t>(c->prosodic[a]) == 0x13;
        if (!one_two && open_at(c, a) && !word23 && c->grouping_copy[a + 1] <= 1) {
          to_second(c, a);
          cn_syllable& y = c->syllables[a + 2];
          // From here on reading_open answers false for the third syllable, so rules that ask it
          // no longer change its tone.
          y.flags = static_cast<std::uint16_t>((y.flags & ~cn_flag_user_form) | cn_flag_user_reading);
        }
      } else if (n == 4 && t[a + 1] == 7 && t[a + 2] == 7 && t[a + 3] == 7) {
        // Four third tones split in pairs, 2 3 2 3. If the first has another tone, only the third
        // syllable rises.
        if (t[a] == 7 && open_at(c, a)) to_second(c, a);
        if (open_at(c, a + 2)) to_second(c, a + 2);
      } else {
        // Decides on the copied tones, so in a run of five third tones all but the last become
        // second.
        for (int k = b - 1; k >= a; --k)
          if (t[k] == 7 && t[k + 1] == 7 && open_at(c, k)) to_second(c, k);
      }
    }
    // Across groups.
    if (b + 1 <= last && chinese(c, b) && chinese(c, b + 1) && c->syllables[b].tone == 7 &&
        c->syllables[b + 1].tone == 7 && c->syllables[b].level < 4)
      to_second(c, b);
    a = b + 1;
  }
}

// The order matters: the final particle turns neutral before the third-tone rules compare
// neighbours, and 不 and 一 come last because they depend on the next syllable's finished tone.
void cn_tone_rules(tfe_env* env, cn_models* m, cn_chunk* c) {
  if (m->mode == 4 || env->status == 0) return;
  const int last = last_of(c);
  if (last < 1) return;
  // 1. Sentence-final particle.
  if (last == 1) {
    cn_syllable& y = c->syllables[1];
    // A syllable standing alone loses its mark, so 12 goes back to 7.
    if (chinese(c, 1) && y.tone >= 10) store_tone(c, 1, static_cast<std::uint8_t>(y.tone - 5));
  } else if (chinese(c, last) && open_at(c, last) && in_list(char_of(c, last), cn_modal_particles, 23)) {
    store_tone(c, last, 9);
  }
  // 2. Third tones.
  cn_third_tone_sandhi(env, m, c);
  if (env->status == 0) return;
  // 3. 不 and 一.
  for (int a = 1; a <= last;) {
    const int b = group_end(c, a);
    if (chinese(c, a)) {
      for (int k = a; k <= b; ++k) {
        // The last syllable of a longer group does not react to the next group. A group of one
        // syllable does, if another follows.
        if (k == b && !(a == b && k < last)) continue;
        if (k + 1 > last || !open_at(c, k)) continue;
        const std::uint16_t ch = char_of(c, k);
        const std::uint16_t next = char_of(c, k + 1);
        const int next_tone = tone_at(c, k + 1);
        if (ch == ch_bu) {
          // 不 rises to second before a fourth tone and otherwise keeps its reading.
          if (next_tone == 8) store_tone(c, k, 6);
          continue;
        }
        if (ch != ch_yi) continue;
        if (next_tone == 9) {
          // Before a neutral tone 一 keeps its first tone, 5.
          store_tone(c, k, 5);
          continue;
        }
        if (next == ch_hao || next == ch_yue || next == ch_zhi4) {
          store_tone(c, k, 5);
          continue;
        }
        if (next == ch_ri) {
          // 一日 as the whole chunk takes the second tone; in longer text 一 stays first.
          store_tone(c, k, last == 2 && k == 1 ? 6 : 5);
          continue;
        }
        if (next == ch_she && char_of(c, k + 2) == ch_shi) {
          store_tone(c, k, 5);
          continue;
        }
        const std::uint16_t prev = k > 1 ? char_of(c, k - 1) : 0;
        // 第 must lie in the same group as 一. Before a unit, as in 第一百, the rules below decide.
        if (prev == ch_di && k != a && !is_unit_char(next)) {
          store_tone(c, k, 5);
        } else if (prev == 0 || !is_numeral_char(prev) ||
                   (next != ch_dian && (prev == ch_ling || prev == ch_wan || prev == ch_yi4))) {
          // Reached when 一 opens a number or follows 零, 万 or 亿. 一点五 keeps the first tone because a
          // digit follows 点, while 一点 alone takes the fourth. Outside numbers 一 is second before a
          // fourth tone, as in 一个, and fourth otherwise, as in 一天.
          if (next == ch_dian) store_tone(c, k, is_digit_char(char_of(c, k + 2)) ? 5 : 8);
          else if (next == ch_bai || next == ch_qian) store_tone(c, k, 8);
          else if (next == ch_wan || next == ch_yi4) store_tone(c, k, next_tone == 8 ? 6 : 8);
          else if (is_numeral_char(next)) store_tone(c, k, 5);
          else if (prev != 0 && is_numeral_char(prev)) store_tone(c, k, 5);
          else store_tone(c, k, next_tone == 8 ? 6 : 8);
        } else {
          // Inside a number, as in 二十一 or 三百一十, 一 keeps its first tone.
          store_tone(c, k, 5);
        }
      }
    }
    a = b + 1;
  }
}
