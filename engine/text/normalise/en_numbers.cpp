/*
 * Turns digit strings and window tokens into English words and sends them one at a time to the
 * interpreter's pipeline. The functions that take a token number or a strategy pass text and a
 * kind to en_emit, which picks the digit, number or ordinal reader; finished words go straight
 * through out. The readers know their output only as a callback, here sink_word. A failed send
 * shows in the environment's status, so the status is tested between sends and the remaining words
 * are dropped.
 */
#include "engine/text/normalise/en_numbers.h"

#include <cstring>

#include "engine/framework/bytes.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/interpreter.h"

namespace {

// Rows: 0-20 their values, 21-27 thirty to ninety, 28 hundred, 29 thousand, 30 million, 31 billion.
constexpr const char* cardinal[32] = {
    "zero",    "one",     "two",     "three",    "four",    "five",     "six",      "seven",
    "eight",   "nine",    "ten",     "eleven",   "twelve",  "thirteen", "fourteen", "fifteen",
    "sixteen", "seventeen", "eighteen", "nineteen", "twenty", "thirty",  "forty",    "fifty",
    "sixty",   "seventy", "eighty",  "ninety",   "hundred", "thousand", "million",  "billion"};
// Row for row the same numbers as cardinal, because a held row may be looked up in either table.
constexpr const char* ordinal_forms[32] = {
    "zeroth",     "first",       "second",      "third",       "fourth",     "fifth",      "sixth",
    "seventh",    "eighth",      "ninth",       "tenth",       "eleventh",   "twelfth",    "thirteenth",
    "fourteenth", "fifteenth",   "sixteenth",   "seventeenth", "eighteenth", "nineteenth", "twentieth",
    "thirtieth",  "fortieth",    "fiftieth",    "sixtieth",    "seventieth", "eightieth",  "ninetieth",
    "hundredth",  "thousandth",  "millionth",   "billionth"};
constexpr int row_hundred = 28;
constexpr int row_thousand = 29;
constexpr int row_billion = 31;

// Indexed by the tens digit: 1990 takes row 9, nineties, and 1900 takes row 0, for nineteen
// hundreds.
constexpr const char* decade_word[10] = {"hundreds", "tens",     "twenties", "thirties",  "forties",
                                         "fifties",  "sixties",  "seventies", "eighties", "nineties"};
// Indexed by the month number, so row 0 is a filler that the range check in en_read_month keeps
// out of reach.
constexpr const char* month_word[13] = {"",     "January", "February", "March",     "April",   "May",     "June",
                                        "July", "August",  "September", "October", "November", "December"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
int len(const char* s) { return static_cast<int>(std::strlen(s)); }
bool failed(const tfe_env* env) { return env->status == 0; }

// The held-back last word of en_read_integer.
struct integer_reader {
  tfe_env* env;
  en_word_fn word;
  void* user;
  // Row of the held word, -1 for none. Only the end of the number shows which word is last and so
  // takes the ordinal form.
  int pending = -1;

  // Sends the pending cardinal word, if any; false once the sink failed.
  bool flush() {
    if (pending >= 0) {
      const char* w = cardinal[pending];
      pending = -1;
      word(env, user, w, len(w));
    }
    return !failed(env);
  }
  // Does not look at the held word, so callers flush first; otherwise the words would come out in
  // the wrong order.
  bool send(const char* w) {
    word(env, user, w, len(w));
    return !failed(env);
  }
  // Emits the pending word, then holds `row`.
  bool hold(int row) {
    if (!flush()) return false;
    pending = row;
    return true;
  }
};

// Gives en_word_out the shape of en_word_fn, with the pipeline as the user pointer.
void sink_word(tfe_env* env, void* sink, const char* word, int length) { en_word_out(env, sink, word, length); }

void out(tfe_env* env, rule_interpreter* it, int kind, const char* text, int length) {
  fe_call(env, it->pipeline, 3, kind, reinterpret_cast<fe_word>(text), length);
}

// Slot of token k when it lies in the window, else -1.
int token_slot(const rule_interpreter* it, int k) {
  if (k < 0 || k >= it->window.count) return -1;
  return it->window.first + k;
}

bool is_s_letter(const token_window* w, int slot) {
  return w->type[slot] == tok_letters && w->length[slot] >= 1 &&
         (window_text(w, slot)[0] == 's' || window_text(w, slot)[0] == 'S');
}

}  // namespace

void en_word_out(tfe_env* env, void* sink, const char* word, int length) {
  // With -1 the length is measured here, so such a word must end in a NUL.
  if (length == -1) {
    fe_call(env, sink, 3, 14, reinterpret_cast<fe_word>(word), len(word));
  } else {
    fe_call(env, sink, 3, 4, reinterpret_cast<fe_word>(word), length);
  }
}

void en_read_digits(tfe_env* env, const char* text, int zero_is_word, int count, en_word_fn word, void* user) {
  int remaining = 0;
  for (int i = 0; i < count; ++i) remaining += is_digit(text[i]) ? 1 : 0;
  int counter = 0;
  for (int i = 0; i < count; ++i) {
    if (!is_digit(text[i])) continue;
    const int d = text[i] - '0';
    const char* w = (d == 0 && zero_is_word == 0) ? "O" : cardinal[d];
    ++counter;
    // The fourth digit of a group opens a new one only if at least 3 digits are left, itself
    // included. 1234567 reads 123 4567: at the 4 there are 4 left, at the 7 only 1. The counter
    // then runs on past 4, so the tail is not split again and eight digits read 3 + 5.
    if (counter == 4 && remaining >= 3) {
      word(env, user, w, -1);
      counter = 1;
    } else {
      word(env, user, w, len(w));
    }
    --remaining;
    if (failed(env)) return;
  }
}

void en_read_integer(tfe_env* env, const char* text, int length, en_word_fn word, void* user, int ordinal) {
  integer_reader r{env, word, user};
  // Positions of the digits; anything else in the string is skipped.
  int n = 0;
  for (int i = 0; i < length; ++i) n += is_digit(text[i]) ? 1 : 0;
  if (n == 0) {
    const char* w = ordinal ? ordinal_forms[0] : cardinal[0];
    word(env, user, w, len(w));
    return;
  }
  int at = 0;  // byte position in text
  // Needs no end check: the loop below takes exactly the n digits counted above.
  auto next_digit = [&]() {
    while (!is_digit(text[at])) ++at;
    return text[at++] - '0';
  };
  int done = 0;  // digits consumed
  bool first = true;
  while (done < n) {
    // The first group takes the odd digits. 1234 gives sizes 1 and 3: one and thousand are held in
    // turn, then two is sent, hundred held, "and" sent, thirty and four held. Four is left over as
    // the last word and becomes fourth for an ordinal.
    const int size = first ? ((n - 1) % 3) + 1 : 3;
    int g[3] = {0, 0, 0};
    for (int i = 3 - size; i < 3; ++i) g[i] = next_digit();
    done += size;
    const int h = g[0], t = g[1];
    int u = g[2];
    const int rest = n - done;
    bool tens_units = false;
    if (size == 3 && h != 0) {
      if (!r.flush() || !r.send(cardinal[h])) return;
      r.pending = row_hundred;
      if (t != 0 || u != 0) {
        if (!r.flush() || !r.send("and")) return;
        tens_units = true;
      }
    } else if (t != 0 || u != 0) {
      // A last group without hundreds needs its own "and": 1005 reads one thousand and five, but
      // 1005000 reads one million five thousand.
      if (!first && rest == 0) {
        if (!r.flush() || !r.send("and")) return;
      }
      tens_units = true;
    }
    if (tens_units) {
      // Ten to nineteen have rows of their own, so 15 gives u = 15 and 10 gives u = 10. The other
      // tens sit at 18 + t: t = 2 is row 20, twenty, and t = 9 is row 27, ninety.
      if (t == 1) u += 10;
      if (t >= 2 && !r.hold(18 + t)) return;
      if (u != 0 && !r.hold(u)) return;
    }
    const bool zeros = h == 0 && t == 0 && g[2] == 0;
    // The scale follows from the digits still to come: 3 give row 29, thousand, and 6 give row 30,
    // million. A group of zeros names no scale.
    if (!zeros && rest % 9 != 0) {
      if (!r.hold(row_thousand + ((rest / 3) % 3) - 1)) return;
    }
    first = false;
    if (rest == 0) break;
    // Billion multiplies everything before it, so it is held even after a group of zeros: 1
    // followed by twelve zeros reads one thousand billion.
    if (rest % 9 == 0 && !r.hold(row_billion)) return;
  }
  if (r.pending >= 0) {
    const char* w = ordinal ? ordinal_forms[r.pending] : cardinal[r.pending];
    word(env, user, w, len(w));
  }
}

void en_read_number(tfe_env* env, const char* text, int length, en_word_fn word, void* user) {
  // A plain 0 ends up as the empty string, which en_read_integer reads as zero.
  while (length > 0 && *text == '0') {
    ++text;
    --length;
  }
  // Both .5 and 0.5 arrive here as .5 and read zero point five.
  if (length >= 2 && text[0] == '.') {
    word(env, user, "zero", 4);
    if (failed(env)) return;
    word(env, user, "point", 5);
    if (failed(env)) return;
    en_read_digits(env, text + 1, 1, length - 1, word, user);
    return;
  }
  int point = 0;
  while (point < length && text[point] != '.') ++point;
  en_read_integer(env, text, point, word, user, 0);
  if (failed(env) || point >= length) return;
  word(env, user, "point", 5);
  if (failed(env)) return;
  en_read_digits(env, text + point + 1, 1, length - point - 1, word, user);
}

void en_read_ordinal(tfe_env* env, const char* text, int length, en_word_fn word, void* user) {
  // Leading zeros are dropped as for a number, so that "0" and "000" read zeroth (the empty
  // string's row) and "007" reads seventh, not an "and" before it.
  while (length > 0 && *text == '0') {
    ++text;
    --length;
  }
  en_read_integer(env, text, length, word, user, 1);
}

void en_emit(tfe_env* env, rule_interpreter* it, int kind, const char* text, int length) {
  switch (kind) {
    // An en_zero_reading of 0 makes the digit 0 read zero; any other value makes it O.
    case 5: en_read_digits(env, text, it->en_zero_reading == 0 ? 1 : 0, length, &sink_word, it->pipeline); break;
    case 7: en_read_number(env, text, length, &sink_word, it->pipeline); break;
    case 8: en_read_ordinal(env, text, length, &sink_word, it->pipeline); break;
    default: out(env, it, kind, text, length); break;
  }
}

void en_apply_number_strategy(tfe_env* env, rule_interpreter* it, int kind, const char* text, int length) {
  int s = it->number_strategy;
  // The range 0x10001 wins over strategy 2, just as 0x10002 wins over strategy 1 below.
  if (it->text_range == 0x10001) s = 1;
  if (it->text_range == 0x10002 || s == 2) {
    if (kind == 5) kind = 7;
    en_emit(env, it, kind, text, length);
    return;
  }
  // 3.14 goes out as the digits 3, the word point and the digits 14. The byte at i is dropped as
  // the separator, and digit grouping starts afresh after it. Ordinals (kind 8) keep their
  // reading.
  if (s == 1 && kind == 7) {
    int i = 0;
    while (i < length && is_digit(text[i])) ++i;
    if (i == length) {
      en_emit(env, it, 5, text, length);
      return;
    }
    en_emit(env, it, 5, text, i);
    if (failed(env)) return;
    out(env, it, 4, "point", 5);
    if (failed(env)) return;
    en_emit(env, it, 5, text + i + 1, length - i - 1);
    return;
  }
  en_emit(env, it, kind, text, length);
}

int en_read_decade(tfe_env* env, rule_interpreter* it, int k) {
  const token_window* w = &it->window;
  const int p = token_slot(it, k);
  if (p < 0) return 0;
  // Bounds each look at p + 1 and p + 2 below.
  const int after = it->window.count - k - 1;  // tokens after p in the window
  const char* t = window_text(w, p);
  if (w->type[p] == tok_digits && w->length[p] == 4 && t[3] == '0' && is_digit(t[2])) {
    bool match = after >= 1 && w->type[p + 1] == tok_letters && w->length[p + 1] == 1 && is_s_letter(w, p + 1);
    if (!match && after >= 2 && w->type[p + 1] == tok_symbol && w->length[p + 1] == 2) {
      const auto* a = reinterpret_cast<const unsigned char*>(window_text(w, p + 1));
      match = a[0] == 0xa3 && a[1] == 0xa7 && is_s_letter(w, p + 2);
    }
    if (match) {
      en_emit(env, it, 7, t, 2);
      // -1 even though the send failed: the pattern matched, and en_read_year must not read the
      // token a second time.
      if (failed(env)) return -1;
      const char* d = decade_word[t[2] - '0'];
      out(env, it, 4, d, len(d));
      return -1;
    }
  }
  // The short form: a symbol token, two digits ending in 0, then s. With 90 it reads nineties.
  if (w->type[p] == tok_symbol && after >= 2 && w->type[p + 1] == tok_digits && w->length[p + 1] == 2 &&
      is_digit(window_text(w, p + 1)[0]) && window_text(w, p + 1)[1] == '0' && w->length[p + 2] == 1 &&
      is_s_letter(w, p + 2)) {
    const char* d = decade_word[window_text(w, p + 1)[0] - '0'];
    out(env, it, 4, d, len(d));
    return -1;
  }
  return 0;
}

void en_read_year(tfe_env* env, rule_interpreter* it, int k) {
  if (en_read_decade(env, it, k) != 0) return;
  const int p = token_slot(it, k);
  if (p < 0) return;
  const char* t = window_text(&it->window, p);
  const int n = it->window.length[p];
  for (int i = 0; i < n; ++i) {
    if (!is_digit(t[i])) return;
  }
  // Four digits read in pairs (nineteen ninety eight, ten sixty six); the two thousands read whole.
  if (n == 4 && (t[1] != '0' || t[0] == '1')) {
    en_emit(env, it, 7, t, 2);
    if (failed(env)) return;
    if (t[2] != '0') {
      en_emit(env, it, 7, t + 2, 2);
    } else if (t[3] == '0') {
      out(env, it, 4, "hundred", 7);
    } else {
      out(env, it, 4, "O", 1);
      if (failed(env)) return;
      en_emit(env, it, 7, t + 3, 1);
    }
    return;
  }
  en_emit(env, it, 7, t, n);
}

void en_read_month(tfe_env* env, rule_interpreter* it, int k) {
  const int p = token_slot(it, k);
  if (p < 0) return;
  const int m = dec_to_int(window_text(&it->window, p), it->window.length[p]);
  if (m < 1 || m > 12) return;
  out(env, it, 4, month_word[m], len(month_word[m]));
}

void en_spell_token(tfe_env* env, rule_interpreter* it, int k) {
  const int p = token_slot(it, k);
  if (p < 0) return;
  const char* t = window_text(&it->window, p);
  const int n = it->window.length[p];
  for (int i = 0; i < n && !failed(env);) {
    // A byte from 0x80 up is taken together with the next one as one character; as the last byte
    // of the token it goes alone, so nothing beyond the token is read.
    const int c = (static_cast<unsigned char>(t[i]) >= 0x80 && i + 1 < n) ? 2 : 1;
    out(env, it, 4, t + i, c);
    i += c;
  }
}
