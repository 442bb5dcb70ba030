#include <cstring>

#include "engine/framework/bytes.h"
#include "engine/text/normalise/en_numbers.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/interpreter.h"
#include "engine/text/normalise/pool.h"
#include "engine/text/normalise/resource.h"

namespace {

struct month_row {
  const char* name;
  const char* chinese;
  const char* english;  // as the English readers write months
};
struct unit_row {
  const char* symbol;
  bool exact;
  const char* chinese;
};

const month_row month_rows[24] = {
    {"JANUARY", "\xd2\xbb\xd4\xc2", "January"},
    {"FEBRUARY", "\xb6\xfe\xd4\xc2", "February"},
    {"MARCH", "\xc8\xfd\xd4\xc2", "March"},
    {"APRIL", "\xcb\xc4\xd4\xc2", "April"},
    {"MAY", "\xce\xe5\xd4\xc2", "May"},
    {"JUNE", "\xc1\xf9\xd4\xc2", "June"},
    {"JULY", "\xc6\xdf\xd4\xc2", "July"},
    {"AUGUST", "\xb0\xcb\xd4\xc2", "August"},
    {"SEPTEMBER", "\xbe\xc5\xd4\xc2", "September"},
    {"OCTOBER", "\xca\xae\xd4\xc2", "October"},
    {"NOVEMBER", "\xca\xae\xd2\xbb\xd4\xc2", "November"},
    {"DECEMBER", "\xca\xae\xb6\xfe\xd4\xc2", "December"},
    {"JAN", "\xd2\xbb\xd4\xc2", "January"},
    {"FEB", "\xb6\xfe\xd4\xc2", "February"},
    {"MAR", "\xc8\xfd\xd4\xc2", "March"},
    {"APR", "\xcb\xc4\xd4\xc2", "April"},
    {"MAY", "\xce\xe5\xd4\xc2", "May"},
    {"JUN", "\xc1\xf9\xd4\xc2", "June"},
    {"JUL", "\xc6\xdf\xd4\xc2", "July"},
    {"AUG", "\xb0\xcb\xd4\xc2", "August"},
    {"SEP", "\xbe\xc5\xd4\xc2", "September"},
    {"OCT", "\xca\xae\xd4\xc2", "October"},
    {"NOV", "\xca\xae\xd2\xbb\xd4\xc2", "November"},
    {"DEC", "\xca\xae\xb6\xfe\xd4\xc2", "December"},
};
const unit_row unit_rows[35] = {
    {"h", true, "\xd0\xa1\xca\xb1"},
    {"MMHG", false, "\xba\xc1\xc3\xd7\xb9\xaf"},
    {"CMHG", false, "\xc0\xe5\xc3\xd7\xb9\xaf"},
    {"GALL", false, "\xbc\xd3\xc2\xd8"},
    {"KGF", false, "\xc7\xa7\xbf\xcb\xc1\xa6"},
    {"DAL", false, "\xca\xae\xc9\xfd"},
    {"DAG", false, "\xca\xae\xbf\xcb"},
    {"GAM", false, "\xca\xae\xc3\xd7"},
    {"MOL", false, "\xc4\xa6\xb6\xfb"},
    {"EV", false, "\xb5\xe7\xd7\xd3\xb7\xfc\xcc\xd8"},
    {"HZ", false, "\xba\xd5\xd7\xc8"},
    {"CM", false, "\xc0\xe5\xc3\xd7"},
    {"DM", false, "\xb7\xd6\xc3\xd7"},
    {"KG", false, "\xc7\xa7\xbf\xcb"},
    {"KL", false, "\xc7\xa7\xc9\xfd"},
    {"KM", false, "\xb9\xab\xc0\xef"},
    {"YD", false, "\xc2\xeb"},
    {"MG", false, "\xba\xc1\xbf\xcb"},
    {"ML", false, "\xba\xc1\xc9\xfd"},
    {"ATM", false, "\xb1\xea\xd7\xbc\xb4\xf3\xc6\xf8\xd1\xb9"},
    {"LUX", false, "\xc0\xd5\xbf\xcb\xcb\xb9"},
    {"CAL", false, "\xbf\xa8"},
    {"MPA", false, "\xba\xc1\xc5\xc1"},
    {"PA", false, "\xc5\xc1\xcb\xb9\xbf\xa8"},
    {"OZ", false, "\xb0\xbb\xcb\xbe"},
    {"PT", false, "\xc6\xb7\xcd\xd1"},
    {"IN", false, "\xd3\xa2\xb4\xe7"},
    {"FT", false, "\xd3\xa2\xb3\xdf"},
    {"MM", false, "\xba\xc1\xc3\xd7"},
    {"KV", false, "\xc7\xa7\xb7\xfc"},
    {"QT", false, "\xbf\xe4\xcd\xd1"},
    {"g", true, "\xbf\xcb"},
    {"m", true, "\xc3\xd7"},
    {"MIN", false, "\xb7\xd6\xd6\xd3"},
    {"V", false, "\xb7\xfc"},
};

constexpr int max_depth = 64;

int slen(const char* s) { return static_cast<int>(std::strlen(s)); }

bool upper_equal(const char* t, int n, const char* name) {
  if (n != slen(name)) return false;
  for (int i = 0; i < n; ++i) {
    char c = t[i] >= 'a' && t[i] <= 'z' ? static_cast<char>(t[i] - 32) : t[i];
    if (c != name[i]) return false;
  }
  return true;
}

// True when the section holds n bytes at offset (an unbounded section holds everything).
bool inside(const fe_stream* s, std::uint32_t offset, std::uint32_t n) {
  if (s->end == stream_unbounded) return true;
  const std::uint64_t size = s->end - s->base;
  return static_cast<std::uint64_t>(offset) + n <= size;
}

void emit(tfe_env* env, rule_interpreter* it, int kind, const char* text, int length) {
  fe_call(env, it->pipeline, 3, kind, reinterpret_cast<fe_word>(text), length);
}

// Joins the tokens at the given positions into the first live token's text position.
void join_tokens(tfe_env* env, rule_interpreter* it, const unsigned char* positions, int a, int kind, bool english) {
  token_window* w = &it->window;
  if (w->count == 0) return;
  const int room = w->consumed + w->used - w->offset[w->first];
  auto* joined = static_cast<char*>(pool_alloc_temp(env->pool, window_text_size));
  if (joined == nullptr) return;
  int n = 0;
  for (int i = 0; i < a; ++i) {
    const int p = positions[i];
    if (p >= w->count) continue;
    const int s = w->first + p;
    const int len = w->length[s] < room - n ? w->length[s] : room - n;
    if (len > 0) std::memcpy(joined + n, window_text(w, s), static_cast<std::size_t>(len));
    n += len > 0 ? len : 0;
  }
  char* target = w->text + w->offset[w->first];
  std::memcpy(target, joined, static_cast<std::size_t>(n));
  pool_free_temp(env->pool, joined, window_text_size);
  if (english) en_apply_number_strategy(env, it, kind, target, n);
  else emit(env, it, kind, target, n);
}

}  // namespace

