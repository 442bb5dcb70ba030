/*
 * Builds word filters through a factory, warms them from the tables of a small word world, and
 * checks how they match, drop and normalise words. The order is produce, set_context, warm_data,
 * and then look-ups by name. A group such as stop_words-stemmer works through the factory's own
 * single filters, so the tests compare its members with those same objects. Later tests take
 * tables away to show which answers come from caches and which missing tables make the warm-up
 * fail. The last part checks the dictionary itself.
 */
#include "engine/features/freetxt/filters.h"

#include <gtest/gtest.h>

#include "tests/engine/features/freetxt/testutil_words.h"

namespace filters_test {

using eftr::eftr_filter_factory;
using freetxt_test::word_world;

// Bars separate the filters to produce, and hyphens join the members of a group, in the order in
// which they end up in members().
constexpr const char* k_all_filters =
    "com_filter|null_filter|stop_words|stop_words_rej|fre_words|synonym|stemmer|stop_words-stemmer-synonym|"
    "stop_words-stemmer|stop_words-synonym|stemmer-synonym|stop_words_rej-stemmer-synonym";

struct Filters : ::testing::Test {
  word_world world;
  eftr_filter_factory factory;
  // ASSERT is used because a failure here ends the set-up and the test body is then not run on
  // half-built filters.
  void SetUp() override {
    ASSERT_EQ(factory.produce(k_all_filters), 0);
    factory.set_context(world.resources());
    ASSERT_EQ(factory.warm_data(), 0);
  }
  eftr::filter_i* f(const char* name) { return factory.find(name); }
};

struct match_case {
  const char* filter;
  const char* a;
  const char* b;
  bool same;
};

// A group matches when one of its members does: for "running" and "ran" the stemmer says no, but
// the synonym filter finds a shared base form. Synonym matching is not transitive, so "huge" and
// "large" stay apart.
TEST_F(Filters, MatchByFilter) {
  const match_case cases[] = {
      {"com_filter", "Cat", "cat", false},  // letter case differs
      {"com_filter", "cat", "cat", true},
      {"null_filter", "cat", "cat", false},  // not even a word and itself
      {"stop_words", "the", "the", true},
      {"stemmer", "running", "runs", true},
      {"stemmer", "played", "playing", true},
      {"stemmer", "running", "played", false},
      {"synonym", "children", "child", true},  // base form
      {"synonym", "big", "large", true},
      {"synonym", "large", "big", true},  // either order
      {"synonym", "larger", "big", true},  // base form, then the synonym entry
      {"synonym", "huge", "large", false},  // a third word neither entry lists
      {"synonym", "kid", "children", true},
      {"synonym", "quick", "fast", false},  // an empty entry has no synonyms
      {"synonym", "happy", "glad", true},  // pieces are trimmed, empty pieces skipped
      {"stop_words-stemmer", "running", "runs", true},
      {"stop_words-stemmer-synonym", "big", "large", true},
      {"stop_words-stemmer-synonym", "running", "ran", true},  // stems differ, base forms agree
      {"stemmer-synonym", "played", "big", false},
  };
  for (const match_case& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + ": " + c.a + " / " + c.b);
    ASSERT_NE(f(c.filter), nullptr);
    EXPECT_EQ(f(c.filter)->match(c.a, c.b), c.same);
    EXPECT_EQ(f(c.filter)->match(c.a, c.b), c.same);  // the cached answer agrees
  }
}

// The two answers are independent: "the" is dropped by stop_words, yet normalise still returns it
// unchanged rather than as an empty string. In a group, one member that drops a word is enough,
// while the stemmer supplies the form, as "playing" giving "play" shows.
TEST_F(Filters, DropAndNormalise) {
  struct drop_case {
    const char* filter;
    const char* word;
    bool dropped;
    const char* form;
  } cases[] = {
      {"com_filter", "", true, ""},
      {"com_filter", "the", false, "the"},
      {"null_filter", "", false, ""},
      {"stop_words", "the", true, "the"},
      {"stop_words", "cat", false, "cat"},
      {"stop_words_rej", "um", true, "um"},
      {"stop_words_rej", "the", false, "the"},
      {"fre_words", "good", true, "good"},
      {"stemmer", "running", false, "run"},
      {"stop_words-stemmer", "of", true, "of"},
      {"stop_words-stemmer", "playing", false, "play"},
      {"stop_words_rej-stemmer-synonym", "uh", true, "uh"},
  };
  for (const drop_case& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + ": " + c.word);
    EXPECT_EQ(f(c.filter)->drop(c.word), c.dropped);
    EXPECT_EQ(f(c.filter)->normalise(c.word), c.form);
  }
}

TEST_F(Filters, SecondWarmUpKeepsGroupsAndCaches) {
  // The factory hands out the general filter interface, so the cast is needed to reach members().
  // A null result would mean that the hyphenated name did not produce a group.
  auto* group = dynamic_cast<eftr::filter_groups*>(f("stop_words-stemmer-synonym"));
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->members().size(), 3u);
  EXPECT_EQ(group->members()[0], f("stop_words"));
  EXPECT_EQ(group->members()[2], f("synonym"));
  // Asked before and after the second warm-up, so that a stem answered once must still come out
  // the same.
  EXPECT_EQ(f("stop_words-stemmer")->normalise("running"), "run");
  ASSERT_EQ(factory.warm_data(), 0);
  EXPECT_EQ(group->members().size(), 3u);  // replaced, not appended
  EXPECT_EQ(f("stop_words-stemmer")->normalise("running"), "run");
}

