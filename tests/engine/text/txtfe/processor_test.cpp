#include "engine/text/txtfe/processor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/txtfe/names.h"
#include "tests/engine/text/txtfe/testutil/recording.h"

namespace processor_test {

using namespace txtfe;
using txtfe_testutil::recording_world;

// The values notified under one name while it is watched (descriptors by their number).
struct watch {
  const char* name;
  fe_instance* instance;
  std::vector<std::string> values;
  static std::intptr_t on(fe_context*, void* user, const char* name, std::intptr_t value) {
    auto* w = static_cast<watch*>(user);
    if (name != w->name) return 0;
    std::string v = std::to_string(value);
    for (int k = 0; k < 4; ++k)
      if (value == reinterpret_cast<std::intptr_t>(fe_languages[k])) v = "lang" + std::to_string(k);
    w->values.push_back(v);
    return 0;
  }
  watch(fe_instance* i, const char* n) : name(n), instance(i) { fe_listen(i->context, &i->listeners, on, this); }
  ~watch() { fe_unlisten(&instance->listeners, instance->context->heap); }
  std::string joined() const {
    std::string out;
    for (const std::string& v : values) out += (out.empty() ? "" : " ") + v;
    return out;
  }
};

TEST(TxtfeProcessor, ATextWithoutPunctuationEndsAtTheEndOfInput) {
  recording_world w(txtfe_testutil::front_resource_bytes(true), true);
  ASSERT_EQ(w.created, fe_ok);
  watch state(w.instance, fe_name_state);
  const auto results = w.run_units("one two three");
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0], fe_ok);
  EXPECT_EQ(results[1], fe_no_more_units);
  EXPECT_EQ(w.instance->text_cursor, 13u);
  // fe_run's and the run's start, the English rules' matches, then the end of the text.
  EXPECT_EQ(state.values.front(), "1");
  EXPECT_EQ(state.values.back(), "0");
  EXPECT_NE(w.rec.log.back().find("flush"), std::string::npos);  // the dispatcher was flushed
  const pexa::fe_unit& u = w.units[0];
  EXPECT_EQ(u.input_start, 0);
  EXPECT_EQ(u.input_length, 13);
  EXPECT_EQ(std::string(u.input_text, u.input_text_length), "one\xa1\xa1two\xa1\xa1three");
  EXPECT_EQ(w.rec.joined(), "one | P:\u3000 two | P:\u3000 three |");
}

TEST(TxtfeProcessor, TwoSentencesGiveTwoUnits) {
  recording_world w(txtfe_testutil::front_resource_bytes(true), true);
  ASSERT_EQ(w.created, fe_ok);
  w.rec.full_stop_ends_unit = true;
  watch state(w.instance, fe_name_state);
  const auto results = w.run_units("I read. You write.");
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0], fe_ok);
  EXPECT_EQ(results[1], fe_ok);
  EXPECT_EQ(results[2], fe_no_more_units);
  ASSERT_EQ(w.units.size(), 2u);
  EXPECT_EQ(w.units[0].input_start, 0);
  EXPECT_EQ(w.units[0].input_length, 7);  // "I read."
  EXPECT_EQ(w.units[1].input_start, w.units[0].input_length);
  EXPECT_EQ(w.units[1].input_length, 11);  // " You write."
  // The second unit continues the text: state 3 at its start.
  EXPECT_NE(std::find(state.values.begin(), state.values.end(), "3"), state.values.end());
}

TEST(TxtfeProcessor, RepeatedSymbolsAreConsumedWithoutItems) {
  recording_world w(txtfe_testutil::front_resource_bytes(true), true);
  ASSERT_EQ(w.created, fe_ok);
  struct row {
    const char* text;
    const char* items;
  };
  const row rows[] = {
      {"a...b", "a | b |"},   // three periods together, no item
      {"a....b", "a | b |"},  // four: one by one, the last three together
      {"a..b", "a | P:\uff0e P:\uff0e b |"},
      {"a,,,b", "a | b |"},
      {"a,.,b", "a | P:\uff0c P:\uff0e P:\uff0c b |"},
  };
  for (const row& r : rows) {
    w.rec.clear();
    w.run_units(r.text);
    EXPECT_EQ(w.rec.joined(), r.items) << r.text;
  }
}

