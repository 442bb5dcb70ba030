/*
 * Tests how text items travel from the pipeline to the stages, how the pause stage reduces
 * punctuation to one mark, and what the whole front end sends for a Chinese sentence. For the
 * pipeline, three fake factories score selection kinds and create instances that log their calls;
 * a test emits items through slot 3 and compares the log. Settings reach the pipeline as
 * broadcasts over the listener list, so it must be created before they are sent. The later
 * fixtures use real instances and collect the units that arrive at the callback.
 */
#include "engine/text/normalise/pipeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/normalise/components.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/params.h"
#include "engine/text/normalise/pool.h"
#include "engine/text/normalise/window.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"
#include "tests/engine/text/normalise/testutil/text_fixture.h"

namespace {

using fe_test::gbk;

// Recording stages: a factory scores the kinds it is given and its instances log every call as
// "<name> begin", "<name> <kind> <text>", "<name> end".
struct log_t {
  std::vector<std::string> lines;
};

// Passed to the pipeline as an fe_object*, so the table of operations must stay the first member.
// The same holds for fake_instance.
struct fake_factory {
  const fe_op* ops;
  const char* name;
  int scores[16];  // score of selection kinds 0..15
  log_t* log;
  int made;
  std::uint64_t refuse;  // bit k: items of kind k are not this stage's business
};

struct fake_instance {
  const fe_op* ops;
  fake_factory* factory;
};

fe_word inst_destroy(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  // The pool is told the size on release, so it must be the size that fac_create asked for.
  pool_free(env->pool, self, sizeof(fake_instance));
  return 0;
}
fe_word inst_begin(tfe_env*, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* i = static_cast<fake_instance*>(self);
  i->factory->log->lines.push_back(std::string(i->factory->name) + " begin");
  return 0;
}
fe_word inst_process(tfe_env*, void* self, fe_word kind, fe_word text, fe_word length, fe_word, fe_word, fe_word) {
  auto* i = static_cast<fake_instance*>(self);
  // The range check comes first because shifting a 64-bit value by a negative count or by 64 and
  // more is undefined. A refused item returns 0 before the log line is written, so it leaves no
  // trace; an accepted one returns -1.
  if (kind >= 0 && kind < 64 && (i->factory->refuse >> kind & 1) != 0) return 0;
  i->factory->log->lines.push_back(std::string(i->factory->name) + " " + std::to_string(kind) + " " +
                                   std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
  return -1;
}
fe_word inst_end(tfe_env*, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* i = static_cast<fake_instance*>(self);
  i->factory->log->lines.push_back(std::string(i->factory->name) + " end");
  return 0;
}
// The position is the slot number used by fe_call: 0 destroys, 1 begins a run, 2 takes an item and
// 3 ends the run.
const fe_op instance_ops[4] = {&inst_destroy, &inst_begin, &inst_process, &inst_end};

fe_word fac_score(tfe_env*, void* self, fe_word kind, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* f = static_cast<fake_factory*>(self);
  // Kinds outside the array score 0 instead of reading past its ends.
  return kind >= 0 && kind < 16 ? f->scores[kind] : 0;
}
fe_word fac_create(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* f = static_cast<fake_factory*>(self);
  auto* i = static_cast<fake_instance*>(pool_alloc(env->pool, sizeof(fake_instance)));
  // With the pool exhausted the factory answers 0, and the count of made instances does not move.
  if (i == nullptr) return 0;
  *i = fake_instance{instance_ops, f};
  ++f->made;
  return reinterpret_cast<fe_word>(i);
}
// Slot 0 is empty because the factories are members of the fixture, which owns them; they must not
// be destroyed through the table.
const fe_op factory_ops[3] = {nullptr, &fac_score, &fac_create};

struct pipeline_fixture : ::testing::Test {
  fe_test::work_area work{200000};
  tfe_env* env = nullptr;
  fe_listener* listeners = nullptr;
  log_t log;
  // The inverted mask refuses each kind from 0 to 63 except 2, so this stage takes punctuation and
  // nothing else.
  fake_factory punct{factory_ops, "punct", {}, &log, 0, ~(1ull << 2)};
  // Refuses kinds 2, 4, 10 and 20, while en refuses 2, 3, 9 and 13. An item offered to the wrong
  // stage therefore leaves no log line.
  fake_factory cn{factory_ops, "cn", {}, &log, 0, 1ull << 2 | 1ull << 4 | 1ull << 10 | 1ull << 20};
  fake_factory en{factory_ops, "en", {}, &log, 0, 1ull << 2 | 1ull << 3 | 1ull << 9 | 1ull << 13};
  fe_object* pipeline = nullptr;
  token_window window{};
  std::vector<fe_word> l3;

  static void watch(tfe_env*, void* data, const char* name, fe_word value) {
    // Compares addresses, not characters, so it matches only when the broadcast passes the same
    // name constant.
    if (name == fe_name_disable_l3) static_cast<std::vector<fe_word>*>(data)->push_back(value);
  }

  void SetUp() override {
    ASSERT_TRUE(pool_init(&env, work.data(), work.size));
    // These indexes are selection kinds, not the item kinds given to emit: punct wins 3, cn wins
    // 11 and 12, and en wins 13.
    punct.scores[3] = 2;
    cn.scores[12] = 10;
    cn.scores[11] = 10;
    en.scores[13] = 10;
    ASSERT_TRUE(listener_push(env, &listeners, &watch, &l3));
    pipeline = pipeline_create(env, reinterpret_cast<fe_object*>(&punct), reinterpret_cast<fe_object*>(&cn),
                               reinterpret_cast<fe_object*>(&en), &listeners);
    ASSERT_NE(pipeline, nullptr);
    set_language(0);
  }
  void TearDown() override {
    // The pipeline goes first, because it listens on the list too. The pop after it then takes off
    // the entry that SetUp pushed before creating the pipeline.
    if (pipeline != nullptr) fe_call(env, pipeline, 0);
    listener_pop(env, &listeners);
  }
  void set(const char* name, fe_word value) { broadcast_param(env, &listeners, name, value); }
  // The broadcast value is the address of one of two fixed language objects, not the number
  // itself. Language 0 is used for Chinese text and 1 for English text.
  void set_language(int lang) {
    set(fe_name_internal_language,
        reinterpret_cast<fe_word>(lang == 1 ? &fe_language_fixed1 : &fe_language_fixed0));
  }
  void emit(int kind, const std::string& text) {
    fe_call(env, pipeline, 3, kind, reinterpret_cast<fe_word>(text.data()), static_cast<fe_word>(text.size()));
  }
  // The processed items of a stage, without begin and end.
  std::vector<std::string> items() {
    std::vector<std::string> out;
    // The search covers the whole line, so item texts in these tests must not start with "begin"
    // or "end".
    for (const auto& l : log.lines)
      if (l.find(" begin") == std::string::npos && l.find(" end") == std::string::npos) out.push_back(l);
    return out;
  }
  // The interpreter's window: the tilde at the first slot, then the given tokens.
  void window_after(std::initializer_list<std::pair<int, std::string>> after) {
    window = token_window{};
    std::string all = gbk("～");
    window.type[0] = tok_symbol;
    window.offset[0] = 0;
    window.length[0] = 2;
    int slot = 1;
    for (const auto& [type, text] : after) {
      window.type[slot] = static_cast<std::uint8_t>(type);
      // The offset is the number of text bytes so far. The tilde takes two bytes in GBK, so with
      // the digit "5" after it slot 1 has offset 2 and length 1, and the count becomes 2.
      window.offset[slot] = static_cast<std::uint16_t>(all.size());
      window.length[slot] = static_cast<std::uint16_t>(text.size());
      all += text;
      ++slot;
    }
    std::memcpy(window.text, all.data(), all.size());
    window.first = 0;
    window.count = static_cast<std::uint8_t>(slot);
    // The window is handed over by address, so the fixture's member has to stay in place while the
    // pipeline uses it.
    pipeline_attach_window(pipeline, &window);
  }
};

TEST_F(pipeline_fixture, TildeIsReadOnlyBeforeWordsAndDigits) {
  window_after({{tok_digits, "5"}});
  emit(2, gbk("～"));
  set_language(1);
  emit(2, gbk("～"));
  // Followed by a full stop the tilde is not read and stays a punctuation item, although the
  // language is still English.
  window_after({{tok_symbol, gbk("。")}});
  emit(2, gbk("～"));
  // A symbol after the tilde does not always keep it silent: before － it is read as "to" again.
  window_after({{tok_symbol, gbk("－")}});
  emit(2, gbk("～"));
  EXPECT_EQ(items(), (std::vector<std::string>{"cn 3 " + gbk("至"), "en 4 to", "punct 2 " + gbk("～"), "en 4 to"}));
}

TEST_F(pipeline_fixture, NumberedSymbolsKanaAndGreek) {
  struct case_ {
    const char* symbol;
    int language;
    std::vector<std::string> items;
  };
  // A circled ② is the digit 2 in Chinese text but the ordinal word in English text. A number
  // printed with its full stop is put between two marks, 。 before and ． after. Kana goes to cn
  // even in English text, and Greek letters go to en even in Chinese text.
  const std::vector<case_> cases = {
      {"②", 0, {"cn 7 2"}},
      {"②", 1, {"en 4 second"}},
      {"⒊", 0, {"punct 2 " + gbk("。"), "cn 7 3", "punct 2 " + gbk("．")}},
      {"⒛", 1, {"punct 2 " + gbk("。"), "en 4 twentieth", "punct 2 " + gbk("．")}},
      {"㈦", 1, {"en 7 7"}},  // parenthesised ideographic numbers stay digits in English text
      {"ア", 1, {"cn 13 " + gbk("ア")}},
      {"β", 0, {"en 4 Beta"}},
      {"ω", 0, {"en 4 Omega"}},
  };
  for (const auto& c : cases) {
    log.lines.clear();
    set_language(c.language);
    emit(2, gbk(c.symbol));
    EXPECT_EQ(items(), c.items) << c.symbol;
  }
}

TEST_F(pipeline_fixture, TablesFollowUserModeReadPunctuationAndProsodyMarks) {
  struct case_ {
    const char* symbol;
    int user_mode, read_punct, prosody, language;
    std::vector<std::string> items;
  };
  // A mark that is read aloud in Chinese text, such as the comma with read_punct at 1, becomes its
  // spoken name between two 。 marks. With read_punct at 0 the same comma passes through unchanged.
  const std::vector<case_> cases = {
      {"＝", 0, 0, 0, 1, {"en 4 is", "en 4 equal", "en 4 to"}},
      {"＝", 2, 0, 0, 1, {"punct 2 " + gbk("＝")}},  // user mode 2 reads nothing from table A
      {"＄", 0, 0, 0, 1, {"en 4 dollar"}},
      {"\xa2\xe3", 0, 0, 0, 1, {"en 4 euro"}},  // the euro sign of row a2
      {"，", 0, 0, 0, 0, {"punct 2 " + gbk("，")}},
      {"，", 0, 1, 0, 0, {"punct 2 " + gbk("。"), "cn 3 " + gbk("逗号"), "punct 2 " + gbk("。")}},
      {"＼", 1, 1, 0, 0, {"punct 2 " + gbk("＼")}},   // user mode 1: not read in Chinese text
      {"＼", 1, 0, 0, 1, {"en 4 backslash"}},
      {"＃", 0, 0, 1, 0, {"punct 2 " + gbk("＃")}},   // a prosody mark stays a mark
      {"＃", 0, 0, 0, 0, {"cn 3 " + gbk("井号")}},
  };
  for (const auto& c : cases) {
    // Each case broadcasts its three settings and the language again, as values from the case
    // before would otherwise still apply.
    log.lines.clear();
    set(fe_name_user_mode, c.user_mode);
    set(fe_name_read_punct, c.read_punct);
    set(fe_name_prosody_marks, c.prosody);
    set_language(c.language);
    // One symbol is given as raw GBK bytes and must not be converted again. No UTF-8 character
    // starts with the byte 0xa2, so that byte tells the two forms apart.
    const std::string t = c.symbol[0] == '\xa2' ? std::string(c.symbol) : gbk(c.symbol);
    emit(2, t);
    EXPECT_EQ(items(), c.items) << c.symbol << " mode " << c.user_mode;
  }
}

TEST_F(pipeline_fixture, RoutingTable) {
  struct case_ {
    int kind, language;
    const char* target;  // "" when dropped
  };
  // Kind 5 follows the language, cn in Chinese and en in English text, while kind 4 goes to en in
  // both.
  const std::vector<case_> cases = {
      {1, 0, ""},    {2, 0, "punct"}, {3, 0, "cn"},  {9, 1, "cn"},  {13, 1, "cn"}, {4, 0, "en"}, {4, 1, "en"},
      {10, 0, "en"}, {5, 0, "cn"},    {5, 1, "en"},  {7, 1, "en"},  {12, 0, "cn"}, {11, 0, ""}, {15, 0, ""},
      {17, 1, "cn"}, {33, 0, "cn"},   {19, 0, "en"}, {35, 1, "en"}, {20, 0, "en"}, {36, 0, "en"}, {8, 0, ""},
      {16, 0, ""},   {21, 0, ""},     {32, 0, ""},   {40, 0, ""},
  };
  for (const auto& c : cases) {
    fe_call(env, pipeline, 2);  // no run is current: the table alone decides
    log.lines.clear();
    set_language(c.language);
    emit(c.kind, "x");
    const std::vector<std::string> want =
        *c.target == '\0' ? std::vector<std::string>{} : std::vector<std::string>{std::string(c.target) + " " +
                                                                               std::to_string(c.kind) + " x"};
    EXPECT_EQ(items(), want) << "kind " << c.kind << " language " << c.language;
  }
  // A Chinese stage that also reads English takes English words in Chinese text.
  cn.scores[13] = 5;
  // The score of 5 is below en's 10, yet cn gets the English words in Chinese text. Its refusals
  // are lifted because the fake would otherwise turn down kind 4.
  cn.refuse = 0;
  fe_call(env, pipeline, 2);
  log.lines.clear();
  set_language(0);
  emit(4, "x");
  emit(19, "y");
  EXPECT_EQ(items(), (std::vector<std::string>{"cn 4 x", "cn 19 y"}));
}

TEST_F(pipeline_fixture, SwitchingStagesEndsTheRunAndEnablesL3Again) {
  fe_call(env, pipeline, 1);
  // Starting through slot 1 broadcasts the value -1 once, before an item has been sent.
  EXPECT_EQ(l3, std::vector<fe_word>{-1});
  emit(3, "a");
  emit(3, "b");
  emit(4, "c");
  fe_call(env, pipeline, 2);
  // Items for the same stage share one begin and end, and cn ends before en begins. The last end
  // comes from the explicit call to slot 2.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"cn begin", "cn 3 a", "cn 3 b", "cn end", "en begin", "en 4 c",
                                                 "en end"}));
  // Two runs have ended by now, but just one more broadcast has been sent since the start.
  EXPECT_EQ(l3, (std::vector<fe_word>{-1, -1}));
  emit(0 + 3, "");  // length 0 is ignored
  EXPECT_EQ(log.lines.size(), 7u);
}

