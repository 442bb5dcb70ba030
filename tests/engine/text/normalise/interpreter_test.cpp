/*
 * Runs the text engine with its pipeline stage replaced by a recorder and compares the emitted
 * (kind, bytes) pairs with expected lists. Test set-up swaps the maker in the global fe_makers,
 * creates an instance over a resource file, either assembled in memory from rule nodes or read
 * from disk, and puts the makers back at the end. A run then sets the language, hands over the
 * text and reads what the recorder collected in its static lists. Other tests call the rule
 * predicates directly, or pull tokens straight from the text input with no rule involved.
 */
#include "engine/text/normalise/interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/text/normalise/components.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/params.h"
#include "engine/text/normalise/pool.h"
#include "engine/text/normalise/text_input.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"
#include "tests/engine/text/normalise/testutil/rule_builder.h"
#include "tests/engine/text/normalise/testutil/text_fixture.h"

namespace {

using fe_test::gbk;
using fe_test::rule_node;
using fe_test::rule_section;
using item = std::pair<int, std::string>;

// The stage pipeline's place: records begin, end and every item.
struct recording {
  // Static because the engine creates the recorder itself and a test gets no pointer to it. The
  // lists outlive an instance, so they must be cleared before a run whose items are to be
  // compared.
  static inline std::vector<item> items;
  static inline std::vector<std::string> calls;
  struct object {
    // Has to stay the first member: make hands the object out as an fe_object, and the operations
    // are found through this pointer.
    const fe_op* ops;
  };
  static fe_word destroy(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
    pool_free(env->pool, self, sizeof(object));
    return 0;
  }
  static fe_word begin(tfe_env*, void*, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
    calls.push_back("begin");
    return 0;
  }
  static fe_word end(tfe_env*, void*, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
    calls.push_back("end");
    return 0;
  }
  static fe_word emit(tfe_env*, void*, fe_word kind, fe_word text, fe_word length, fe_word, fe_word, fe_word) {
    // The text comes as a pointer packed in a word plus a byte count, so it is copied by length
    // and no terminator is expected.
    items.emplace_back(static_cast<int>(kind), std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
    calls.push_back("emit");
    return 0;
  }
  static inline const fe_op ops[4] = {&destroy, &begin, &end, &emit};
  static fe_object* make(tfe_env* env, fe_object*, fe_object*, fe_object*, fe_listener**) {
    auto* o = static_cast<object*>(pool_alloc(env->pool, sizeof(object)));
    if (o != nullptr) o->ops = ops;
    return reinterpret_cast<fe_object*>(o);
  }
};

// Catch-all rules: hanzi 3, letters 4, digits and decimals 7, symbols 2 (English: blanks nothing).
std::vector<rule_node> catch_all(bool english) {
  std::vector<rule_node> r = {
      {0, 4, 0, -1, "", 1, "\x00", {}, -1},
      {0, 3, 0, -1, "", 1, english ? "\x10" : "\x20", {}, -1},
      {0, 5, 0, -1, "", 1, english ? "\x40" : "\x60", {}, -1},
      {0, 2, 0, -1, "", 1, english ? "\x60" : "\x80", {}, -1},
  };
  // The literal \x00 in the list above reads as an empty C string and would leave the program
  // without a byte, so the one-byte zero program is built by length.
  r[0].program = std::string(1, '\0');
  // Has to come after the assignment to r[0], as inserting at the front shifts the other rules by
  // one. a1a1 is the full-width blank in GBK; priority 2 beats the symbol rule's 1.
  if (english) r.insert(r.begin(), rule_node{0, 8, 3, -1, "\xa1\xa1", 2, std::string("\xa0", 1), {}, -1});
  return r;
}

// Members are destroyed after TearDown, so the file bytes and the work area are still there when
// tfe_destroy runs. Keep them here rather than local to make.
struct engine_fixture : ::testing::Test {
  fe_component_makers saved = fe_makers;
  fe_test::memory_file file;
  fe_test::work_area work{400000};
  tfe_instance* handle = nullptr;
  std::string text;

