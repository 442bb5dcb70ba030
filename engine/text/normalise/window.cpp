#include "engine/text/normalise/window.h"

#include <cstring>

#include "engine/framework/bytes.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/text_input.h"

namespace {

bool is_sym(const token_window* w, int slot, unsigned char lead, unsigned char trail) {
  if (w->type[slot] != tok_symbol || w->length[slot] != 2) return false;
  const auto* t = reinterpret_cast<const unsigned char*>(window_text(w, slot));
  return t[0] == lead && t[1] == trail;
}
bool is_letters(const token_window* w, int slot) { return w->type[slot] == tok_letters; }
bool is_pinyin_letters(const token_window* w, int slot) {
  return w->type[slot] == tok_letters || w->type[slot] == tok_pinyin;
}
char last_byte(const token_window* w, int slot) {
  return w->length[slot] > 0 ? window_text(w, slot)[w->length[slot] - 1] : 0;
}

// The letter and tone digit of a tone-marked pinyin letter; `wide` adds ü (v5) and a (a5).
bool tone_letter(const token_window* w, int slot, bool wide, char* letter, char* digit) {
  if (w->type[slot] != tok_symbol || w->length[slot] != 2) return false;
  const auto* t = reinterpret_cast<const unsigned char*>(window_text(w, slot));
  if (t[0] != 0xa8) return false;
  if (t[1] >= 0xa1 && t[1] <= 0xb8) {
    *letter = "aeiouv"[(t[1] - 0xa1) / 4];
    *digit = static_cast<char>('1' + (t[1] - 0xa1) % 4);
    return true;
  }
  if (!wide) return false;
  if (t[1] == 0xb9 || t[1] == 0xbb) {
    *letter = t[1] == 0xb9 ? 'v' : 'a';
    *digit = '5';
    return true;
  }
  return false;
}

// Replaces old_n bytes at `at` inside the slot's text with new_n bytes; later text and slots move.
// False (nothing changed) when the buffer has no room.
bool edit(token_window* w, int slot, int at, int old_n, const char* bytes, int new_n) {
  const int delta = new_n - old_n;
  const int live_end = w->consumed + w->used;
  if (live_end + delta > window_text_size) return false;
  const int p = w->offset[slot] + at;
  std::memmove(w->text + p + new_n, w->text + p + old_n, static_cast<std::size_t>(live_end - (p + old_n)));
  if (new_n > 0) std::memcpy(w->text + p, bytes, static_cast<std::size_t>(new_n));
  w->length[slot] = static_cast<std::uint16_t>(w->length[slot] + delta);
  for (int s = slot + 1; s < w->first + w->count; ++s) w->offset[s] = static_cast<std::uint16_t>(w->offset[s] + delta);
  w->used = static_cast<std::uint16_t>(w->used + delta);
  return true;
}

// Joins the contiguous slots a..b into slot a; later slots move down.
void join(token_window* w, int a, int b, std::uint8_t type) {
  const int last = w->first + w->count - 1;
  w->length[a] = static_cast<std::uint16_t>(w->offset[b] + w->length[b] - w->offset[a]);
  w->end[a] = w->end[b];
  w->type[a] = type;
  const int gone = b - a;
  for (int s = b + 1; s <= last; ++s) {
    const int d = s - gone;
    w->type[d] = w->type[s];
    w->offset[d] = w->offset[s];
    w->length[d] = w->length[s];
    w->start[d] = w->start[s];
    w->end[d] = w->end[s];
  }
  for (int s = last - gone + 1; s <= last; ++s) w->type[s] = tok_end;
  w->count = static_cast<std::uint8_t>(w->count - gone);
}

// Rule 1: letters, an apostrophe or hyphen, letters become one word.
bool merge_apostrophe(token_window* w) {
  if (w->count < 3) return false;
  const int n = w->first + w->count - 1;
  if (!is_letters(w, n - 2) || !is_letters(w, n)) return false;
  const bool apostrophe = is_sym(w, n - 1, 0xa3, 0xa7);
  if (!apostrophe && !is_sym(w, n - 1, 0xa3, 0xad)) return false;
  const char b = apostrophe ? '\'' : '-';
  if (!edit(w, n - 1, 0, 2, &b, 1)) return false;
  join(w, n - 2, n, tok_letters);
  return true;
}

// Rule 2: a plural's apostrophe before a space is dropped (it becomes a space).
void merge_plural_apostrophe(token_window* w) {
  if (w->count < 3) return;
  const int n = w->first + w->count - 1;
  if (is_letters(w, n - 2) && (last_byte(w, n - 2) | 0x20) == 's' && is_sym(w, n - 1, 0xa3, 0xa7) &&
      is_sym(w, n, 0xa1, 0xa1)) {
    w->text[w->offset[n - 1]] = static_cast<char>(0xa1);
    w->text[w->offset[n - 1] + 1] = static_cast<char>(0xa1);
  }
}

// Rule 3: o, apostrophe, hyphen, letters (o'-...).
void merge_o_apostrophe(token_window* w) {
  if (w->count < 4) return;
  const int n = w->first + w->count - 1;
  if (!is_letters(w, n - 3) || (last_byte(w, n - 3) | 0x20) != 'o' || !is_sym(w, n - 2, 0xa3, 0xa7) ||
      !is_sym(w, n - 1, 0xa3, 0xad) || !is_letters(w, n))
    return;
  const char q = '\'';
  const char h = '-';
  if (!edit(w, n - 2, 0, 2, &q, 1)) return;
  if (!edit(w, n - 1, 0, 2, &h, 1)) return;
  join(w, n - 3, n, tok_letters);
}

// Rule 4: a tone-marked vowel (second newest) becomes a syllable with its neighbours' letters.
void merge_tone_vowel(token_window* w) {
  if (w->count < 2 || w->pinyin_input != 0) return;
  const int n = w->first + w->count - 1;
  const int v = n - 1;
  char letter = 0;
  char digit = 0;
  if (!tone_letter(w, v, false, &letter, &digit)) return;
  const bool before = v > w->first;
  if (before && is_sym(w, v - 1, 0xa3, 0xbd)) return;
  if (before && is_letters(w, v - 1) && v - 1 > w->first && is_sym(w, v - 2, 0xa3, 0xbd)) return;
  const int from = before && is_letters(w, v - 1) ? v - 1 : v;
  const int to = is_letters(w, n) ? n : v;
  if (!edit(w, v, 0, 2, &letter, 1)) return;
  if (!edit(w, to, w->length[to], 0, &digit, 1)) return;
  join(w, from, to, tok_syllable);
}

// Rule 5: Chinese characters, "［", "＝", pinyin, "］" become the characters and one annotation.
void merge_annotation(token_window* w) {
  if (w->count < 4) return;
  const int n = w->first + w->count - 1;
  if (!is_sym(w, n, 0xa3, 0xdd)) return;
  for (int open = n - 2; open >= n - 5 && open > w->first; --open) {
    if (!is_sym(w, open, 0xa3, 0xdb) || w->type[open - 1] != tok_hanzi || !is_sym(w, open + 1, 0xa3, 0xbd)) continue;
    const int a = open + 2;
    const int inner = n - a;  // 1..3 tokens of pinyin
    if (inner < 1 || inner > 3) return;
    char letter = 0;
    char digit = 0;
    int vowel = -1;
    if (inner == 1 && tone_letter(w, a, true, &letter, &digit)) vowel = a;
    if (inner == 2 && is_letters(w, a) && tone_letter(w, a + 1, true, &letter, &digit)) vowel = a + 1;
    if (inner == 2 && vowel < 0 && tone_letter(w, a, true, &letter, &digit) && is_letters(w, a + 1)) vowel = a;
    if (inner == 3 && is_letters(w, a) && tone_letter(w, a + 1, true, &letter, &digit) && is_letters(w, a + 2))
      vowel = a + 1;
    if (vowel < 0) return;
    if (!edit(w, vowel, 0, 2, &letter, 1)) return;
    if (!edit(w, n - 1, w->length[n - 1], 0, &digit, 1)) return;
    join(w, open, n, tok_annotation);
    return;
  }
}

bool is_year_month(const token_window* w, int d1, int d2) {
  if (w->length[d1] != 4 || w->length[d2] != 2) return false;
  const int y = dec_to_int(window_text(w, d1), 4);
  const int m = dec_to_int(window_text(w, d2), 2);
  return y > 1000 && y < 3000 && m >= 1 && m <= 12;
}

// Rule 6: digits, "．", digits become a decimal number once two more tokens follow, or one when it
// ends the input; at the end of the input a number followed by one last token (a closing mark)
// and the end is joined too.
bool merge_decimal_at(token_window* w, int ahead) {
  if (w->count < 3 + ahead) return false;
  const int n = w->first + w->count - 1;
  const int d1 = n - ahead - 2;
  if (w->type[d1] != tok_digits || !is_sym(w, d1 + 1, 0xa3, 0xae) || w->type[d1 + 2] != tok_digits) return false;
  if (d1 > w->first && is_sym(w, d1 - 1, 0xa3, 0xae)) return false;
  const bool year_month = is_year_month(w, d1, d1 + 2);
  if (year_month && d1 > w->first && is_sym(w, d1 - 1, 0xa3, 0xa8)) return false;
  if (ahead == 2) {
    if (is_sym(w, d1 + 3, 0xa3, 0xae) && w->type[d1 + 4] == tok_digits) return false;
    if (year_month && is_sym(w, d1 + 3, 0xa3, 0xa9)) return false;
  }
  const char point = '.';
  if (!edit(w, d1 + 1, 0, 2, &point, 1)) return false;
  join(w, d1, d1 + 2, tok_decimal);
  return true;
}

void merge_decimal(token_window* w) {
  const bool at_end = w->end_of_input != 0;
  if (at_end && merge_decimal_at(w, 1)) return;
  merge_decimal_at(w, 2);
}

// Rule 7: letters followed by one tone digit (pinyin input).
void merge_tone_digit(token_window* w) {
  if (w->count < 3 || w->pinyin_input == 0) return;
  const int n = w->first + w->count - 1;
  if (w->type[n - 1] == tok_digits && w->length[n - 1] == 1 && is_pinyin_letters(w, n - 2)) {
    const char d = window_text(w, n - 1)[0];
    if (d >= '1' && d <= '5') join(w, n - 2, n - 1, tok_syllable);
  }
}

// Rule 8: a GBK pinyin letter among the newest tokens joins its letter neighbours (pinyin input).
void merge_pinyin_letter(token_window* w) {
  if (w->count < 2 || w->pinyin_input == 0) return;
  const int n = w->first + w->count - 1;
  for (int v = n - 1; v >= n - 2 && v >= w->first; --v) {
    char letter = 0;
    char digit = 0;
    if (!tone_letter(w, v, true, &letter, &digit)) continue;
    const bool left = v > w->first && is_pinyin_letters(w, v - 1);
    const bool right = v < n && is_pinyin_letters(w, v + 1);
    const int from = left ? v - 1 : v;
    const int to = right ? v + 1 : v;
    if (!edit(w, v, 0, 2, &letter, 1)) return;
    if (!edit(w, to, w->length[to], 0, &digit, 1)) return;
    join(w, from, to, tok_syllable);
    return;
  }
}

// Pinyin input: primes, colons after numbers, theta, brackets and letters take their pinyin forms.
int pinyin_input_rule(token_window* w, int type, char* text, int* n) {
  if (type == tok_letters) return tok_pinyin;
  if (type != tok_symbol || *n != 2) return type;
  const auto a = static_cast<unsigned char>(text[0]);
  const auto b = static_cast<unsigned char>(text[1]);
  const unsigned code = (a << 8) | b;
  if (code == 0xa1e4 || code == 0xa1af || code == 0xa3a7 || code == 0xa3e0) {
    text[0] = static_cast<char>(0xcd);
    *n = 1;
    return tok_pinyin;
  }
  if (code == 0xa1c3 || code == 0xa3ba) {
    const int last = w->first + w->count - 1;
    const int t = w->count > 0 ? w->type[last] : -1;
    if (t == 4 || t == 9 || t == 14) {
      text[0] = static_cast<char>(0xcf);
      *n = 1;
      return tok_pinyin;
    }
    return type;
  }
  if (code == 0xa6c8) {
    text[0] = static_cast<char>(0xcc);
    *n = 1;
    return tok_pinyin;
  }
  if (code == 0xa3a8 || code == 0xa3a9) {
    *n = 0;
    return tok_pinyin;
  }
  return type;
}

void run_merge_rules(token_window* w) {
  while (merge_apostrophe(w)) {
  }
  merge_plural_apostrophe(w);
  merge_o_apostrophe(w);
  merge_tone_vowel(w);
  merge_annotation(w);
  merge_decimal(w);
  merge_tone_digit(w);
  merge_pinyin_letter(w);
}

void move_text_down(token_window* w) {
  if (w->consumed == 0) return;
  std::memmove(w->text, w->text + w->consumed, w->used);
  for (int s = w->first; s < w->first + w->count; ++s)
    w->offset[s] = static_cast<std::uint16_t>(w->offset[s] - w->consumed);
  w->consumed = 0;
}

}  // namespace