bool rule_string_test(int op, const char* pattern, int pattern_length, const char* text, int text_length) {
  switch (op) {
    case 1: return bytes_search(pattern, pattern_length, text, text_length) != nullptr;
    case 2: return bytes_search(text, text_length, pattern, pattern_length) != nullptr;
    case 3: return bytes_compare(text, text_length, pattern, pattern_length) == 0;
    case 8: return bytes_compare(text, text_length, pattern, pattern_length) != 0;
    case 7:
    case 15: {
      bool any = false;
      int from = 0;
      for (int i = 0; i <= pattern_length && !any; ++i) {
        if (i < pattern_length && pattern[i] != '`') continue;
        if (i > from && bytes_search(text, text_length, pattern + from, i - from) != nullptr) any = true;
        from = i + 1;
      }
      return op == 7 ? any : !any;
    }
    default: return false;
  }
}

bool rule_string_predicate(int n, int op, const char* pattern, int pattern_length, const char* text, int text_length) {
  switch (n) {
    case 0: return rule_string_test(op, pattern, pattern_length, text, text_length);
    case 1:
      if (text_length < pattern_length) return false;
      return rule_string_test(op, pattern, pattern_length, text, pattern_length);
    case 2: {
      if (text_length > 32) return false;
      char upper[32];
      for (int i = 0; i < text_length; ++i) upper[i] = static_cast<char>(text[i] & 0xdf);
      return rule_string_test(op, pattern, pattern_length, upper, text_length);
    }
    case 3: {
      if (pattern_length < 1) return false;
      int count = static_cast<unsigned char>(pattern[0]);
      if (op == 7) {
        if (count > text_length) count = text_length;
      } else if (text_length < count) {
        return false;
      }
      return rule_string_test(op, pattern + 1, pattern_length - 1, text, count);
    }
    case 4: {
      if (pattern_length < 1) return false;
      int count = static_cast<unsigned char>(pattern[0]);
      if (count > text_length) count = text_length;
      return rule_string_test(op, pattern + 1, pattern_length - 1, text + text_length - count, count);
    }
    default: return false;
  }
}

