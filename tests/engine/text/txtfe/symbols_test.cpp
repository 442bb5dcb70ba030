#include "engine/text/txtfe/symbols.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/text/txtfe/testutil/recording.h"

namespace symbols_test {

using namespace txtfe;
using txtfe_testutil::recording_world;

// The items one symbol gives under a language (1 Chinese, 2 English), as "who kind text".
std::vector<std::string> symbols_read(const char* gbk, int language, std::uint8_t user_mode = 0, bool prosody = false) {
  recording_world w;
  fe_set_codepage(static_cast<std::uint32_t>(language), w.instance, 0x2003);
  if (prosody) fe_set_param(0x0304, w.instance, 1);
  if (user_mode != 0) fe_notify(&w.instance->listeners, user_mode, w.context(), fe_name_user_mode);
  w.rec.log.clear();
  w.dispatcher()->ops->emit(w.context(), w.dispatcher(), fe_item_symbol, reinterpret_cast<const std::uint8_t*>(gbk), 2);
  std::vector<std::string> items;
  for (const std::string& l : w.rec.log)
    if (l.size() > 2 && l[2] >= '0' && l[2] <= '9') items.push_back(l);
  return items;
}

using strings = std::vector<std::string>;

TEST(TxtfeSymbols, ReadingsByLanguage) {
  struct row {
    const char* what;
    const char* gbk;
    strings chinese;
    strings english;
  };
  const row rows[] = {
      {"circled 3", "\xa2\xdb", {"C 7 3"}, {"E 4 third"}},
      {"Roman IV", "\xa2\xf4", {"C 7 4"}, {"E 4 fourth"}},
      {"small roman x", "\xa2\xaa", {"C 7 10"}, {"E 4 tenth"}},
      {"parenthesised 20", "\xa2\xd8", {"C 7 20"}, {"E 4 twentieth"}},
      {"10 with a full stop", "\xa2\xba", {"P 2 \u3002", "C 7 10", "P 2 \uff0e"}, {"P 2 \u3002", "E 4 tenth", "P 2 \uff0e"}},
      {"parenthesised hanzi 5", "\xa2\xe9", {"C 7 5"}, {"E 7 5"}},
      {"alpha", "\xa6\xc1", {"C 4 Alpha"}, {"E 4 Alpha"}},
      {"capital omega", "\xa6\xb8", {"C 4 Omega"}, {"E 4 Omega"}},
      {"at least", "\xa1\xdd", {"C 3 \u5927\u4e8e\u7b49\u4e8e"},
       {"E 4 is", "E 4 more", "E 4 than", "E 4 or", "E 4 equal", "E 4 to"}},
      {"at most", "\xa1\xdc", {"C 3 \u5c0f\u4e8e\u7b49\u4e8e"},
       {"E 4 is", "E 4 less", "E 4 than", "E 4 or", "E 4 equal", "E 4 to"}},
      {"sigma", "\xa1\xc6", {"C 4 sigma"}, {"E 4 sigma"}},
      {"hiragana a", "\xa4\xa2", {"C 13 \u3042"}, {}},
      {"katakana vu", "\xa5\xf4", {"C 13 \u30f4"}, {}},
      {"no reading: full-width comma", "\xa3\xac", {"P 2 \uff0c"}, {"P 2 \uff0c"}},
  };
  for (const row& r : rows) {
    EXPECT_EQ(symbols_read(r.gbk, 1), r.chinese) << r.what;
    EXPECT_EQ(symbols_read(r.gbk, 2), r.english) << r.what;
  }
  // The number sign with the prosody flag and the wave dash in user mode 2 stay symbols for the
  // Chinese processors; the user-mode exceptions hold only for Chinese.
  EXPECT_EQ(symbols_read("\xa3\xa3", 1, 0, true), strings{"P 2 \uff03"});
  EXPECT_EQ(symbols_read("\xa3\xa3", 1), strings{"C 3 \u4e95\u53f7"});
  EXPECT_EQ(symbols_read("\xa1\xab", 1, 2), strings{"P 2 \uff5e"});
  EXPECT_EQ(symbols_read("\xa1\xab", 2, 2), strings{"E 4 to"});
  EXPECT_EQ(symbols_read("\xa3\xfc", 1, 1), strings{"P 2 \uff5c"});
  EXPECT_EQ(symbols_read("\xa3\xfc", 1, 3), strings{"C 3 \u7ad6\u7ebf"});  // mode 3 is kept as 0
}

TEST(TxtfeSymbols, TheTableIsSortedAndItsChineseIsGbk) {
  for (int i = 1; i < fe_symbol_rows; ++i) EXPECT_LT(fe_symbol_table[i - 1].code, fe_symbol_table[i].code);
  for (const fe_symbol_row& r : fe_symbol_table) {
    const std::string shown = txtfe_testutil::gbk_to_utf8(r.chinese);
    EXPECT_EQ(shown.find('?'), std::string::npos) << std::hex << r.code;
  }
  EXPECT_EQ(txtfe_testutil::gbk_to_utf8(fe_symbol_table[0].chinese), "\u81f3");
  EXPECT_STREQ(fe_symbol_table[fe_symbol_rows - 1].english, "vertical line");
}

}  // namespace symbols_test
