/*
 * Turns digit strings into English words and hands them one by one to the dispatcher.
 * fe_en_cardinal is the core: it walks the number from the left in groups of three, and its words
 * pass through numbers_late, which holds back the latest word until it is known whether another
 * follows. fe_en_ordinal is the same walk with the ordinal form asked for, and fe_en_decimal joins
 * a cardinal, the word "point" and a digit-by-digit reading.
 */
#include "engine/text/txtfe/en_numbers.h"

#include "engine/framework/log.h"
#include "engine/text/txtfe/window.h"

namespace txtfe {

namespace {

struct numbers_word {
  const char* cardinal;
  const char* ordinal;
};

const numbers_word numbers_small[20] = {
    {"zero", "zeroth"},         {"one", "first"},         {"two", "second"},           {"three", "third"},
    {"four", "fourth"},         {"five", "fifth"},        {"six", "sixth"},            {"seven", "seventh"},
    {"eight", "eighth"},        {"nine", "ninth"},        {"ten", "tenth"},            {"eleven", "eleventh"},
    {"twelve", "twelfth"},      {"thirteen", "thirteenth"}, {"fourteen", "fourteenth"}, {"fifteen", "fifteenth"},
    {"sixteen", "sixteenth"},   {"seventeen", "seventeenth"}, {"eighteen", "eighteenth"}, {"nineteen", "nineteenth"}};

const numbers_word numbers_tens[8] = {{"twenty", "twentieth"}, {"thirty", "thirtieth"},  {"forty", "fortieth"},
                                      {"fifty", "fiftieth"},   {"sixty", "sixtieth"},    {"seventy", "seventieth"},
                                      {"eighty", "eightieth"}, {"ninety", "ninetieth"}};

const numbers_word numbers_hundred = {"hundred", "hundredth"};
// Ordered for the index (r / 3) % 3, where r is the number of digits still to come: 3 gives
// thousand, 6 million, 9 billion, and 12 thousand again, as in "thousand billion".
const numbers_word numbers_scales[3] = {{"billion", "billionth"}, {"thousand", "thousandth"}, {"million", "millionth"}};
const numbers_word numbers_and = {"and", "and"};

bool numbers_is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

void numbers_say(fe_context* context, fe_dispatcher* sink, const char* word) {
  if (context->status != 0) fe_emit_text(context, sink, reinterpret_cast<const std::uint8_t*>(word), static_cast<int>(fe_strlen(word)));
}

// Words are emitted one step late, so the last can take the ordinal form.
struct numbers_late {
  fe_context* context;
  fe_dispatcher* sink;
  const numbers_word* pending = nullptr;

