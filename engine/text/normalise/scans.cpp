/*
 * Scans a window of GBK tokens and records what it finds in the flags byte of the slots: bits 0
 * and 1 hold the language (1 Chinese, 2 English), bits 2 to 5 the punctuation class, 0x40 a clause
 * mark and 0x80 a sentence end. window_find_break and window_mark_languages both step over
 * addresses and abbreviations as units, so the dots inside them end nothing.
 * window_mark_punctuation reads the 0x80 flags and, in automatic mode, the language bits, so it
 * has to run after those two. Live slots run from first up to live_end, which is exclusive.
 */
#include "engine/text/normalise/scans.h"

#include <cstring>

#include "engine/framework/bytes.h"

namespace {

int live_end(const token_window* w) { return w->first + w->count; }

// False beyond the live end, which lets callers probe s + 1 or s + 3 without a bounds test of
// their own. The code is read high byte first, so the bytes a3 ae match 0xa3ae.
bool sym(const token_window* w, int s, unsigned code) {
  if (s >= live_end(w) || w->type[s] != tok_symbol || w->length[s] != 2) return false;
  const auto* t = reinterpret_cast<const unsigned char*>(window_text(w, s));
  return static_cast<unsigned>((t[0] << 8) | t[1]) == code;
}
bool is_type(const token_window* w, int s, int type) { return s < live_end(w) && w->type[s] == type; }
bool letters(const token_window* w, int s) { return is_type(w, s, tok_letters); }
bool word_like(const token_window* w, int s) { return letters(w, s) || is_type(w, s, tok_pinyin); }
bool host_part(const token_window* w, int s) {
  return letters(w, s) || is_type(w, s, tok_digits) || is_type(w, s, tok_decimal);
}
bool nocase_equal(const char* a, int n, const char* b) {
  return static_cast<int>(std::strlen(b)) == n && bytes_compare_nocase(a, b, n) == 0;
}

const char* const web_suffixes[] = {"com", "edu", "org", "net", "cn"};
const char* const abbreviations[] = {"corp", "dr",  "judg", "ken", "lab", "ltd",  "mgr", "mr",  "mrs",  "ms",
                                     "oxon", "prof", "st",  "tex", "viz", "pres", "yd",  "jan", "feb",  "mar",
                                     "apr",  "may", "jun",  "jul", "aug", "sep",  "sept", "oct", "nov", "dec",
                                     "mon",  "tues", "wed", "thurs", "fri", "sat", "sun"};
// in_sorted searches this list with strcmp, so it must stay in byte order, where the apostrophe
// sorts before the letters. question_word passes the length as the literal 45, which has to change
// along with the list.
const char* const auxiliaries[] = {
    "am",     "are",     "aren't", "can",   "can't",  "could",    "couldn't", "dare",     "daren't", "did",
    "didn't", "do",      "does",   "doesn't", "don't", "had",     "hadn't",   "has",      "hasn't",  "have",
    "haven't", "is",     "isn't",  "may",   "might",  "must",     "mustn't",  "need",     "needn't", "ought",
    "oughtn't", "shall", "shan't", "should", "shouldn't", "used", "usedn't",  "was",      "wasn't",  "were",
    "weren't", "will",   "won't",  "would", "wouldn't"};
const char* const wh_words[] = {"how", "what", "when", "where", "which", "who", "whose", "why"};

// A token that is only the beginning of a suffix also passes: "co" matches through "com", while
// "comm" is longer than "com" and fails.
bool suffix_start(const char* t, int n) {
  if (n > 4) return false;
  for (const char* s : web_suffixes)
    if (n <= static_cast<int>(std::strlen(s)) && bytes_compare_nocase(t, s, n) == 0) return true;
  return false;
}

// Binary search of a sorted list.
bool in_sorted(const char* const* list, int n, const char* word) {
  int lo = 0;
  int hi = n;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    const int c = std::strcmp(list[mid], word);
    if (c == 0) return true;
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  return false;
}

bool is_space(const token_window* w, int s) { return sym(w, s, 0xa1a1) || sym(w, s, 0xdc87); }

// Compares the window text from a slot's start with a byte sequence (across tokens).
bool text_starts(const token_window* w, int s, const char* bytes, int n) {
  const int at = w->offset[s];
  if (at + n > w->consumed + w->used) return false;
  return std::memcmp(w->text + at, bytes, static_cast<std::size_t>(n)) == 0;
}

bool is_sentence_end(const token_window* w, int s) {
  const char* t = window_text(w, s);
  const int n = w->length[s];
  static const char* const ends[] = {".", "\xa3\xae", "...", "\xa1\xa3", "\xa1\xad\xa1\xad", "\xa3\xbf", "\xa3\xa1"};
  for (const char* e : ends)
    if (static_cast<int>(std::strlen(e)) == n && std::memcmp(t, e, static_cast<std::size_t>(n)) == 0) return true;
  return false;
}
bool is_clause_mark(const token_window* w, int s) { return sym(w, s, 0xa3ac) || sym(w, s, 0xa3ba) || sym(w, s, 0xa3bb); }

// Looks at the text from the slot on and not at the token alone, so an ASCII "." gives 0 unless
// two more dots follow it. The result 12 is provisional: mark_run may turn it into 4 or 6 for
// English.
int final_class(const token_window* w, int s) {
  struct entry {
    const char* bytes;
    int cls;
  };
  static const entry classes[] = {{"\xa3\xae", 1}, {"...", 1}, {"\xa1\xa3", 1}, {"\xa1\xad\xa1\xad", 1},
                                  {"\xa3\xbf", 12}, {"\xa3\xa1", 3}};
  for (const auto& e : classes)
    if (text_starts(w, s, e.bytes, static_cast<int>(std::strlen(e.bytes)))) return e.cls;
  return 0;
}

int unit_length(const token_window* w, int s) {
  int u = url_length(w, s);
  if (u == 0) u = email_length(w, s);
  return u;
}

void set_language(token_window* w, int from, int to, int lang) {
  for (int s = from; s < to; ++s) w->flags[s] = static_cast<std::uint8_t>((w->flags[s] & ~3) | lang);
}

// The word starting at a letter slot, lower-cased, for the auxiliary and wh-word lists; empty when
// it is too long.
bool word_at(const token_window* w, int s, int max_lone, char* out) {
  if (!letters(w, s)) return false;
  int n = w->length[s];
  const char* t = window_text(w, s);
  int k = 0;
  // Two letter runs around the quote 0xa1ae are joined as a contraction, so don, 0xa1ae, t becomes
  // "don't". With at most 8 letters a side the result takes 17 characters and a terminator, which
  // fits the 24-byte buffer of question_word.
  if (sym(w, s + 1, 0xa1ae) && letters(w, s + 2)) {
    const int m = w->length[s + 2];
    if (n > 8 || m > 8) return false;
    for (int i = 0; i < n; ++i) out[k++] = t[i];
    out[k++] = '\'';
    for (int i = 0; i < m; ++i) out[k++] = window_text(w, s + 2)[i];
  } else {
    if (n > max_lone) return false;
    for (int i = 0; i < n; ++i) out[k++] = t[i];
  }
  for (int i = 0; i < k; ++i)
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + 32);
  out[k] = 0;
  return true;
}