bool rule_number_test(int op, std::uint16_t value, std::uint16_t reference) {
  switch (op) {
    case 4: return value < reference;
    case 5: return value > reference;
    case 6: return value == reference;
    case 8: return value != reference;
    default: return false;
  }
}

std::uint32_t rule_match_node(tfe_env* env, rule_interpreter* it, std::uint32_t offset, int deepest, int depth) {
  fe_stream* s = it->current;
  if (depth > max_depth || !inside(s, offset, 3)) {
    env->status = 0;
    return 0;
  }
  s->pos = s->base + offset;
  const std::uint8_t test = stream_read_u8(env, s);
  const std::uint8_t flags = stream_read_u8(env, s);
  stream_read_u8(env, s);
  std::uint8_t child_count = 0;
  std::uint16_t child = 0;
  std::uint16_t value = 0;
  std::uint8_t priority = 0;
  std::uint16_t action = 0;
  std::uint32_t size = 3;
  if (flags & 8) {
    child_count = stream_read_u8(env, s);
    child = stream_read_u16(env, s);
    size += 3;
  }
  if (flags & 4) {
    value = stream_read_u16(env, s);
    size += 2;
  }
  if (flags & 2) {
    priority = stream_read_u8(env, s);
    action = stream_read_u16(env, s);
    size += 3;
    if (!inside(s, action, 1)) env->status = 0;
  }
  if (env->status == 0 || !inside(s, offset, size)) {
    env->status = 0;
    return 0;
  }
  token_window* w = &it->window;
  const int p = (test >> 4) - 1;
  const int condition = test & 15;
  const int op = flags >> 4;
  bool ok = false;
  if (condition == 15) {
    ok = rule_number_test(op, w->rule_state, value);
  } else if (p >= 0 && p < w->count) {
    const int slot = w->first + p;
    const int type = w->type[slot];
    const char* text = window_text(w, slot);
    const int length = w->length[slot];
    switch (condition) {
      case 0: ok = true; break;
      case 1: ok = type == tok_digits; break;
      case 2: ok = type == tok_symbol; break;
      case 3: ok = type == tok_letters; break;
      case 4: ok = type == tok_hanzi; break;
      case 5: ok = type == tok_digits || type == tok_decimal; break;
      case 6:
        if (type != tok_letters) break;
        for (const auto& row : month_rows) {
          if (!upper_equal(text, length, row.name)) continue;
          ok = true;
          if (it->internal == 0) {
            it->candidate_text = row.chinese;
            it->candidate_length = static_cast<std::uint8_t>(slen(row.chinese));
          } else if (it->internal == 1) {
            it->candidate_text = row.english;
            it->candidate_length = static_cast<std::uint8_t>(slen(row.english));
          }
          break;
        }
        break;
      case 7:
        if (type != tok_letters) break;
        for (const auto& row : unit_rows) {
          const bool equal = row.exact ? bytes_compare(text, length, row.symbol, slen(row.symbol)) == 0
                                       : upper_equal(text, length, row.symbol);
          if (!equal) continue;
          ok = true;
          it->candidate_text = row.chinese;
          it->candidate_length = static_cast<std::uint8_t>(slen(row.chinese));
          break;
        }
        break;
      case 8: case 9: case 10: case 11: case 12: {
        if (!inside(s, value, 1)) {
          env->status = 0;
          return 0;
        }
        s->pos = s->base + value;
        const std::uint8_t n = stream_read_u8(env, s);
        if (env->status == 0 || !inside(s, value + 1u, n)) {
          env->status = 0;
          return 0;
        }
        char pattern[256];
        if (stream_read_bytes(env, s, pattern, n) == 0) return 0;
        ok = rule_string_predicate(condition - 8, op, pattern, n, text, length);
        break;
      }
      case 13: ok = rule_number_test(op, static_cast<std::uint16_t>(length), value); break;
      case 14: ok = rule_number_test(op, static_cast<std::uint16_t>(dec_to_int(text, length)), value); break;
      default: break;
    }
  }
  if (!ok) return size;
  if (p > deepest) deepest = p;
  if ((flags & 2) && priority > it->best_priority) {
    it->to_consume = static_cast<std::uint8_t>(deepest + 1);
    it->action = action;
    it->best_priority = priority;
    if (it->candidate_text != nullptr) {
      it->chosen_text = it->candidate_text;
      it->chosen_length = it->candidate_length;
      it->candidate_text = nullptr;
      it->candidate_length = 0;
    }
  }
  std::uint32_t at = child;
  for (int i = 0; i < child_count; ++i) {
    const std::uint32_t n = rule_match_node(env, it, at, deepest, depth + 1);
    if (n == 0) return 0;
    at += n;
  }
  return size;
}

