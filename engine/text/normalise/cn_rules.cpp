// Context rules for reduplications and trigger characters over a segmented Mandarin chunk.
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/text/normalise/cn_analysis.h"
#include "engine/text/normalise/char_tables.h"
#include "engine/text/normalise/cn_lexicon.h"
#include "engine/text/normalise/cn_stage.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/phones.h"
#include "engine/text/normalise/resource.h"

// Character codes, first byte high, that make cn_has_rule_trigger let a chunk through to the
// rules. A rule about some other character is tried only in chunks that also hold a listed or
// repeated one, so a new rule may need an entry here.
const std::uint16_t cn_rule_triggers[29] = {0xd2bb, 0xc1cb, 0xb9fd, 0xc6f0, 0xbfaa, 0xb5e3, 0xd7c5, 0xb4cb, 0xcfc2, 0xb3f6,
                                            0xc8a5, 0xc0b4, 0xb8f6, 0xd6bb, 0xc1a9, 0xc1bd, 0xc9cf, 0xb5bd, 0xcff2, 0xbac3,
                                            0xb5c3, 0xb1c8, 0xbdf0, 0xd2f8, 0xcdad, 0xc4d0, 0xc5ae, 0xb5bd, 0xb5f4};

namespace {


// Longest rule text that cn_apply_context_rules reads. The text has no terminator, so the parsers
// work with lengths.
constexpr int rule_buffer = 1024;
// Items past the sixteenth still have to match, but their numbers aren't recorded.
constexpr int max_items = 16;

// An unbounded stream takes its size from its record, or 0 if its base lies past the record's end.
std::uint32_t stream_bytes(const fe_stream* s) {
  if (s->end != stream_unbounded) return s->end - s->base;
  return s->record->size > s->base ? s->record->size - s->base : 0;
}

bool chinese_at(const cn_chunk* c, int k) {
  return k >= 1 && k < c->syllable_count && (c->syllables[k].kind == 1 || c->syllables[k].kind == 11);
}

// The two bytes of the character at k, or an empty string when k is outside the chunk, isn't
// Chinese or has fewer than two bytes left. cn_rule_match appends the result unchecked, so such a
// syllable adds nothing to its texts.
std::string char_text(const cn_chunk* c, int k) {
  if (!chinese_at(c, k)) return std::string();
  const int at = c->syllables[k].text_offset;
  if (at + 1 >= c->text_length) return std::string();
  return std::string(c->text + at, 2);
}

// A word start holds a positive length and the syllables after it -1, -2 and so on, as write_span
// writes them. Walking back over the negatives finds the start.
int word_start_of(const cn_chunk* c, int k) {
  while (k > 1 && c->word_length[k] < 0) --k;
  return k;
}
// At least 1 for a start inside the chunk, so loops that step by it advance, and cut off at the
// chunk's end.
int word_len_of(const cn_chunk* c, int start) {
  const int n = c->word_length[start] > 0 ? c->word_length[start] : 1;
  return start + n <= c->syllable_count ? n : c->syllable_count - start;
}

// Double-byte aware search: `needle` at an even offset of `hay`.
bool contains(const std::string& hay, const std::string& needle) {
  // An empty operand therefore passes the '{' test, for instance 'k' on a syllable that isn't
  // Chinese.
  if (needle.empty()) return true;
  for (std::size_t i = 0; i + needle.size() <= hay.size(); i += 2)
    if (hay.compare(i, needle.size(), needle) == 0) return true;
  return false;
}

struct match_state {
  std::string tested;     // characters of the consumed syllables
  std::string collected;  // characters of the numbered items, in their order
  int numbers[max_items];
  int item_count;
  // Stays true while the numbers run 1, 2, 3 in step with collected; cn_rule_apply looks the
  // collected word up only then.
  bool consecutive;
};

struct rule_ctx {
  tfe_env* env;
  cn_models* m;
  cn_chunk* c;
};

// Finds the ')' closing the list opened at `open` (quotes skipped); -1 when there is none.
int close_of(const char* t, int n, int open) {
  bool quoted = false;
  for (int i = open + 1; i < n; ++i) {
    if (t[i] == '"') quoted = !quoted;
    else if (!quoted && t[i] == ')') return i;
  }
  return -1;
}

// One test "operand operator value".
bool run_test(rule_ctx& x, const char* t, int n, int k, char letter, const match_state& st) {
  // The shortest test has an operand letter, an operator and the mark that opens the value. A test
  // that can't be evaluated is false whatever its operator, '!' included.
  if (n < 3) return false;
  const char operand = t[0];
  const char op = t[1];
  std::string value;
  if (t[2] == '"') {
    int end = 3;
    while (end < n && t[end] != '"') ++end;
    value.assign(t + 3, static_cast<std::size_t>(end - 3));
  } else if (t[2] == '\'') {
    // A back reference counts from the character just consumed: '0 is that one, '-1 the one
    // before. With two characters tested, '-1 gives 4 - 2 - 2 = 0, the first of them, so k#'-1
    // finds a doubled character. A reference out of range leaves the value empty. Copying into a
    // string gives atoi its terminator.
    const int offset = std::atoi(std::string(t + 3, static_cast<std::size_t>(n - 3)).c_str());
    const long at = static_cast<long>(st.tested.size()) - 2 + 2L * offset;
    if (at >= 0 && at + 2 <= static_cast<long>(st.tested.size())) value = st.tested.substr(static_cast<std::size_t>(at), 2);
  } else {
    return false;
  }
  std::string text;
  switch (operand) {
    case 'b': {
      // Takes the text of the whole word around k, up to the next word's offset or the chunk's
      // end; over 20 bytes the test fails.
      const int s = word_start_of(x.c, k);
      const int len = word_len_of(x.c, s);
      const int from = x.c->syllables[s].text_offset;
      const int to = s + len < x.c->syllable_count ? x.c->syllables[s + len].text_offset : x.c->text_length;
      if (to - from > 20 || to < from) return false;
      text.assign(x.c->text + from, static_cast<std::size_t>(to - from));
      break;
    }
    case 'g': {
      // Two bytes, because cn_tone_class writes a digit and a terminator, or only the terminator
      // when it finds nothing.
      char digit[2] = {0, 0};
      cn_tone_class(x.env, x.m, st.collected.data(), static_cast<int>(st.collected.size()), digit);
      text = digit;
      break;
    }
    // Byte position of k in its word, at two bytes a syllable: the third syllable gives 4.
    case 'n': text = std::to_string(2 * (k - word_start_of(x.c, k))); break;
    case 'x':
      if (letter != 'A') return false;
      text = st.collected;
      break;
    case 'k': text = char_text(x.c, k); break;
    default: return false;
  }
  switch (op) {
    case '!': return text != value;
    case '#': return text == value;
    case '{': return contains(value, text);
    case '}': return contains(text, value);
    case '[': {
      // POS test on a word of one to four double-byte characters. The byte ranges shut out ASCII
      // and punctuation before the lexicon is asked.
      const int len = static_cast<int>(text.size()) / 2;
      if (text.empty() || text.size() % 2 != 0 || len > 4) return false;
      for (int i = 0; i < len; ++i) {
        const auto lead = static_cast<unsigned char>(text[2 * i]);
        const auto trail = static_cast<unsigned char>(text[2 * i + 1]);
        if (lead < 0xb0 || lead > 0xf7 || trail < 0xa1 || trail == 0xff) return false;
      }
      cn_lex_result r{};
      cn_lex_lookup_len(x.env, x.m, text.data(), len, &r);
      if (x.env->status == 0 || r.ids[len - 1] == 0) return false;
      cn_pos_set pos{};
      cn_lex_word_pos(x.env, x.m, r.ids[len - 1], &pos);
      const int wanted = std::atoi(value.c_str());
      for (int i = 0; i < pos.count; ++i)
        if (pos.codes[i] == wanted) return true;
      return false;
    }
    default: return false;
  }
}

}  // namespace