int next_letters(const token_window* w, int from, int to) {
  for (int s = from; s < to; ++s)
    if (letters(w, s)) return s;
  return -1;
}

// 4 for an auxiliary, 6 for a wh-word, 0 otherwise.
int question_word(const token_window* w, int s) {
  if (s < 0) return 0;
  char word[24];
  if (word_at(w, s, 9, word) && in_sorted(auxiliaries, 45, word)) return 4;
  // The wh test looks at the bare letter token, so "who" before 0xa1ae and s, which word_at joins
  // to "who's", still gives 6.
  if (letters(w, s) && w->length[s] <= 5) {
    int n = w->length[s];
    std::memcpy(word, window_text(w, s), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      if (word[i] >= 'A' && word[i] <= 'Z') word[i] = static_cast<char>(word[i] + 32);
    word[n] = 0;
    if (in_sorted(wh_words, 8, word)) return 6;
  }
  return 0;
}

// Gives one class to the slots of a sentence, from s0 through its flagged end mark. Slots after
// the last such mark in the run get no class.
void mark_run(token_window* w, int from, int to, bool english) {
  int s0 = from;
  for (int i = from; i < to; ++i) {
    if ((w->flags[i] & 0x80) == 0 || w->type[i] != tok_symbol) continue;
    int cls = final_class(w, i);
    if (cls == 0) continue;
    if (english && cls == 12) {
      int q = question_word(w, next_letters(w, s0, i));
      // A leading "and", "or" or "but" is skipped if it gave no answer itself, so "And do you
      // agree?" is judged by "do".
      if (q == 0 && letters(w, s0) && (nocase_equal(window_text(w, s0), w->length[s0], "and") ||
                                       nocase_equal(window_text(w, s0), w->length[s0], "or") ||
                                       nocase_equal(window_text(w, s0), w->length[s0], "but")))
        q = question_word(w, next_letters(w, s0 + 1, i));
      // A later clause can still make this a yes/no question: in "When it rains, do you walk?" the
      // opening word gives 6, then "do" after the comma gives 4 and ends the search. A wh-word
      // there only sets 6, so the search goes on for an auxiliary.
      if (q != 4) {
        for (int c = s0; c < i; ++c) {
          if (!is_clause_mark(w, c)) continue;
          int r = question_word(w, next_letters(w, c + 1, i));
          if (r == 4) {
            q = 4;
            break;
          }
          if (r == 6) q = 6;
        }
      }
      if (q != 0) cls = q;
    }
    // The class is ORed in, so bits 2 to 5 must be zero beforehand for it to read back unchanged.
    for (int k = s0; k <= i; ++k) w->flags[k] = static_cast<std::uint8_t>(w->flags[k] | (cls << 2));
    s0 = i + 1;
  }
}

}  // namespace