  void TearDown() override {
    if (handle != nullptr) tfe_destroy(handle);
    fe_makers = saved;
  }
  void make(const std::vector<rule_node>& cn, const std::vector<rule_node>& en) {
    fe_makers.pipeline = &recording::make;
    file.bytes = feres::container(
        {fe_test::data_section(fe_test::mode0_rules, rule_section::build(cn)),
         fe_test::data_section(fe_test::english_rules, rule_section::build(en)),
         fe_test::container_section(fe_test::speaker3, {fe_test::data_section("{98fb194b-582d-4ec0-995a-5ea14f64f1c9}",
                                                                              {1, 0, 10, 0, 0, 0, 2, 0, 1, 0, 10, 0})})});
    resource_desc d = file.desc();
    ASSERT_EQ(tfe_create(&handle, work.data(), work.size, &work, &d, 1), tfe_ok);
  }
  // Parameter 256 picks the language: 1 runs the Chinese rules, 2 the English ones, and 0 leaves
  // the choice to the engine. The text is copied into a member because the engine gets only a
  // pointer and a length.
  std::vector<item> run(const std::string& t, int language = 1) {
    recording::items.clear();
    recording::calls.clear();
    text = t;
    EXPECT_EQ(tfe_set_param(handle, 256, language), tfe_ok);
    EXPECT_EQ(tfe_process_text(handle, text.data(), static_cast<int>(text.size())), tfe_ok);
    return recording::items;
  }
};

TEST_F(engine_fixture, CatchAllRulesEmitEveryTokenWithItsKind) {
  make(catch_all(false), catch_all(true));
  EXPECT_EQ(run(gbk("我有3个apple。")),
            (std::vector<item>{{3, gbk("我有")}, {7, "3"}, {3, gbk("个")}, {4, "apple"}, {2, gbk("。")}}));
  EXPECT_EQ(recording::calls.front(), "begin");
  EXPECT_EQ(recording::calls.back(), "end");
  EXPECT_EQ(run("I see you", 2), (std::vector<item>{{4, "I"}, {4, "see"}, {4, "you"}}));  // blanks emit nothing
}

TEST_F(engine_fixture, EmptyTextAndSymbolRuns) {
  make(catch_all(false), catch_all(true));
  recording::calls.clear();
  std::vector<fe_word> states;
  struct watcher {
    static void on(tfe_env*, void* data, const char* name, fe_word value) {
      // Names are compared by address: the engine is expected to pass the fe_name_state pointer
      // itself, not an equal string.
      if (name == fe_name_state) static_cast<std::vector<fe_word>*>(data)->push_back(value);
    }
  };
  ASSERT_TRUE(listener_push(handle->env, &handle->listeners, &watcher::on, &states));
  ASSERT_EQ(tfe_set_param(handle, 513, reinterpret_cast<fe_word>("")), tfe_ok);
  ASSERT_EQ(tfe_set_param(handle, 514, 0), tfe_ok);
  EXPECT_EQ(tfe_run(handle), tfe_ok);
  listener_pop(handle->env, &handle->listeners);
  EXPECT_EQ(recording::calls, (std::vector<std::string>{"begin", "end"}));
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), 0);  // the run ends with the state 0
  // Three or four of the same symbol give no item at all, while two in front of a character are
  // kept and emitted one by one.
  EXPECT_EQ(run(gbk("！！！")), std::vector<item>{});
  EXPECT_EQ(run(gbk("！！！！")), std::vector<item>{});
  EXPECT_EQ(run(gbk("！！好")), (std::vector<item>{{2, gbk("！")}, {2, gbk("！")}, {3, gbk("好")}}));
}

TEST_F(engine_fixture, WithoutCatchAllEveryTokenStillGoesOut) {
  make({}, {});
  EXPECT_EQ(run(gbk("好3")), (std::vector<item>{{3, gbk("好")}, {7, "3"}}));
}

