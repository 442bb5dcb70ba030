// The chunking rules of the grouping step: rule trees over test descriptors, scored actions that
// move join and break scores, and the units rebuilt from those scores.
#include <cstring>

#include "engine/text/normalise/en_questions.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/phones.h"
#include "engine/text/normalise/resource.h"

namespace {

// Tests numbered 150 and up have no memo slot, so they run again whenever a node names them.
constexpr int memo_tests = 150;
constexpr int max_children = 60;

// Reads at offsets counted from the stream's base. A failed bounds check clears env->status and
// the read answers 0, which is also a legal value, so callers look at the status before they use
// the result.
struct reader {
  tfe_env* env;
  fe_stream* s;
  std::uint32_t size;

  bool fits(std::uint32_t offset, std::uint32_t n) {
    // Subtracting on the right-hand side keeps offset + n from wrapping when the data supplies a
    // huge offset.
    if (size != stream_unbounded && (offset > size || n > size - offset)) {
      env->status = 0;
      return false;
    }
    return true;
  }
  std::uint8_t u8(std::uint32_t offset) {
    if (!fits(offset, 1)) return 0;
    s->pos = s->base + offset;
    return stream_read_u8(env, s);
  }
  std::uint16_t u16(std::uint32_t offset) {
    if (!fits(offset, 2)) return 0;
    s->pos = s->base + offset;
    return stream_read_u16(env, s);
  }
  std::uint32_t u32(std::uint32_t offset) {
    if (!fits(offset, 4)) return 0;
    s->pos = s->base + offset;
    return stream_read_u32(env, s);
  }
};

reader make_reader(tfe_env* env, fe_stream* s) {
  return reader{env, s, s->end == stream_unbounded ? stream_unbounded : s->end - s->base};
}

// Two bits per test, four tests to a byte: 0 not run yet, 1 false, 2 true. Test 6 sits in byte 1
// at bits 4 and 5.
int memo_get(const chunk_ctx* c, int position, int test) {
  return (c->memo[position][test / 4] >> (2 * (test % 4))) & 3;
}
void memo_set(chunk_ctx* c, int position, int test, bool value) {
  auto& b = c->memo[position][test / 4];
  b = static_cast<std::uint8_t>((b & ~(3 << (2 * (test % 4)))) | (value ? 2 : 1) << (2 * (test % 4)));
}

bool in_record(const chunk_ctx* c, int p) { return p >= 0 && p < c->count; }

// A positive entry is the unit's length, held at its first position; later positions hold minus
// their distance to it. With 3, -1, -2 at positions 4 to 6, position 6 leads back to 4.
int unit_start_of(const chunk_ctx* c, int p) { return c->unit[p] > 0 ? p : p + c->unit[p]; }
int unit_length_of(const chunk_ctx* c, int p) {
  const int start = unit_start_of(c, p);
  return in_record(c, start) && c->unit[start] > 0 ? c->unit[start] : 1;
}
int word_length_of(const chunk_ctx* c, int p) {
  const int start = c->word[p] > 0 ? p : p + c->word[p];
  return in_record(c, start) && c->word[start] > 0 ? c->word[start] : 1;
}

bool compare_number(int op, int a, int b) {
  switch (op) {
    case 1: return a < b;
    case 2: return a > b;
    case 3: return a == b;
    default: return false;
  }
}

// String operators: 6 the text is an entry of the ;-separated pattern, 8 it is not, 7 the text
// contains the pattern, 9 it does not, 10 equal, 11 not equal; 12 and 13 false.
bool compare_string(int op, const char* text, int n, const char* pattern, int m) {
  auto occurs_as_entry = [&]() {
    int start = 0;
    for (int i = 0; i <= m; ++i) {
      // The end of the pattern closes the last entry, so no trailing separator is needed. Entries
      // must match whole: in "ab;c" the text "a" is not found.
      if (i == m || pattern[i] == ';') {
        if (i - start == n && std::memcmp(pattern + start, text, static_cast<std::size_t>(n)) == 0) return true;
        start = i + 1;
      }
    }
    return false;
  };
  auto contains = [&]() {
    if (m == 0) return true;
    for (int i = 0; i + m <= n; ++i)
      if (std::memcmp(text + i, pattern, static_cast<std::size_t>(m)) == 0) return true;
    return false;
  };
  switch (op) {
    case 6: return occurs_as_entry();
    case 8: return !occurs_as_entry();
    case 7: return contains();
    case 9: return !contains();
    case 10: return n == m && std::memcmp(text, pattern, static_cast<std::size_t>(n)) == 0;
    case 11: return !(n == m && std::memcmp(text, pattern, static_cast<std::size_t>(n)) == 0);
    default: return false;
  }
}

int tone_at(const chunk_ctx* c, int p) { return c->tones != nullptr && in_record(c, p) ? c->tones[p] : 0; }

// The Chinese particles that do not lengthen a unit when toneless.
bool particle(const char* ch) {
  static const char* const particles[] = {"\xb5\xc4", "\xb5\xc3", "\xb5\xd8", "\xc1\xcb", "\xd7\xc5", "\xb9\xfd",
                                          "\xc2\xef", "\xc2\xf0", "\xb0\xc9", "\xc4\xd8", "\xd1\xbd", "\xb0\xa1"};
  if (ch == nullptr) return false;
  for (const char* q : particles)
    if (std::memcmp(ch, q, 2) == 0) return true;
  return false;
}

// Evaluates the test at `offset` of the test area for a position.
bool run_test(tfe_env* env, chunk_ctx* c, int position, const std::uint8_t* tests, int size, int offset) {
  // A descriptor has four fixed bytes: the test number, a shift with its sign in bit 7, the
  // feature in the low six bits with bit 7 marking the special set, then operator and value as two
  // nibbles. A shift byte of 0x82 looks two positions back.
  if (offset < 0 || offset + 4 > size) {
    env->status = 0;
    return false;
  }
  const std::uint8_t* t = tests + offset;
  const int shift = (t[1] & 0x7f) * ((t[1] & 0x80) != 0 ? -1 : 1);
  const int p = position + shift;
  const bool special = (t[2] & 0x80) != 0;
  const int feature = t[2] & 0x3f;
  const int op = t[3] >> 4;
  int value = t[3] & 0xf;
  // A nibble ends at 15, so the numeric long forms take their value from the extra byte t[4]. For
  // the string features the value 15 is an escape: t[4] is then the length of a pattern that
  // follows it.
  const bool long_form = (!special && feature >= 8 && feature <= 11) || (feature >= 12 && feature <= 16 && value == 15) ||
                         (special && (feature == 10 || feature == 11));
  const char* pattern = nullptr;
  int pattern_length = 0;
  if (long_form) {
    if (offset + 5 > size) {
      env->status = 0;
      return false;
    }
    value = t[4];
    if (feature >= 12 && feature <= 16) {
      pattern_length = value;
      if (offset + 5 + pattern_length > size) {
        env->status = 0;
        return false;
      }
      pattern = reinterpret_cast<const char*>(t + 5);
    }
  }
  // A negative position is checked through its mirror image, so -1 passes or fails on the record
  // at 1. The cases below therefore test the sign of p again. Special feature 5 asks for a
  // position outside the record and also answers true here for one in another language.
  const int checked = p < 0 ? -p : p;
  if (!in_record(c, checked) || c->language[checked] != c->kind) return special && feature == 5;
  // Hands the feature's bytes to the comparison. A null text or character answers false without
  // comparing, even under the negated operators.
  auto string_of = [&](int at, auto&& use) -> bool {
    char one[4];
    switch (feature) {
      case 12: one[0] = static_cast<char>(c->tag[at]); return use(one, 1);
      case 13: one[0] = static_cast<char>(c->word[at]); return use(one, 1);
      case 14: return c->text[at] != nullptr && use(c->text[at], c->text_length[at]);
      case 15: return c->chars[at] != nullptr && use(c->chars[at], 2);
      case 16: one[0] = static_cast<char>('0' + tone_at(c, at)); return use(one, 1);
      default: return false;
    }
  };
  auto test_string = [&](const char* text, int n) {
    // Without a pattern the value nibble itself serves as a one-byte pattern, so value 3 matches a
    // tag byte of 3, not the digit '3'.
    if (pattern == nullptr) {
      char v = static_cast<char>(value);
      return compare_string(op, text, n, &v, 1);
    }
    return compare_string(op, text, n, pattern, pattern_length);
  };
  if (special) {
    switch (feature) {
      case 1: case 4: return value == 1 && op == 3;
      case 2: return compare_number(op, p >= 0 && tone_at(c, p) != 0 ? 1 : 0, value);
      case 5: return p < 0 || p >= c->count;
      case 10: return p >= 0 && (op == 3 ? c->tag[p] == value : c->tag[p] != value);
      case 11: return p >= 0 && (op == 3 ? c->word[p] == value : c->word[p] != value);
      case 12: case 13: case 14: return p >= 0 && string_of(p, test_string);
      case 16: return p >= 0 && string_of(p, test_string);
      default: return false;
    }
  }
  if (!in_record(c, p)) return false;
  switch (feature) {
    case 1: return compare_number(op, unit_length_of(c, p), value);
    case 2: {
      // Counts the unit without a closing particle that is toneless or has a tone of 5 and up:
      // four positions ending in such a particle compare as 3.
      int n = unit_length_of(c, p);
      const int last = unit_start_of(c, p) + n - 1;
      const int tone = tone_at(c, last);
      if (in_record(c, last) && particle(c->chars[last]) && (tone == 0 || tone >= 5)) --n;
      return compare_number(op, n, value);
    }
    case 3: return false;
    case 4: return compare_number(op, word_length_of(c, p), value);
    case 5: return compare_number(op, in_record(c, unit_start_of(c, p)) ? 1 : 0, value);
    case 6: return compare_number(op, c->unit[p] > 0 ? c->unit[p] : 0, value);
    case 7: {
      const bool same = unit_start_of(c, p) == unit_start_of(c, position);
      return op == 3 ? same : !same;
    }
    case 8:
    case 9: {
      // Feature 9 looks at the position's first phone, feature 8 at the phone just before it.
      // Operator 5 asks whether that phone is a vowel and ignores the value.
      int phone = c->phones == nullptr ? 0 : c->phones[c->first_phone[p] - (feature == 8 ? 1 : 0)];
      if (feature == 8 && c->first_phone[p] == 0) phone = 0;
      if (op == 5) return phone >= en_first_vowel && phone <= en_last_vowel;
      return compare_number(op, phone, value);
    }
    case 10: return op == 3 ? c->tag[p] == value : c->tag[p] != value;
    case 11: return op == 3 ? c->word[p] == value : c->word[p] != value;
    case 12: case 13: case 14: case 15: case 16: return string_of(p, test_string);
    default: return false;
  }
}

// A rule is recognised by its score at a position. Barring pairs already applied keeps one action
// from winning pass after pass.
bool applied_before(const chunk_ctx* c, int position, int score) {
  for (int i = 0; i < c->applied_count; ++i)
    if (c->applied[i].position == position && c->applied[i].score == score) return true;
  return false;
}

// A node starts with 16 bits: the test's offset in the low 14, 0x4000 for a child count byte,
// 0x8000 for a score with its action. Child offsets come last. A failed test cuts off the whole
// subtree; otherwise the highest score met is returned. The depth limit also stops a tree whose
// offsets loop back on themselves.
int eval_node(tfe_env* env, reader& r, chunk_ctx* c, int position, const std::uint8_t* tests, int size,
              std::uint32_t offset, int depth) {
  if (depth > chunk_max_depth) {
    env->status = 0;
    return 0;
  }
  const std::uint16_t head = r.u16(offset);
  if (env->status == 0) return 0;
  const int test_offset = head & 0x3fff;
  const int number = test_offset + 0 < size ? tests[test_offset] : 0;
  if (test_offset >= size) {
    env->status = 0;
    return 0;
  }
  const int memo = number < memo_tests ? memo_get(c, position, number) : 0;
  if (memo == 1) return 0;
  if (memo == 0) {
    const bool ok = run_test(env, c, position, tests, size, test_offset);
    if (env->status == 0) return 0;
    // Stored after the status check, so a test that broke off is not remembered as false.
    if (number < memo_tests) memo_set(c, position, number, ok);
    if (!ok) return 0;
  }
  std::uint32_t at = offset + 2;
  int children = 0;
  if ((head & 0x4000) != 0) children = r.u8(at++);
  int result = 0;
  if ((head & 0x8000) != 0) {
    const auto score = static_cast<std::int32_t>(r.u32(at));
    const std::uint32_t action = at + 4;
    const int length = r.u8(action);
    at = action + 1 + static_cast<std::uint32_t>(length);
    if (env->status == 0) return 0;
    // A candidate must beat the best so far, so on a tie the earlier position and tree stay. It
    // may not exceed the score applied last, which makes the applied scores fall or stay level
    // from pass to pass. Scores of 0 or less cannot win, as chunk_run starts the best at 0.
    if (!applied_before(c, position, score) && score > c->best_score &&
        (c->applied_count == 0 || score <= c->applied[c->applied_count - 1].score)) {
      c->best_score = score;
      c->best_position = position;
      c->best_action = action;
    }
    result = score;
  }
  if (children > max_children) children = max_children;
  for (int i = 0; i < children && env->status != 0; ++i) {
    const std::uint32_t child = r.u32(at + 4u * static_cast<std::uint32_t>(i));
    if (env->status == 0) break;
    const int got = eval_node(env, r, c, position, tests, size, child, depth + 1);
    if (got > result) result = got;
  }
  return result;
}

}  // namespace

