#include "engine/text/normalise/en_questions.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/phones.h"
#include "engine/text/normalise/pool.h"
#include "engine/text/normalise/resource.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"

namespace {

// An utterance of one-syllable words (phone lists) with the boundary level after each.
struct built {
  std::unique_ptr<utterance> u = std::make_unique<utterance>();
  en_sentence_stage stage{};
};

built make_utterance(const std::vector<std::pair<std::vector<std::uint8_t>, int>>& syllables) {
  built b;
  utterance* u = b.u.get();
  en_stage_reset(&b.stage, u);
  for (const auto& [phones, level] : syllables) {
    utt_word& w = u->words[u->word_count++];
    w.first_syllable = static_cast<std::uint16_t>(u->syllable_count);
    w.first_phone = static_cast<std::uint16_t>(u->phone_count);
    w.syllables = 1;
    w.kind = 4;
    utt_syllable& s = u->syllables[u->syllable_count++];
    s.first_phone = static_cast<std::uint16_t>(u->phone_count);
    s.level = static_cast<std::uint8_t>(level);
    s.stress = stress_primary;
    s.position = 2;
    for (std::uint8_t p : phones) u->phones[u->phone_count++] = p;
  }
  en_utterance_finish(u);
  return b;
}

bool ask(const utterance* u, int q, int phone, int syllable, int value, bool pause = false) {
  question_ctx c{u, pause ? 1 : 0, static_cast<std::uint16_t>(phone), static_cast<std::uint16_t>(syllable), 0,
                 static_cast<std::uint8_t>(value)};
  return ask_question(&c, q);
}

TEST(en_questions, PhoneMapping) {
  struct case_ {
    int phone, id;
  };
  const case_ cases[] = {{1, 81}, {14, 82}, {12, 100}, {20, 96}, {21, 101}, {39, 119}, {47, 127},
                         {252, 245}, {253, 246}, {254, 244}, {255, 243}, {0, 0}, {48, 0}, {100, 0}};
  for (const auto& c : cases) EXPECT_EQ(phone_global_id(c.phone), c.id) << c.phone;
  for (int p = 1; p <= 47; ++p) EXPECT_STREQ(phone_label(phone_global_id(p)), phone_name(p)) << p;
  built b = make_utterance({{{8, 35, 7}, 2}});
  b.u->phones[3] = en_phone_sil;
  EXPECT_EQ(phone_of_position(b.u.get(), 3, false), 244);
  EXPECT_EQ(phone_of_position(b.u.get(), 3, true), 243);
  EXPECT_TRUE(ask(b.u.get(), 3, 3, 3, 244));  // question 3 asks the phone itself
}

TEST(en_questions, NeighboursAcrossAPhraseBoundary) {
  // "cat | tea": a level-4 boundary after cat.
  built b = make_utterance({{{8, 35, 7}, 4}, {{7, 44}, 2}});
  const utterance* u = b.u.get();
  const int first_of_tea = u->syllables[4].first_phone;
  EXPECT_TRUE(ask(u, 2, first_of_tea, 4, 243));        // the phone before is across the boundary
  EXPECT_FALSE(ask(u, 2, first_of_tea, 4, phone_global_id(7)));
  EXPECT_TRUE(ask(u, 2, first_of_tea + 1, 4, phone_global_id(7)));  // inside the syllable: the real phone
  EXPECT_TRUE(ask(u, 4, first_of_tea - 1, 3, 243));    // after the last phone of cat
  // At a level-2 boundary the real neighbour is asked.
  built c = make_utterance({{{8, 35, 7}, 2}, {{7, 44}, 2}});
  EXPECT_TRUE(ask(c.u.get(), 2, c.u->syllables[4].first_phone, 4, phone_global_id(7)));
}

TEST(en_questions, FalseQuestionsPositionsAndRelativePlace) {
  built b = make_utterance({{{8, 35, 7}, 2}, {{7, 44}, 1}, {{21, 44}, 4}});
  const utterance* u = b.u.get();
  for (int v : {0, 1, 77, 238, 255}) {
    EXPECT_FALSE(ask(u, 0, 2, 3, v));
    EXPECT_FALSE(ask(u, 1, 2, 3, v));
  }
  // Question 20: the only level-1 unit of its level-2 unit is alone (A).
  const int cat = u->syllables[3].first_phone;
  EXPECT_TRUE(ask(u, 20, cat, 3, 'A'));
  EXPECT_FALSE(ask(u, 20, cat, 3, 'H'));
  // Question 19: the place of a phone in its syllable.
  EXPECT_TRUE(ask(u, 19, cat, 3, 'H'));
  EXPECT_TRUE(ask(u, 19, cat + 1, 3, 'M'));
  EXPECT_TRUE(ask(u, 19, cat + 2, 3, 'T'));
  // Question 63: level-1 units in the level-4 unit; tea alone in its phrase (f = 1, t = 2).
  built alone = make_utterance({{{7, 44}, 4}, {{21, 44}, 4}});
  const int tea = alone.u->syllables[3].first_phone;
  EXPECT_TRUE(ask(alone.u.get(), 63, tea, 3, 238));
  EXPECT_FALSE(ask(alone.u.get(), 63, tea, 3, 0x50));
  EXPECT_FALSE(ask(alone.u.get(), 63, tea, 3, 0xa0));
  built two = make_utterance({{{7, 44}, 1}, {{21, 44}, 4}});
  EXPECT_FALSE(ask(two.u.get(), 63, two.u->syllables[3].first_phone, 3, 238));
  EXPECT_TRUE(ask(two.u.get(), 63, two.u->syllables[3].first_phone, 3, 0x00));  // the first of two: 0
  // Three units: the middle one lies at 5 of 0..10.
  const int middle = u->syllables[4].first_phone;
  EXPECT_TRUE(ask(u, 63, middle, 4, 0x55));
  EXPECT_FALSE(ask(u, 63, middle, 4, 0x44));
  // Not a phone: the common rule (true exactly for value 0).
  EXPECT_TRUE(ask(u, 19, 0, 2, 0));
  EXPECT_FALSE(ask(u, 19, 0, 2, 'A'));
}

// Rule sections and test areas for the chunker.
std::vector<std::uint8_t> le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

struct chunk_fixture : ::testing::Test {
  fe_test::memory_file file;
  fe_test::work_area work{65536};
  tfe_env* env = nullptr;
  resource_record record{};
  fe_stream stream{};
  std::unique_ptr<chunk_ctx> c = std::make_unique<chunk_ctx>();
  // Test 0: always true (special feature 1, operator 3, value 1); test 4: always false.
  std::vector<std::uint8_t> tests = {1, 0, 0x81, 0x31, 2, 0, 0x83, 0x31};