  // Another word follows, so the one waiting cannot be the last and is said as a cardinal.
  void push(const numbers_word* w) {
    if (pending != nullptr) numbers_say(context, sink, pending->cardinal);
    pending = w;
  }
  // The waiting word is the last. For 21 as an ordinal, push has said "twenty" and this says
  // "first".
  void finish(int form) {
    if (pending != nullptr) numbers_say(context, sink, form != 0 ? pending->ordinal : pending->cardinal);
    pending = nullptr;
  }
};

}  // namespace

const char* fe_en_ordinal_word(int n) {
  if (n >= 1 && n < 20) return numbers_small[n].ordinal;
  return n == 20 ? numbers_tens[0].ordinal : nullptr;
}

void fe_en_digits(fe_context* context, const std::uint8_t* digits, bool zero_as_word, std::uint32_t length,
                  fe_dispatcher* sink) {
  // Counted beforehand because separators are skipped and left must count digits, not bytes.
  std::uint32_t total = 0;
  for (std::uint32_t i = 0; i < length; ++i)
    if (numbers_is_digit(digits[i])) ++total;
  std::uint32_t seen = 0;
  int in_group = 0;
  for (std::uint32_t i = 0; i < length && context->status != 0; ++i) {
    if (!numbers_is_digit(digits[i])) continue;
    const std::uint32_t left = total - seen++;
    // Seven digits read as 123 4567: at the fourth digit four are left and a phrase opens, at the
    // seventh just one is left and the group runs on. Nine digits give three groups of three.
    const bool phrase = in_group == 3 && left >= 3;
    if (phrase) in_group = 0;
    const char* word = digits[i] == '0' && !zero_as_word ? "O" : numbers_small[digits[i] - '0'].cardinal;
    // A length of -1 is passed for the word that opens a phrase, the real length for the others.
    fe_emit_text(context, sink, reinterpret_cast<const std::uint8_t*>(word), phrase ? -1 : static_cast<int>(fe_strlen(word)));
    ++in_group;
  }
}

void fe_en_cardinal(fe_context* context, const std::uint8_t* digits, std::uint32_t length, fe_dispatcher* sink,
                    int form) {
  if (context->status == 0) return;
  if (length == 0) {
    numbers_say(context, sink, form != 0 ? numbers_small[0].ordinal : numbers_small[0].cardinal);
    return;
  }
  if (length > fe_en_cardinal_max_digits) {
    log_warning("txtfe::fe_en_cardinal a number of %u digits is read digit by digit.", length);
    fe_en_digits(context, digits, true, length, sink);
    return;
  }
  numbers_late late{context, sink};
  std::uint32_t at = 0;
  // The first group takes the odd digits so that the rest falls into threes: 7 digits start with a
  // group of 1, 6 digits with a group of 3.
  std::uint32_t group = (length - 1) % 3 + 1;
  bool first = true;
  bool any = false;  // a non-zero digit came before (a string of zeros reads nothing)
  while (at < length && context->status != 0) {
    const std::uint32_t r = length - at - group;
    int d[3] = {0, 0, 0};  // hundreds, tens, units
    for (std::uint32_t k = 0; k < group; ++k) {
      const std::uint8_t c = digits[at + k];
      // Right-aligned: a first group of 45 becomes 0, 4, 5. A byte that is no digit counts as 0.
      d[3 - group + k] = numbers_is_digit(c) ? c - '0' : 0;
    }
    const bool zero_group = d[0] == 0 && d[1] == 0 && d[2] == 0;
    any = any || !zero_group;
    if (d[0] != 0) {
      late.push(&numbers_small[d[0]]);
      late.push(&numbers_hundred);
      if (d[1] != 0 || d[2] != 0) late.push(&numbers_and);
    } else if (!first && r == 0 && (d[1] != 0 || d[2] != 0)) {
      // A last group below one hundred is joined to what came before: 1005 is "one thousand and
      // five".
      late.push(&numbers_and);
    }
    int units = d[2];
    // Ten to nineteen have words of their own, so a tens digit of 1 is folded into units: 13 takes
    // numbers_small[13].
    if (d[1] >= 2)
      late.push(&numbers_tens[d[1] - 2]);
    else if (d[1] == 1)
      units += 10;
    if (units != 0) late.push(&numbers_small[units]);
    // Thousand and million are left out after a group of zeros. Billion also closes the groups
    // before it, so it is said even when its own group is zero: 1 followed by 12 zeros gives "one
    // thousand billion".
    if (r % 9 != 0) {
      if (!zero_group) late.push(&numbers_scales[(r / 3) % 3]);
    } else if (r != 0 && any) {
      late.push(&numbers_scales[0]);
    }
    at += group;
    group = 3;
    first = false;
  }
  late.finish(form);
}

void fe_en_ordinal(fe_dispatcher* sink, const std::uint8_t* digits, std::uint32_t length, fe_context* context) {
  fe_en_cardinal(context, digits, length, sink, 1);
}

void fe_en_decimal(std::uint32_t length, fe_context* context, const std::uint8_t* digits, fe_dispatcher* sink) {
  std::uint32_t at = 0;
  while (at < length && digits[at] == '0') ++at;
  const std::uint8_t* rest = digits + at;
  const std::uint32_t n = length - at;
  // Both 0.5 and .5 arrive here as .5 and read "zero point five".
  if (n >= 2 && rest[0] == '.') {
    numbers_say(context, sink, "zero");
    numbers_say(context, sink, "point");
    fe_en_digits(context, rest + 1, true, n - 1, sink);
    return;
  }
  std::uint32_t point = 0;
  while (point < n && rest[point] != '.') ++point;
  // Without a point the whole rest is the cardinal. For a string of zeros the rest is empty, and
  // the empty cardinal says "zero".
  fe_en_cardinal(context, rest, point, sink, 0);
  if (point < n) {
    numbers_say(context, sink, "point");
    fe_en_digits(context, rest + point + 1, true, n - point - 1, sink);
  }
}

}  // namespace txtfe
