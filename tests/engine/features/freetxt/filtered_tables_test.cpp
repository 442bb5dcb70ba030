#include "engine/features/freetxt/filtered_tables.h"

#include <gtest/gtest.h>

#include "tests/engine/features/freetxt/testutil_words.h"

namespace filtered_tables_test {

// A filter that counts its match calls and matches words of the same first letter.
class letter_filter : public eftr::com_filter {
 public:
  letter_filter() : eftr::com_filter("letter") {}
  int calls = 0;
  bool match(const std::string& a, const std::string& b) override {
    ++calls;
    return !a.empty() && !b.empty() && a[0] == b[0];
  }
};

TEST(FilteredTables, WordSetHitsExactlyThenByFilterAndRemembers) {
  letter_filter f;
  eftr::filtered_word_set set(&f);
  set.insert("cat");
  set.insert("dog");
  set.insert("cat");
  EXPECT_EQ(set.size(), 2u);
  EXPECT_TRUE(set.contains("cat"));
  EXPECT_EQ(f.calls, 0);  // an exact member never asks the filter
  EXPECT_TRUE(set.contains("cow"));
  EXPECT_FALSE(set.contains("emu"));
  const int asked = f.calls;
  set.insert("eel");
  EXPECT_FALSE(set.contains("emu"));  // the memo keeps the earlier answer
  EXPECT_EQ(f.calls, asked);
  EXPECT_TRUE(set.contains("eel"));  // the exact key added later is found

  eftr::filtered_word_set plain;
  plain.insert("cat");
  EXPECT_FALSE(plain.contains("cow"));
  EXPECT_TRUE(plain.contains("cat"));
}

TEST(FilteredTables, WordMapAtDoesNotTouchTheMemo) {
  letter_filter f;
  eftr::filtered_word_map<float> map(&f);
  map["cat"] = 2.0f;
  map["cow"] = 3.0f;
  EXPECT_FLOAT_EQ(map.at("cub"), 2.0f);  // the first key in key order
  EXPECT_FALSE(map.contains("dog"));
  EXPECT_FLOAT_EQ(map.at("dog"), 0.0f);  // inserted with 0
  EXPECT_EQ(map.size(), 3u);
  EXPECT_TRUE(map.contains("dog"));  // an exact key now

  eftr::filtered_word_map<int> counts(nullptr);
  counts.increment("a");
  counts.increment("a");
  EXPECT_EQ(counts.at("a"), 2);
  EXPECT_EQ(counts.at("b"), 0);
  EXPECT_EQ(counts.size(), 2u);
}

TEST(FilteredTables, NgramsByFirstAndLastPart) {
  freetxt_test::word_world world;
  eftr::eftr_filter_factory factory;
  ASSERT_EQ(factory.produce("stemmer"), 0);
  factory.set_context(world.resources());
  ASSERT_EQ(factory.warm_data(), 0);
  eftr::filtered_ngram_table table(factory.find("stemmer"));
  table.add("played", "the", "game", 0.5f);
  table.add("runs", "fast", 0.25f);
  struct ngram_case {
    std::vector<std::string> q;
    bool hit;
  } cases[] = {
      {{"runs", "fast"}, true},        // exact
      {{"running", "fast"}, true},     // first part by stem
      {{"playing", "game"}, true},     // a trigram entry answers a bigram by its first and last part
      {{"playing", "the", "game"}, true},
      {{"playing", "a", "game"}, false},  // the middle part must match too
      {{"fast", "runs"}, false},
      {{"runs", "fast", "x"}, false},  // a bigram entry never answers a trigram
  };
  for (const ngram_case& c : cases) {
    SCOPED_TRACE(eftr::filtered_ngram_table::key_of(c.q));
    EXPECT_EQ(table.contains(c.q), c.hit);
  }
  table.score_at("running", "fast") = 0.75f;  // raises the matching entry, adds none
  EXPECT_EQ(table.size(), 2u);
  EXPECT_FLOAT_EQ(table.entries().at("runs_fast").score, 0.75f);
  EXPECT_FLOAT_EQ(table.score_at("a", "b"), 0.0f);
  EXPECT_EQ(table.size(), 3u);
  table.add("runs", "fast", 0.1f);  // replaces the entry of the same key
  EXPECT_FLOAT_EQ(table.score_at("runs", "fast"), 0.1f);

  eftr::filtered_ngram_table plain;
  plain.add("a", "b", 1.0f);
  EXPECT_FALSE(plain.contains("a", "c"));
  EXPECT_FLOAT_EQ(plain.score_at("a", "c"), 0.0f);
  EXPECT_EQ(plain.size(), 2u);
}

}  // namespace filtered_tables_test