TEST(TxtfeProcessor, AHeavyChineseFillCutsTheUnitBeforeItIsRead) {
  recording_world w(txtfe_testutil::front_resource_bytes(true), true);
  ASSERT_EQ(w.created, fe_ok);
  ASSERT_EQ(fe_set_codepage(1, w.instance, 0x2003), fe_ok);
  std::string text;
  for (int i = 0; i < 70; ++i) text += "中";
  const auto results = w.run_units(text, 1, 4);
  ASSERT_GE(results.size(), 1u);
  EXPECT_EQ(results[0], fe_unit_heavy);
  EXPECT_EQ(w.rec.joined(), "");  // nothing was read
  // The next unit starts with those segments.
  pexa::fe_unit unit{};
  EXPECT_EQ(fe_get_unit(w.instance, &unit), fe_ok);
  EXPECT_EQ(unit.input_start, 0);
  EXPECT_EQ(unit.input_length, text.size());
  EXPECT_EQ(w.rec.joined(), "C:" + text);
  EXPECT_EQ(fe_get_unit(w.instance, &unit), fe_no_more_units);
  // An English window of the same weight is not cut.
  ASSERT_EQ(fe_set_codepage(2, w.instance, 0x2003), fe_ok);
  w.rec.clear();
  EXPECT_EQ(w.run_units(std::string(100, 'a'))[0], fe_ok);
}

TEST(TxtfeProcessor, TheLanguageOfEveryGroup) {
  recording_world w(txtfe_testutil::front_resource_bytes(true), true);
  ASSERT_EQ(w.created, fe_ok);
  {
    // "语种" English: every group is English, whatever its segments.
    watch inner(w.instance, fe_name_inner_language);
    w.run_units("a中1");
    EXPECT_EQ(inner.joined(), "lang2 lang2 lang2 lang2");
    EXPECT_EQ(w.rec.joined(), "a | one |");
    EXPECT_NE(w.units[0].boundary_codes[0], 100);  // an English unit's codes
  }
  {
    // Automatic: the marks decide; English words inside Chinese text go to the English rules.
    ASSERT_EQ(fe_set_param(0x0100, w.instance, 0), fe_ok);
    watch inner(w.instance, fe_name_inner_language);
    w.rec.clear();
    w.run_units("中文I like reading books中");
    EXPECT_EQ(inner.joined(), "lang1 lang2 lang2 lang2 lang2 lang2 lang2 lang2 lang1 lang1");
    EXPECT_EQ(w.rec.joined(), "C:中文 I | P:\u3000 like | P:\u3000 reading | P:\u3000 books | C:中");
  }
}

// The text processor keeps a hanzi segment's input bytes for a Big5 unit only when they are Big5:
// GBK hanzi reach the Big5 unit text converted, through the Chinese processor's copy (none in this
// world), never as their GBK bytes.
TEST(TxtfeProcessor, GbkHanziAreNotKeptAsBig5UnitText) {
  recording_world w(txtfe_testutil::front_resource_bytes(true), true);
  ASSERT_EQ(w.created, fe_ok);
  ASSERT_EQ(fe_set_codepage(1, w.instance, 0x2003), fe_ok);
  ASSERT_EQ(fe_set_codepage(4, w.instance, 0x2002), fe_ok);
  const auto results = w.run_units("\xD6\xD0\xCE\xC4", 0);  // 中文 in GBK
  ASSERT_FALSE(results.empty());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.instance->saved_text), w.instance->saved_length), "");
}

}  // namespace processor_test