int url_length(const token_window* w, int slot) {
  const int end = live_end(w);
  if (end - slot < 3) return 0;
  int i = slot;
  // The scheme takes four slots and the shortest host three, hence the minimum of 7.
  if (end - slot >= 7 && letters(w, i) && nocase_equal(window_text(w, i), w->length[i], "http") &&
      sym(w, i + 1, 0xa3ba) && sym(w, i + 2, 0xa3af) && sym(w, i + 3, 0xa3af))
    i += 4;
  if (!host_part(w, i)) return 0;
  ++i;
  int result = 0;
  while (i < end) {
    if (sym(w, i, 0xa3ae)) {
      if (letters(w, i + 1) && suffix_start(window_text(w, i + 1), w->length[i + 1])) {
        result = i + 2 - slot;
        i += 2;
      } else if (host_part(w, i + 1)) {
        i += 2;
      } else {
        break;
      }
    } else if (host_part(w, i)) {
      ++i;
    } else {
      break;
    }
  }
  return result;
}

int email_length(const token_window* w, int slot) {
  const int end = live_end(w);
  if (end - slot < 5) return 0;
  int i = slot;
  while (i < end && (letters(w, i) || is_type(w, i, tok_digits))) ++i;
  if (i == slot || !sym(w, i, 0xa3c0) || end - i <= 3) return 0;
  const int u = url_length(w, i + 1);
  return u == 0 ? 0 : i + 1 + u - slot;
}

