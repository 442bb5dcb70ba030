/*
 * Drives units_begin, units_emit and units_end with a hand-written list of text units and checks
 * what reaches the unit callback. The fixture lays words out as units with offsets, kinds and
 * boundary levels, and the emitters read them back through the function pointers of a
 * unit_adapter. Output travels from the context to the sink, to its owner instance and on to a
 * callback that records type, text and pronunciation. A script must be laid before a run, because
 * the run takes its last index from the unit list.
 */
#include "engine/text/normalise/emitters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/output.h"

namespace {

// A scripted stage: units over one text, each with an offset, a kind and the boundary level that
// follows it. Unit 0 is a sentinel sharing the first unit's position (as the stages lay them out).
struct scripted_units {
  std::string text;
  struct unit {
    int offset;
    int kind;
    int level;
  };
  std::vector<unit> units;

  static const scripted_units& of(const unit_adapter* a) { return *static_cast<const scripted_units*>(a->record); }
  // Indexes outside the list are clamped, below to unit 0 and above to the end of the text, so the
  // distance between two positions is a valid byte length.
  static const char* position(const unit_adapter* a, int i) {
    const auto& s = of(a);
    if (i < 0) i = 0;
    if (i >= static_cast<int>(s.units.size())) return s.text.data() + s.text.size();
    return s.text.data() + s.units[static_cast<std::size_t>(i)].offset;
  }
  static int kind(const unit_adapter* a, int i) { return of(a).units[static_cast<std::size_t>(i)].kind; }
  // Finds the first unit at or after i whose following boundary is at least the given level,
  // stopping at the last entry. With levels 0, 2, 10, 10, a search from 1 gives 1 for level 2 and
  // 2 for level 4.
  static int forward(const unit_adapter* a, int i, int level) {
    const auto& s = of(a);
    int k = i;
    while (k < static_cast<int>(s.units.size()) - 1 && s.units[static_cast<std::size_t>(k)].level < level) ++k;
    return k;
  }
  // Encodes the requested range instead of a real reading, so a test can see which units were
  // covered: "p2x1" is one unit starting at index 2. The result has no terminator; its length is
  // the return value.
  static int pronunciation(const unit_adapter*, int first, int count, char* buffer, int) {
    const std::string p = "p" + std::to_string(first) + "x" + std::to_string(count);
    p.copy(buffer, p.size());
    return static_cast<int>(p.size());
  }
};

struct emitted {
  std::uint16_t type;
  std::string text;
  // Tells a null pronunciation pointer from an empty string, which the recorded text alone could
  // not.
  bool has_pronunciation;
  std::string pronunciation;
};

struct emitter_fixture : ::testing::Test {
  // The callback is a static function, so it finds the running test's list through this pointer,
  // which SetUp sets anew for each test.
  static inline std::vector<emitted>* sent = nullptr;
  std::vector<emitted> calls;
  std::unique_ptr<tfe_instance> owner = std::make_unique<tfe_instance>();
  tfe_env env{};
  unit_sink sink{unit_sink_ops, nullptr};
  std::uint8_t display_form = 1;
  voice_resources context{};
  scripted_units script;
  unit_adapter adapter{};
  emitter_state state{};