TEST_F(engine_fixture, RulesChooseByPriorityAndCoverTheirTokens) {
  // digits followed by 年: the year (6) and the character; digits then 月/日 (7); 7+ digits (5);
  // ￥ amounts; a unit after digits through the unit condition and the special text.
  std::vector<rule_node> cn = catch_all(false);
  // The parent has priority 0 and an empty program, so it only opens the way to its child, whose
  // first field 1 checks the token after the digits. For 2024年 the child's priority 5 beats the
  // catch-all's 1, and 2024 goes out as kind 6 instead of 7.
  cn.push_back({0, 1, 0, -1, "", 0, "", {{1, 8, 3, -1, gbk("年"), 5, std::string("\x50\x01", 2), {}, -1}}, -1});
  cn.push_back({0, 1, 0, -1, "", 0, "", {{1, 8, 7, -1, gbk("月`日`号"), 5, std::string("\x60\x01", 2), {}, -1}}, -1});
  // Comparison 5 is greater-than, with 6 as the limit: the eleven digits of the second text
  // qualify, the four of 2024 do not.
  cn.push_back({0, 13, 5, 6, "", 4, "\x40", {}, -1});
  // The program is two bytes followed by the GBK text to speak. The sign is covered without being
  // emitted itself, and its replacement 元 comes after the amount.
  cn.push_back({0, 8, 3, -1, gbk("￥"), 0, "", {{1, 5, 0, -1, "", 5, std::string("\x61\x11", 2) + gbk("元"), {}, -1}}, -1});
  // Three levels: digits, then a unit in the next token, then a node that carries the action. For
  // 3km that node wins with priority 6, and 公里 replaces the letters.
  cn.push_back({0, 5, 0, -1, "", 0, "", {{1, 7, 0, -1, "", 0, "", {{1, 0, 0, -1, "", 6, "\x60\xa0", {}, -1}}, -1}}, -1});
  make(cn, catch_all(true));
  EXPECT_EQ(run(gbk("2024年3月5日")), (std::vector<item>{{6, "2024"}, {3, gbk("年")}, {7, "3"}, {3, gbk("月")},
                                                      {7, "5"}, {3, gbk("日")}}));
  EXPECT_EQ(run("13812345678"), (std::vector<item>{{5, "13812345678"}}));
  EXPECT_EQ(run(gbk("￥12.8")), (std::vector<item>{{7, "12.8"}, {3, gbk("元")}}));
  EXPECT_EQ(run("3km"), (std::vector<item>{{7, "3"}, {3, gbk("公里")}}));
}

TEST_F(engine_fixture, EqualPrioritiesKeepTheFirstAndCandidatesNeedABetterAction) {
  // km under an action of the same priority as the one before: the first wins, no special text.
  std::vector<rule_node> cn = {
      {0, 3, 0, -1, "", 3, "\x20", {{0, 7, 0, -1, "", 3, "\xa0", {}, -1}}, -1},
  };
  make(cn, catch_all(true));
  // The letters rule sets its action with priority 3 before its child is tried; the child's equal
  // 3 does not replace it, so km is not turned into 公里.
  EXPECT_EQ(run("km"), (std::vector<item>{{4, "km"}}));
}

TEST_F(engine_fixture, MonthNamesGiveTheirReadingPerLanguage) {
  std::vector<rule_node> cn = {{0, 6, 0, -1, "", 3, "\xa0", {}, -1}};
  std::vector<rule_node> en = {{0, 6, 0, -1, "", 3, "\x80", {}, -1}};
  make(cn, en);
  // The reading depends on the language and not on the spelling of the input: Sep is written out
  // in full, and may gains its capital.
  EXPECT_EQ(run("Sep"), (std::vector<item>{{3, gbk("九月")}}));
  EXPECT_EQ(run("Sep", 2), (std::vector<item>{{4, "September"}}));
  EXPECT_EQ(run("may", 2), (std::vector<item>{{4, "May"}}));
}