void window_reset(token_window* w) {
  w->end_of_input = 0;
  w->first = 0;
  w->count = 0;
  w->consumed = 0;
  w->used = 0;
  std::memset(w->type, 0, sizeof(w->type));
}

void window_fill(tfe_env* env, token_window* w) {
  if (w->end_of_input != 0) return;
  int slot = w->first + w->count;
  while (slot < window_slots && env->status != 0) {
    const int room = window_text_size - (w->consumed + w->used);
    if (room < 2) break;
    const auto position = static_cast<std::uint32_t>(fe_call(env, w->input, input_position));
    w->start[slot] = position;
    char* at = w->text + w->consumed + w->used;
    int n = room;
    int type = static_cast<int>(fe_call(env, w->input, input_decode, reinterpret_cast<fe_word>(at),
                                        reinterpret_cast<fe_word>(&n)));
    if (env->status == 0) return;
    if (n > 0 && type != 0) {
      if (w->pinyin_input != 0) type = pinyin_input_rule(w, type, at, &n);  // may leave an empty token
      w->used = static_cast<std::uint16_t>(w->used + n);
      const int last = slot - 1;
      if (w->count > 0 && type != tok_symbol && type == w->type[last] && n > 0) {
        w->length[last] = static_cast<std::uint16_t>(w->length[last] + n);
      } else {
        w->type[slot] = static_cast<std::uint8_t>(type);
        w->offset[slot] = static_cast<std::uint16_t>(at - w->text);
        w->length[slot] = static_cast<std::uint16_t>(n);
        w->start[slot] = position;
        ++w->count;
      }
      w->end[w->first + w->count - 1] = static_cast<std::uint32_t>(fe_call(env, w->input, input_position));
    } else {
      w->type[slot] = tok_end;
      w->offset[slot] = static_cast<std::uint16_t>(w->consumed + w->used);
      w->length[slot] = 0;
      w->end[slot] = position;
      ++w->count;
      w->end_of_input = -1;
    }
    run_merge_rules(w);
    slot = w->first + w->count;
    if (w->end_of_input != 0) break;
  }
}

