#include "engine/text/txtfe/rules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/text/txtfe/processor.h"
#include "tests/engine/text/txtfe/testutil/recording.h"
#include "tools/feres/rules.h"

namespace rules_test {

using namespace txtfe;
using txtfe_testutil::recording_world;
using txtfe_testutil::section;

std::vector<std::uint8_t> rule_section(const std::string& text) {
  const feres::rules_result r = feres::compile_rules(text, "t.txt", true);
  EXPECT_TRUE(r.ok) << r.error;
  return r.bytes;
}

std::vector<std::uint8_t> with_rules(const std::vector<std::uint8_t>& rules) {
  return txtfe_testutil::front_resource_bytes(true, {section{fe_rule_section_ids[0], rules}});
}

// The items a Chinese text's rules hand on (what the recording processors consumed), one unit.
std::string read_chinese(recording_world& w, const std::string& utf8) {
  EXPECT_EQ(fe_set_codepage(1, w.instance, 0x2003), fe_ok);
  w.rec.log.clear();
  w.run_units(utf8);
  std::string out;
  for (const std::string& line : w.rec.log) {
    if (line.find(" attach ") != std::string::npos || line.find("create") != std::string::npos ||
        line.find("flush") != std::string::npos || line.find("release") != std::string::npos)
      continue;
    out += (out.empty() ? "" : " | ") + line;
  }
  return out;
}

TEST(TxtfeRules, MatchesPickTheHighestPriorityAndTheFirstOnATie) {
  struct row {
    const char* rules;
    const char* text;
    const char* items;
  };
  const row rows[] = {
      // Equal priorities: the node met first in the tree wins.
      {"5 | 0:1 | digits:0\n5 | 0:0 | value:0\n", "123", "C 5 123"},
      {"5 | 0:0 | value:0\n5 | 0:1 | digits:0\n", "123", "C 7 123"},
      {"5 | 0:1 | digits:0\n6 | 0:0 | value:0\n", "123", "C 7 123"},
      // A deeper node of a higher priority covers more segments.
      {"1 | 0:1 | value:0\n9 | 0:1 1:4 | year:0 text:1\n", "2019年", "C 6 2019 | C 3 年"},
      // A node whose segment lies beyond the window fails even with condition 0 (its children
      // are not visited).
      {"9 | 0:1 5:0 | say:\"甲\"\n1 | 0:1 | value:0\n", "12", "C 7 12"},
      // Units: Km, km and KM are KM; H is not h.
      {"5 | 0:5 1:7 | value:0 special\n1 | 0:3 | letters:0\n1 | 0:5 | value:0\n", "5Km", "C 7 5 | C 3 公里"},
      {"5 | 0:5 1:7 | value:0 special\n1 | 0:3 | letters:0\n1 | 0:5 | value:0\n", "5km", "C 7 5 | C 3 公里"},
      {"5 | 0:5 1:7 | value:0 special\n1 | 0:3 | letters:0\n1 | 0:5 | value:0\n", "5KM", "C 7 5 | C 3 公里"},
      {"5 | 0:5 1:7 | value:0 special\n1 | 0:3 | letters:0\n1 | 0:5 | value:0\n", "5h", "C 7 5 | C 3 小时"},
      {"5 | 0:5 1:7 | value:0 special\n1 | 0:3 | letters:0\n1 | 0:5 | value:0\n", "5H", "C 7 5 | C 4 H"},
      // Months, full and short, any case.
      {"5 | 0:6 | special\n", "SEPTEMBER", "C 3 九月"},
      {"5 | 0:6 | special\n", "sep", "C 3 九月"},
      {"5 | 0:6 | special\n", "May", "C 3 五月"},
      // Strings: whole text, first bytes, alternatives, prefix and suffix of a length.
      {"5 | 0:8:3:\"abc\" | say:\"甲\"\n", "abc", "C 3 甲"},
      {"5 | 0:8:3:\"abc\" | say:\"甲\"\n", "abcd", "C 4 abcd"},
      {"5 | 0:9:3:\"ab\" | say:\"甲\"\n", "abcd", "C 3 甲"},
      {"5 | 0:8:7:\"xy`cd\" | say:\"甲\"\n", "abcd", "C 3 甲"},
      {"5 | 0:8:15:\"xy`cd\" | say:\"甲\"\n", "abcd", "C 4 abcd"},
      {"5 | 0:8:1:\"xabcy\" | say:\"甲\"\n", "abc", "C 3 甲"},
      {"5 | 0:8:8:\"abc\" | say:\"甲\"\n", "abd", "C 3 甲"},
      {"5 | 0:13:6:3 | say:\"甲\"\n", "abc", "C 3 甲"},
      {"5 | 0:14:5:99 | say:\"甲\"\n1 | 0:1 | value:0\n", "100", "C 3 甲"},
      {"5 | 0:14:5:99 | say:\"甲\"\n1 | 0:1 | value:0\n", "99", "C 7 99"},
  };
  for (const row& r : rows) {
    recording_world w(with_rules(rule_section(std::string("language cn\n") + r.rules)), true);
    ASSERT_EQ(w.created, fe_ok);
    EXPECT_EQ(read_chinese(w, r.text), r.items) << r.rules << " on " << r.text;
  }
}

TEST(TxtfeRules, StringConditionsOfLengthsAndPrefixes) {
  // Condition 10 upper-cases the segment; past 32 bytes it fails.
  const std::string a32(32, 'A');
  const std::string rules = "language cn\n5 | 0:10:3:\"" + a32 + "\" | say:\"甲\"\n5 | 0:10:3:\"" + a32 +
                            "A\" | say:\"乙\"\n1 | 0:3 | letters:0\n";
  recording_world w(with_rules(rule_section(rules)), true);
  ASSERT_EQ(w.created, fe_ok);
  EXPECT_EQ(read_chinese(w, std::string(32, 'a')), "C 3 甲");
  EXPECT_EQ(read_chinese(w, std::string(33, 'a')), "C 4 " + std::string(33, 'a'));

  // Conditions 11 and 12: the first byte of the string is a length k, compared with the first or
  // last k bytes; a segment shorter than k fails.
  recording_world v(with_rules(rule_section("language cn\n5 | 0:11:3:\"\x02" "ab\" | say:\"甲\"\n"
                                            "5 | 0:12:3:\"\x02" "yz\" | say:\"乙\"\n1 | 0:3 | letters:0\n")),
                    true);
  ASSERT_EQ(v.created, fe_ok);
  EXPECT_EQ(read_chinese(v, "abcd"), "C 3 甲");
  EXPECT_EQ(read_chinese(v, "wxyz"), "C 3 乙");
  EXPECT_EQ(read_chinese(v, "a"), "C 4 a");
}

// A window made by hand: the head's segment texts as given (each of the type given).
void fill_window(fe_window& w, const std::vector<std::pair<std::uint8_t, std::string>>& segments) {
  fe_window_clear(&w);
  std::uint16_t at = 0;
  for (const auto& [type, text] : segments) {
    fe_segment& s = w.segments[w.count++];
    s = fe_segment{type, at, static_cast<std::uint16_t>(text.size()), at, static_cast<std::uint32_t>(at + text.size()), 0};
    for (char c : text) w.text[at++] = static_cast<std::uint8_t>(c);
  }
  w.live = at;
}

TEST(TxtfeRules, NumericConditionsReadUnsigned16Bits) {
  // -5 read as a decimal number compares as 65531; the length is compared the same way.
  recording_world w(with_rules(rule_section("language cn\n5 | 0:14:6:65531 | value:0\n3 | 0:13:6:2 | digits:0\n")),
                    true);
  ASSERT_EQ(w.created, fe_ok);
  auto* p = reinterpret_cast<fe_text_processor*>(w.instance->text_processor);
  fill_window(p->window, {{fe_seg_digits, "-5"}});
  fe_rules_run(&p->rules, &p->window, w.context());
  EXPECT_EQ(p->rules.covered, 1);
  EXPECT_EQ(p->rules.best_priority, 5);
  fill_window(p->window, {{fe_seg_digits, "-6"}});
  fe_rules_run(&p->rules, &p->window, w.context());
  EXPECT_EQ(p->rules.best_priority, 3);  // only the length matched
  EXPECT_EQ(w.context()->status, 1);
}

TEST(TxtfeRules, ActionsEmitTheirItems) {
  struct row {
    const char* rules;
    const char* text;
    const char* items;
  };
  const row rows[] = {
      // Join: the listed segments' texts as one number; an index past the window is left out.
      {"5 | 0:1 1:2 2:1 | join:0,2\n", "1,000", "C 7 1000"},
      {"5 | 0:1 1:2 2:1 | join:0,9,2 text:1\n", "1,000", "C 7 1000 | C 3 ，"},
      {"5 | 0:1 1:2 2:1 | join:9\n1 | 0:0 | value:0\n", "1,000", ""},
      // Tail: a segment without its first k bytes.
      {"5 | 0:4 | tail:0:2\n", "中文字", "C 3 文字"},
      // Symbol of a segment, a literal symbol, digits of kinds 5, 6 and 12.
      {"5 | 0:2 | symbol:0\n", "，", "P 2 ，"},
      {"5 | 0:1 | saysym:\"，\"\n", "1", "P 2 ，"},
      {"5 | 0:1 | digits:0\n", "12", "C 5 12"},
      {"5 | 0:1 | spell:\"ab\"\n", "12", "C 4 ab"},
      {"5 | 0:1 | year:0\n", "12", "C 6 12"},
      {"5 | 0:1 | pause:0\n", "12", "C 12 12"},
      {"5 | 0:1 | letters:0\n", "12", "C 4 12"},
      // A month reading, kept for a later action.
      {"5 | 0:6 1:1 | value:1 special\n", "May5", "C 7 5 | C 3 五月"},
  };
  for (const row& r : rows) {
    recording_world w(with_rules(rule_section(std::string("language cn\n") + r.rules)), true);
    ASSERT_EQ(w.created, fe_ok);
    const std::string items = read_chinese(w, r.text);
    if (std::string(r.items).empty())
      EXPECT_EQ(items.find("1000"), std::string::npos) << r.rules;
    else
      EXPECT_EQ(items.substr(0, std::string(r.items).size()), r.items) << r.rules << " on " << r.text;
  }
}

TEST(TxtfeRules, WithoutACoveringRuleTheHeadIsReadByItsType) {
  // No rule matches letters, and a file without a rule section: each head segment still goes.
  for (bool section : {true, false}) {
    const auto bytes = section ? with_rules(rule_section("language cn\n5 | 0:1 | value:0\n"))
                               : txtfe_testutil::front_resource_bytes(true);
    recording_world w(bytes, true);
    ASSERT_EQ(w.created, fe_ok);
    EXPECT_EQ(read_chinese(w, "ab中，"), "C 4 ab | C 3 中 | P 2 ，") << section;
    EXPECT_EQ(w.instance->text_cursor, 8u);  // the whole text
  }
}

TEST(TxtfeRules, DamagedTreesFailWithoutReadingOutside) {
  // A child list pointing back at its own node (a loop), and children past the section's end.
  std::vector<feres::rule_node> loop(1);
  loop[0].condition = 0;
  loop[0].priority = 1;
  loop[0].program = "\x60";
  loop[0].child_offset = 5;
  std::vector<feres::rule_node> outside = loop;
  outside[0].child_offset = 0x7000;
  const std::vector<feres::rule_node>* trees[2] = {&loop, &outside};
  for (int k = 0; k < 2; ++k) {
    recording_world w(with_rules(feres::rule_section_bytes(*trees[k])), true);
    ASSERT_EQ(w.created, fe_ok);
    ASSERT_EQ(fe_set_codepage(1, w.instance, 0x2003), fe_ok);
    const auto results = w.run_units("12");
    ASSERT_FALSE(results.empty());
    // The loop ends at the depth limit with the node's own action; a child outside the section
    // fails the run.
    EXPECT_EQ(results[0], k == 0 ? fe_ok : fe_err_process) << k;
  }
}

TEST(TxtfeRules, TheShippedChineseRulesCompileForThisFrontEnd) {
  std::ifstream f(std::string(VEK_SOURCE_DIR) + "/data/engine/tts/rules_cn.txt", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(text.empty());
  const feres::rules_result mine = feres::compile_rules(text, "rules_cn.txt", true);
  ASSERT_TRUE(mine.ok) << mine.error;
  EXPECT_EQ(mine.bytes, feres::compile_rules(text, "rules_cn.txt").bytes);
  recording_world w(with_rules(mine.bytes), true);
  ASSERT_EQ(w.created, fe_ok);
  EXPECT_EQ(read_chinese(w, "2019年"), "C 6 2019 | C 3 年");
  EXPECT_EQ(read_chinese(w, "￥5"), "C 7 5 | C 3 元");
  EXPECT_EQ(read_chinese(w, "5%"), "C 3 百分之 | C 7 5");
  EXPECT_EQ(read_chinese(w, "3kg"), "C 7 3 | C 3 千克");
  // The compiler refuses what this front end does not read.
  EXPECT_FALSE(feres::compile_rules("language cn\n1 | 0:15 | text:0\n", "x", true).ok);
  EXPECT_FALSE(feres::compile_rules("language cn\n1 | 0:1 | state:1\n", "x", true).ok);
  EXPECT_TRUE(feres::compile_rules("language cn\n1 | 0:1 | state:1\n", "x").ok);
}

}  // namespace rules_test
