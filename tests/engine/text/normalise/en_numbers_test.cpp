/*
 * Checks how digit strings become English words, first through the plain readers and then through
 * the handlers that work on an interpreter's token window. The plain readers send their words to a
 * callback, which stores them in a list that is joined with spaces and compared with the expected
 * sentence. The handlers send theirs through an operation table instead, so a recording object
 * stands in for the interpreter's pipeline and keeps each item's code beside its text. Both routes
 * show the start of a digit group as a leading bar, so grouping can be checked in the same string
 * as the words. An env has to start with a nonzero status, because zero is how a failed send tells
 * a reader to stop.
 */
#include "engine/text/normalise/en_numbers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/interpreter.h"

namespace {

// Words as the readers hand them over; a group start (length -1) is marked with a leading '|'.
struct words {
  std::vector<std::string> list;
  int fail_after = -1;  // the status turns 0 after this many words
};

// A length of -1 is a marker and not a size, so that word is read up to its terminator; any other
// word is taken by its length alone. The word that reaches the fail_after limit is still stored
// before the status is cleared.
void collect(tfe_env* env, void* user, const char* word, int length) {
  auto* w = static_cast<words*>(user);
  if (length == -1) {
    w->list.push_back("|" + std::string(word));
  } else {
    w->list.emplace_back(word, static_cast<std::size_t>(length));
  }
  if (w->fail_after >= 0 && static_cast<int>(w->list.size()) >= w->fail_after) env->status = 0;
}

std::string joined(const std::vector<std::string>& list) {
  std::string out;
  for (const auto& w : list) out += (out.empty() ? "" : " ") + w;
  return out;
}

tfe_env fresh_env() {
  tfe_env env{};
  env.status = 1;
  return env;
}

std::string read_number(const std::string& text) {
  tfe_env env = fresh_env();
  words w;
  en_read_number(&env, text.data(), static_cast<int>(text.size()), &collect, &w);
  return joined(w.list);
}

std::string read_integer(const std::string& text, int ordinal) {
  tfe_env env = fresh_env();
  words w;
  en_read_integer(&env, text.data(), static_cast<int>(text.size()), &collect, &w, ordinal);
  return joined(w.list);
}

// With zero_is_word at 0 a zero is read "O", with 1 it is read "zero".
std::string read_digits(const std::string& text, int zero_is_word) {
  tfe_env env = fresh_env();
  words w;
  en_read_digits(&env, text.data(), zero_is_word, static_cast<int>(text.size()), &collect, &w);
  return joined(w.list);
}

// Commas are skipped, and empty text reads as zero. The "and" comes before a final part below one
// hundred, as in 1005, but not before a thousands group: 2,005,000 gives "two million five
// thousand". Billion is the largest scale word, so 10^12 becomes "one thousand billion".
TEST(EnNumbers, NumbersAndIntegers) {
  const struct {
    const char* text;
    const char* words;
  } cases[] = {
      {"0", "zero"},
      {"000", "zero"},
      {"", "zero"},
      {"0.5", "zero point five"},
      {".5", "zero point five"},
      {"3.05", "three point zero five"},
      {"45", "forty five"},
      {"13", "thirteen"},
      {"105", "one hundred and five"},
      {"120", "one hundred and twenty"},
      {"300", "three hundred"},
      {"1005", "one thousand and five"},
      {"1,000,050", "one million and fifty"},
      {"2,005,000", "two million five thousand"},
      {"1000000000", "one billion"},
      {"1000000000000", "one thousand billion"},
      {"12345", "twelve thousand three hundred and forty five"},
      {"2010", "two thousand and ten"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_number(c.text), c.words) << c.text;
}

// Only the last word takes the ordinal form. Through en_read_integer zeros alone send nothing,
// while empty text sends "zeroth"; the test after this one pins the different answer of
// en_read_ordinal.
TEST(EnNumbers, Ordinals) {
  const struct {
    const char* text;
    const char* words;
  } cases[] = {
      {"21", "twenty first"}, {"100", "one hundredth"}, {"0", ""},       {"000", ""},
      {"12", "twelfth"},      {"1000000", "one millionth"}, {"", "zeroth"}, {"90", "ninetieth"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_integer(c.text, 1), c.words) << c.text;
}

// The ordinal reader (kind 8) drops leading zeros as the number reader does: zeros alone read
// zeroth like the empty string, and a leading zero group sends no "and".
TEST(EnNumbers, OrdinalReaderReadsZerosAsZeroth) {
  const struct {
    const char* text;
    const char* words;
  } cases[] = {
      {"0", "zeroth"}, {"000", "zeroth"}, {"", "zeroth"},         {"0001", "first"},
      {"07", "seventh"}, {"21", "twenty first"}, {"1000", "one thousandth"}, {"100", "one hundredth"},
  };
  for (const auto& c : cases) {
    tfe_env env = fresh_env();
    words w;
    en_read_ordinal(&env, c.text, static_cast<int>(std::strlen(c.text)), &collect, &w);
    EXPECT_EQ(joined(w.list), c.words) << c.text;
  }
}

// Up to the seven, eight and nine digits tried here, the first group has three digits and no bar.
// Seven digits split 3+4, eight split 3+5 and nine split 3+3+3, so no group is shorter than three.
TEST(EnNumbers, DigitStringsAndGroups) {
  EXPECT_EQ(read_digits("007", 0), "O O seven");
  EXPECT_EQ(read_digits("007", 1), "zero zero seven");
  EXPECT_EQ(read_digits("1234567", 1), "one two three |four five six seven");
  EXPECT_EQ(read_digits("12345678", 1), "one two three |four five six seven eight");
  EXPECT_EQ(read_digits("123456789", 1), "one two three |four five six |seven eight nine");
  EXPECT_EQ(read_digits("1.2", 1), "one two");  // a non-digit is skipped
  EXPECT_EQ(read_digits("", 1), "");
}

// The second word, "thousand", clears the status, so neither the remaining hundreds nor the
// decimals may arrive.
TEST(EnNumbers, FailedSendStopsTheReader) {
  tfe_env env = fresh_env();
  words w;
  w.fail_after = 2;
  const std::string t = "1234.56";
  en_read_number(&env, t.data(), static_cast<int>(t.size()), &collect, &w);
  EXPECT_EQ(joined(w.list), "one thousand");
  EXPECT_EQ(env.status, 0);
}

// The interpreter around the handlers: a window of typed tokens and a recording sink.
struct sink {
  // Has to stay the first member: the fixture passes the sink off as an fe_object, whose
  // operations are reached through this pointer.
  const fe_op* ops;
  std::vector<std::pair<int, std::string>> items;
  // Text arrives as an address packed in an fe_word and is copied at once by its length, so the
  // record does not depend on the caller's buffer.
  static fe_word emit(tfe_env*, void* self, fe_word code, fe_word text, fe_word length, fe_word, fe_word, fe_word) {
    static_cast<sink*>(self)->items.emplace_back(static_cast<int>(code),
                                                 std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
    return 0;
  }
  // Only slot 3 is filled, so the handlers under test may call no other operation of the pipeline.
  static inline const fe_op table[4] = {nullptr, nullptr, nullptr, &emit};
  std::string text() const {
    std::string out;
    // Code 14 marks a group start here, as length -1 does for the callback.
    for (const auto& [code, word] : items) out += std::string(out.empty() ? "" : " ") + (code == 14 ? "|" : "") + word;
    return out;
  }
};

struct EnNumberHandlers : ::testing::Test {
  tfe_env env = fresh_env();
  sink out{sink::table, {}};
  rule_interpreter it{};
  void SetUp() override { it.pipeline = reinterpret_cast<fe_object*>(&out); }
  // Lays the token texts end to end without terminators, so a token is found only by its offset
  // and length. For "1960" and "s" the offsets are 0 and 4, the lengths 4 and 1, and the count 2.
  void tokens(const std::vector<std::pair<int, std::string>>& list) {
    token_window& w = it.window;
    int at = 0;
    w.first = 0;
    w.count = static_cast<std::uint8_t>(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      std::memcpy(w.text + at, list[i].second.data(), list[i].second.size());
      w.type[i] = static_cast<std::uint8_t>(list[i].first);
      w.offset[i] = static_cast<std::uint16_t>(at);
      w.length[i] = static_cast<std::uint16_t>(list[i].second.size());
      at += static_cast<int>(list[i].second.size());
    }
  }
  // Clears the record first, so each result holds one call only; the items stay afterwards for
  // checks on their codes.
  std::string strategy(int kind, const std::string& text) {
    out.items.clear();
    en_apply_number_strategy(&env, &it, kind, text.data(), static_cast<int>(text.size()));
    return out.text();
  }
  std::string year(const std::vector<std::pair<int, std::string>>& list, int k = 0) {
    out.items.clear();
    tokens(list);
    en_read_year(&env, &it, k);
    return out.text();
  }
};

// The settings persist between calls, so each is put back to 0 before the next is tried. Setting 1
// reads whole numbers digit by digit and 2 reads digit strings as numbers; text_range values
// 0x10001 and 0x10002 give the same results while number_strategy is 0. An en_zero_reading of 1
// selects "O", the opposite sense to zero_is_word, and leaves the zero after a decimal point as
// "zero".
TEST_F(EnNumberHandlers, NumberStrategies) {
  EXPECT_EQ(strategy(7, "12.5"), "twelve point five");
  EXPECT_EQ(strategy(5, "12"), "one two");
  EXPECT_EQ(strategy(3, "ab"), "ab");  // other kinds pass unchanged
  EXPECT_EQ(out.items[0].first, 3);
  it.number_strategy = 1;
  EXPECT_EQ(strategy(7, "12.5"), "one two point five");
  EXPECT_EQ(strategy(7, "125"), "one two five");
  it.number_strategy = 2;
  EXPECT_EQ(strategy(5, "12"), "twelve");
  it.number_strategy = 0;
  it.text_range = 0x10001;
  EXPECT_EQ(strategy(7, "12.5"), "one two point five");
  it.text_range = 0x10002;
  EXPECT_EQ(strategy(5, "12"), "twelve");
  it.text_range = 0;
  it.en_zero_reading = 1;
  EXPECT_EQ(strategy(5, "1234567"), "one two three |four five six seven");
  EXPECT_EQ(strategy(5, "007"), "O O seven");
  EXPECT_EQ(strategy(7, "3.05"), "three point zero five");
  it.en_zero_reading = 0;
  EXPECT_EQ(strategy(5, "007"), "zero zero seven");
  EXPECT_EQ(strategy(8, "21"), "twenty first");
}

// A year is read as two pairs, 1066 as "ten sixty six", but 2000, 2008 and 2010 are read as plain
// numbers. A lone s or S after the digits makes a decade, even with the symbol token in between.
TEST_F(EnNumberHandlers, YearsAndDecades) {
  const struct {
    std::vector<std::pair<int, std::string>> tokens;
    const char* words;
  } cases[] = {
      {{{tok_digits, "1998"}}, "nineteen ninety eight"},
      {{{tok_digits, "1900"}}, "nineteen hundred"},
      {{{tok_digits, "1905"}}, "nineteen O five"},
      {{{tok_digits, "1066"}}, "ten sixty six"},
      {{{tok_digits, "1950"}}, "nineteen fifty"},
      {{{tok_digits, "2010"}}, "two thousand and ten"},
      {{{tok_digits, "2000"}}, "two thousand"},
      {{{tok_digits, "2008"}}, "two thousand and eight"},
      {{{tok_digits, "1960"}, {tok_letters, "s"}}, "nineteen sixties"},
      {{{tok_digits, "1800"}, {tok_letters, "S"}}, "eighteen hundreds"},
      {{{tok_digits, "1990"}, {tok_symbol, "\xa3\xa7"}, {tok_letters, "s"}}, "nineteen nineties"},
      {{{tok_symbol, "\xa3\xa7"}, {tok_digits, "90"}, {tok_letters, "s"}}, "nineties"},
      {{{tok_digits, "1960"}, {tok_letters, "sx"}}, "nineteen sixty"},  // not a lone s
      {{{tok_digits, "19a0"}}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(year(c.tokens), c.words) << c.tokens[0].second;
  EXPECT_EQ(year({{tok_digits, "1998"}}, 3), "");  // outside the window
  tokens({{tok_symbol, "\xa3\xa7"}, {tok_digits, "90"}});
  EXPECT_EQ(en_read_decade(&env, &it, 0), 0);  // too few tokens after it
}

// A leading zero is accepted, so "05" is May, while numbers outside 1 to 12 send nothing.
TEST_F(EnNumberHandlers, MonthsAndSpelling) {
  const struct {
    const char* text;
    const char* words;
  } months[] = {{"1", "January"}, {"12", "December"}, {"05", "May"}, {"0", ""}, {"13", ""}};
  for (const auto& m : months) {
    out.items.clear();
    tokens({{tok_digits, m.text}});
    en_read_month(&env, &it, 0);
    EXPECT_EQ(out.text(), m.words) << m.text;
  }
  out.items.clear();
  tokens({{tok_digits, "7"}, {tok_letters, "IBM"}});
  // Index 1 picks the letters and leaves the "7" unread; each letter goes out as its own item with
  // code 4.
  en_spell_token(&env, &it, 1);
  EXPECT_EQ(out.text(), "I B M");
  for (const auto& item : out.items) EXPECT_EQ(item.first, 4);
}

}  // namespace