void chunk_ctx_start(chunk_ctx* c) {
  for (int p = 0; p < c->count; ++p) {
    // A negative word entry at the next position means the same word goes on there.
    const bool same_word = p + 1 < c->count && (c->word[p + 1] < 0);
    // The two scores start one apart and an action adds 2, so one action can turn a decision: at a
    // word end, join 2 becomes 4 against break 3.
    c->join[p] = same_word ? 3 : 2;
    c->brk[p] = same_word ? 2 : 3;
    c->unit[p] = c->word[p];
  }
  c->applied_count = 0;
}

int chunk_rules_eval(tfe_env* env, fe_stream* stream, chunk_ctx* c, int position, const std::uint8_t* tests,
                     int tests_size) {
  reader r = make_reader(env, stream);
  const std::uint32_t roots = r.u32(0);
  if (env->status == 0) return 0;
  // A root count this large is treated as damaged data and fails the call.
  if (roots >= 1000) {
    env->status = 0;
    return 0;
  }
  c->roots = static_cast<int>(roots);
  int best = 0;
  for (std::uint32_t i = 0; i < roots && env->status != 0; ++i) {
    const std::uint32_t node = r.u32(4 + 4 * i);
    if (env->status == 0) break;
    // The winner is left in the context's best fields. They are not reset here, so successive
    // calls compete across positions.
    const int got = eval_node(env, r, c, position, tests, tests_size, node, 1);
    if (got > best) best = got;
  }
  return best;
}