TEST_F(pipeline_fixture, InstancesAreReusedAndReselectedOnSpeakerOrUserMode) {
  cn.scores[13] = 10;  // the Chinese factory wins English too (first wins the tie): one instance
  cn.refuse = 0;
  set(fe_name_user_mode, 0);
  emit(3, "a");
  // Kind 20 goes to the instance that took kind 3, so the log shows no end and begin between them.
  emit(20, "b");
  EXPECT_EQ(cn.made, 1);
  EXPECT_EQ(en.made, 0);
  set(fe_name_speaker, 0);
  emit(3, "c");
  // After the speaker broadcast the next item gets a newly made instance, even though the same
  // factory wins and the value is 0. The old run is ended first.
  EXPECT_EQ(cn.made, 2);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"cn begin", "cn 3 a", "cn 20 b", "cn end", "cn begin", "cn 3 c"}));
}

TEST_F(pipeline_fixture, TextRangeTakesItsOwnInstance) {
  // With text range 2, selection kind 11 decides, and en's 7 beats cn's 3. Items of kinds 3 and 5
  // then go to en, although the language is Chinese.
  cn.scores[11] = 3;
  en.scores[11] = 7;
  // Replaces the default mask, which refused kind 3, so that en can accept what it is sent in this
  // test.
  en.refuse = 1ull << 11;
  set(fe_name_text_range, 2);
  emit(3, "a");
  emit(5, "b");
  emit(11, "c");  // kind 11 still goes to the kind-2 choice: none
  EXPECT_EQ(items(), (std::vector<std::string>{"en 3 a", "en 5 b"}));
  set(fe_name_text_range, 0);
  log.lines.clear();
  // Back at range 0, selection kind 12 counts again, where cn scores 10 and en 0.
  emit(3, "d");
  EXPECT_EQ(items(), (std::vector<std::string>{"cn 3 d"}));
}