void window_consume(tfe_env*, token_window* w, int n) {
  for (int i = 0; i < n && w->count > 0; ++i) {
    const int s = w->first;
    w->consumed = static_cast<std::uint16_t>(w->consumed + w->length[s]);
    w->used = static_cast<std::uint16_t>(w->used - w->length[s]);
    ++w->first;
    --w->count;
  }
  if (w->consumed > 128) move_text_down(w);
}

void window_compact(token_window* w) {
  const int f = w->first;
  if (f != 0) {
    for (int s = 0; s < w->count; ++s) {
      w->type[s] = w->type[s + f];
      w->offset[s] = w->offset[s + f];
      w->length[s] = w->length[s + f];
      w->start[s] = w->start[s + f];
      w->end[s] = w->end[s + f];
      w->flags[s] = w->flags[s + f];
    }
    for (int s = w->count; s < window_slots; ++s) w->type[s] = tok_end;
  }
  w->first_unmarked = w->first_unmarked > f ? static_cast<std::uint8_t>(w->first_unmarked - f) : 0;
  std::memset(w->flags + w->first_unmarked, 0, static_cast<std::size_t>(window_slots - w->first_unmarked));
  w->first = 0;
  if (w->count > 0) move_text_down(w);
}

void window_mark_begin(token_window* w) {
  w->first_unmarked = w->first;
  w->decision = 0;
  w->chinese_seen = 0;
}