int abbrev_length(const token_window* w, int slot) {
  const int end = live_end(w);
  if (end - slot < 2 || !letters(w, slot) || !sym(w, slot + 1, 0xa3ae)) return 0;
  const char* t = window_text(w, slot);
  const int n = w->length[slot];
  if (n == 1) {
    // Initials are taken in pairs of letter and dot, so U.S.A. gives 6.
    if (end - slot >= 4) {
      int count = 2;
      while (slot + count + 2 <= end && letters(w, slot + count) && w->length[slot + count] == 1 &&
             sym(w, slot + count + 1, 0xa3ae))
        count += 2;
      if (count > 2) return count;
    }
    return sym(w, slot + 2, 0xa1a1) && t[0] != 'I' ? 2 : 0;
  }
  // "Co." gives 2, "Co.,Ltd" 4 and "Co.,Ltd." 5. A lower-case "co" drops to the list below, which
  // lacks it, and gives 0.
  if (n == 2 && t[0] == 'C' && (t[1] | 0x20) == 'o') {
    int i = slot + 2;
    if (!sym(w, i, 0xa3ac)) return 2;
    ++i;
    while (is_space(w, i)) ++i;
    if (letters(w, i) && w->length[i] == 3 && window_text(w, i)[0] == 'L' &&
        bytes_compare_nocase(window_text(w, i) + 1, "td", 2) == 0)
      return i + 1 - slot + (sym(w, i + 1, 0xa3ae) ? 1 : 0);
    return 2;
  }
  // "No." is an abbreviation only when digits follow, blanks allowed between: "No.5" gives 3.
  // Otherwise the dot stays free to end a sentence.
  if (n == 2 && t[0] == 'N' && (t[1] | 0x20) == 'o') {
    int i = slot + 2;
    while (is_space(w, i)) ++i;
    return is_type(w, i, tok_digits) ? i + 1 - slot : 0;
  }
  if (n == 2 && (t[0] | 0x20) == 'p' && (t[1] | 0x20) == 'h') {
    return letters(w, slot + 2) && w->length[slot + 2] == 1 && (window_text(w, slot + 2)[0] | 0x20) == 'd' &&
                   sym(w, slot + 3, 0xa3ae)
               ? 4
               : 0;
  }
  // The longest entry, "thurs", has five letters and with its terminator fills lower, so a longer
  // entry needs both sizes raised.
  if (n > 5) return 0;
  char lower[6];
  for (int i = 0; i < n; ++i) lower[i] = static_cast<char>(t[i] >= 'A' && t[i] <= 'Z' ? t[i] + 32 : t[i]);
  lower[n] = 0;
  for (const char* a : abbreviations)
    if (std::strcmp(a, lower) == 0) return 2;
  return 0;
}

// Compares the whole token. The doubled dash and the ASCII ? and ! give 2 here but are not in
// is_sentence_end, so a language segment can stop where window_find_break sets no 0x80.
int punct_group(const char* text, int length) {
  static const char* const clause[] = {",", ";", "\xa3\xac", "\xa3\xbb", "\"", "\xa1\xb0", "\xa1\xb1"};
  static const char* const sentence[] = {".",        "\xa3\xae", "...",      "\xa1\xa3", "\xa1\xad\xa1\xad",
                                         "\xa1\xaa\xa1\xaa", "?", "\xa3\xbf", "!",        "\xa3\xa1"};
  for (const char* c : clause)
    if (static_cast<int>(std::strlen(c)) == length && std::memcmp(c, text, static_cast<std::size_t>(length)) == 0) return 1;
  for (const char* c : sentence)
    if (static_cast<int>(std::strlen(c)) == length && std::memcmp(c, text, static_cast<std::size_t>(length)) == 0) return 2;
  return 0;
}

bool is_blank_like(const char* text, int length) {
  return length == 2 && ((text[0] == '\xa1' && text[1] == '\xa1') || (text[0] == '\xa8' && text[1] == '\x43'));
}

// True for up to ten capitals or hyphens running straight into something other than a blank or
// grouped punctuation, such as GDP before a Chinese character. The language scans do not count
// such a word as evidence for English. In the last slot the answer is false, as there is no next
// token to judge by.
bool is_caps_word(const token_window* w, int slot) {
  if (!letters(w, slot) || w->length[slot] > 10 || slot + 1 >= live_end(w)) return false;
  const char* t = window_text(w, slot);
  for (int i = 0; i < w->length[slot]; ++i)
    if (!((t[i] >= 'A' && t[i] <= 'Z') || t[i] == '-')) return false;
  const int next = slot + 1;
  return !sym(w, next, 0xa1a1) && punct_group(window_text(w, next), w->length[next]) == 0;
}