  static int on_unit(void*, std::uint16_t type, const char* text, int length, const char* pinyin, int pinyin_length) {
    sent->push_back({type, text != nullptr ? std::string(text, static_cast<std::size_t>(length)) : "", pinyin != nullptr,
                     pinyin != nullptr ? std::string(pinyin, static_cast<std::size_t>(pinyin_length)) : ""});
    return 0;
  }
  void SetUp() override {
    sent = &calls;
    env.status = 1;
    owner->unit_callback = &on_unit;
    sink.owner = owner.get();
    context.units = &sink;
    context.display_form = &display_form;
    adapter.record = &script;
    adapter.first_unit = 1;
    adapter.unit = &scripted_units::position;
    adapter.kind = &scripted_units::kind;
    adapter.boundary_forward = &scripted_units::forward;
    adapter.pronunciation = &scripted_units::pronunciation;
  }
  // Lays out units over the text: each word is (text, kind, level after it).
  void lay(std::vector<std::tuple<std::string, int, int>> words) {
    script.text.clear();
    script.units.clear();
    script.units.push_back({0, 0, 0});
    for (auto& [t, k, l] : words) {
      script.units.push_back({static_cast<int>(script.text.size()), k, l});
      script.text += t;
    }
    // A closing entry at the end of the text, with level 10, bounds the last word and stops
    // forward searches.
    script.units.push_back({static_cast<int>(script.text.size()), 0, 10});
  }
  void run() {
    // Leaves out the closing entry, and index 0 is the sentinel, so two words give units 1 and 2.
    const int last = static_cast<int>(script.units.size()) - 2;
    units_begin(&env, &context, &adapter, &state, 0, last);
    for (int i = 1; i <= last; ++i) units_emit(&env, &context, &adapter, &state, i, last);
    units_end(&env, &context, &adapter, &state, last);
  }
  std::vector<std::uint16_t> types() const {
    std::vector<std::uint16_t> t;
    for (auto& c : calls) t.push_back(c.type);
    return t;
  }
};

// The sentinel shares the first unit's position, so the first unit goes out with the sentinel's
// index and both in its pronunciation range.
TEST_F(emitter_fixture, TwoEnglishWordsAtLevelTwoGetTheWordEndAndTheBlank) {
  lay({{"hello ", 2, 2}, {"world", 2, 10}});
  run();
  ASSERT_EQ(types(), (std::vector<std::uint16_t>{3, 0xffff, 0, 3}));
  EXPECT_EQ(calls[0].text, "hello");
  EXPECT_EQ(calls[2].text, "\xa1\xa1");
  EXPECT_FALSE(calls[2].has_pronunciation);
  EXPECT_EQ(calls[3].text, "world");
  EXPECT_EQ(calls[3].pronunciation, "p2x1");
}

// The cases sit on both sides of each change: nothing at 0 and 1, 0xffff at 2 and 3, 0xfffd at 4
// and 9, and nothing again at 10.
TEST_F(emitter_fixture, GroupEndsFollowTheBoundaryLevels) {
  const struct {
    int level;
    std::vector<std::uint16_t> expected;
  } cases[] = {
      {0, {2, 2}},
      {1, {2, 2}},
      {2, {2, 0xffff, 2}},
      {3, {2, 0xffff, 2}},
      {4, {2, 0xfffd, 2}},
      {9, {2, 0xfffd, 2}},
      {10, {2, 2}},
  };
  for (const auto& c : cases) {
    calls.clear();
    lay({{"\xd2\xbb", 1, c.level}, {"\xb6\xfe", 1, 10}});
    run();
    EXPECT_EQ(types(), c.expected) << "level " << c.level;
  }
}

// Kinds 1 and 11 both go out as type 2 and kind 12 as type 3. The space after "ab" is trimmed from
// the text and no blank unit replaces it.
TEST_F(emitter_fixture, NoBlankBetweenSyllablesOrMixedChunkWords) {
  lay({{"\xd2\xbb", 1, 0}, {"\xb6\xfe", 11, 0}, {"ab ", 12, 0}, {"cd", 12, 10}});
  run();
  EXPECT_EQ(types(), (std::vector<std::uint16_t>{2, 2, 3, 3}));
  EXPECT_EQ(calls[2].text, "ab");
}

// Trimming stops at a letter or an apostrophe, so "it's'" stays whole, and a lone "." is still
// sent rather than becoming empty.
TEST_F(emitter_fixture, EnglishTextsLoseTrailingNonLetters) {
  const struct {
    std::string text;
    std::string sent;
  } cases[] = {{"don't.", "don't"}, {"ab12", "ab"}, {".", "."}, {"x", "x"}, {"it's'", "it's'"}};
  for (const auto& c : cases) {
    calls.clear();
    lay({{c.text, 2, 10}});
    run();
    ASSERT_EQ(calls.size(), 1u) << c.text;
    EXPECT_EQ(calls[0].text, c.sent);
  }
}

TEST_F(emitter_fixture, SharedPositionsGoOutAsOneUnit) {
  lay({{"\xd2\xbb", 1, 0}, {"\xb6\xfe", 1, 10}});
  // Units 2 and 3 now both start at byte 2. The insertion comes before the run so that the last
  // index counts it.
  script.units.insert(script.units.begin() + 2, {2, 1, 0});  // a second unit at the same place
  run();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].text, "\xb6\xfe");
  EXPECT_EQ(calls[1].pronunciation, "p2x2");  // covers both units
}

TEST_F(emitter_fixture, DisplayFormZeroAndNoSink) {
  display_form = 0;
  lay({{"ab", 2, 10}});
  run();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0].has_pronunciation);

  calls.clear();
  context.units = nullptr;
  run();
  EXPECT_TRUE(calls.empty());
}

// A unit of kind 7 produces no call, and its "##" is not added to either neighbour's text.
TEST_F(emitter_fixture, OtherKindsAreSkippedWithTheirText) {
  lay({{"\xd2\xbb", 1, 0}, {"##", 7, 0}, {"\xb6\xfe", 1, 10}});
  run();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].text, "\xd2\xbb");
  EXPECT_EQ(calls[1].text, "\xb6\xfe");
}

}  // namespace