TEST_F(engine_fixture, AutomaticLanguageFollowsTheRuns) {
  make(catch_all(false), catch_all(true));
  std::vector<const fe_language*> seen;
  struct watcher {
    static void on(tfe_env*, void* data, const char* name, fe_word value) {
      if (name == fe_name_internal_language)
        static_cast<std::vector<const fe_language*>*>(data)->push_back(reinterpret_cast<const fe_language*>(value));
    }
  };
  ASSERT_TRUE(listener_push(handle->env, &handle->listeners, &watcher::on, &seen));
  // Language 0 lets the engine decide as it goes. Only the English list has a rule that swallows
  // blanks, so the missing blank items also show which rules handled the middle part.
  auto items = run(gbk("他说I love you very much然后走了。"), 0);
  listener_pop(handle->env, &handle->listeners);
  EXPECT_EQ(items, (std::vector<item>{{3, gbk("他说")}, {4, "I"}, {4, "love"}, {4, "you"}, {4, "very"}, {4, "much"},
                                      {3, gbk("然后走了")}, {2, gbk("。")}}));
  int english = 0;
  // A notice comes for each token rather than for each change of language, which is why the count
  // is 9 and not 1.
  for (const auto* l : seen) english += l == &fe_language_fixed1 ? 1 : 0;
  EXPECT_EQ(english, 9);  // the five words and the four blanks between them
}

TEST_F(engine_fixture, DamagedTreesStopTheRun) {
  std::vector<rule_node> self = {{0, 0, 0, -1, "", 0, "", {}, 5}};          // its own child
  make(self, catch_all(true));
  // The fixture's run expects tfe_ok, so the calls are made by hand here. The link leads back to
  // the same node, and the walk has to end with an error instead of going round for ever.
  text = gbk("好");
  EXPECT_EQ(tfe_set_param(handle, 256, 1), tfe_ok);
  EXPECT_EQ(tfe_process_text(handle, text.data(), static_cast<int>(text.size())), tfe_read_failed);
}

TEST_F(engine_fixture, ChildOffsetPastTheEndStopsTheRun) {
  // The section holds a single small node, so offset 60000 lies far outside it and the first step
  // down already fails.
  std::vector<rule_node> past = {{0, 0, 0, -1, "", 0, "", {}, 60000}};
  make(past, catch_all(true));
  text = gbk("好");
  EXPECT_EQ(tfe_set_param(handle, 256, 1), tfe_ok);
  EXPECT_EQ(tfe_process_text(handle, text.data(), static_cast<int>(text.size())), tfe_read_failed);
}

TEST_F(engine_fixture, UserModeSwitchReusesTheChineseRuleStream) {
  fe_makers.pipeline = &recording::make;
  // Same condition as the character rule of mode 0 but another program, so the emitted kind, 5
  // instead of 3, tells which rule set is active.
  std::vector<rule_node> mode1 = {{0, 4, 0, -1, "", 1, "\x40", {}, -1}};
  file.bytes = feres::container(
      {fe_test::data_section(fe_test::mode0_rules, rule_section::build(catch_all(false))),
       fe_test::data_section(fe_test::english_rules, rule_section::build(catch_all(true))),
       fe_test::data_section("{532e318c-3d73-4c63-9d32-4832ae49c93e}", rule_section::build(mode1))});
  resource_desc d = file.desc();
  ASSERT_EQ(tfe_create(&handle, work.data(), work.size, &work, &d, 1), tfe_ok);
  auto* it = reinterpret_cast<rule_interpreter*>(handle->interpreter);
  // Pointer and base are kept apart: a mode switch must leave the same stream object in rules[0]
  // and move only its base to the other section.
  fe_stream* record = it->rules[0];
  const std::uint32_t mode0_base = record->base;
  EXPECT_EQ(run(gbk("好")), (std::vector<item>{{3, gbk("好")}}));
  EXPECT_EQ(tfe_set_param(handle, 1793, 3), tfe_ok);  // 3 while in mode 0: nothing changes
  EXPECT_EQ(it->user_mode, 0);
  EXPECT_EQ(tfe_set_param(handle, 1793, 1), tfe_ok);
  EXPECT_EQ(it->rules[0], record);
  EXPECT_NE(record->base, mode0_base);
  EXPECT_EQ(run(gbk("好")), (std::vector<item>{{5, gbk("好")}}));
  EXPECT_EQ(tfe_set_param(handle, 1793, 0), tfe_ok);
  EXPECT_EQ(record->base, mode0_base);
  EXPECT_EQ(run(gbk("好")), (std::vector<item>{{3, gbk("好")}}));
}