void cn_rules_load(tfe_env* env, cn_models* m, section_set* sections) {
  m->rules = m->tone_classes = nullptr;
  m->rule_count = 0;
  if (sections == nullptr) return;
  fe_stream* s = section_find_printed(env, sections, "{875db0e3-c8fd-463e-ae2e-7f0ccee74eab}");
  if (s != nullptr && env->status != 0) {
    s->pos = s->base;
    m->rule_count = stream_read_u16(env, s);
    m->rule_table = s->base + 2;
    // Kept even if reading the count failed, so that cn_rules_unload can free it.
    m->rules = s;
  }
  if (env->status == 0) return;
  fe_stream* t = section_find_printed(env, sections, "{ce10134c-9c24-4bff-80f7-7dbf3276855a}");
  if (t != nullptr && env->status != 0) m->tone_classes = t;
  if (env->status != 0) cn_split_load(env, m, sections);
}

void cn_rules_unload(tfe_env* env, cn_models* m) {
  cn_split_unload(env, m);
  if (m->tone_classes != nullptr) stream_free(env, m->tone_classes);
  if (m->rules != nullptr) stream_free(env, m->rules);
  // A null rules pointer also switches the rules off: cn_apply_context_rules returns at once.
  m->rules = m->tone_classes = nullptr;
  m->rule_count = 0;
}