  void load(const std::vector<std::uint8_t>& section) {
    file.bytes = section;
    ASSERT_TRUE(pool_init(&env, work.data(), work.size));
    resource_desc d = file.desc();
    resource_desc_init(&record, &d);
    stream_init(&stream, &record, 0, static_cast<std::uint32_t>(section.size()));
    *c = chunk_ctx{};
    c->kind = 2;
    c->count = 8;
    for (int p = 0; p < c->count; ++p) {
      c->language[p] = 2;
      c->word[p] = 1;
    }
    chunk_ctx_start(c.get());
  }
  // One root at offset 8: head (score and action), score, action bytes.
  static std::vector<std::uint8_t> one_rule(int test, std::uint32_t score, std::uint8_t action) {
    std::vector<std::uint8_t> s = le32(1);
    auto root = le32(8);
    s.insert(s.end(), root.begin(), root.end());
    s.push_back(static_cast<std::uint8_t>(test));
    s.push_back(0x80);
    auto sc = le32(score);
    s.insert(s.end(), sc.begin(), sc.end());
    s.push_back(1);
    s.push_back(action);
    return s;
  }
};

TEST_F(chunk_fixture, ActionsMoveScoresAndAppliedRulesAreNotChosenAgain) {
  load(one_rule(0, 10, 0x05));
  EXPECT_EQ(chunk_rules_eval(env, &stream, c.get(), 4, tests.data(), static_cast<int>(tests.size())), 10);
  EXPECT_EQ(c->best_position, 4);
  const int before = c->join[5];
  chunk_rules_apply(env, &stream, c.get());
  EXPECT_EQ(c->join[5], before + 2);
  EXPECT_NE(env->status, 0);

  load(one_rule(0, 10, 0x05));
  const int passes = chunk_run(env, &stream, c.get(), tests.data(), static_cast<int>(tests.size()));
  EXPECT_EQ(passes, 8);  // every position once: a pair applied before is never chosen again
  for (int i = 0; i < c->applied_count; ++i) EXPECT_EQ(c->applied[i].position, i);
  // Joins of 2 + 2 pass the break of 3 at positions 1..6 (position 0 keeps its join of 2, and a
  // join at the last position counts as a break): units [0] and [1..7].
  EXPECT_EQ(c->unit[0], 1);
  EXPECT_EQ(c->unit[1], 7);
  EXPECT_EQ(c->unit[7], -6);
}

TEST_F(chunk_fixture, NoRuleKeepsTheWords) {
  load(one_rule(4, 10, 0x05));  // the test is false
  for (int p = 0; p < c->count; ++p) c->word[p] = p % 2 == 0 ? 2 : -1;
  chunk_ctx_start(c.get());
  EXPECT_EQ(chunk_run(env, &stream, c.get(), tests.data(), static_cast<int>(tests.size())), 0);
  chunk_units_rebuild(c.get());
  for (int p = 0; p < c->count; ++p) EXPECT_EQ(c->unit[p], c->word[p]) << p;
}

TEST_F(chunk_fixture, MalformedRuleSectionsClearTheStatus) {
  // A node that is its own child nests deeper than 64.
  std::vector<std::uint8_t> loop = le32(1);
  auto root = le32(8);
  loop.insert(loop.end(), root.begin(), root.end());
  loop.insert(loop.end(), {0, 0x40, 1});
  auto self = le32(8);
  loop.insert(loop.end(), self.begin(), self.end());
  load(loop);
  chunk_rules_eval(env, &stream, c.get(), 0, tests.data(), static_cast<int>(tests.size()));
  EXPECT_EQ(env->status, 0);
  // A root past the section's end.
  std::vector<std::uint8_t> past = le32(1);
  auto far = le32(4000);
  past.insert(past.end(), far.begin(), far.end());
  load(past);
  chunk_rules_eval(env, &stream, c.get(), 0, tests.data(), static_cast<int>(tests.size()));
  EXPECT_EQ(env->status, 0);
  // A test offset past the test area.
  load(one_rule(0, 10, 0x05));
  chunk_rules_eval(env, &stream, c.get(), 0, tests.data(), 2);
  EXPECT_EQ(env->status, 0);
  // Too many roots.
  load(le32(5000));
  chunk_rules_eval(env, &stream, c.get(), 0, tests.data(), static_cast<int>(tests.size()));
  EXPECT_EQ(env->status, 0);
}

}  // namespace