TEST_F(engine_fixture, SpeakerMarkerChoosesTheAlternativeCodeTables) {
  // Alternative table 0 maps 中 (U+4E2D) to b0a1; the speaker's marker section selects it.
  std::vector<std::uint8_t> alt = {0, 0, 0, 0, 2, 0, 0, 0, 0x2d, 0x4e, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0xb0, 0xa1};
  file.bytes = feres::container(
      {fe_test::data_section(fe_test::mode0_rules, rule_section::build(catch_all(false))),
       fe_test::data_section(fe_test::english_rules, rule_section::build(catch_all(true))),
       fe_test::data_section("{89413931-6887-4c6f-9460-b6e9c7314ed8}", alt),
       fe_test::container_section(fe_test::speaker3,
                                  {fe_test::data_section("{98fb194b-582d-4ec0-995a-5ea14f64f1c9}",
                                                         {1, 0, 10, 0, 0, 0, 2, 0, 1, 0, 10, 0}),
                                   fe_test::data_section("{a728d074-3612-406f-8277-134ceb5e4089}", {0, 0, 0, 0})})});
  fe_makers.pipeline = &recording::make;
  resource_desc d = file.desc();
  ASSERT_EQ(tfe_create(&handle, work.data(), work.size, &work, &d, 1), tfe_ok);
  EXPECT_EQ(tfe_set_param(handle, 257, 65001), tfe_ok);
  EXPECT_EQ(tfe_set_param(handle, 1280, 3), tfe_ok);
  // 中 is d6d0 in GBK, so b0a1 can only have come from the alternative table.
  EXPECT_EQ(run("中"), (std::vector<item>{{3, "\xb0\xa1"}}));
}

TEST(rule_tests, StringPredicatesAndNumbers) {
  // 7 asks whether one of the backquoted alternatives occurs in the text, and 15 whether none
  // does: bc occurs in xbcx, while xyz has neither a nor bc.
  EXPECT_TRUE(rule_string_predicate(0, 7, "a`bc", 4, "xbcx", 4));
  EXPECT_FALSE(rule_string_predicate(0, 15, "a`bc", 4, "xbcx", 4));
  EXPECT_TRUE(rule_string_predicate(0, 15, "a`bc", 4, "xyz", 3));
  // In mode 4 the leading byte 2 is the length of the ending to compare: the last two bytes of
  // quickly are ly, and y is too short to hold them.
  EXPECT_TRUE(rule_string_predicate(4, 3, "\x02ly", 3, "quickly", 7));
  EXPECT_TRUE(rule_string_predicate(4, 3, "\x02ly", 3, "ly", 2));
  EXPECT_FALSE(rule_string_predicate(4, 3, "\x02ly", 3, "y", 1));
  EXPECT_TRUE(rule_string_predicate(1, 3, "ab", 2, "abc", 3));
  EXPECT_FALSE(rule_string_predicate(1, 3, "abcd", 4, "abc", 3));
  EXPECT_TRUE(rule_string_predicate(2, 3, "ABC", 3, "abc", 3));
  EXPECT_TRUE(rule_string_predicate(3, 3, "\x02" "ab", 3, "abc", 3));
  EXPECT_TRUE(rule_string_test(1, "abcd", 4, "bc", 2));
  EXPECT_TRUE(rule_string_test(8, "ab", 2, "abc", 3));
  EXPECT_FALSE(rule_string_test(9, "ab", 2, "ab", 2));
  // The second argument is the value and the third the limit: 4 is less-than, 5 greater-than and 6
  // equality.
  EXPECT_TRUE(rule_number_test(4, 3, 5));
  EXPECT_TRUE(rule_number_test(5, 7, 5));
  EXPECT_TRUE(rule_number_test(6, 5, 5));
  EXPECT_TRUE(rule_number_test(8, 4, 5));
  EXPECT_FALSE(rule_number_test(7, 5, 5));
}

}  // namespace