// Looks up the tone class of a word of two to four characters and writes it as a one-digit string.
// out must hold two bytes and stays empty when the word is absent or the section can't be used.
void cn_tone_class(tfe_env* env, cn_models* m, const char* word, int length, char* out) {
  out[0] = '\0';
  fe_stream* s = m->tone_classes;
  if (s == nullptr || length < 4 || length > 8 || length % 2 != 0) return;
  const std::uint32_t size = stream_bytes(s);
  s->pos = s->base;
  std::uint32_t lists[3];
  for (auto& l : lists) l = stream_read_u32(env, s);
  const std::uint8_t map_count = stream_read_u8(env, s);
  // Translates the stored two-bit codes into the digits handed out; with a count of 0 they pass
  // unchanged.
  std::uint8_t map[4] = {0, 1, 2, 3};
  for (int i = 0; i < map_count; ++i) {
    const std::uint8_t v = stream_read_u8(env, s);
    if (i < 4) map[i] = v;
  }
  if (env->status == 0) return;
  // One list per word length: 4, 6 and 8 bytes pick lists 0, 1 and 2.
  const std::uint32_t list = lists[length / 2 - 2];
  if (list + 4ull > size) return;
  s->pos = s->base + list;
  const std::uint32_t count = stream_read_u32(env, s);
  const std::uint64_t keys = s->base + list + 4ull;
  // A list is a count, the keys, then the codes packed four to a byte and rounded up. The sum is
  // taken in 64 bits so that a huge count can't wrap round and pass.
  if (env->status == 0 || list + 4ull + static_cast<std::uint64_t>(count) * length + (count + 3) / 4 > size) return;
  // Bisection over the sorted keys.
  std::uint32_t lo = 0, hi = count;
  char key[8];
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    s->pos = static_cast<std::uint32_t>(keys + static_cast<std::uint64_t>(mid) * length);
    if (stream_read_bytes(env, s, key, static_cast<std::uint32_t>(length)) == 0 || env->status == 0) return;
    // The keys must be sorted in memcmp's byte order, or the bisection misses words.
    const int cmp = std::memcmp(key, word, static_cast<std::size_t>(length));
    if (cmp == 0) {
      s->pos = static_cast<std::uint32_t>(keys + static_cast<std::uint64_t>(count) * length + mid / 4);
      const std::uint8_t b = stream_read_u8(env, s);
      // The first code of a byte sits in its top bits: entry 5 is in byte 1, shifted right by 4.
      const int code = (b >> (6 - 2 * (mid % 4))) & 3;
      out[0] = static_cast<char>('0' + map[code]);
      out[1] = '\0';
      return;
    }
    if (cmp < 0) lo = mid + 1;
    else hi = mid;
  }
}