void window_find_break(tfe_env*, token_window* w) {
  const int end = live_end(w);
  int prev_s = -1;
  int new_s = -1;
  int prev_c = -1;
  int new_c = -1;
  int i = w->first;
  while (i < end) {
    int u = unit_length(w, i);
    if (u == 0) u = abbrev_length(w, i);
    if (u > 0) {
      i += u;
      continue;
    }
    if (w->type[i] == tok_symbol && !sym(w, i, 0xa1a1) && is_sentence_end(w, i)) {
      w->flags[i] |= 0x80;
      prev_s = new_s;
      new_s = i;
      // Symbols right after the end mark are passed over, so a question mark followed by an
      // exclamation mark counts as one end and prev_s still names the sentence before.
      ++i;
      while (i < end && w->type[i] == tok_symbol) ++i;
      continue;
    }
    if (is_clause_mark(w, i)) {
      w->flags[i] |= 0x40;
      prev_c = new_c;
      new_c = i;
    }
    ++i;
  }
  int slot;
  if (w->end_of_input == 0) {
    // While more input may come, a sentence end is taken at once only with 10 slots from it to the
    // end: if end is 30, slot 20 qualifies and 21 gives way to prev_s. A clause mark needs one
    // slot more. Without a usable mark the break falls 20 slots before the end, or on the first
    // slot in a short window.
    if (new_s >= 0 && end - new_s >= 10) slot = new_s;
    else if (prev_s >= 0) slot = prev_s;
    else if (new_c >= 0 && end - 1 - new_c >= 10) slot = new_c;
    else if (prev_c >= 0) slot = prev_c;
    else if (w->count > 20) slot = w->first + w->count - 20;
    else slot = w->first;
  } else {
    slot = new_s >= 0 ? new_s : new_c >= 0 ? new_c : end - 1;
  }
  // An empty final window starting at 0 yields end - 1 = -1, which is stored as 0.
  w->break_slot = static_cast<std::uint8_t>(slot < 0 ? 0 : slot);
}

// One Chinese token settles the window as 1 and leaves chinese_seen set. The next window without
// Chinese is then also 1 and clears it, so the carry lasts one window.
int window_decide_language(token_window* w) {
  const int end = live_end(w);
  int words = 0;
  int neutral = 0;
  int stepped = 0;
  for (int i = w->first; i < end;) {
    const int t = w->type[i];
    if (t == tok_hanzi || t == tok_syllable) {
      w->chinese_seen = -1;
      w->decision = 1;
      return 1;
    }
    if (int u = unit_length(w, i); u > 0) {
      ++neutral;
      stepped += u - 1;
      i += u;
      continue;
    }
    if (int a = abbrev_length(w, i); a > 0) {
      ++words;
      stepped += a - 1;
      i += a;
      continue;
    }
    if (word_like(w, i)) {
      if (!is_caps_word(w, i)) ++words;
    } else if (t == tok_symbol || t == tok_annotation || t == tok_end) {
      ++neutral;
    }
    ++i;
  }
  if (w->chinese_seen != 0) {
    w->chinese_seen = 0;
    w->decision = 1;
  } else if (words == 0) {
    w->decision = 1;
  } else {
    // A unit of several slots counts once. English needs the non-neutral units to be at most one
    // and a half times the words: three words and a number pass (8 <= 9), two words and two
    // numbers do not (8 > 6).
    const int units = w->count - stepped;
    w->decision = 2 * (units - neutral) <= 3 * words ? 2 : 1;
  }
  return w->decision;
}