// The pause stage on its own, sending to a unit sink of an instance made over a basic file.
struct pause_fixture : ::testing::Test {
  fe_test::memory_file file = fe_test::basic_file();
  fe_test::work_area work{400000};
  tfe_instance* handle = nullptr;
  // Static because the callback has no fixture to refer to. It is shared by the tests, so SetUp
  // and each run clear it.
  static inline std::vector<std::pair<int, std::string>> units;

  static int on_unit(void*, std::uint16_t type, const char* text, int length, const char*, int) {
    units.emplace_back(type, text == nullptr ? std::string() : std::string(text, static_cast<std::size_t>(length)));
    return 0;
  }
  void SetUp() override {
    resource_desc d = file.desc();
    ASSERT_EQ(tfe_create(&handle, work.data(), work.size, &work, &d, 1), tfe_ok);
    ASSERT_EQ(tfe_set_param(handle, 1027, reinterpret_cast<fe_word>(&on_unit)), tfe_ok);
    units.clear();
  }
  void TearDown() override { tfe_destroy(handle); }
  // Plays one complete run on a fresh instance: create from the factory, begin, the marks, end,
  // destroy. The units are returned as a copy, so a later run does not change an earlier result.
  std::vector<std::pair<int, std::string>> run(std::initializer_list<const char*> marks) {
    units.clear();
    tfe_env* env = handle->env;
    auto* s = reinterpret_cast<fe_object*>(fe_call(env, handle->pause_stage, 2));
    fe_call(env, s, 1, 0, 0);
    EXPECT_EQ(env->stage_marker, 4);
    for (const char* m : marks) {
      const std::string t = gbk(m);
      // The answer -1 means the mark was taken. An item of another kind is answered with 0 below,
      // which marks it as not this stage's business.
      EXPECT_EQ(fe_call(env, s, 2, 2, reinterpret_cast<fe_word>(t.data()), static_cast<fe_word>(t.size())), -1);
    }
    EXPECT_EQ(fe_call(env, s, 2, 3, reinterpret_cast<fe_word>("a"), 1), 0);  // not punctuation
    fe_call(env, s, 3);
    fe_call(env, s, 0);
    return units;
  }
};