// Cheap filter run once before the rule search. It answers -1 for a trigger character or a
// character equal to the next or the next but one, as in AA and AxA, otherwise 0.
int cn_has_rule_trigger(const cn_chunk* c, int first) {
  if (first < 1 || first >= c->syllable_count) return 0;
  const int from = c->syllables[first].text_offset;
  const int n = c->text_length;
  auto at = [&](int i) {
    return static_cast<std::uint16_t>((static_cast<unsigned char>(c->text[i]) << 8) |
                                      static_cast<unsigned char>(c->text[i + 1]));
  };
  int i = from;
  // The three-character window stops when two are left, so the last pair gets its own test after
  // the loop.
  for (; n - i >= 6; i += 2)
    if (at(i) == at(i + 2) || at(i) == at(i + 4)) return -1;
  if (n - i >= 4 && at(i) == at(i + 2)) return -1;
  for (int j = from; j + 1 < n; j += 2)
    for (std::uint16_t t : cn_rule_triggers)
      if (at(j) == t) return -1;
  return 0;
}

// Matches a rule's pattern from the word start at start. An item is a letter, an optional number
// and a bracketed list of tests. It consumes one syllable, except A, which checks where the match
// ends and consumes none; ':' after an item ends the pattern. Returns -1 on a match, else 0.
// collected and out are filled only on a match, while end changes on failure too.
int cn_rule_match(tfe_env* env, cn_models* m, cn_chunk* c, int start, const char* rule, int length, int* end,
                  std::string* collected, match_state_out* out) {
  rule_ctx x{env, m, c};
  match_state st{};
  st.consecutive = true;
  int s = start;
  int p = 0;
  *end = start - 1;
  const int start_len = word_len_of(c, start);
  while (p < length) {
    const char letter = rule[p++];
    int number = 0;
    while (p < length && rule[p] >= '0' && rule[p] <= '9') number = number * 10 + (rule[p++] - '0');
    if (p >= length || rule[p] != '(') return 0;
    const int close = close_of(rule, length, p);
    if (close < 0) return 0;
    const char* list = rule + p + 1;
    const int list_len = close - p - 1;
    p = close + 1;
    const bool last_item = p < length && rule[p] == ':';
    if (letter == 'A') {
      // The match has to stop at a word boundary and reach beyond the first word. With a first
      // word of two syllables, A after two consumed characters fails; after three it passes if a
      // new word begins there.
      const bool boundary = s >= c->syllable_count || c->word_length[s] > 0;
      if (!boundary || s < start + start_len || static_cast<int>(st.tested.size()) == 2 * start_len) return 0;
    } else {
      if (s >= c->syllable_count) {
        // Past the chunk's end: a match unless a closing check follows.
        if (!(p < length && rule[p] == 'A')) break;
        return 0;
      }
      // Appended before the tests run, so that '0 means this character.
      st.tested += char_text(c, s);
      if (number != 0) {
        st.collected += char_text(c, s);
        // The running count is the number expected here: items numbered 1, 0, 2 stay in step, 1, 1
        // don't.
        if (number != static_cast<int>(st.collected.size()) / 2) st.consecutive = false;
      }
      if (st.item_count < max_items) st.numbers[st.item_count++] = number;
    }
    // Alternatives '+' of conjunctions '*'.
    bool any = false;
    // Quoted '+' and '*' are plain text. An alternative without tests holds, so an item written ()
    // accepts its syllable unconditionally.
    int a = 0;
    while (a <= list_len && !any) {
      int b = a;
      bool quoted = false;
      while (b < list_len && (quoted || list[b] != '+')) {
        if (list[b] == '"') quoted = !quoted;
        ++b;
      }
      bool all = true;
      int u = a;
      while (u < b && all) {
        int v = u;
        bool q = false;
        while (v < b && (q || list[v] != '*')) {
          if (list[v] == '"') q = !q;
          ++v;
        }
        // A has consumed nothing, so its tests look at the last syllable of the match, s - 1.
        all = run_test(x, list + u, v - u, letter == 'A' ? s - 1 : s, letter, st);
        if (env->status == 0) return 0;
        u = v + 1;
      }
      any = all;
      a = b + 1;
    }
    if (!any) return 0;
    if (letter != 'A') {
      *end = s;
      ++s;
    }
    if (last_item) break;
  }
  // A pattern that consumed nothing is no match.
  if (*end < start) return 0;
  *collected = st.collected;
  if (out != nullptr) {
    out->item_count = st.item_count;
    std::memcpy(out->numbers, st.numbers, sizeof st.numbers);
    out->consecutive = st.consecutive;
  }
  return -1;
}