void chunk_rules_apply(tfe_env* env, fe_stream* stream, chunk_ctx* c) {
  reader r = make_reader(env, stream);
  const int length = r.u8(c->best_action);
  for (int i = 0; i < length && env->status != 0; ++i) {
    const std::uint8_t a = r.u8(c->best_action + 1 + static_cast<std::uint32_t>(i));
    if (env->status == 0) return;
    // Bit 0 picks join or break, bits 2 to 6 hold the distance and bit 7 its sign. The byte 0x85
    // adds 2 to the join score one position back.
    const int shift = ((a >> 2) & 0x1f) * ((a & 0x80) != 0 ? -1 : 1);
    const int p = c->best_position + shift;
    if (!in_record(c, p)) continue;
    // The last position has nothing after it to join, so a join aimed there counts as a break.
    if ((a & 1) != 0 && p != c->count - 1)
      c->join[p] += 2;
    else
      c->brk[p] += 2;
  }
}

void chunk_units_rebuild(chunk_ctx* c) {
  int start = 0;
  int j = 0;
  for (int p = 0; p < c->count; ++p) {
    c->unit[p] = static_cast<std::int16_t>(-j);
    // Equal scores break. If positions 0 and 1 join onward and 2 does not, the entries become 3,
    // -1, -2.
    if (c->join[p] > c->brk[p] && p + 1 < c->count) {
      ++j;
      continue;
    }
    c->unit[start] = static_cast<std::int16_t>(j + 1);
    start = p + 1;
    j = 0;
  }
}

// Greedy loop: each pass scores all positions, applies the single best action and rebuilds the
// units that the next pass will test. It ends when no candidate is left, on failure, or when the
// applied list is full.
int chunk_run(tfe_env* env, fe_stream* stream, chunk_ctx* c, const std::uint8_t* tests, int tests_size) {
  int passes = 0;
  while (env->status != 0 && c->applied_count < chunk_max_applied) {
    c->best_score = 0;
    c->best_position = -1;
    // Tests read the units, which the last action may have changed, so earlier answers cannot be
    // reused.
    std::memset(c->memo, 0, sizeof c->memo);
    for (int p = 0; p < c->count && env->status != 0; ++p) chunk_rules_eval(env, stream, c, p, tests, tests_size);
    if (env->status == 0 || c->best_position < 0) break;
    chunk_rules_apply(env, stream, c);
    chunk_units_rebuild(c);
    c->applied[c->applied_count++] = {c->best_position, c->best_score};
    ++passes;
  }
  return passes;
}