TEST_F(pause_fixture, StrongestMarkOfARunLeavesAtItsEnd) {
  using u = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(run({"，"}), (u{{0, gbk("，")}, {fe_event_level5, ""}}));
  // One mark is sent for the whole run. The full stop wins over a weaker mark whether it comes
  // last, as here, or first, as in the next check.
  EXPECT_EQ(run({"、", "。"}), (u{{0, gbk("。")}, {fe_event_level5, ""}}));
  EXPECT_EQ(run({"。", "，"}), (u{{0, gbk("。")}, {fe_event_level5, ""}}));
  EXPECT_EQ(run({"—"}), (u{{0, gbk("—")}}));  // a dash pauses without ending the sentence
  EXPECT_EQ(run({"（", "、"}), (u{{0, gbk("（")}}));  // equal pauses keep the first
  EXPECT_EQ(run({"／"}), u{});                   // user mode 0: a slash gives no pause
  EXPECT_EQ(run({}), u{});
  // The next run makes a new instance after this broadcast, so the mode has to be remembered
  // outside the instance.
  broadcast_param(handle->env, &handle->listeners, fe_name_user_mode, 1);
  EXPECT_EQ(run({"／"}), (u{{0, gbk("／")}}));
}

TEST(pause_stage, FactoryScoresOnlyPunctuationAndPausesFollowTheTable) {
  bool end = false;
  // Symbols are looked up by their two GBK bytes with the first one high: 0xa3ac is the full-width
  // comma.
  EXPECT_EQ(pause_of_symbol(0xa3ac, 0, &end), 300);
  EXPECT_TRUE(end);
  EXPECT_EQ(pause_of_symbol(0xa3ad, 0, &end), 300);
  // － pauses as long as the comma but does not end the sentence, so the flag can't be derived from
  // the length. The flag was true before, which shows that the call also writes false.
  EXPECT_FALSE(end);
  EXPECT_EQ(pause_of_symbol(0xa3bf, 0, &end), 400);
  EXPECT_TRUE(end);
  EXPECT_EQ(pause_of_symbol(0xa3fc, 4, &end), 20);
  // A symbol without a pause gives 0.
  EXPECT_EQ(pause_of_symbol(0xa1a1, 0, &end), 0);
  fe_test::work_area work{4096};
  tfe_env* env = nullptr;
  ASSERT_TRUE(pool_init(&env, work.data(), work.size));
  fe_listener* listeners = nullptr;
  // Scoring and destroying must work without the objects given as null here; the list is still
  // needed, because the factory enters itself there.
  fe_object* f = pause_stage_create(env, nullptr, nullptr, &listeners, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fe_call(env, f, 1, 3, 0), 2);
  EXPECT_EQ(fe_call(env, f, 1, 12, 0), 0);
  EXPECT_EQ(fe_call(env, f, 1, 13, 0), 0);
  fe_call(env, f, 0);
  // Destroying the factory takes its listener off, which leaves the list empty. An entry left
  // behind would point to released memory.
  EXPECT_EQ(listeners, nullptr);
}