namespace {

// Gives the syllable a fixed reading; an unknown spelling leaves it alone. The code is row + 1
// above four tone bits, so row 10 with tone 3 gives 11 * 16 + 3 = 179.
void set_fixed_reading(cn_syllable& y, const char* pinyin, int tone_code) {
  const std::uint16_t row = pinyin_row(pinyin, static_cast<int>(std::strlen(pinyin)));
  if (row == 0xffff) return;
  y.code = static_cast<std::uint16_t>((row + 1) << 4 | tone_code);
  y.tone = pinyin_tone_byte(tone_code);
  y.flags = static_cast<std::uint16_t>((y.flags & ~cn_flag_user_form) | cn_flag_user_reading);
}

// Marks n syllables as one unit: a span of 3 with start value 3 reads 3, -1, -2.
void write_span(std::int8_t* bytes, int k, int n, int start) {
  bytes[k] = static_cast<std::int8_t>(start);
  for (int j = 1; j < n; ++j) bytes[k + j] = static_cast<std::int8_t>(-j);
}

}  // namespace

// Carries out the action part of a rule, a run of number(body) groups. Number 0 sets prosodic
// groups; any other number names a syllable of the match, counting from 1, and changes its tone or
// reading. A malformed group ends the run, and changes made before it stay.
void cn_rule_actions(tfe_env*, cn_models*, cn_chunk* c, int start, int end, const char* t, int n) {
  int p = 0;
  while (p < n) {
    int number = 0;
    bool digits = false;
    while (p < n && t[p] >= '0' && t[p] <= '9') number = number * 10 + (t[p++] - '0'), digits = true;
    if (!digits || p >= n || t[p] != '(') return;
    const int close = close_of(t, n, p);
    if (close < 0) return;
    const char* body = t + p + 1;
    const int len = close - p - 1;
    // Moved on here so that each continue below goes to the next group.
    p = close + 1;
    if (number == 0) {
      int d[3] = {0, 0, 0};
      int count = 0;
      for (int i = 0; i < len && count < 3; ++i)
        if (body[i] >= '0' && body[i] <= '9') d[count++] = body[i] - '0';
      const int total = d[0] + d[1] + d[2];
      if (d[0] < 1 || start + total - 1 > end) continue;
      if (total <= 4) {
        // Up to four syllables stay one group, and the high half records where its first part
        // ends: sizes 2 and 2 give (1 << 1) << 4 | 4 = 0x24. Longer divisions become separate
        // groups, provided none exceeds four.
        const int structure = (d[1] != 0 || d[2] != 0) ? (1 << (d[0] - 1)) << 4 : 0;
        write_span(c->prosodic, start, total, structure | total);
      } else if (d[0] <= 4 && d[1] <= 4 && d[2] <= 4) {
        int at = start;
        for (int g : d) {
          if (g == 0) continue;
          write_span(c->prosodic, at, g, g);
          at += g;
        }
      }
      continue;
    }
    const int k = start + number - 1;
    if (k > end) continue;
    cn_syllable& y = c->syllables[k];
    // Syllables with flag 0x02 or 0x80 keep their reading; cn_rule_apply makes the same exception.
    if ((y.flags & (0x02 | 0x80)) != 0) continue;
    const std::string ch = char_text(c, k);
    // Entries "text:K args;".
    int e = 0;
    while (e < len) {
      int colon = e;
      while (colon < len && body[colon] != ':') ++colon;
      if (colon + 1 >= len) return;  // an entry without ':' ends the actions
      int semi = colon + 1;
      while (semi < len && body[semi] != ';') ++semi;
      const std::string text(body + e, static_cast<std::size_t>(colon - e));
      const int kind = body[colon + 1] - '0';
      const std::string args(body + colon + 2, static_cast<std::size_t>(semi - colon - 2));
      e = semi + 1;
      // A text starting with '*' applies to any character; otherwise the syllable's own character
      // must occur in it.
      if (!(text.size() > 0 && text[0] == '*') && !(ch.size() == 2 && contains(text, ch))) continue;
      const bool is_yi = ch == "\xd2\xbb";
      switch (kind) {
        case 0:
          if (y.tone < 5) y.tone = static_cast<std::uint8_t>(y.tone + 5);
          break;
        case 1:
          if (is_yi) y.tone = 5;
          break;
        case 2:
          if (!is_yi && k + 1 < c->syllable_count) {
            const std::uint8_t next = c->syllables[k + 1].tone;
            y.tone = next < 8 ? 8 : next == 8 ? 6 : 5;
          }
          break;
        case 3:
          if (args == "liao3") set_fixed_reading(y, "liao", 3);
          else if (args == "zhe0") set_fixed_reading(y, "zhe", 5);
          break;
        default: break;
      }
      // Keeps the tone in the low four bits of the code in step with the tone byte: 8 gives 4.
      // Kind 3 has already written both, and a syllable with code 0 is left without one.
      if (y.code != 0 && kind != 3 && y.tone >= 5 && y.tone <= 9)
        y.code = static_cast<std::uint16_t>((y.code & ~0xf) | (y.tone - 4));
    }
  }
}

