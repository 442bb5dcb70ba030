// The calculator base (name, path and bounds, its own keys and the keys nobody names, computing
// once and clamping, output) and the common calculator factory's produce.
#include "engine/features/featextract/calculator.h"
#include "engine/features/freetxt/freetxt_base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "engine/features/fixtxt/fixtxt_duration.h"
#include "engine/features/fixtxt/fixtxt_factory.h"
#include "engine/features/fixtxt/fixtxt_fluency.h"
#include "engine/features/fixtxt/fixtxt_posterior.h"
#include "engine/features/fixtxt/fixtxt_ratios.h"
#include "tests/engine/framework/testutil/test_log.h"
#include "tests/engine/features/featextract/testutil/featextract_world.h"

namespace {

// A calculator whose compute answers the scripted value and counts its calls.
class counting_calc : public eftr::calculator_base {
 public:
  explicit counting_calc(const char* name, float v = 0.0f) : calculator_base(name), result(v) {}
  // Counting calls lets a test tell a stored value from a fresh computation: if value() answers
  // twice and calls stays at 1, the second answer was stored.
  float compute() override {
    ++calls;
    return result;
  }
  // Public so that a test can change it after value() has run; the change shows only once reset()
  // makes the calculator compute again.
  float result;
  int calls = 0;
};

// A factory that knows every name but "x".
class test_factory : public eftr::eftr_calc_factory {
 public:
  // Only "x" yields null, so an empty name would still get a calculator here. Any skipping of
  // empty names must happen in produce, before this call.
  eftr::calculator_i* create(const char* name) override {
    return std::strcmp(name, "x") == 0 ? nullptr : new counting_calc(name);
  }
};

TEST(FeatextractCalculator, NamesAndPaths) {
  // One character more than the name holds: of 64 characters the first 63 are kept, and the rest
  // is cut without an error.
  const std::string long_name(64, 'n');
  counting_calc c(long_name.c_str());
  EXPECT_EQ(std::string(c.name()), std::string(63, 'n'));
  c.set_name(nullptr);
  EXPECT_STREQ(c.name(), "");
  EXPECT_STREQ(eftr::calculator_base().name(), "calculator_base");

  c.set_name("gop");
  // A null configuration is accepted and the path is still built. With an empty section the path
  // is the bare name, with no leading backslash.
  c.init(nullptr, "");
  EXPECT_EQ(c.path(), "gop");
  c.init(nullptr, "feature_extract");
  EXPECT_EQ(c.path(), "feature_extract\\gop");
  EXPECT_EQ(c.section(), "feature_extract");
}

TEST(FeatextractCalculator, BoundsComeFromTheConfigurationAtEveryInit) {
  featextract_test::units u;
  ASSERT_EQ(u.load(), 0);
  counting_calc c("gop", 4.0f);
  // The lowest bound is the negated max(), since numeric_limits<float>::min() is the smallest
  // positive normal float and would clamp zero and every negative value.
  EXPECT_EQ(c.min(), -std::numeric_limits<float>::max());
  EXPECT_EQ(c.max(), std::numeric_limits<float>::max());
  c.init(&u.cfg, "feature_extract");
  EXPECT_EQ(c.value(), 4.0f);  // no keys: the defaults

  cfgunit_ini* own = featextract_test::unit_at(&u.own, "feature_extract\\gop");
  own->put_item("min", "5", 0);
  own->put_item("max", "3", 0);
  c.init(&u.cfg, "feature_extract");
  EXPECT_EQ(c.min(), 5.0f);
  EXPECT_EQ(c.max(), 3.0f);
  // The 4 computed above is stored, so value() needs this reset to compute again under the new
  // bounds. Capping at 3 first and then raising to 5 gives 5; raising first and capping last would
  // give 3.
  c.reset();
  EXPECT_EQ(c.value(), 5.0f);  // min above max: every value ends at min
  c.result = -100.0f;
  c.reset();
  EXPECT_EQ(c.value(), 5.0f);

  // Only the key goes, not the bound: the next init finds no min and leaves the 5 read by the one
  // before.
  own->remove_item("min");
  c.init(&u.cfg, "feature_extract");
  EXPECT_EQ(c.min(), 5.0f);  // a missing key keeps the bound
}

// A calculator with keys of its own.
class keyed_calc : public counting_calc {
 public:
  using counting_calc::counting_calc;
  // Each field is passed with its present value as the fallback, so a key missing at a later check
  // leaves what an earlier check read instead of going back to the starting value.
  void register_keys(cfg_keys k) override {
    k.add_optional("gain", &gain, gain, "a factor");
    k.add_optional("label", &label, label, "a name");
  }
  float gain = 1.0f;
  std::string label = "none";
};

TEST(FeatextractCalculator, ItsOwnKeysAreReadByCheckAndAKeyNobodyNamesIsAnError) {
  pexapi_test::test_log log;
  featextract_test::units u;
  ASSERT_EQ(u.load(), 0);
  cfgunit_ini* own = featextract_test::unit_at(&u.own, "feature_extract\\gop");
  // "gian" and "maxx" are near misses of "gain" and "max". They do not make check fail: it still
  // answers 0, and the log is where they show up.
  for (const auto& [k, v] : {std::pair<const char*, const char*>{"min", "1"}, {"GAIN", "2.5"}, {"label", "x"},
                             {"gian", "3"}, {"maxx", "4"}})
    own->put_item(k, v, 0);
  keyed_calc c("gop");
  c.init(&u.cfg, "feature_extract");
  EXPECT_EQ(c.min(), 1.0f);
  EXPECT_EQ(c.gain, 1.0f);  // not before check
  ASSERT_EQ(c.check(), 0);
  EXPECT_EQ(c.gain, 2.5f);  // a key compares without case
  EXPECT_EQ(c.label, "x");
  // check takes no configuration of its own; it goes back to the one given to init, so this
  // removal is seen without another init.
  own->remove_item("label");
  ASSERT_EQ(c.check(), 0);
  EXPECT_EQ(c.label, "x");  // a missing key keeps the field
  const std::string text = log.text();
  EXPECT_NE(text.find("feature_extract\\gop\" - \"gian\""), std::string::npos) << text;
  EXPECT_NE(text.find("feature_extract\\gop\" - \"maxx\""), std::string::npos) << text;
  // The log covers both checks by now. "GAIN" is searched for as the configuration spells it,
  // which shows that the match without case also keeps it off the list of unknown keys.
  for (const char* known : {"\"min\"", "\"GAIN\"", "\"label\""}) EXPECT_EQ(text.find(known), std::string::npos) << known;
}

TEST(FeatextractCalculator, TheFixedTextCalculatorsReadTheirKeysFromTheirSections) {
  struct key_case {
    const char* calculator;
    const char* key;
    const char* value;
    std::function<float(eftr::calculator_i*)> field;  // the field the key fills
  };
  // Each lambda casts without a runtime check, so its class must be the one the factory makes for
  // the name beside it; a wrong pairing is undefined behaviour, not a failed test.
  const key_case cases[] = {
      {"correct_value", "word_wpp_thr", "0.4",
       [](eftr::calculator_i* c) { return static_cast<eftr::fixtxt_correct_value*>(c)->word_wpp_thr; }},
      {"time_gauss", "replace_ph_select", "0",
       [](eftr::calculator_i* c) { return float(static_cast<eftr::fixtxt_time_gauss*>(c)->select[4]); }},
      {"weighted_avg_gppp", "insert_ph_gppp_const", "2.5",
       [](eftr::calculator_i* c) { return static_cast<eftr::fixtxt_weighted_avg_gppp*>(c)->gppp_const[2]; }},
      {"insert_ratio", "insert_fil_threshold", "0.75",
       [](eftr::calculator_i* c) { return static_cast<eftr::fixtxt_insert_ratio*>(c)->insert_fil_threshold; }},
      {"sent_ym_err", "delete_ph_weight", "3",
       [](eftr::calculator_i* c) { return static_cast<eftr::fixtxt_weighted_ph_cnt_ratio*>(c)->weight[1]; }},
  };
  for (const key_case& k : cases) {
    pexapi_test::test_log log;
    featextract_test::units u;
    ASSERT_EQ(u.load(), 0);
    // The category's section: it is looked up before the module's own unit.
    featextract_test::unit_at(&u.section, (std::string("feature_extract\\") + k.calculator).c_str())
        ->put_item(k.key, k.value, 0);
    // Declared after the units, so it is destroyed before the configuration its calculators were
    // initialised with.
    eftr::eftr_fixtxt_factory f;
    ASSERT_EQ(f.produce(k.calculator), 0);
    eftr::calculator_i* c = f.find(k.calculator);
    ASSERT_NE(c, nullptr) << k.calculator;
    c->init(&u.cfg, "feature_extract");
    ASSERT_EQ(c->check(), 0);
    EXPECT_FLOAT_EQ(k.field(c), std::stof(k.value)) << k.calculator << " " << k.key;
    // Reading the right value is not enough: the key must also count as known to this calculator,
    // or it would be logged as unknown.
    EXPECT_EQ(log.text().find("unknown cfg"), std::string::npos) << k.calculator;
  }
  // The word-duration calculator is a time-gauss kind that reads none of the selects.
  pexapi_test::test_log log;
  featextract_test::units u;
  ASSERT_EQ(u.load(), 0);
  // The section asks for 0, yet select[0] stays 1 and the log names the key, because this
  // calculator does not register it.
  featextract_test::unit_at(&u.section, "feature_extract\\word_dur")->put_item("right_ph_select", "0", 0);
  eftr::eftr_fixtxt_factory f;
  ASSERT_EQ(f.produce("word_dur"), 0);
  f.find("word_dur")->init(&u.cfg, "feature_extract");
  ASSERT_EQ(f.find("word_dur")->check(), 0);
  EXPECT_EQ(static_cast<eftr::fixtxt_time_gauss*>(f.find("word_dur"))->select[0], 1);
  EXPECT_NE(log.text().find("feature_extract\\word_dur\" - \"right_ph_select\""), std::string::npos);
}

TEST(FeatextractCalculator, AValueItsRuleRefusesStopsTheCheckWithOneLine) {
  struct bad_case {
    const char* calculator;
    const char* key;
    const char* value;
    const char* why;  // the rule the line names
  };
  // Each value reads as a number but breaks one rule: 2 is above 1, -0.5 is below 0, nan is not
  // finite, and 3 is above 1.
  const bad_case cases[] = {
      {"time_gauss", "replace_ph_select", "2", "from 0 to 1"},
      {"weighted_avg_gppp", "insert_ph_weight", "-0.5", "0 or more"},
      {"insert_ratio", "insert_fil_threshold", "nan", "a finite number"},
      {"correct_value", "sent_wpp_thr", "3", "from -1000 to 1"},
  };
  for (const bad_case& b : cases) {
    pexapi_test::test_log log;
    featextract_test::units u;
    ASSERT_EQ(u.load(), 0);
    featextract_test::unit_at(&u.section, (std::string("feature_extract\\") + b.calculator).c_str())
        ->put_item(b.key, b.value, 0);
    eftr::eftr_fixtxt_factory f;
    ASSERT_EQ(f.produce(b.calculator), 0);
    eftr::calculator_i* c = f.find(b.calculator);
    ASSERT_NE(c, nullptr) << b.calculator;
    c->init(&u.cfg, "feature_extract");
    EXPECT_NE(c->check(), 0) << b.calculator << " " << b.key;
    const std::string text = log.text();
    // The first case expects: bad cfg "feature_extract\time_gauss" - replace_ph_select. The key
    // has no quotes here, unlike in the line for an unknown key.
    EXPECT_NE(text.find(std::string("bad cfg \"feature_extract\\") + b.calculator + "\" - " + b.key), std::string::npos)
        << text;
    EXPECT_NE(text.find(b.why), std::string::npos) << text;
  }
}

TEST(FeatextractCalculator, ValueComputesOnceAndOutputWritesTheStoredValue) {
  counting_calc c("gop", 2.5f);
  eftr::score_list list;
  // Output does not trigger the computation: calls is still 1 after the first value() below, so
  // this 0 is the initial stored value.
  EXPECT_EQ(c.output(&list), 0);  // before any value: 0, valid
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].first, "gop");
  EXPECT_EQ(list[0].second.score, 0.0f);
  EXPECT_TRUE(list[0].second.valid);

  EXPECT_EQ(c.value(), 2.5f);
  c.result = 9.0f;
  EXPECT_EQ(c.value(), 2.5f);
  EXPECT_EQ(c.calls, 1);
  c.reset();
  EXPECT_EQ(c.value(), 9.0f);
  EXPECT_EQ(c.calls, 2);
  EXPECT_EQ(c.calc("ignored"), 9.0f);

  std::string names, values;
  // The last two pointers may be null. Each entry ends with a tab, the last one too, and the value
  // has six decimals.
  EXPECT_EQ(c.debug_line(&names, &values, nullptr, nullptr), 0);
  EXPECT_EQ(names, "gop\t");
  EXPECT_EQ(values, "9.000000\t");
}

