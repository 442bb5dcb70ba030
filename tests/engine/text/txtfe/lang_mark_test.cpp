#include "engine/text/txtfe/lang_mark.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/text/txtfe/processor.h"
#include "tests/engine/text/txtfe/testutil/recording.h"

namespace lang_mark_test {

using namespace txtfe;
using txtfe_testutil::recording_world;

struct marking {
  recording_world w{txtfe_testutil::front_resource_bytes(true), true};
  fe_window* window() { return &reinterpret_cast<fe_text_processor*>(w.instance->text_processor)->window; }

  // Fills a fresh window with the text (UTF-8).
  fe_window* fill(const std::string& text) {
    w.text = text;
    pexa::fe_text_desc d;
    d.codepage = 1;
    d.text = w.text.data();
    d.length = static_cast<std::uint16_t>(w.text.size());
    EXPECT_EQ(fe_put_text(&d, w.instance), fe_ok);
    fe_window* win = window();
    fe_window_clear(win);
    win->language_start = 0;
    fe_window_fill(w.context(), win);
    return win;
  }
  // The segments' marks in order ("1" Chinese, "2" English, "0" not marked).
  std::string marks(const std::string& text) {
    fe_window* win = fill(text);
    fe_lang_mark(win);
    std::string out;
    for (int i = 0; i < win->count; ++i) out += static_cast<char>('0' + win->segments[win->start + i].language);
    return out;
  }
};

TEST(TxtfeLangMark, WindowsAndRunsAreMarked) {
  marking m;
  ASSERT_EQ(m.w.created, fe_ok);
  struct row {
    const char* text;
    const char* marks;  // one per segment, the end segment last
  };
  const row rows[] = {
      // Seven words and two commas, no hanzi: English throughout.
      {"I like reading books, films, and songs", "2222222222222222"},
      // Hanzi, one English word, hanzi: too few words after Chinese context.
      {"中文book中", "1111"},
      // Two hanzi, four English words with their blanks, a hanzi.
      {"中文I like reading books中", "1222222211"},
      // A trailing blank after the last word belongs to the Chinese text that follows.
      {"中文I like reading books 中", "12222222111"},
      // Short capital words (before a symbol other than a blank or punctuation) count no letters.
      {"中文A/B/C中", "11111111"},
      {"中文ABC DEF GHI中", "12222211"},
      // A sentence end closes an English run with its full stop.
      {"中文 I like reading books. 好", "1122222222111"},
  };
  for (const row& r : rows) EXPECT_EQ(m.marks(r.text), r.marks) << r.text;
}

TEST(TxtfeLangMark, ALanguageTagStopsTheMarking) {
  marking m;
  ASSERT_EQ(m.w.created, fe_ok);
  // [g1] after the first unmarked position: the segments from the tag on wait for a later call.
  EXPECT_EQ(m.marks("中文I like reading books[g1]good books here"), "12222222" "0000000");
  fe_window* win = m.window();
  EXPECT_EQ(win->language_start, 8);
  EXPECT_TRUE(fe_is_language_tag(win, 8));
  // A later call starts at the tag, which is then passed over.
  fe_lang_mark(win);
  EXPECT_NE(win->segments[8].language, 0);
  EXPECT_EQ(win->language_start, win->count);
}

TEST(TxtfeLangMark, AnAddressIsOneUnitOfTheWindowDecision) {
  marking m;
  ASSERT_EQ(m.w.created, fe_ok);
  // As an address: one position and no word; as three words it would be English.
  EXPECT_EQ(fe_lang_decide(m.fill("www.abc.com")), fe_mark_chinese);
  EXPECT_EQ(fe_lang_decide(m.fill("www abc com")), fe_mark_english);
  EXPECT_EQ(fe_lang_decide(m.fill("see www.abc.com now")), fe_mark_english);
  // Any hanzi decides Chinese at once and is remembered.
  fe_window* win = m.fill("a b c d e f 中");
  EXPECT_EQ(fe_lang_decide(win), fe_mark_chinese);
  EXPECT_EQ(win->language_flag, 1);
  // A window of capital words and symbols only is Chinese: no word was found.
  EXPECT_EQ(fe_lang_decide(m.fill("ABC, DEF")), fe_mark_chinese);
}

}  // namespace lang_mark_test