// Applies a match in three steps: the syllables become one word with a default grouping, the
// numbered ones take their readings from the lexicon, then the rule's own actions run and may
// replace the grouping.
void cn_rule_apply(tfe_env* env, cn_models* m, cn_chunk* c, int start, int end, const char* rule, int length,
                   const std::string& collected, const match_state_out& st) {
  const int n = end - start + 1;
  // The groups table ends at 7, so a longer match changes nothing.
  if (n > 7 || n < 1) return;
  write_span(c->word_length, start, n, n);
  // With id 0, cn_tag_pos asks no lexicon for this word and falls back on the pos of its first
  // syllable, which is set further down.
  c->word_id[start] = 0;
  // Default grouping by length: 5 becomes 2 + 3, written as 2, -1, 3, -1, -2.
  static const int groups[8][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {2, 3, 0}, {2, 2, 2}, {2, 2, 3}};
  int at = start;
  for (int g : groups[n]) {
    if (g == 0) continue;
    write_span(c->prosodic, at, g, g);
    at += g;
  }
  // Readings of the collected word.
  const int count = static_cast<int>(collected.size()) / 2;
  // Numbers 1, 0, 2 over three syllables look up the first and third characters as one word and
  // give them the readings they have in it.
  if (count >= 1 && count <= 4 && st.consecutive) {
    cn_lex_result r{};
    cn_lex_lookup_len(env, m, collected.data(), count, &r);
    if (env->status == 0) return;
    if (r.ids[count - 1] != 0) {
      const std::uint8_t* idx = count == 1 ? r.reading1 : count == 2 ? r.reading2 : count == 3 ? r.reading3 : r.reading4;
      for (int i = 0; i < st.item_count && i < n; ++i) {
        const int number = st.numbers[i];
        if (number < 1 || number > count) continue;
        // Each recorded item consumed one syllable, so item i belongs to syllable start + i.
        cn_syllable& y = c->syllables[start + i];
        const auto lead = static_cast<unsigned char>(c->text[y.text_offset]);
        if ((y.flags & (0x02 | 0x80)) != 0 || lead < 0xb0) continue;
        const int index = count == 1 ? r.default_reading : idx[number - 1];
        std::uint8_t ini = 0, fin = 0, tone = 0;
        const std::uint16_t code = cn_lex_char_reading(env, m, c->readings[start + i], index, &ini, &fin, &tone);
        if (env->status == 0) return;
        if (code == 0) continue;
        y.code = code;
        y.tone = tone;
        if (count > 1) y.flags |= cn_flag_user_reading;
      }
      cn_pos_set pos{};
      cn_lex_word_pos(env, m, r.ids[count - 1], &pos);
      if (pos.count > 0) c->syllables[start].pos = pos.codes[0];
    }
  }
  // The action part after "):".
  int p = 0;
  bool quoted = false;
  // Finds the ')' and ':' that end the pattern, outside quotes; a rule without them has no
  // actions.
  while (p + 1 < length) {
    if (rule[p] == '"') quoted = !quoted;
    if (!quoted && rule[p] == ')' && rule[p + 1] == ':') break;
    ++p;
  }
  if (p + 1 < length) cn_rule_actions(env, m, c, start, end, rule + p + 2, length - p - 2);
}