// The whole front end over the staged resource file.
struct staged_fixture : ::testing::Test {
  fe_test::memory_file file;
  fe_test::work_area work{1000000};  // both stages hold the letter-to-sound trees
  tfe_instance* handle = nullptr;
  std::string text;
  static inline std::vector<std::pair<int, std::string>> units;

  static int on_unit(void*, std::uint16_t type, const char* t, int length, const char*, int) {
    units.emplace_back(type, t == nullptr ? std::string() : std::string(t, static_cast<std::size_t>(length)));
    return 0;
  }
  void SetUp() override {
    ASSERT_TRUE(fe_test::read_file(std::string(VEK_ENGINE_HOME) + "/data/tts/kvOdrin_CE+PE_Front.16K.irf", &file.bytes));
    // Taken after the file has been read, so that it describes the loaded bytes.
    resource_desc d = file.desc();
    ASSERT_EQ(tfe_create(&handle, work.data(), work.size, &work, &d, 1), tfe_ok);
    ASSERT_EQ(tfe_set_param(handle, 1027, reinterpret_cast<fe_word>(&on_unit)), tfe_ok);
  }
  void TearDown() override {
    // SetUp stops at its first failed assertion, for instance when the resource file can't be
    // read, and then there is no handle to destroy.
    if (handle != nullptr) tfe_destroy(handle);
  }
};

// The Chinese stage sends each character as a syllable unit before the pause stage's mark.
TEST_F(staged_fixture, ChineseTextAndPunctuationReachTheUnitCallback) {
  // The list is static and SetUp does not clear it, so the test has to start it empty itself.
  units.clear();
  text = gbk("你好，世界。");
  ASSERT_EQ(tfe_set_param(handle, 256, 1), tfe_ok);
  ASSERT_EQ(tfe_process_text(handle, text.data(), static_cast<int>(text.size())), tfe_ok);
  // Four characters give one unit each, and both marks give a unit and an end event, eight entries
  // in all. The comma ends a sentence here just as the full stop does.
  EXPECT_EQ(units, (std::vector<std::pair<int, std::string>>{
                       {2, gbk("你")},
                       {2, gbk("好")},
                       {0, gbk("，")},
                       {fe_event_level5, ""},
                       {2, gbk("世")},
                       {2, gbk("界")},
                       {0, gbk("。")},
                       {fe_event_level5, ""}}));
}

}  // namespace