namespace {

// The shipped rule sets over the staged resource file, with a recording pipeline.
struct shipped_fixture : ::testing::Test {
  fe_component_makers saved = fe_makers;
  std::vector<std::uint8_t> bytes;
  fe_test::work_area work{600000};
  tfe_instance* handle = nullptr;
  std::string text;
  fe_test::memory_file file;

  void SetUp() override {
    ASSERT_TRUE(fe_test::read_file(std::string(VEK_ENGINE_HOME) + "/data/tts/kvOdrin_CE+PE_Front.16K.irf", &file.bytes));
    fe_makers.pipeline = &recording::make;
    resource_desc d = file.desc();
    ASSERT_EQ(tfe_create(&handle, work.data(), work.size, &work, &d, 1), tfe_ok);
  }
  void TearDown() override {
    if (handle != nullptr) tfe_destroy(handle);
    fe_makers = saved;
  }
  // Takes UTF-8 and converts it, so the cases can be written as plain literals while the engine
  // gets GBK.
  std::vector<item> run(const std::string& utf8, int language) {
    recording::items.clear();
    text = gbk(utf8);
    EXPECT_EQ(tfe_set_param(handle, 256, language), tfe_ok);
    EXPECT_EQ(tfe_process_text(handle, text.data(), static_cast<int>(text.size())), tfe_ok);
    return recording::items;
  }
};

TEST_F(shipped_fixture, ChineseRulesReadDatesNumbersAmountsAndUnits) {
  struct case_ {
    const char* text;
    std::vector<item> items;
  };
  const std::vector<case_> cases = {
      {"2024年3月5日", {{6, "2024"}, {3, gbk("年")}, {7, "3"}, {3, gbk("月")}, {7, "5"}, {3, gbk("日")}}},
      {"13812345678", {{5, "13812345678"}}},
      {"￥12.8", {{7, "12.8"}, {3, gbk("元")}}},
      {"50%", {{3, gbk("百分之")}, {7, "50"}}},
      {"3km", {{7, "3"}, {3, gbk("公里")}}},
      {"我有3个apple。", {{3, gbk("我有")}, {7, "3"}, {3, gbk("个")}, {4, "apple"}, {2, gbk("。")}}},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.text, 1), c.items) << c.text;
}