void rule_match_all(tfe_env* env, rule_interpreter* it) {
  it->best_priority = 0;
  it->to_consume = 0;
  it->action = 0;
  it->candidate_text = nullptr;
  it->candidate_length = 0;
  std::uint32_t at = 5;
  for (int i = 0; i < it->roots && env->status != 0; ++i) {
    const std::uint32_t n = rule_match_node(env, it, at, -1, 0);
    if (n == 0) break;
    at += n;
  }
  it->window.rule_state = 0;
}

bool rule_run_program(tfe_env* env, rule_interpreter* it, const unsigned char* program, int n) {
  token_window* w = &it->window;
  const bool english = it->internal == 1;
  int i = 0;
  while (i < n && env->status != 0) {
    const int op = program[i] >> 4;
    const int a = program[i] & 15;
    const int left = n - i - 1;  // program bytes after the opcode
    const bool live = a < w->count;
    const char* text = live ? window_text(w, w->first + a) : nullptr;
    const int length = live ? w->length[w->first + a] : 0;
    int used = 1;
    auto need = [&](int extra) { return extra <= left; };
    if (english) {
      switch (op) {
        case 0: if (live) emit(env, it, 3, text, length); break;
        case 1: if (live) emit(env, it, 4, text, length); break;
        case 2:
          if (!need(a)) return true;
          emit(env, it, 4, reinterpret_cast<const char*>(program + i + 1), a);
          used = 1 + a;
          break;
        case 3: if (live) en_apply_number_strategy(env, it, 5, text, length); break;
        case 4: if (live) en_apply_number_strategy(env, it, 7, text, length); break;
        case 5:
          if (!need(a)) return true;
          join_tokens(env, it, program + i + 1, a, 7, true);
          used = 1 + a;
          break;
        case 6: if (live) emit(env, it, 2, text, length < 2 ? length : 2); break;
        case 7:
          if (!need(2 * a)) return true;
          if (a > 0) emit(env, it, 2, reinterpret_cast<const char*>(program + i + 1), 2);
          used = 1 + 2 * a;
          break;
        case 8: if (it->chosen_text != nullptr) emit(env, it, 4, it->chosen_text, it->chosen_length); break;
        case 9: if (live) emit(env, it, 12, text, length); break;
        case 10: w->rule_state = static_cast<std::uint8_t>(a); break;
        case 11: if (live) en_apply_number_strategy(env, it, 8, text, length); break;
        case 12: if (live) en_read_year(env, it, a); break;
        case 13: if (live) en_read_month(env, it, a); break;
        case 14: if (live) en_spell_token(env, it, a); break;
        default: return true;  // no handler: the program ends
      }
    } else {
      switch (op) {
        case 0: if (live) emit(env, it, 3, text, length); break;
        case 1: {
          if (!need(2 * a)) return true;
          const bool hash_number = w->count >= 2 && w->length[w->first] == 2 &&
                                   static_cast<unsigned char>(window_text(w, w->first)[0]) == 0xa3 &&
                                   static_cast<unsigned char>(window_text(w, w->first)[1]) == 0xa3 &&
                                   w->type[w->first + 1] == tok_digits;
          if (!hash_number) emit(env, it, 3, reinterpret_cast<const char*>(program + i + 1), 2 * a);
          used = 1 + 2 * a;
          break;
        }
        case 2: if (live) emit(env, it, 4, text, length); break;
        case 3:
          if (!need(a)) return true;
          emit(env, it, 4, reinterpret_cast<const char*>(program + i + 1), a);
          used = 1 + a;
          break;
        case 4: if (live) emit(env, it, 5, text, length); break;
        case 5: if (live) emit(env, it, 6, text, length); break;
        case 6: if (live) emit(env, it, 7, text, length); break;
        case 7:
          if (!need(a)) return true;
          join_tokens(env, it, program + i + 1, a, 7, false);
          used = 1 + a;
          break;
        case 8: if (live) emit(env, it, 2, text, length < 2 ? length : 2); break;
        case 9:
          if (!need(2 * a)) return true;
          if (a > 0) emit(env, it, 2, reinterpret_cast<const char*>(program + i + 1), 2);
          used = 1 + 2 * a;
          break;
        case 10: if (it->chosen_text != nullptr) emit(env, it, 3, it->chosen_text, it->chosen_length); break;
        case 11: {
          if (!need(1)) return true;
          const int skip = program[i + 1];
          if (live && skip < length) emit(env, it, 3, text + skip, length - skip);
          used = 2;
          break;
        }
        case 12: if (live) emit(env, it, 12, text, length); break;
        case 13: w->rule_state = static_cast<std::uint8_t>(a); break;
        default: return true;
      }
    }
    i += used;
  }
  return env->status != 0;
}