// Walks the chunk word by word and applies the first rule that matches at each Chinese word, so
// the order of the rules in the section is their priority.
void cn_apply_context_rules(tfe_env* env, cn_models* m, cn_chunk* c, int first) {
  if (m->mode == 4 || m->rules == nullptr || env->status == 0 || first < 1) return;
  if (cn_has_rule_trigger(c, first) == 0) return;
  fe_stream* s = m->rules;
  const std::uint32_t size = stream_bytes(s);
  char text[rule_buffer];
  for (int k = first; k < c->syllable_count;) {
    if (!chinese_at(c, k)) {
      k += word_len_of(c, k);
      continue;
    }
    std::uint32_t at = m->rule_table;
    int next = k + word_len_of(c, k);
    for (int r = 0; r < m->rule_count; ++r) {
      // A rule is a two-byte length and its text. One that runs past the section sets status 0 and
      // stops the whole run.
      if (at + 2ull > s->base + static_cast<std::uint64_t>(size)) {
        env->status = 0;
        return;
      }
      s->pos = at;
      const std::uint16_t length = stream_read_u16(env, s);
      if (env->status == 0) return;
      // Advanced before the length test, so that a skipped rule still leads to the next one.
      at += 2u + length;
      if (at > s->base + static_cast<std::uint64_t>(size)) {
        env->status = 0;
        return;
      }
      if (length > rule_buffer || length == 0) continue;  // longer than the rule buffer: skipped
      if (stream_read_bytes(env, s, text, length) == 0 || env->status == 0) {
        env->status = 0;
        return;
      }
      int end = 0;
      std::string collected;
      match_state_out st{};
      if (cn_rule_match(env, m, c, k, text, length, &end, &collected, &st) == -1) {
        cn_rule_apply(env, m, c, k, end, text, length, collected, st);
        if (env->status == 0) return;
        // Goes on behind the joined span, so it isn't matched again. A longer match was not
        // applied, and the walk keeps its one-word step.
        if (end - k + 1 <= 7) next = end + 1;
        break;
      }
      if (env->status == 0) return;
    }
    k = next;
  }
}
