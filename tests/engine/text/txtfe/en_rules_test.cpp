/*
 * Checks the English reading rules at two levels. Whole texts go through read_english, and the
 * recorded items show which rule took them and where marks fell. Other tests fill a window
 * themselves and call the matchers directly, which report how many segments they matched, or 0 for
 * no match. A window has to be filled before rules, matchers or the language decision look at it,
 * and shifted by the consumed count to move on. The last test covers that decision, which carries
 * state from one call to the next.
 */
#include "engine/text/txtfe/en_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/text/txtfe/testutil/recording.h"

namespace en_rules_test {

using namespace txtfe;
using txtfe_testutil::recording_world;

// Items as the processors receive them: English words, "P:" items of the punctuation processor,
// "|" where a group mark was written, "^" before a word that starts a new phrase.
TEST(TxtfeEnRules, WrittenFormsReadOut) {
  struct row {
    const char* text;
    const char* items;
  };
  // Several rows differ by one detail that picks another rule. 5/6/1998 is read month first,
  // 25/12/1905 day first because 25 is no month, and 0/5/2008 is no date, so its slashes are read
  // out. 1998-12 ends in a month, 1998-2008 is a span of years, and 3-0 is a score. Units stay
  // singular for 1 and for values below it, such as 0.5kg. Six digits are read one by one, five as
  // a cardinal.
  const row rows[] = {
      {"IEEE", "I triple E"},
      {"12th", "twelfth |"},
      {"21st", "twenty first |"},
      {"3rd 11th", "third | P:\u3000 eleventh |"},
      {"March 5, 2008", "March | the fifth | P:\uff0c two thousand and eight |"},
      {"Jan. 5", "January | the fifth |"},
      {"5/6/1998", "May | the sixth | P:\uff0c nineteen ninety eight |"},
      {"25/12/1905", "December | the twenty fifth | P:\uff0c nineteen O five |"},
      {"0/5/2008", "zero | P:\uff0f five | P:\uff0f two thousand and eight |"},
      {"March 2008", "March of | two thousand and eight |"},
      {"May 1-3, 2019", "May | first | to May third | P:\uff0c two thousand and nineteen |"},
      {"May 1-3 1999", "May | first | to May third | P:\uff0c nineteen ninety nine |"},
      {"p. 5", "page | five |"},
      {"A.D. 1990-2000", "Anno Domini | nineteen ninety | to two thousand |"},
      {"10:00", "ten o'clock |"},
      {"10:05 pm", "ten five | p m |"},
      {"9:00-10:30", "from | nine o'clock | to | ten thirty |"},
      {"2-2", "two all"},
      {"0-0", "nil all"},
      {"3-0", "three to nil"},
      {"0-3", "nil to three"},
      {"1998-12", "nineteen ninety eight | December"},
      {"1998-2008", "nineteen ninety eight | to two thousand and eight |"},
      {"1.5-2.5", "one point five to two point five |"},
      {"2-1=1", "two | minus one | is equal to | one |"},
      {"-5", "minus five |"},
      {"1kg", "one kilogram |"},
      {"0.5kg", "zero point five kilogram |"},
      {"10KG", "ten kilograms |"},
      {"5m2", "five square meters |"},
      {"2ft", "two feet |"},
      {"1secs", "one | secs |"},
      {"1,000,000km", "one million | kilometers |"},
      {"10,000", "ten thousand |"},
      {"5 kg", "five | P:\u3000 kg |"},
      {"$5 million", "five | million | dollars |"},
      {"US$1", "one | U S | dollar |"},
      {"\uffe5", "yuan |"},
      {"\uffe15.50", "five point five zero | pounds |"},
      {"\uffe10.50", "zero point five zero | pound |"},
      {"$1,000", "dollor | one thousand |"},
      {"1990s", "nineteen nineties |"},
      {"'80s", "eighties |"},
      {"Mr.", "Mister"},
      {"U.S.A.", "U S A"},
      {"No. 5", "number five"},
      {"Co., Ltd.", "corporation limited"},
      {"Co.", "company"},
      {"n/a", "Not Available"},
      {"www.x.com", "triple w dot x dot com"},
      {"bbs.cn", "b b s dot c n"},
      {"news.Net", "news dot Net"},
      {".com", "dot com"},
      {".cn", "dot c n"},
      {".net", "P:\uff0e net |"},  // only "Net" is a domain word here
      {"http://x", "h t t p \uff1a P:\uff0f | P:\uff0f x |"},
      {"in 1998", "in | nineteen ninety eight |"},
      {"since 1900", "since | nineteen hundred |"},
      {"in 2051", "in | P:\u3000 two thousand and fifty one |"},
      {"the 1990s", "the | P:\u3000 nineteen nineties |"},
      {"123456", "one two three ^four five six |"},
      {"12345", "twelve thousand three hundred and forty five |"},
  };
  for (const row& r : rows) {
    // Each row gets its own world, so language state and recorded items cannot carry over from the
    // row before.
    recording_world w;
    ASSERT_EQ(w.created, fe_ok);
    EXPECT_EQ(w.read_english(r.text), r.items) << r.text;
    // The number readers stop silently once the status is 0, so it is checked apart from the
    // items.
    EXPECT_EQ(w.context()->status, 1) << r.text;
  }
}

TEST(TxtfeEnRules, NumberStrategyAndZeroReading) {
  struct row {
    std::intptr_t strategy;
    std::intptr_t zero;  // "TTS 英文号码0读法"
    const char* text;
    const char* items;
  };
  // Strategy 1 reads digit by digit and 2 reads a cardinal, even for the six digits that the table
  // above splits into phrases. The zero setting has the opposite sense to the flag of
  // fe_en_digits: here 0 gives zero and 1 gives O.
  const row rows[] = {{1, 0, "105", "one zero five |"},
                      {1, 1, "105", "one O five |"},
                      {2, 0, "123456", "one hundred and twenty three thousand four hundred and fifty six |"},
                      {0, 0, "3.5", "three point five |"}};
  for (const row& r : rows) {
    recording_world w;
    // Both parameters must be set before the text is read.
    ASSERT_EQ(fe_set_param(0x0302, w.instance, r.strategy), fe_ok);
    ASSERT_EQ(fe_set_param(0x0305, w.instance, r.zero), fe_ok);
    EXPECT_EQ(w.read_english(r.text), r.items) << r.text;
  }
}

TEST(TxtfeEnRules, AMatchAnnouncesTheStateAndSetsTheConsumedCount) {
  recording_world w;
  w.put("March 5, 2008 ok", 1);
  fe_window& win = w.window();
  fe_window_fill(w.context(), &win);
  // Cleared so that a later 1 can come only from the rule that matched.
  w.instance->state = 0;
  fe_en_rules_apply(&win, w.context());
  // March, blank, 5, comma, blank and 2008 are six segments; the count is in segments, not
  // characters.
  EXPECT_EQ(win.consumed, 6);
  EXPECT_EQ(w.instance->state, 1);
  // Applying the rules does not move the window; the caller shifts it by the consumed count, which
  // here brings the blank before ok to the front.
  fe_window_shift(win.consumed, &win);
  w.instance->state = 0;
  fe_en_rules_apply(&win, w.context());  // the blank: read by its type, no announcement
  EXPECT_EQ(win.consumed, 1);
  EXPECT_EQ(w.instance->state, 0);
}

TEST(TxtfeEnRules, LongGroupedNumbersStayInTheirBuffer) {
  recording_world w;
  // The whole number has 1 + 12 * 3 = 37 digits, more than the 32 bytes of the buffer below, so
  // the matcher has to stop by itself.
  std::string text = "1";
  for (int i = 0; i < 12; ++i) text += ",000";
  text += "km";
  w.put(text, 1);
  fe_window& win = w.window();
  fe_window_fill(w.context(), &win);
  char joined[32];
  std::uint32_t n = 0;
  // After seven groups 22 digits are stored, so an eighth is still taken and makes 25. That is one
  // segment for the leading 1 plus eight pairs of comma and group, 17 in all.
  EXPECT_EQ(fe_match_grouped_number(&win, win.start, joined, &n), 17);  // groups stop at 24 characters
  EXPECT_EQ(n, 25u);
  EXPECT_EQ(std::string(joined, n), "1" + std::string(24, '0'));
  // The next segment is a comma, and a grouped number cannot begin with one.
  EXPECT_EQ(fe_match_grouped_number(&win, win.start + 1, joined, &n), 0);
}

// The window of a text read once (UTF-8).
struct language_world : recording_world {
  explicit language_world(const std::string& text) {
    put(text, 1);
    fe_window_fill(context(), &window());
  }
  // The matchers take absolute segment indexes, so k is counted from the start of the window.
  int at(int k) const { return window().start + k; }
};

TEST(TxtfeEnRules, LanguageTestHelpers) {
  struct row {
    const char* text;
    // Number of segments matched from the first one, 0 when the text is not of that kind.
    int url, email, abbrev;
    bool capital;
  };
  const row rows[] = {
      {"www.x.com is", 5, 0, 0, false},
      {"x.c here", 3, 0, 0, false},  // a domain word is compared over the segment's length
      {"x.y z", 0, 0, 0, false},
      {"http://a.org", 7, 0, 0, false},
      {"me@a.cn", 0, 5, 0, false},
      {"U.S.A. is", 0, 0, 6, false},  // a capital followed by a period is no capital word
      {"A. Smith", 0, 0, 2, false},
      {"I. Smith", 0, 0, 0, false},
      {"p. 5", 0, 0, 0, false},
      {"Co., Ltd.", 0, 0, 6, false},
      {"No. 5", 0, 0, 4, false},
      {"sept. 5", 0, 0, 2, false},
      {"Sept. 5", 0, 0, 0, false},
      {"UN, and", 0, 0, 0, false},
      {"UN is", 0, 0, 0, false},
      {"UN-HQ(x", 0, 0, 0, true},
  };
  for (const row& r : rows) {
    language_world w(r.text);
    const fe_window& win = w.window();
    EXPECT_EQ(fe_match_url(&win, w.at(0)), r.url) << r.text;
    EXPECT_EQ(fe_match_email(&win, w.at(0)), r.email) << r.text;
    EXPECT_EQ(fe_match_abbrev_period(&win, w.at(0)), r.abbrev) << r.text;
    EXPECT_EQ(fe_is_capital_word(&win, w.at(0)), r.capital) << r.text;
  }
  EXPECT_EQ(fe_lookup_symbol_word(reinterpret_cast<const std::uint8_t*>("\xa3\xac"), 2), 1);
  // The ellipsis is listed as two double-byte characters, so all four bytes match while one half
  // alone, in the next check, gives 0. Lengths are in bytes.
  EXPECT_EQ(fe_lookup_symbol_word(reinterpret_cast<const std::uint8_t*>("\xa1\xad\xa1\xad"), 4), 2);
  EXPECT_EQ(fe_lookup_symbol_word(reinterpret_cast<const std::uint8_t*>("\xa1\xad"), 2), 0);
  EXPECT_EQ(fe_lookup_symbol_word(reinterpret_cast<const std::uint8_t*>("\""), 1), 1);
}

TEST(TxtfeEnRules, WindowLanguage) {
  struct row {
    const char* text;
    int language;
  };
  // 2 stands for English and 1 for Chinese. A single Chinese character is enough for 1, and so are
  // digits alone or mostly capital words with numbers. A web address does not prevent 2, and an
  // empty window gives 2.
  const row rows[] = {{"I like reading books.", 2},
                      {"I like \u4e2d books", 1},
                      {"1 2 3 4 5 6", 1},
                      {"see www.example.com now", 2},
                      {"NASA NASA NASA 12 34", 1},
                      {"", 2}};
  for (const row& r : rows) {
    language_world w(r.text);
    fe_window_language(&w.window());
    EXPECT_EQ(w.window().language, r.language) << r.text;
  }
  // A Chinese decision makes the next one Chinese too, once.
  language_world w("\u4e2d");
  // Besides choosing Chinese, this call sets the flag that the next decision uses.
  fe_window_language(&w.window());
  EXPECT_EQ(w.window().language_flag, 1);
  w.put("all English words here", 1);
  fe_window_fill(w.context(), &w.window());
  // The window now holds English words only, yet the flag left by the first text still makes the
  // result 1.
  fe_window_language(&w.window());
  EXPECT_EQ(w.window().language, 1);
  // Same window and same text: the flag was used up by the previous call, so the words themselves
  // now decide.
  fe_window_language(&w.window());
  EXPECT_EQ(w.window().language, 2);
}

}  // namespace en_rules_test