TEST(FeatextractCalculator, ANumberThatIsNotFiniteIsWrittenAsInvalidZero) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(bad);
    counting_calc c("gop", bad);
    // The finite test has to come before the clamp: clamped first, infinity would become the
    // largest float and pass as a valid score.
    EXPECT_EQ(c.value(), 0.0f);
    EXPECT_FALSE(c.valid());
    eftr::score_list list;
    // The invalid mark lasts for one output, so code that needs valid() must ask before writing
    // the score.
    c.output(&list);
    EXPECT_EQ(list[0].second.score, 0.0f);
    EXPECT_FALSE(list[0].second.valid);
    EXPECT_TRUE(c.valid());  // output sets it again
  }
}

TEST(FeatextractCalculator, FamilyBasesKeepTheirInput) {
  eftr::fixtxt_calculator_base fixed;
  eftr::freetxt_calculator_base free;
  EXPECT_STREQ(fixed.name(), "calculator_base");
  EXPECT_EQ(fixed.set_input(nullptr), -1);
  EXPECT_EQ(free.set_input(nullptr), -1);
  // The bases take an untyped pointer and hand back the same address, so a plain int will do as
  // the record; the caller keeps it alive.
  int record = 0;
  EXPECT_EQ(fixed.set_input(&record), 0);
  EXPECT_EQ(static_cast<void*>(fixed.input()), &record);
  EXPECT_EQ(free.set_input(&record), 0);
  EXPECT_EQ(free.rec_threshold(), 0.85f);
}

