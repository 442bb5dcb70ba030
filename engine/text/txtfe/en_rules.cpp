/*
 * Turns the segment at the start of a text window, together with whatever follows it that belongs
 * to the same expression, into English word, number, ordinal and symbol items. fe_en_rules_apply
 * tries the rules in a fixed order; the first that matches emits its reading through the window's
 * sink and stores in consumed how many segments it took. When none matches, the first segment is
 * emitted by itself according to its type. The matchers for addresses, dotted abbreviations and
 * capital words are shared with fe_window_language, which weighs a whole window to choose its
 * language. A context status of 0 stops all output.
 */
#include "engine/text/txtfe/en_rules.h"

#include "engine/text/txtfe/en_numbers.h"
#include "engine/text/txtfe/instance.h"
#include "engine/text/txtfe/names.h"
#include "engine/text/txtfe/symbols.h"

namespace txtfe {

namespace {

// ---- Tables --------------------------------------------------------------------------------

struct rules_month {
  // Used only for comparing, while the capitalised form is also what gets spoken.
  const char* lower;
  const char* capitalised;
};
// Ordered by month, so month number m is at index m - 1; the matchers return 1 to 12 and keep 0
// for no match.
const rules_month rules_months[12] = {
    {"january", "January"}, {"february", "February"}, {"march", "March"},         {"april", "April"},
    {"may", "May"},         {"june", "June"},         {"july", "July"},           {"august", "August"},
    {"september", "September"}, {"october", "October"}, {"november", "November"}, {"december", "December"}};

struct rules_pair {
  // Lower case, because rules_keeps_period compares it exactly while fe_rule_abbreviation compares
  // it in any case. That rule tries only words of 2 to 4 letters, so a longer entry would never be
  // expanded.
  const char* abbreviation;
  const char* expansion;
};
// The abbreviation pairs before the twelve month abbreviations (which pair with the month names).
const rules_pair rules_abbreviations[17] = {
    {"corp", "Corporation"}, {"dr", "Doctor"},   {"judg", "Judge"},  {"ken", "Ken"},       {"lab", "Lab"},
    {"ltd", "Limited"},      {"mgr", "Manager"}, {"mr", "Mister"},   {"mrs", "Mistress"},  {"ms", "Miss"},
    {"oxon", "Oxon"},        {"prof", "Professor"}, {"st", "ST"},    {"tex", "Tex"},       {"viz", "Viz"},
    {"pres", "President"},   {"yd", "Yard"}};
// Words that keep a period besides the abbreviations and the month abbreviations.
const char* const rules_sept = "sept";
// These only keep their period in rules_keeps_period; no rule expands them to the full day name.
const char* const rules_weekdays[7] = {"mon", "tues", "wed", "thurs", "fri", "sat", "sun"};

// Indexed by the tens digit: 1980s takes entry 8, "eighties", and 1900s takes entry 0, giving 19
// followed by "hundreds".
const char* const rules_decades[10] = {"hundreds", "tens",    "twenties",  "thirties", "forties",
                                       "fifties",  "sixties", "seventies", "eighties", "nineties"};
// Words that fe_is_web_word has spelled letter by letter. The comparison also accepts a beginning
// of an entry.
const char* const rules_web_words[8] = {"edu", "xml", "asp", "htm", "bbs", "tens", "html", "shtml"};
// Endings that let fe_match_url accept a dotted name as an address.
const char* const rules_domains[5] = {"com", "edu", "org", "net", "cn"};
// fe_rule_currency speaks the entry itself, not the text, so a shortened match is still read as
// the full word.
const char* const rules_magnitudes[4] = {"hundred", "thousand", "million", "billion"};

struct rules_punctuation {
  // Compared with its exact byte length, so "." and "..." are separate entries and one cannot
  // match as part of the other.
  const char* text;  // GBK
  std::uint8_t cls;
};
// Class 1 holds commas, semicolons and double quotes; class 2 holds full stops, ellipses, dashes,
// question and exclamation marks. A lookup result of 0 means the sign is not listed, so no entry
// may use class 0.
const rules_punctuation rules_punctuations[17] = {
    {",", 1},        {";", 1},        {"\xa3\xac", 1},  // ，
    {"\xa3\xbb", 1},                                     // ；
    {"\"", 1},       {"\xa1\xb0", 1},                    // “
    {"\xa1\xb1", 1},                                     // ”
    {".", 2},        {"\xa3\xae", 2},                    // ．
    {"...", 2},      {"\xa1\xa3", 2},                    // 。
    {"\xa1\xad\xa1\xad", 2},                             // ……
    {"\xa1\xaa\xa1\xaa", 2},                             // ——
    {"?", 2},        {"\xa3\xbf", 2},                    // ？
    {"!", 2},        {"\xa3\xa1", 2}};                   // ！

// One measure after a number. The readings may hold several words separated by spaces, which is
// why they go out through rules_say_words.
struct rules_unit {
  const char* key;
  const char* singular;  // null: no reading after a singular number
  const char* plural;
};
// The order matters in one place: fe_rule_measure recognises the metre by its position, index 3,
// so a row added above "m" would attach the square and cubic readings to another unit.
const rules_unit rules_units[] = {
    {"g", "gram", "grams"},          {"h", "hour", "hours"},
    {"l", "liter", "liters"},        {"m", "meter", "meters"},
    {"n", "newton", "newton"},       {"v", "volt", "volt"},
    {"w", "watt", "watt"},           {"km", "kilometer", "kilometers"},
    {"dm", "decimeter", "decimeters"}, {"cm", "centimeter", "centimeters"},
    {"mm", "millimeter", "millimeters"}, {"kg", "kilogram", "kilograms"},
    {"mg", "milligram", "milligrams"}, {"kl", "kiloliter", "kiloliters"},
    {"ml", "milliliter", "milliliters"}, {"ft", "foot", "feet"},
    {"hz", "Hertz", "Hertz"},        {"in", "inch", "inches"},
    {"kv", "kilovolt", "kilovolt"},  {"kw", "kilowatt", "kilowatt"},
    {"oz", "Ounce", "Ounce"},        {"pa", "Pascal", "Pascal"},
    {"pt", "Pint", "Pint"},          {"qt", "quart", "quart"},
    {"mol", "mol", "mol"},           {"min", "minute", "minutes"},
    {"atm", "atmosphere", "atmosphere"}, {"sec", "second", "seconds"},
    {"cal", "calorie", "calories"},  {"gal", "gallon", "gallons"},
    {"secs", nullptr, "seconds"}};
// This row and the cubic one are chosen directly by fe_rule_measure, from the digit 2 or 3 after
// "m", and not by a key search: letters and digits are separate segments, so "m2" never arrives as
// one word.
const rules_unit rules_square = {"m2", "square meter", "square meters"};
const rules_unit rules_cubic = {"m3", "cubic meter", "cubic meters"};

// ---- Segments ------------------------------------------------------------------------------

const fe_segment* rules_seg(const fe_window* w, int slot) {
  // Slots are absolute indices into the segment array, so slots before start are valid too. Past
  // the window's end the result is null, which lets the rules probe several slots ahead without
  // testing the count first.
  return slot >= 0 && slot < w->start + w->count ? &w->segments[slot] : nullptr;
}

bool rules_type(const fe_window* w, int slot, std::uint8_t type) {
  const fe_segment* s = rules_seg(w, slot);
  return s != nullptr && s->type == type;
}

std::uint16_t rules_code(const fe_window* w, int slot) {
  const fe_segment* s = rules_seg(w, slot);
  // Code 0 stands for a slot outside the window, so comparing it with a real sign code simply
  // fails.
  return s != nullptr ? fe_segment_code(w, s) : 0;
}

bool rules_is(const fe_window* w, int slot, std::uint16_t code) { return rules_code(w, slot) == code; }

bool rules_blank(const fe_window* w, int slot) {
  const std::uint16_t c = rules_code(w, slot);
  return c == fe_code_blank || c == fe_code_line_break;
}

bool rules_letters(const fe_window* w, int slot) { return rules_type(w, slot, fe_seg_letters); }
bool rules_digits(const fe_window* w, int slot) { return rules_type(w, slot, fe_seg_digits); }
bool rules_number(const fe_window* w, int slot) {
  return rules_type(w, slot, fe_seg_digits) || rules_type(w, slot, fe_seg_decimal);
}

// Neither this nor rules_length checks the slot. Callers must first have established through a
// type or code test that the slot is inside the window.
const std::uint8_t* rules_text(const fe_window* w, int slot) { return w->text + w->segments[slot].offset; }
int rules_length(const fe_window* w, int slot) { return w->segments[slot].length; }

bool rules_digits_of(const fe_window* w, int slot, int most) {
  return rules_digits(w, slot) && rules_length(w, slot) <= most;
}

// The segment's text equals the word (case folded when asked).
bool rules_equals(const fe_window* w, int slot, const char* word, bool any_case) {
  // The lengths must agree before the text is compared, because the comparison covers just n
  // bytes: without that test "m" would match the beginning of a longer word.
  const fe_segment* s = rules_seg(w, slot);
  if (s == nullptr) return false;
  const std::size_t n = fe_strlen(word);
  if (s->length != n) return false;
  const char* t = reinterpret_cast<const char*>(rules_text(w, slot));
  return any_case ? fe_strnicmp(t, n, word) == 0 : fe_memcmp(t, n, word) == 0;
}

bool rules_word(const fe_window* w, int slot, const char* word, bool any_case) {
  return rules_letters(w, slot) && rules_equals(w, slot, word, any_case);
}

int rules_skip_blanks(const fe_window* w, int slot) {
  while (rules_blank(w, slot)) ++slot;
  // May return the slot just behind the window, where rules_code gives 0 and the loop ends.
  // Callers therefore still have to test what they find there.
  return slot;
}

// The value of a digit string of at most 9 digits.
std::uint32_t rules_value(const fe_window* w, int slot) {
  std::uint32_t v = 0;
  const std::uint8_t* t = rules_text(w, slot);
  // Stopping after 9 digits keeps the value at 999999999 or below, which fits in 32 bits.
  for (int i = 0; i < rules_length(w, slot) && i < 9; ++i) v = v * 10 + (t[i] - '0');
  return v;
}

bool rules_all_zero(const fe_window* w, int slot) {
  const std::uint8_t* t = rules_text(w, slot);
  for (int i = 0; i < rules_length(w, slot); ++i)
    if (t[i] != '0') return false;
  return true;
}

// The second parameter must be a lower-case ASCII letter; clearing bit 0x20 gives its capital.
bool rules_letter(std::uint8_t c, char lower) { return c == static_cast<std::uint8_t>(lower) || c == (lower & ~0x20); }

// ---- Readings ------------------------------------------------------------------------------

void rules_mark(fe_context* context) {
  // Marks the end of a spoken group at the current English word count. The rules call this after
  // emitting the words of a group, so moving a call changes where the group ends. Two calls
  // without a new word in between write the same entry again.
  fe_instance* instance = context->instance;
  if (instance == nullptr || instance->unit == nullptr) return;
  // Every count of English words has its mark: the marks outnumber the byte's values.
  static_assert(pexa::fe_unit::k_codes > 0xff);
  const std::uint8_t n = instance->english_words;
  instance->unit->group_marks[n] = n;
}

void rules_say(fe_context* context, fe_window* w, const char* word) {
  // Status is tested before each emission, so once an item fails, the remaining calls of a rule do
  // nothing and the rules need no error path of their own.
  if (context->status != 0)
    fe_emit_reading(static_cast<std::uint32_t>(fe_strlen(word)), w, fe_item_word, context,
                    reinterpret_cast<const std::uint8_t*>(word));
}

// Every space-separated word of a reading as a word item.
void rules_say_words(fe_context* context, fe_window* w, const char* words) {
  // fe_emit_words gets the sink directly, so the null test that fe_emit_reading makes for the
  // other helpers has to be made here.
  if (w->sink != nullptr && context->status != 0) fe_emit_words(words, context, w->sink);
}

void rules_say_segment(fe_context* context, fe_window* w, int slot, std::uint8_t kind) {
  if (context->status != 0)
    fe_emit_reading(static_cast<std::uint32_t>(rules_length(w, slot)), w, kind, context, rules_text(w, slot));
}

void rules_cardinal(fe_context* context, fe_window* w, int slot) { rules_say_segment(context, w, slot, fe_item_number); }
void rules_ordinal(fe_context* context, fe_window* w, int slot) { rules_say_segment(context, w, slot, fe_item_ordinal); }

void rules_cardinal_text(fe_context* context, fe_window* w, const std::uint8_t* text, std::uint32_t n) {
  if (context->status != 0) fe_emit_reading(n, w, fe_item_number, context, text);
}

void rules_symbol(fe_context* context, fe_window* w, const char* gbk) {
  if (context->status != 0)
    fe_emit_reading(2, w, fe_item_symbol, context, reinterpret_cast<const std::uint8_t*>(gbk));
}

const char* const rules_comma = "\xa3\xac";  // ，

int rules_done(fe_window* w, int consumed) {
  // The count starts at the window's start slot and is stored in a byte. The returned 1 is what
  // tells fe_en_rules_apply that a rule matched.
  w->consumed = static_cast<std::uint8_t>(consumed);
  return 1;
}

// ---- Rule pieces ---------------------------------------------------------------------------

// A month name in full or its first three letters, in any case.
int rules_month_any(const fe_window* w, int slot) {
  if (!rules_letters(w, slot)) return 0;
  const char* t = reinterpret_cast<const char*>(rules_text(w, slot));
  const int n = rules_length(w, slot);
  for (int m = 0; m < 12; ++m) {
    const int full = static_cast<int>(fe_strlen(rules_months[m].lower));
    // Only the full length or exactly three letters can match: "Sep" and "september" give 9,
    // "Sept" gives 0. For "may" both lengths are the same.
    if ((n == full || n == 3) && fe_strnicmp(t, static_cast<std::size_t>(n), rules_months[m].lower) == 0) return m + 1;
  }
  return 0;
}

bool rules_time_sign(const fe_window* w, int slot) {
  return rules_is(w, slot, fe_code_colon) || rules_is(w, slot, fe_code_ratio);
}

bool rules_dash(const fe_window* w, int slot) {
  const std::uint16_t c = rules_code(w, slot);
  return c == 0xA1AA || c == fe_code_hyphen || c == 0xA844 || c == 0xA1AB;
}

// The result of matching a clock time. The fields are slots, not values, and -1 marks a part that
// is absent; rules_read_time reads the text through them.
struct rules_clock {
  int hours = -1;
  int minutes = -1;
  int seconds = -1;  // -1: none
  int meridiem = -1;
  int end = 0;  // first slot behind the time
};

bool rules_match_time(const fe_window* w, int slot, rules_clock* t) {
  // The hour may have one or two digits, but minutes and seconds need exactly two, so a ratio such
  // as 3:1 is not taken for a time.
  if (!rules_digits_of(w, slot, 2) || !rules_time_sign(w, slot + 1) || !rules_digits(w, slot + 2) ||
      rules_length(w, slot + 2) != 2)
    return false;
  t->hours = slot;
  t->minutes = slot + 2;
  int next = slot + 3;
  if (rules_time_sign(w, next) && rules_digits(w, next + 1) && rules_length(w, next + 1) == 2) {
    t->seconds = next + 1;
    next += 2;
  }
  t->end = next;
  // Blanks are skipped only to look for the am or pm. If there is none, end stays directly behind
  // the digits and the blanks are left in the window. For "10:30 pm" the slots are 10, sign, 30,
  // blank, pm, so end moves from 3 to 5 past the start.
  const int after = rules_skip_blanks(w, next);
  if (rules_letters(w, after) && rules_length(w, after) >= 2) {
    const std::uint8_t* m = rules_text(w, after);
    if ((rules_letter(m[0], 'a') || rules_letter(m[0], 'p')) && rules_letter(m[1], 'm')) {
      t->meridiem = after;
      t->end = after + 1;
    }
  }
  return true;
}

// A slot of -1, an absent part of the time, counts as not zero.
bool rules_is_zeros(const fe_window* w, int slot) { return slot >= 0 && rules_all_zero(w, slot); }

void rules_read_time(fe_context* context, fe_window* w, const rules_clock& t) {
  rules_cardinal(context, w, t.hours);
  // Only a time with no minutes and no seconds becomes "o'clock": 10:00 and 10:00:00 do, while
  // 10:00:30 is read as three numbers.
  const bool whole = rules_is_zeros(w, t.minutes) && (t.seconds < 0 || rules_is_zeros(w, t.seconds));
  if (whole) {
    rules_say(context, w, "o'clock");
  } else {
    rules_cardinal(context, w, t.minutes);
    if (t.seconds >= 0) rules_cardinal(context, w, t.seconds);
  }
  rules_mark(context);
  if (t.meridiem >= 0 && context->status != 0) {
    // The letter comes from the text and is spoken as a word of its own, followed by "m", so pm is
    // heard as two letters.
    const char letter[2] = {static_cast<char>(rules_text(w, t.meridiem)[0]), 0};
    rules_say(context, w, letter);
    rules_say(context, w, "m");
    rules_mark(context);
  }
}

// Co. / Co., Ltd.: the segments taken (0 none), and whether it is the company with a limited one.
int rules_company(const fe_window* w, int slot, bool* limited) {
  *limited = false;
  // The C and the L must be capitals while the other letters may have either case. "Co." gives 2.
  // For "Co., Ltd." the slots are Co, period, comma, blank, Ltd, period, so 6 are taken; the last
  // period is optional.
  if (!rules_letters(w, slot) || rules_length(w, slot) != 2) return 0;
  const std::uint8_t* t = rules_text(w, slot);
  if (t[0] != 'C' || !rules_letter(t[1], 'o') || !rules_is(w, slot + 1, fe_code_period)) return 0;
  if (rules_is(w, slot + 2, fe_code_comma)) {
    const int l = rules_skip_blanks(w, slot + 3);
    if (rules_letters(w, l) && rules_length(w, l) == 3) {
      const std::uint8_t* d = rules_text(w, l);
      if (d[0] == 'L' && rules_letter(d[1], 't') && rules_letter(d[2], 'd')) {
        *limited = true;
        return l + 1 + (rules_is(w, l + 1, fe_code_period) ? 1 : 0) - slot;
      }
    }
  }
  return 2;
}

// No. and a number: the segments taken (0 none) and the number's slot.
int rules_number_sign(const fe_window* w, int slot, int* number) {
  // Requires digits after the period, so the answer "No." at the end of a sentence is not taken.
  // "No. 12" consists of No, period, blank and 12 and gives 4, with number pointing at the 12.
  if (!rules_letters(w, slot) || rules_length(w, slot) != 2) return 0;
  const std::uint8_t* t = rules_text(w, slot);
  if (t[0] != 'N' || !rules_letter(t[1], 'o') || !rules_is(w, slot + 1, fe_code_period)) return 0;
  const int n = rules_skip_blanks(w, slot + 2);
  if (!rules_digits(w, n)) return 0;
  *number = n;
  return n + 1 - slot;
}

// Single letters each followed by a period (two or more): the pairs.
int rules_letter_pairs(const fe_window* w, int slot) {
  // Letters and periods alternate, so pair i begins at slot + 2 * i. "U.S.A." gives 3 and covers 6
  // segments.
  int pairs = 0;
  while (rules_letters(w, slot + 2 * pairs) && rules_length(w, slot + 2 * pairs) == 1 &&
         rules_is(w, slot + 2 * pairs + 1, fe_code_period))
    ++pairs;
  return pairs;
}

// Compares in any case, so "KG" and "kg" find the same row. The returned pointer is into the
// table, and fe_rule_measure relies on that to recognise the metre.
const rules_unit* rules_unit_of(const fe_window* w, int slot) {
  if (!rules_letters(w, slot)) return nullptr;
  for (const rules_unit& u : rules_units)
    if (rules_equals(w, slot, u.key, true)) return &u;
  return nullptr;
}

void rules_say_letters_or_word(fe_context* context, fe_window* w, int slot) {
  // With the present word list "cn" is spelled, having only two letters, while "com" is spoken as
  // a word.
  if (fe_is_web_word(slot, w))
    fe_spell_letters(context, w, slot);
  else
    rules_say_segment(context, w, slot, fe_item_word);
}

// A dotted abbreviation listed as keeping its period (the lower-case word, exactly).
bool rules_keeps_period(const fe_window* w, int slot) {
  // Five is the length of the longest entry, "thurs", so longer words skip the searches.
  if (rules_length(w, slot) > 5) return false;
  for (const rules_pair& p : rules_abbreviations)
    if (rules_equals(w, slot, p.abbreviation, false)) return true;
  for (int m = 0; m < 12; ++m) {
    const char* t = reinterpret_cast<const char*>(rules_text(w, slot));
    if (rules_length(w, slot) == 3 && fe_memcmp(t, 3, rules_months[m].lower) == 0) return true;
    // "sept" is tested once, on the September pass, because the three-letter comparison cannot
    // match it.
    if (m == 8 && rules_equals(w, slot, rules_sept, false)) return true;
  }
  for (const char* d : rules_weekdays)
    if (rules_equals(w, slot, d, false)) return true;
  return false;
}

}  // namespace

// ---- Emission ------------------------------------------------------------------------------

void fe_emit_reading(std::uint32_t length, fe_window* window, std::uint8_t kind, fe_context* context,
                     const std::uint8_t* text) {
  // Every reading except those of rules_say_words passes through here. Digit strings, cardinals
  // and ordinals are turned into words by the number functions; other kinds go to the sink
  // unchanged. Without a sink nothing is emitted, but the calling rule still matches and consumes
  // its segments.
  fe_dispatcher* sink = window->sink;
  if (sink == nullptr || context->status == 0) return;
  switch (kind) {
    case fe_item_digits:
      fe_en_digits(context, text, window->english_zero != 1, length, sink);
      break;
    case fe_item_number:
      fe_en_decimal(length, context, text, sink);
      break;
    case fe_item_ordinal:
      fe_en_ordinal(sink, text, length, context);
      break;
    default:
      sink->ops->emit(context, sink, kind, text, static_cast<int>(length));
      break;
  }
}

// ---- Helpers -------------------------------------------------------------------------------

int fe_month_of(const fe_window* window, int slot) {
  if (!rules_letters(window, slot)) return 0;
  // Accepts full names only, all lower case or with a capital first letter. Abbreviated months are
  // the business of rules_month_any.
  for (int m = 0; m < 12; ++m)
    if (rules_equals(window, slot, rules_months[m].lower, false) ||
        rules_equals(window, slot, rules_months[m].capitalised, false))
      return m + 1;
  return 0;
}

// Tests whether digits are followed by a suffix that fits their last digit: 21st, 2nd, 3rd and 4th
// pass, 4st does not. The teen test lets 11th, 12th and 13th through although they end in 1, 2 and
// 3.
bool fe_ordinal_suffix(const fe_window* window, int slot) {
  if (!rules_digits(window, slot) || !rules_letters(window, slot + 1) || rules_length(window, slot + 1) != 2)
    return false;
  const std::uint8_t* d = rules_text(window, slot);
  const int n = rules_length(window, slot);
  const std::uint8_t last = d[n - 1];
  const bool teen = n >= 2 && d[n - 2] == '1';
  const std::uint8_t* s = rules_text(window, slot + 1);
  if (rules_letter(s[0], 's') && rules_letter(s[1], 't')) return last == '1';
  if (rules_letter(s[0], 'n') && rules_letter(s[1], 'd')) return last == '2';
  if (rules_letter(s[0], 'r') && rules_letter(s[1], 'd')) return last == '3';
  if (rules_letter(s[0], 't') && rules_letter(s[1], 'h')) return teen || last == '0' || last >= '4';
  return false;
}

void fe_read_year(fe_context* context, fe_window* window, int slot) {
  const std::uint8_t* t = rules_text(window, slot);
  // A four-digit year is split in pairs unless its second digit is 0. So 1987 is 19 and 87, 1905
  // is 19, "O", 5, and 1900 is 19 and "hundred", whereas 2005 and 1066 are read as whole numbers.
  if (rules_length(window, slot) == 4 && t[1] != '0') {
    rules_cardinal_text(context, window, t, 2);
    if (t[2] == '0' && t[3] == '0') {
      rules_say(context, window, "hundred");
    } else if (t[2] == '0') {
      rules_say(context, window, "O");
      rules_cardinal_text(context, window, t + 3, 1);
    } else {
      rules_cardinal_text(context, window, t + 2, 2);
    }
  } else {
    // Longer strings never reach here as years (every rule takes at most 4 digits); read whole,
    // none of their digits is dropped.
    rules_cardinal(context, window, slot);
  }
  rules_mark(context);
}

int fe_match_grouped_number(const fe_window* window, int slot, char* joined, std::uint32_t* joined_length) {
  *joined_length = 0;
  // Joins digits separated by commas into one number without them and returns the segments taken.
  // "1,234,567.89" has the segments 1, comma, 234, comma, 567.89; the result is "1234567.89" and
  // 5. The first group has one to three digits, and at least one more group must follow.
  if (!rules_digits_of(window, slot, 3)) return 0;
  std::uint32_t n = static_cast<std::uint32_t>(rules_length(window, slot));
  fe_memcpy(joined, rules_text(window, slot), n);
  int at = slot + 1;
  int groups = 0;
  // The joined text is limited to 31 characters plus the closing zero, so the caller must provide
  // at least 32 bytes. A group that would go past this ends the number before its comma.
  while (rules_is(window, at, fe_code_comma) && n < 24) {
    const int g = at + 1;
    const bool three = rules_digits(window, g) && rules_length(window, g) == 3;
    // A decimal can only be the final group and needs exactly three digits before its point, as in
    // "567.89"; "1,23.5" is therefore not joined.
    const bool last = rules_type(window, g, fe_seg_decimal) && rules_length(window, g) > 4 && rules_text(window, g)[3] == '.';
    if (!three && !last) break;
    const std::uint32_t size = static_cast<std::uint32_t>(rules_length(window, g));
    if (n + size > 31) break;
    fe_memcpy(joined + n, rules_text(window, g), size);
    n += size;
    ++groups;
    at += 2;
    if (last) break;
  }
  if (groups == 0) return 0;
  joined[n] = 0;
  *joined_length = n;
  return at - slot;
}

void fe_spell_letters(fe_context* context, fe_window* window, int slot) {
  const std::uint8_t* t = rules_text(window, slot);
  for (int i = 0; i < rules_length(window, slot) && context->status != 0; ++i) fe_emit_reading(1, window, fe_item_word, context, t + i);
}

bool fe_is_web_word(int slot, const fe_window* window) {
  if (!rules_letters(window, slot)) return false;
  const std::size_t n = static_cast<std::size_t>(rules_length(window, slot));
  // Words of one or two letters are always spelled. Longer ones are spelled when they equal a
  // listed word or its beginning, in any case, so "sht" matches through "shtml".
  if (n <= 2) return true;
  const char* t = reinterpret_cast<const char*>(rules_text(window, slot));
  for (const char* word : rules_web_words)
    if (n <= fe_strlen(word) && fe_strnicmp(t, n, word) == 0) return true;
  return false;
}

int fe_lookup_symbol_word(const std::uint8_t* text, std::uint32_t length) {
  for (const rules_punctuation& p : rules_punctuations)
    if (fe_strlen(p.text) == length && fe_memcmp(text, length, p.text) == 0) return p.cls;
  return 0;
}

int fe_match_url(const fe_window* window, int slot) {
  const int end = window->start + window->count;
  // The shortest address has three segments: a name, a period and a domain. With the http prefix,
  // which takes four more, the minimum is seven.
  if (end - slot < 3) return 0;
  int at = slot;
  if (rules_word(window, at, "http", true) && rules_is(window, at + 1, fe_code_colon) &&
      rules_is(window, at + 2, fe_code_slash) && rules_is(window, at + 3, fe_code_slash)) {
    if (end - slot < 7) return 0;
    at += 4;
  }
  int last = 0;
  while (rules_letters(window, at) || rules_number(window, at)) {
    ++at;
    if (!rules_is(window, at, fe_code_period)) break;
    const int next = at + 1;
    if (rules_letters(window, next) && rules_length(window, next) <= 4) {
      const std::size_t n = static_cast<std::size_t>(rules_length(window, next));
      const char* t = reinterpret_cast<const char*>(rules_text(window, next));
      for (const char* d : rules_domains)
        if (n <= fe_strlen(d) && fe_strnicmp(t, n, d) == 0) {
          last = next + 1;
          break;
        }
    }
    at = next;
  }
  return last != 0 ? last - slot : 0;
}

int fe_match_email(const fe_window* window, int slot) {
  int at = slot;
  while (rules_letters(window, at) || rules_digits(window, at)) ++at;
  // The part before the at sign may be several adjacent letter and digit segments, but must not be
  // empty; what follows has to pass fe_match_url. The shortest match is name, sign, name, period,
  // domain: 5 segments.
  if (at == slot || !rules_is(window, at, fe_code_at)) return 0;
  const int url = fe_match_url(window, at + 1);
  if (url == 0) return 0;
  const int total = at + 1 + url - slot;
  return total >= 5 ? total : 0;
}

int fe_match_abbrev_period(const fe_window* window, int slot) {
  if (!rules_letters(window, slot) || !rules_is(window, slot + 1, fe_code_period)) return 0;
  // Returns how many segments belong to an abbreviation including its period, or 0 when the period
  // may end a sentence. Dotted letters come first, since "U.S." would otherwise be judged by its
  // first letter alone.
  const int pairs = rules_letter_pairs(window, slot);
  if (pairs >= 2) return 2 * pairs;
  const std::uint8_t c = rules_text(window, slot)[0];
  if (rules_length(window, slot) == 1) {
    if (c == 'p' || c == 'h') return 0;
    if (c != 'I' && rules_blank(window, slot + 2)) return 2;
  }
  bool limited = false;
  const int company = rules_company(window, slot, &limited);
  if (company != 0) return company;
  int number = 0;
  const int sign = rules_number_sign(window, slot, &number);
  if (sign != 0) return sign;
  return rules_keeps_period(window, slot) ? 2 : 0;
}

bool fe_is_capital_word(const fe_window* window, int slot) {
  // Needs up to 10 capitals or hyphens with something directly attached behind them. The word does
  // not count when a blank, a listed punctuation mark or the window's end follows.
  if (!rules_letters(window, slot) || rules_length(window, slot) > 10) return false;
  const std::uint8_t* t = rules_text(window, slot);
  for (int i = 0; i < rules_length(window, slot); ++i)
    if ((t[i] < 'A' || t[i] > 'Z') && t[i] != '-') return false;
  const fe_segment* next = rules_seg(window, slot + 1);
  if (next == nullptr || rules_blank(window, slot + 1)) return false;
  return !(next->type == fe_seg_symbol && fe_lookup_symbol_word(window->text + next->offset, next->length) != 0);
}

void fe_window_language(fe_window* window) {
  window->language_start = window->start;
  // A window containing hanzi or pinyin sets this flag, so the next call also answers 1 without
  // looking at its segments. The flag is cleared here, and the window after that is judged on its
  // own content again.
  if (window->language_flag != 0) {
    window->language_flag = 0;
    window->language = 1;
    return;
  }
  const int end = window->start + window->count;
  int segments = 0;
  int symbols = 0;
  int words = 0;
  // Starts at slot 0 and not at start, so segments lying before the window's start also influence
  // the choice.
  for (int slot = 0; slot < end;) {
    const std::uint8_t type = window->segments[slot].type;
    if (type == fe_seg_hanzi || type == fe_seg_pinyin) {
      window->language = 1;
      window->language_flag = 1;
      return;
    }
    // An address is counted as one segment and one symbol, which cancel in the final comparison,
    // so its parts do not pass for English words.
    int unit = fe_match_url(window, slot);
    if (unit == 0) unit = fe_match_email(window, slot);
    if (unit != 0) {
      ++segments;
      ++symbols;
      slot += unit;
      continue;
    }
    ++segments;
    if (type <= fe_seg_symbol) {
      ++symbols;
    } else if (type == fe_seg_letters || type == fe_seg_pinyin_letters) {
      if (!fe_is_capital_word(window, slot)) ++words;
      // A dotted abbreviation counts as a single segment, and its periods and remaining letters
      // are skipped. "U.S." thus adds one word at most.
      const int dotted = type == fe_seg_letters ? fe_match_abbrev_period(window, slot) : 0;
      if (dotted > 1) {
        slot += dotted;
        continue;
      }
    }
    ++slot;
  }
  // Language 2 needs words to make up at least two thirds of the segments that are not symbols.
  // With 4 such segments, 3 words give 9 >= 8 and language 2; 2 words give 6 >= 8, which fails,
  // and language 1. Without any such segment the comparison is 0 >= 0 and the result is 2.
  window->language = 3 * words >= 2 * (segments - symbols) ? 2 : 1;
}

// ---- Rules ---------------------------------------------------------------------------------

int fe_rule_calendar(fe_context* context, fe_window* w) {
  // Runs first because later rules would take only part of these expressions: fe_rule_date would
  // stop after "May 5" in "May 5-7, 1999", and fe_rule_abbreviation would read "A.D." and "p." as
  // plain letters.
  const int s = w->start;
  if (rules_letters(w, s) && rules_length(w, s) >= 4) {
    const std::uint8_t* t = rules_text(w, s);
    if (rules_letter(t[0], 'i') && rules_letter(t[1], 'e') && rules_letter(t[2], 'e') && rules_letter(t[3], 'e')) {
      rules_say(context, w, "I");
      rules_say(context, w, "triple");
      rules_say(context, w, "E");
      return rules_done(w, 1);
    }
  }
  const int month = fe_month_of(w, s);
  if (month != 0 && rules_blank(w, s + 1)) {
    const char* name = rules_months[month - 1].capitalised;
    int year = -1;
    int consumed = 0;
    // A bare number after the month must have exactly four digits to be a year, since "May 12" is
    // a day and belongs to fe_rule_date. After "of" one to four digits are enough.
    if (rules_digits(w, s + 2) && rules_length(w, s + 2) == 4) {
      year = s + 2;
      consumed = 3;
    } else if (rules_word(w, s + 2, "of", false) && rules_blank(w, s + 3) && rules_digits_of(w, s + 4, 4)) {
      year = s + 4;
      consumed = 5;
    }
    if (year >= 0) {
      rules_say(context, w, name);
      rules_say(context, w, "of");
      rules_mark(context);
      fe_read_year(context, w, year);
      return rules_done(w, consumed);
    }
    // A span of days counts only when a year follows. "May 5-7 1999" takes 7 segments and "May
    // 5-7, 1999" takes 8; both are read as May, 5th, to, May, 7th, comma and the year.
    if (rules_digits_of(w, s + 2, 2) && rules_is(w, s + 3, fe_code_hyphen) && rules_digits_of(w, s + 4, 2)) {
      if ((rules_blank(w, s + 5) || rules_is(w, s + 5, fe_code_comma)) && rules_digits_of(w, s + 6, 4)) {
        year = s + 6;
        consumed = 7;
      } else if (rules_is(w, s + 5, fe_code_comma) && rules_blank(w, s + 6) && rules_digits_of(w, s + 7, 4)) {
        year = s + 7;
        consumed = 8;
      }
      if (year >= 0) {
        rules_say(context, w, name);
        rules_mark(context);
        rules_ordinal(context, w, s + 2);
        rules_mark(context);
        rules_say(context, w, "to");
        rules_say(context, w, name);
        rules_ordinal(context, w, s + 4);
        rules_mark(context);
        rules_symbol(context, w, rules_comma);
        fe_read_year(context, w, year);
        return rules_done(w, consumed);
      }
    }
  }
  if (rules_letters(w, s) && rules_length(w, s) == 1 && rules_letter(rules_text(w, s)[0], 'p') &&
      rules_is(w, s + 1, fe_code_period) && rules_blank(w, s + 2) && rules_digits(w, s + 3)) {
    rules_say(context, w, "page");
    rules_mark(context);
    rules_cardinal(context, w, s + 3);
    rules_mark(context);
    return rules_done(w, 4);
  }
  // The range needs all of its 8 segments: A, period, D, period, blank, year, hyphen, year.
  // Without the second year the rule declines, and the dotted letters go to fe_rule_abbreviation.
  if (rules_word(w, s, "A", false) && rules_is(w, s + 1, fe_code_period) && rules_word(w, s + 2, "D", false) &&
      rules_is(w, s + 3, fe_code_period) && rules_blank(w, s + 4) && rules_digits_of(w, s + 5, 4) &&
      rules_is(w, s + 6, fe_code_hyphen) && rules_digits_of(w, s + 7, 4)) {
    rules_say(context, w, "Anno");
    rules_say(context, w, "Domini");
    rules_mark(context);
    fe_read_year(context, w, s + 5);
    rules_say(context, w, "to");
    fe_read_year(context, w, s + 7);
    return rules_done(w, 8);
  }
  return 0;
}

int fe_rule_currency(fe_context* context, fe_window* w) {
  const int s = w->start;
  int at = s;
  bool us = false;
  // The sign stands before the amount but is spoken after it, so the currency is kept in this
  // variable and everything else is collected before the first word is emitted.
  std::uint16_t sign = rules_code(w, s);
  if (sign == fe_code_yuan || sign == fe_code_dollar || sign == fe_code_pound || sign == fe_code_euro) {
    at = s + 1;
  } else if (rules_word(w, s, "us", true) && rules_is(w, s + 1, fe_code_dollar)) {
    sign = fe_code_dollar;
    us = true;
    at = s + 2;
  } else {
    return 0;
  }
  int amount = -1;
  bool plural = false;
  if (rules_type(w, at, fe_seg_decimal)) {
    amount = at++;
    // A decimal below one takes the singular: 0.5 gives "dollar" and 1.5 gives "dollars".
    plural = rules_text(w, amount)[0] != '0';
  } else if (rules_digits(w, at)) {
    // Declines before anything is emitted, so that the digits in front of the first comma are not
    // read as the whole amount.
    if (rules_is(w, at + 1, fe_code_comma) && rules_number(w, at + 2)) return 0;  // a grouped number
    amount = at++;
    plural = !(rules_length(w, amount) == 1 && rules_text(w, amount)[0] == '1');
  }
  const char* magnitude = nullptr;
  if (rules_blank(w, at) && rules_letters(w, at + 1)) {
    const std::size_t n = static_cast<std::size_t>(rules_length(w, at + 1));
    for (const char* m : rules_magnitudes)
      if (n <= fe_strlen(m) && fe_memcmp(rules_text(w, at + 1), n, m) == 0) magnitude = m;
    if (magnitude != nullptr) {
      // A magnitude forces the plural even after 1: "$1 million" is read as 1, million, dollars.
      plural = true;
      at += 2;
    }
  }
  if (amount >= 0) {
    rules_cardinal(context, w, amount);
    rules_mark(context);
  }
  if (magnitude != nullptr) {
    rules_say(context, w, magnitude);
    rules_mark(context);
  }
  if (us) {
    rules_say(context, w, "U");
    rules_say(context, w, "S");
    rules_mark(context);
  }
  // The yuan has one form for every amount; the other currencies replace this default.
  const char* word = "yuan";
  if (sign == fe_code_dollar) word = plural ? "dollars" : "dollar";
  if (sign == fe_code_pound) word = plural ? "pounds" : "pound";
  if (sign == fe_code_euro) word = plural ? "Eurodollars" : "Eurodollar";
  rules_say(context, w, word);
  rules_mark(context);
  return rules_done(w, at - s);
}

int fe_rule_decade(fe_context* context, fe_window* w) {
  const int s = w->start;
  // Takes a number ending in 0 with an "s" directly behind it or after an apostrophe. "1980s" is
  // read as 19 and "eighties" and takes 2 segments, "1980's" takes 3.
  if (rules_digits(w, s) && (rules_length(w, s) == 3 || rules_length(w, s) == 4) &&
      rules_text(w, s)[rules_length(w, s) - 1] == '0') {
    int consumed = 0;
    if (rules_word(w, s + 1, "s", false))
      consumed = 2;
    else if (rules_is(w, s + 1, fe_code_apostrophe) && rules_word(w, s + 2, "s", false))
      consumed = 3;
    if (consumed != 0) {
      const std::uint8_t* t = rules_text(w, s);
      rules_cardinal_text(context, w, t, 2);
      rules_say(context, w, rules_decades[t[rules_length(w, s) - 2] - '0']);
      rules_mark(context);
      return rules_done(w, consumed);
    }
  }
  // The short form, a symbol before two digits as in '80s, is read without its century. The symbol
  // is consumed but not spoken.
  if (rules_type(w, s, fe_seg_symbol) && rules_digits(w, s + 1) && rules_length(w, s + 1) == 2 &&
      rules_text(w, s + 1)[1] == '0' && rules_word(w, s + 2, "s", false)) {
    rules_say(context, w, rules_decades[rules_text(w, s + 1)[0] - '0']);
    rules_mark(context);
    return rules_done(w, 3);
  }
  return 0;
}

int fe_rule_ordinal(fe_context* context, fe_window* w) {
  // The suffix is only checked and consumed; the spoken ordinal is made from the digits alone.
  if (!fe_ordinal_suffix(w, w->start)) return 0;
  rules_ordinal(context, w, w->start);
  rules_mark(context);
  return rules_done(w, 2);
}

int fe_rule_date(fe_context* context, fe_window* w) {
  const int s = w->start;
  int month = 0;
  int day = -1;
  int year = -1;
  int end = 0;
  // Runs before fe_rule_abbreviation, which would otherwise take "Jan." from "Jan. 5, 1999" and
  // leave the day to be read as a plain number.
  month = rules_month_any(w, s);
  if (month != 0) {
    int at = s + 1;
    if (rules_is(w, at, fe_code_period)) ++at;
    if (rules_is(w, at, fe_code_comma)) ++at;
    at = rules_skip_blanks(w, at);
    if (!rules_digits_of(w, at, 2)) return 0;
    day = at++;
    if (fe_ordinal_suffix(w, day)) ++at;
    // Fixed behind the day before the comma is examined. If no year follows, the comma stays in
    // the window and keeps its own reading.
    end = at;
    if (rules_is(w, at, fe_code_comma)) ++at;
    at = rules_skip_blanks(w, at);
    if (rules_digits_of(w, at, 4)) {
      year = at;
      end = at + 1;
    }
  } else if (rules_digits_of(w, s, 2) && rules_is(w, s + 1, fe_code_slash) && rules_digits_of(w, s + 2, 2) &&
             rules_is(w, s + 3, fe_code_slash) && rules_digits(w, s + 4) && rules_length(w, s + 4) >= 2 &&
             rules_length(w, s + 4) <= 4) {
    const std::uint32_t n1 = rules_value(w, s);
    const std::uint32_t n2 = rules_value(w, s + 2);
    std::uint32_t m = n1;
    std::uint32_t d = n2;
    day = s + 2;
    // With slashes the month is taken first unless that number exceeds 12. So 3/15/1999 and
    // 15/3/1999 both give March the 15th, and 5/6/1999 is May the 6th. When both numbers exceed 12
    // the rule declines.
    if (n1 > 12) {
      m = n2;
      d = n1;
      day = s;
    }
    if (m < 1 || m > 12 || d >= 32) return 0;
    month = static_cast<int>(m);
    year = s + 4;
    end = s + 5;
  } else {
    return 0;
  }
  rules_say(context, w, rules_months[month - 1].capitalised);
  rules_mark(context);
  rules_say(context, w, "the");
  rules_ordinal(context, w, day);
  rules_mark(context);
  if (year >= 0) {
    // The comma is emitted even when the text has none, separating day and year in the reading.
    rules_symbol(context, w, rules_comma);
    fe_read_year(context, w, year);
  }
  return rules_done(w, end - s);
}

int fe_rule_time(fe_context* context, fe_window* w) {
  rules_clock first;
  if (!rules_match_time(w, w->start, &first)) return 0;
  const int dash = rules_skip_blanks(w, first.end);
  rules_clock second;
  // Blanks around the dash are allowed. If no complete second time follows, only the first is read
  // and the dash remains in the window for a later call.
  if (rules_dash(w, dash) && rules_match_time(w, rules_skip_blanks(w, dash + 1), &second)) {
    rules_say(context, w, "from");
    rules_mark(context);
    rules_read_time(context, w, first);
    rules_say(context, w, "to");
    rules_mark(context);
    rules_read_time(context, w, second);
    return rules_done(w, second.end - w->start);
  }
  rules_read_time(context, w, first);
  return rules_done(w, first.end - w->start);
}

int fe_rule_abbreviation(fe_context* context, fe_window* w) {
  const int s = w->start;
  if (!rules_letters(w, s)) return 0;
  if (rules_is(w, s + 1, fe_code_period)) {
    // The tests run from the most specific to the most general: dotted letters, a single letter,
    // company, number sign, then the lists. This rule must also stay ahead of fe_rule_web, which
    // would take the "Mr" of "Mr.Smith" as part of an address.
    const int pairs = rules_letter_pairs(w, s);
    if (pairs >= 2) {
      for (int i = 0; i < pairs; ++i) rules_say_segment(context, w, s + 2 * i, fe_item_word);
      return rules_done(w, 2 * pairs);
    }
    if (rules_length(w, s) == 1 && rules_blank(w, s + 2)) {
      rules_say_segment(context, w, s, fe_item_word);
      return rules_done(w, 2);
    }
    bool limited = false;
    const int company = rules_company(w, s, &limited);
    if (company != 0) {
      // "Co., Ltd." becomes "corporation limited", while "Co." alone becomes "company".
      if (limited) {
        rules_say(context, w, "corporation");
        rules_say(context, w, "limited");
      } else {
        rules_say(context, w, "company");
      }
      return rules_done(w, company);
    }
    int number = 0;
    const int sign = rules_number_sign(w, s, &number);
    if (sign != 0) {
      rules_say(context, w, "number");
      rules_cardinal(context, w, number);
      return rules_done(w, sign);
    }
    const int n = rules_length(w, s);
    // Covers the lengths found in the list. The period is consumed with the word, so it is not
    // read as the end of a sentence.
    if (n >= 2 && n <= 4) {
      for (const rules_pair& p : rules_abbreviations)
        if (rules_equals(w, s, p.abbreviation, true)) {
          rules_say(context, w, p.expansion);
          return rules_done(w, 2);
        }
      for (const rules_month& m : rules_months)
        if (n == 3 && fe_strnicmp(reinterpret_cast<const char*>(rules_text(w, s)), 3, m.lower) == 0) {
          rules_say(context, w, m.capitalised);
          return rules_done(w, 2);
        }
    }
    // An unlisted word before a period is left to the later rules. The forms below need another
    // sign or a blank at that place and could not match.
    return 0;
  }
  if (rules_word(w, s, "int", true) && rules_is(w, s + 1, fe_code_apostrophe) && rules_word(w, s + 2, "l", true)) {
    rules_say(context, w, "international");
    return rules_done(w, 3);
  }
  if (rules_word(w, s, "n", false) && rules_is(w, s + 1, fe_code_slash) && rules_word(w, s + 2, "a", false)) {
    rules_say(context, w, "Not");
    rules_say(context, w, "Available");
    return rules_done(w, 3);
  }
  if (rules_word(w, s, "sq", false) && rules_blank(w, s + 1) && rules_word(w, s + 2, "m", false)) {
    rules_say(context, w, "square");
    rules_say(context, w, "meter");
    return rules_done(w, 3);
  }
  return 0;
}

int fe_rule_minus_and_range(fe_context* context, fe_window* w) {
  const int s = w->start;
  // Takes the hyphen only; the number starts the next window, where it can still be read together
  // with a unit.
  if (rules_is(w, s, fe_code_hyphen) && rules_number(w, s + 1)) {
    rules_say(context, w, "minus");
    return rules_done(w, 1);
  }
  if (!rules_number(w, s) || !rules_is(w, s + 1, fe_code_hyphen) || !rules_number(w, s + 2)) return 0;
  // An equals sign shows that the hyphen is a subtraction, as in 5-3=2, so it must not be read as
  // "to".
  if (rules_is(w, s + 3, fe_code_equals)) return 0;
  const int a = s;
  const int b = s + 2;
  if (rules_type(w, a, fe_seg_decimal) && rules_type(w, b, fe_seg_decimal)) {
    rules_cardinal(context, w, a);
    rules_say(context, w, "to");
    // Takes the first number and the hyphen, leaving the second number for the next window. The
    // hyphen has to be consumed here, or it would start that window and be read as "minus".
    return rules_done(w, 2);
  }
  if (!rules_digits(w, a) || !rules_digits(w, b)) return 0;
  const int na = rules_length(w, a);
  const int nb = rules_length(w, b);
  // Only four digits beginning with 1 or 2 count as a year. 1999-2001 is then a span of years, and
  // 1999-12 is the year followed by "December".
  const bool year = na == 4 && (rules_text(w, a)[0] == '1' || rules_text(w, a)[0] == '2');
  if (year && nb == 4) {
    fe_read_year(context, w, a);
    rules_say(context, w, "to");
    fe_read_year(context, w, b);
    return rules_done(w, 3);
  }
  if (year && nb <= 2 && rules_value(w, b) >= 1 && rules_value(w, b) <= 12) {
    fe_read_year(context, w, a);
    rules_say(context, w, rules_months[rules_value(w, b) - 1].capitalised);
    return rules_done(w, 3);
  }
  // Short numbers are read like scores: 3-0 is 3 to nil, 2-2 is 2 all, and 0-0 is nil all. The
  // texts are compared as well as the lengths, so 02-2 is not treated as equal.
  if (na <= 3 && nb <= 3) {
    const bool same = na == nb && fe_memcmp(rules_text(w, a), static_cast<std::size_t>(na), rules_text(w, b)) == 0;
    if (rules_all_zero(w, a))
      rules_say(context, w, "nil");
    else
      rules_cardinal(context, w, a);
    if (same) {
      rules_say(context, w, "all");
    } else {
      rules_say(context, w, "to");
      if (rules_all_zero(w, b))
        rules_say(context, w, "nil");
      else
        rules_cardinal(context, w, b);
    }
    return rules_done(w, 3);
  }
  return 0;
}

int fe_rule_measure(fe_context* context, fe_window* w) {
  const int s = w->start;
  if (!rules_number(w, s)) return 0;
  char joined[32];
  std::uint32_t joined_length = 0;
  const int grouped = fe_match_grouped_number(w, s, joined, &joined_length);
  // The unit must follow the number directly; a blank in between means no unit is found.
  const int after = grouped != 0 ? s + grouped : s + 1;
  const rules_unit* unit = rules_unit_of(w, after);
  int taken = unit != nullptr ? after + 1 - s : 0;
  // The metre is recognised by its row in the table. "5m2" has the segments 5, m and 2; the 2
  // changes the unit to square metres and the count from 2 to 3.
  if (unit == &rules_units[3] && rules_digits(w, after + 1) && rules_length(w, after + 1) == 1 &&
      (rules_text(w, after + 1)[0] == '2' || rules_text(w, after + 1)[0] == '3')) {
    unit = rules_text(w, after + 1)[0] == '2' ? &rules_square : &rules_cubic;
    ++taken;
  }
  // A grouped number is consumed even without a unit, because its commas would otherwise split it
  // into separate numbers. It always takes the plural form.
  if (grouped != 0) {
    rules_cardinal_text(context, w, reinterpret_cast<const std::uint8_t*>(joined), joined_length);
    rules_mark(context);
    if (unit == nullptr) return rules_done(w, grouped);
    rules_say_words(context, w, unit->plural);
    rules_mark(context);
    return rules_done(w, taken);
  }
  if (unit == nullptr) return 0;
  const std::uint8_t* t = rules_text(w, s);
  // A lone 1, or a number starting with 0 such as 0.5, takes the singular. A unit without a
  // singular reading then declines, so "1secs" is left to the later steps.
  const bool singular = (rules_length(w, s) == 1 && t[0] == '1') || t[0] == '0';
  if (singular && unit->singular == nullptr) return 0;
  rules_cardinal(context, w, s);
  rules_say_words(context, w, singular ? unit->singular : unit->plural);
  rules_mark(context);
  return rules_done(w, taken);
}

int fe_rule_web(fe_context* context, fe_window* w) {
  const int s = w->start;
  // An address is read in pieces over several windows, each call taking only its first part. Here
  // the letters of http and the sign behind it are taken, with a colon emitted for that sign.
  if (rules_word(w, s, "http", true) && rules_type(w, s + 1, fe_seg_symbol)) {
    fe_spell_letters(context, w, s);
    rules_say(context, w, "\xa3\xba");  // ：
    return rules_done(w, 2);
  }
  if (rules_word(w, s, "www", false) && rules_type(w, s + 1, fe_seg_symbol)) {
    rules_say(context, w, "triple");
    rules_say(context, w, "w");
    // Leaves the sign behind "www" in the window, so that a following period can be read as "dot"
    // by a later call.
    return rules_done(w, 1);
  }
  if (rules_letters(w, s) && rules_length(w, s) < 5 && rules_is(w, s + 1, fe_code_period) && rules_letters(w, s + 2)) {
    rules_say_letters_or_word(context, w, s);
    return rules_done(w, 1);
  }
  // A period is read as "dot" only before one of these endings, in exactly this case, or when
  // another period follows the next word. This keeps an ordinary full stop from being spoken.
  if (rules_is(w, s, fe_code_period) && rules_letters(w, s + 1) &&
      (rules_equals(w, s + 1, "com", false) || rules_equals(w, s + 1, "Net", false) ||
       rules_equals(w, s + 1, "cn", false) || rules_is(w, s + 2, fe_code_period))) {
    rules_say(context, w, "dot");
    rules_say_letters_or_word(context, w, s + 1);
    return rules_done(w, 2);
  }
  return 0;
}

int fe_rule_year_after_word(fe_context* context, fe_window* w) {
  const int s = w->start;
  if (!(rules_word(w, s, "the", true) || rules_word(w, s, "in", true) || rules_word(w, s, "since", true))) return 0;
  if (!rules_blank(w, s + 1) || !rules_digits(w, s + 2) || rules_length(w, s + 2) != 4) return 0;
  const std::uint32_t year = rules_value(w, s + 2);
  // Only 1900 to 2050 are taken for years, since "the" and "in" also stand before plain
  // quantities. With an "s" behind the digits the rule declines, so the word is read alone and
  // fe_rule_decade can take the number in the next window.
  if (year < 1900 || year > 2050 || rules_word(w, s + 3, "s", false)) return 0;
  rules_say_segment(context, w, s, fe_item_word);
  rules_mark(context);
  fe_read_year(context, w, s + 2);
  return rules_done(w, 3);
}

void fe_en_rules_apply(fe_window* window, fe_context* context) {
  using rule = int (*)(fe_context*, fe_window*);
  // The order is part of the behaviour, since the first match wins. The calendar and date rules
  // must precede the abbreviation rule, which in turn must precede the web rule; otherwise shorter
  // readings would take the beginnings of longer expressions.
  static const rule rules[] = {fe_rule_calendar,     fe_rule_currency, fe_rule_decade,
                               fe_rule_ordinal,      fe_rule_date,     fe_rule_time,
                               fe_rule_abbreviation, fe_rule_minus_and_range, fe_rule_measure,
                               fe_rule_web,          fe_rule_year_after_word};
  // The default when no rule matches, and also when the segment has no reading, so the caller can
  // move on by one segment. A matching rule replaces it.
  window->consumed = 1;
  if (window->count == 0) return;
  for (rule r : rules) {
    if (r(context, window) != 0) {
      if (context->status != 0 && window->listeners != nullptr)
        fe_notify(window->listeners, 1, context, fe_name_state);
      return;
    }
    // A rule that returns 0 may still have left the context stopped, in which case neither the
    // other rules nor the plain reading should run.
    if (context->status == 0) return;
  }
  int strategy = window->number_strategy;
  // These two text ranges override the configured strategy: the first forces digit-by-digit
  // reading, the second forces whole numbers.
  if (window->text_range == 0x10001) strategy = 1;
  if (window->text_range == 0x10002) strategy = 2;
  const int s = window->start;
  std::uint8_t kind = fe_segment_item(window->segments[s].type);
  if (window->segments[s].type == fe_seg_digits)
    kind = strategy == 2 || (strategy == 0 && rules_length(window, s) <= 5) ? fe_item_number : fe_item_digits;
  if (kind == 0) return;
  rules_say_segment(context, window, s, kind);
  rules_mark(context);
}

}  // namespace txtfe