void window_mark_languages(token_window* w) {
  const int end = live_end(w);
  if (window_decide_language(w) == 2) {
    set_language(w, w->first, end, 2);
    w->first_unmarked = static_cast<std::uint8_t>(end);
    return;
  }
  int start = w->first_unmarked < w->first ? w->first : w->first_unmarked;
  bool chinese = false;
  int i = start;
  int scanned = start;
  while (i <= end) {
    int words = 0;
    int letter_count = 0;
    int run_first = -1;
    int candidate = -1;
    int neutral = 0;
    bool sentence = false;
    bool tag = false;
    int j = i;
    while (j < end) {
      const int t = w->type[j];
      if (int u = unit_length(w, j); u > 0) {
        ++neutral;
        j += u;
        continue;
      }
      if (int a = abbrev_length(w, j); a > 0) {
        if (run_first < 0) run_first = j;
        ++words;
        // Initials hold one letter per two slots, so U.S.A. adds 6 / 2 = 3.
        letter_count += w->length[j] == 1 ? a / 2 : w->length[j];
        candidate = -1;
        j += a;
        continue;
      }
      if (word_like(w, j)) {
        if (run_first < 0) run_first = j;
        if (!is_caps_word(w, j)) {
          ++words;
          letter_count += w->length[j];
        }
        candidate = -1;
        ++j;
        continue;
      }
      if ((t == tok_hanzi || t == tok_syllable) && !is_blank_like(window_text(w, j), w->length[j])) {
        // Chinese text ends a run of three or more words averaging two letters, which is then
        // marked English. A shorter run is forgotten here and stays part of the Chinese segment.
        if (words > 2 && letter_count >= 2 * words) break;
        chinese = true;
        words = letter_count = 0;
        run_first = -1;
        ++j;
        continue;
      }
      if (t == tok_symbol && punct_group(window_text(w, j), w->length[j]) == 2) {
        sentence = true;
        break;
      }
      if (t == tok_annotation && j != w->first_unmarked && w->length[j] == 6 &&
          static_cast<unsigned char>(window_text(w, j)[0]) == 0xa3 &&
          static_cast<unsigned char>(window_text(w, j)[1]) == 0xdb && window_text(w, j)[2] == 'g' &&
          static_cast<unsigned char>(window_text(w, j)[4]) == 0xa3 &&
          static_cast<unsigned char>(window_text(w, j)[5]) == 0xdd) {
        tag = true;
        break;
      }
      if (t == tok_digits || t == tok_decimal || t == tok_symbol || t == tok_end) {
        // Remembers where digits or symbols began after the last word, so that they go to the
        // following segment when Chinese text stops the scan.
        if (candidate < 0 && run_first >= 0) candidate = j;
        if (t == tok_symbol || t == tok_end) ++neutral;
      }
      ++j;
    }
    scanned = j;
    int lang = 0;
    if (words >= 3 && letter_count >= 2 * words) {
      lang = 2;
      if (chinese && run_first > start) {
        set_language(w, start, run_first, 1);
        start = run_first;
      }
    } else if (chinese) {
      lang = 1;
    } else if (words > 0 && letter_count >= 2 * words && 2 * ((j - i) - neutral) <= 3 * words) {
      // No evidence of its own, so the segment takes the language of the slot before it.
      lang = 2;
    } else if (start > w->first && (w->flags[start - 1] & 3) != 0) {
      lang = w->flags[start - 1] & 3;
    }
    int stop;
    if (sentence) {
      stop = j + 1;
      chinese = false;
    } else if (j >= end || tag) {
      stop = j;
    } else if (candidate >= 0) {
      stop = candidate;
    } else {
      stop = j;
    }
    if (lang != 0 && stop > start) {
      // Holds the start of the segment being marked, not its end.
      w->first_unmarked = static_cast<std::uint8_t>(start);
      set_language(w, start, stop, lang);
      start = stop;
    }
    if (tag) break;
    // At i == end the scan is empty and stop equals i; without the i + 1 the loop would not
    // finish.
    i = stop > i ? stop : i + 1;
  }
  // Slots left undecided follow their predecessor, or the window's decision at its start. Using
  // scanned as the limit leaves the slots from a tag onwards untouched.
  if (start < scanned) {
    int lang = start > w->first ? (w->flags[start - 1] & 3) : w->decision;
    set_language(w, start, scanned, lang);
  }
}

// In automatic mode a change of the language bits ends a run, so a sentence crossing it is classed
// in parts. Slots not marked Chinese, unmarked ones included, get the English question test.
void window_mark_punctuation(tfe_env*, token_window* w, std::uint8_t language) {
  const int end = live_end(w);
  if (language == 1) {
    mark_run(w, w->first, end, true);
    return;
  }
  if (language != language_auto) {
    mark_run(w, w->first, end, false);
    return;
  }
  int from = w->first;
  while (from < end) {
    int to = from + 1;
    while (to < end && (w->flags[to] & 3) == (w->flags[from] & 3)) ++to;
    mark_run(w, from, to, (w->flags[from] & 3) != 1);
    from = to;
  }
}

bool window_first_is_yes_no_question(const token_window* w) {
  return w->count > 0 && ((w->flags[w->first] >> 2) & 15) == 4;
}

// The true value is 0x80, not 1, so test it against zero.
int window_first_is_sentence_end(const token_window* w) { return w->count > 0 ? w->flags[w->first] & 0x80 : 0; }