TEST_F(shipped_fixture, EnglishRulesReadDollarsAndOrdinals) {
  EXPECT_EQ(run("$3.50", 2),
            (std::vector<item>{{4, "three"}, {4, "point"}, {4, "five"}, {4, "zero"}, {4, "dollars"}}));
  EXPECT_EQ(run("the 5th", 2), (std::vector<item>{{4, "the"}, {4, "fifth"}}));
  EXPECT_EQ(run("the 21st", 2), (std::vector<item>{{4, "the"}, {4, "twenty"}, {4, "first"}}));
  EXPECT_EQ(run("In 1998 I was 5.", 2), (std::vector<item>{{4, "In"}, {4, "nineteen"}, {4, "ninety"}, {4, "eight"},
                                                            {4, "I"}, {4, "was"}, {4, "five"}, {2, "\xa3\xae"}}));
  EXPECT_EQ(run("1900 1960s 2010", 2),
            (std::vector<item>{{4, "nineteen"}, {4, "hundred"}, {4, "nineteen"}, {4, "sixties"}, {4, "two"},
                               {4, "thousand"}, {4, "and"}, {4, "ten"}}));
  // 007 and 1234567 are read digit by digit, and in the latter the fourth digit alone has kind 14;
  // 999 is read as one number.
  EXPECT_EQ(run("007 1234567 999", 2),
            (std::vector<item>{{4, "zero"}, {4, "zero"}, {4, "seven"}, {4, "one"}, {4, "two"}, {4, "three"},
                               {14, "four"}, {4, "five"}, {4, "six"}, {4, "seven"}, {4, "nine"}, {4, "hundred"},
                               {4, "and"}, {4, "ninety"}, {4, "nine"}}));
}

}  // namespace

namespace {

using token = std::pair<int, std::string>;

std::string utf16(const std::u16string& s, bool big_endian) {
  std::string out;
  for (char16_t c : s) {
    // Shifting the code unit makes the result independent of the host's byte order: 中, 4E2D,
    // becomes 2D 4E in little-endian and 4E 2D in big-endian form.
    const char hi = static_cast<char>(c >> 8);
    const char lo = static_cast<char>(c & 0xff);
    out += big_endian ? hi : lo;
    out += big_endian ? lo : hi;
  }
  return out;
}

TEST_F(shipped_fixture, ShippedCodeTablesMapUnicodeInput) {
  // Drives the text input without rules or pipeline, so the kinds here are token classes: a run of
  // characters is 6 here but 3 when emitted.
  auto decode_all = [&](int code_page, const std::string& bytes) {
    text = bytes;
    EXPECT_EQ(tfe_set_param(handle, 257, code_page), tfe_ok);
    EXPECT_EQ(tfe_set_param(handle, 513, reinterpret_cast<fe_word>(text.data())), tfe_ok);
    EXPECT_EQ(tfe_set_param(handle, 514, static_cast<fe_word>(text.size())), tfe_ok);
    // Comes after the three parameters, so that decoding starts at the beginning of the new text.
    fe_call(handle->env, handle->text_input, input_reset);
    std::vector<token> got;
    for (int i = 0; i < 20; ++i) {
      char out[64];
      // Goes in as the size of out and comes back as the bytes written, so it must be set anew for
      // each token.
      int n = 64;
      int kind = static_cast<int>(fe_call(handle->env, handle->text_input, input_decode, reinterpret_cast<fe_word>(out),
                                          reinterpret_cast<fe_word>(&n)));
      if (kind == 0) break;
      got.emplace_back(kind, std::string(out, static_cast<std::size_t>(n)));
    }
    return got;
  };
  const std::vector<token> zhongwen = {{6, "\xd6\xd0\xce\xc4"}};
  EXPECT_EQ(decode_all(65001, "中文"), zhongwen);
  EXPECT_EQ(decode_all(1200, utf16(u"中文", false)), zhongwen);
  EXPECT_EQ(decode_all(1201, utf16(u"中文", true)), zhongwen);
  EXPECT_EQ(decode_all(65001, "€〇"), (std::vector<token>{{2, "\xa2\xe3"}, {6, "\xc1\xe3"}}));
  // The full-width letter becomes a plain A. The last character lies outside the 16-bit range and
  // gives a single unmapped symbol, not one per byte or surrogate.
  EXPECT_EQ(decode_all(65001, "Ａ，╔𝄞"),
            (std::vector<token>{{5, "A"}, {2, "\xa3\xac"}, {2, "\xa8\x58"}, {2, "\xa1\xa1"}}));
  EXPECT_EQ(decode_all(65001, "丂"), (std::vector<token>{{2, "\xa1\xa1"}}));  // outside GB2312: unmapped
}

}  // namespace