TEST(FeatextractCalcFactory, ProduceSkipsUnknownNames) {
  pexapi_test::test_log log;
  test_factory f;
  EXPECT_STREQ(f.name(), "eftr_calc_factory");
  EXPECT_EQ(f.kind(), -1);
  EXPECT_EQ(f.input(), nullptr);
  EXPECT_EQ(f.warm_data(), 0);
  // Split at the bars this gives " a ", "  b ", "c", "" and "x". Blanks are trimmed, the empty
  // piece is dropped, and "x" is logged while the result stays 0.
  EXPECT_EQ(f.produce(" a |  b |c||x"), 0);
  std::vector<std::string> names;
  for (auto& [name, calc] : f) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_NE(log.text().find("eftr_calc_factory[eftr_calc_factory]::produce cannot produce \"x\"!"), std::string::npos)
      << log.text();
  auto* b = static_cast<counting_calc*>(f.find("b"));
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->peers(), nullptr);
  EXPECT_EQ(b->peers()->at("c"), f.find("c"));  // peers reach one another by name
}

TEST(FeatextractCalcFactory, ANameListedTwiceGivesTwoCalculators) {
  test_factory f;
  ASSERT_EQ(f.produce("a|a"), 0);
  ASSERT_EQ(f.count(), 2u);
  // The first "a" can be reached only by walking the factory, because find answers the later one.
  auto* first = static_cast<counting_calc*>(f.begin()->second);
  auto* second = static_cast<counting_calc*>((f.begin() + 1)->second);
  EXPECT_EQ(f.find("a"), second);
  // Both must hold a value before reset_all, or the expectations below would pass without it. A
  // reset that went by name would miss the first.
  first->value();
  second->value();
  f.reset_all();
  EXPECT_FALSE(first->computed());
  EXPECT_FALSE(second->computed());
}

}  // namespace
