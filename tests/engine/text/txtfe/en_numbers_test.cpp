/*
 * Feeds digit strings to the English number readers and checks the words that reach the recording
 * processors. Each reading goes through numbers_read, which builds a new world, calls one reader
 * with the world's dispatcher as its sink and joins what was recorded. The remaining tests cover
 * numbers too long for the scale words, a context whose status has failed, and the lookup of
 * single ordinal words.
 */
#include "engine/text/txtfe/en_numbers.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/text/txtfe/testutil/recording.h"

namespace en_numbers_test {

using namespace txtfe;
using txtfe_testutil::recording_world;

// The two digit readings differ in how a zero is spoken: digits gives O, digits_zero gives zero.
enum class numbers_reading { digits, digits_zero, cardinal, ordinal, decimal };

// The words a reading gives ("^" before a word that starts a new phrase).
std::string numbers_read(numbers_reading how, const std::string& digits) {
  // A new world for each call keeps the words of one reading out of the next.
  recording_world w;
  const auto* d = reinterpret_cast<const std::uint8_t*>(digits.data());
  const auto n = static_cast<std::uint32_t>(digits.size());
  fe_dispatcher* sink = w.dispatcher();
  fe_context* c = w.context();
  // The readers take the same values in different orders, so check each call against its own
  // signature.
  switch (how) {
    case numbers_reading::digits:
      fe_en_digits(c, d, false, n, sink);
      break;
    case numbers_reading::digits_zero:
      fe_en_digits(c, d, true, n, sink);
      break;
    case numbers_reading::cardinal:
      fe_en_cardinal(c, d, n, sink, 0);
      break;
    case numbers_reading::ordinal:
      fe_en_ordinal(sink, d, n, c);
      break;
    case numbers_reading::decimal:
      fe_en_decimal(n, c, d, sink);
      break;
  }
  return w.rec.joined();
}

TEST(TxtfeEnNumbers, Readings) {
  using r = numbers_reading;
  struct row {
    numbers_reading how;
    const char* digits;
    const char* words;
  };
  // An empty cardinal reads zero, but one made of zeros gives no words, while the decimal reading
  // says zero for 000. Cardinals build on groups of nine digits: 1 followed by twelve zeros is
  // 1000 times a billion, hence one thousand billion. Digit readings start a new phrase every
  // three digits if at least three remain, so 1234567 splits as 123 and 4567, and 12345 does not
  // split.
  const row rows[] = {
      {r::decimal, "0.5", "zero point five"},
      {r::decimal, "3.14", "three point one four"},
      {r::decimal, "10.05", "ten point zero five"},
      {r::decimal, "0", "zero"},
      {r::decimal, "000", "zero"},
      {r::decimal, "5.", "five point"},
      {r::decimal, ".5", "zero point five"},
      {r::decimal, "0.1234", "zero point one two three four"},
      {r::cardinal, "115", "one hundred and fifteen"},
      {r::cardinal, "1005", "one thousand and five"},
      {r::cardinal, "1205", "one thousand two hundred and five"},
      {r::cardinal, "2050", "two thousand and fifty"},
      {r::cardinal, "100", "one hundred"},
      {r::cardinal, "", "zero"},
      {r::cardinal, "000", ""},
      {r::cardinal, "0000000000", ""},
      {r::cardinal, "1000000", "one million"},
      {r::cardinal, "1000001", "one million and one"},
      {r::cardinal, "1000000000", "one billion"},
      {r::cardinal, "1000000000000", "one thousand billion"},
      {r::cardinal, "2000000000000000000", "two billion billion"},
      {r::cardinal, "13", "thirteen"},
      {r::cardinal, "99", "ninety nine"},
      {r::ordinal, "20", "twentieth"},
      {r::ordinal, "21", "twenty first"},
      {r::ordinal, "12", "twelfth"},
      {r::ordinal, "100", "one hundredth"},
      {r::ordinal, "", "zeroth"},
      {r::digits, "1234567", "one two three ^four five six seven"},
      {r::digits, "123456", "one two three ^four five six"},
      {r::digits, "12345", "one two three four five"},
      {r::digits, "1234567890", "one two three ^four five six ^seven eight nine O"},
      {r::digits, "10", "one O"},
      {r::digits_zero, "10", "one zero"},
  };
  for (const row& x : rows) EXPECT_EQ(numbers_read(x.how, x.digits), x.words) << x.digits;
}

TEST(TxtfeEnNumbers, NumbersBeyondTheScalesAreReadDigitByDigit) {
  const std::string long_number(37, '1');
  std::string expected;
  // Applies the same phrase rule: a break comes before index 33, where four digits remain, but not
  // before index 36, where one does.
  for (int i = 0; i < 37; ++i) expected += (i == 0 ? "" : (i % 3 == 0 && 37 - i >= 3) ? " ^" : " ") + std::string("one");
  EXPECT_EQ(numbers_read(numbers_reading::cardinal, long_number), expected);
  // 36 digits still take the scales.
  EXPECT_EQ(numbers_read(numbers_reading::cardinal, "1" + std::string(35, '0')),
            "one hundred million billion billion billion");
}

TEST(TxtfeEnNumbers, AFailedStatusStopsTheReading) {
  recording_world w;
  // A status of 0 marks failure, and the reader must then send no words at all, not even the
  // first.
  w.context()->status = 0;
  fe_en_cardinal(w.context(), reinterpret_cast<const std::uint8_t*>("115"), 3, w.dispatcher(), 0);
  // Set back to 1 before the world is used further and destroyed.
  w.context()->status = 1;
  EXPECT_EQ(w.rec.joined(), "");
  // The lookup returns null where no single word exists. 21 has none because the ordinal reading
  // composes it from twenty and first; 0 has none either, although an empty ordinal reads zeroth.
  EXPECT_EQ(fe_en_ordinal_word(0), nullptr);
  EXPECT_STREQ(fe_en_ordinal_word(20), "twentieth");
  EXPECT_EQ(fe_en_ordinal_word(21), nullptr);
}

}  // namespace en_numbers_test