TEST_F(Filters, WarmUpFillsCachesFromTheSixthDictionaryWord) {
  auto* syn = dynamic_cast<eftr::synonym_filter*>(f("synonym"));
  auto* stem = dynamic_cast<eftr::stemmer_filter*>(f("stemmer"));
  // Warmed words keep their cached answers when the tables go away.
  const eftr::filter_resources none{};
  ASSERT_NE(syn, nullptr);
  ASSERT_NE(stem, nullptr);
  world.morph.reset();
  world.styma.reset();
  world.syn.reset();
  // From here the filters have no tables to consult, so a correct base form or stem can come only
  // from the cache filled by warm_data. The results of load_res are not checked.
  syn->load_res(&none);
  stem->load_res(&none);
  EXPECT_EQ(syn->lemma("children"), "child");
  EXPECT_EQ(stem->stem("played"), "play");
  EXPECT_EQ(stem->stem("running"), "run");
  EXPECT_EQ(stem->stem("runs"), "runs");  // never warmed: the word stands for itself
}

TEST(FilterFactory, MissingResourcesAndUnknownNames) {
  word_world world;
  // Each row removes one table from a full set and gives the code warm_data must then return. The
  // stop-word lists, the morphology for synonym and both stemmer tables are required; the
  // fre_words list and the synonym filter's dictionary may be absent.
  struct load_case {
    const char* names;
    void (*strip)(eftr::filter_resources*);
    int rc;
  } cases[] = {
      {"stop_words|com_filter", [](eftr::filter_resources* r) { r->stopwords = nullptr; }, 1282},
      {"stop_words_rej", [](eftr::filter_resources* r) { r->stopwords_rej = nullptr; }, 1282},
      {"fre_words", [](eftr::filter_resources* r) { r->frewords = nullptr; }, 0},
      {"synonym", [](eftr::filter_resources* r) { r->trvd_dict = nullptr; }, 0},
      {"synonym", [](eftr::filter_resources* r) { r->morph = nullptr; }, 1282},
      {"stemmer", [](eftr::filter_resources* r) { r->trvd_dict = nullptr; }, 1282},
      {"stemmer", [](eftr::filter_resources* r) { r->styma = nullptr; }, 1282},
  };
  for (const load_case& c : cases) {
    SCOPED_TRACE(c.names);
    // A new factory for each row keeps filters warmed by an earlier row from hiding a missing
    // table.
    eftr_filter_factory factory;
    ASSERT_EQ(factory.produce(c.names), 0);
    // The row strips this local copy, so the world's own set stays complete for the next row.
    eftr::filter_resources r = world.resources();
    c.strip(&r);
    factory.set_context(r);
    EXPECT_EQ(factory.warm_data(), c.rc);
  }
  // A fre_words filter without its list drops nothing.
  eftr_filter_factory fre;
  ASSERT_EQ(fre.produce("fre_words"), 0);
  fre.set_context({});
  ASSERT_EQ(fre.warm_data(), 0);
  EXPECT_FALSE(fre.find("fre_words")->drop("good"));

  // The stop-word failure stops the warm-up before the group behind it.
  eftr_filter_factory stops;
  ASSERT_EQ(stops.produce("stemmer|stop_words|stop_words-stemmer"), 0);
  eftr::filter_resources r = world.resources();
  r.stopwords = nullptr;
  stops.set_context(r);
  EXPECT_EQ(stops.warm_data(), 1282);
  // The group object exists once produce has returned, but its members are filled in during
  // warm_data. An empty list therefore shows that the warm-up never got as far as the group.
  EXPECT_TRUE(dynamic_cast<eftr::filter_groups*>(stops.find("stop_words-stemmer"))->members().empty());

  eftr_filter_factory unknown;
  // Production stops at the first unknown name but keeps what came before it: stemmer remains, and
  // synonym is never created, hence a count of 1.
  EXPECT_EQ(unknown.produce("stemmer|nope|synonym"), -1);
  EXPECT_EQ(unknown.count(), 1u);
  EXPECT_EQ(std::string(unknown.find("stemmer")->name()), "stemmer");
}

}  // namespace filters_test

namespace filters_test {

// The decoder dictionary's look-ups as the stand-in dictionary answers them.
TEST(StandInDictionary, WordsInOrderAndSyllablesOfTheFirstReading) {
  fake_res::trvd_dict d;
  // Syllables are counted by vowels: ow, ow, ih, ah and ih make 5.
  d.add_word("photosynthesis", "f ow t ow s ih n th ah s ih s");
  d.add_word("a", "ah");
  d.add_word("a", "ey ey");  // a second reading is not counted
  bool fresh = false;
  ASSERT_EQ(d.add_new_words("rhythm", {"r IH1 DH AH0 M", "r ih dh m"}, &fresh, true), 0);
  EXPECT_TRUE(fresh);
  sres::trvd_dict_res_i* dict = &d;
  // Four readings were added, but "a" has two of them and counts as one word, which leaves 3.
  ASSERT_EQ(dict->word_count(), 3);
  EXPECT_STREQ(dict->word_at(0), "photosynthesis");
  EXPECT_STREQ(dict->word_at(2), "rhythm");
  EXPECT_EQ(dict->word_at(3), nullptr);
  EXPECT_EQ(dict->word_at(-1), nullptr);
  EXPECT_EQ(dict->unit_count("photosynthesis"), 5);
  EXPECT_EQ(dict->unit_count("a"), 1);
  EXPECT_EQ(dict->unit_count("rhythm"), 2);  // stress marks and capitals
  // An unknown word may give zero or a negative number, so callers should test for a positive
  // count.
  EXPECT_LE(dict->unit_count("zzz"), 0);
  EXPECT_LE(dict->unit_count(nullptr), 0);
}

}  // namespace filters_test
