// The shared tables of the word filters' dictionary answers: made once per dictionary content,
// the same answers as the filters' own lookups, and a dictionary loaded again seen at once (by a
// filter made again, as the feature generator makes its filters for every answer, and by one that
// lives on).
#include "engine/features/freetxt/word_form_table.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/features/freetxt/filters.h"
#include "tests/engine/features/freetxt/testutil_words.h"

namespace word_form_table_test {

using eftr::word_form_table;
using freetxt_test::word_world;

constexpr const char* k_filters = "synonym|stemmer|stop_words|stop_words-stemmer-synonym";

// A filter factory made, given the world's resources and warmed, as the free-text factory does for
// an answer.
struct answer_filters {
  eftr::eftr_filter_factory factory;
  explicit answer_filters(word_world& w) {
    EXPECT_EQ(factory.produce(k_filters), 0);
    factory.set_context(w.resources());
    EXPECT_EQ(factory.warm_data(), 0);
  }
  eftr::filter_i* f(const char* name) { return factory.find(name); }
};

// Rewrites a dictionary's file with lines and loads it again.
void reload(word_world& w, sres::dict_res* dict, const std::string& name, const std::vector<std::string>& lines) {
  std::string text = "[head]\nname = " + name + "\ndata_size = " + std::to_string(lines.size()) + "\n[data]\n";
  for (const std::string& l : lines) text += l + "\n";
  sres::test::write_file(w.dir.file(name + ".txt"), text);
  ASSERT_EQ(dict->reload(), 0);
}

struct WordFormTable : ::testing::Test {
  void SetUp() override { word_form_table::drop_all(); }
  void TearDown() override { word_form_table::drop_all(); }
};

TEST_F(WordFormTable, OneTableADictionaryWithTheLookupsAnswers) {
  word_world w;
  const auto lemmas = word_form_table::shared(w.morph.get(), &w.trvd, 2047, nullptr);
  const auto synonyms = word_form_table::shared(w.syn.get(), &w.trvd, 2047, "[NULL]");
  ASSERT_NE(lemmas, nullptr);
  ASSERT_NE(synonyms, nullptr);
  EXPECT_EQ(word_form_table::shared(w.morph.get(), &w.trvd, 2047, nullptr), lemmas);  // made once
  EXPECT_NE(word_form_table::shared(w.morph.get(), &w.trvd, 127, nullptr), lemmas);   // another cap
  // The decoder dictionary's words from index 5 on: its entry, else the word or the absent text.
  EXPECT_EQ(lemmas->size(), 3u);
  const struct {
    const word_form_table* table;
    const char* word;
    const char* answer;  // null: not in the table
  } cases[] = {
      {lemmas.get(), "children", "child"}, {lemmas.get(), "played", "played"},
      {lemmas.get(), "<s>", nullptr},       {lemmas.get(), "larger", nullptr},  // not a decoder word
      {synonyms.get(), "running", "[NULL]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const std::string* got = c.table->find(c.word);
    if (!c.answer) {
      EXPECT_EQ(got, nullptr);
      continue;
    }
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*got, c.answer);
  }
  // An answer longer than the cap is cut as the lookup cuts it.
  std::string cut;
  ASSERT_TRUE(word_form_table::lookup(w.morph.get(), "children", 3, &cut));
  EXPECT_EQ(cut, "chi");
  // Nothing to share: no dictionary, no word list, a dictionary never loaded (no stamp).
  sres::dict_res never_loaded;
  EXPECT_EQ(never_loaded.content_stamp(), 0u);
  EXPECT_EQ(word_form_table::shared(nullptr, &w.trvd, 2047, nullptr), nullptr);
  EXPECT_EQ(word_form_table::shared(w.morph.get(), nullptr, 2047, nullptr), nullptr);
  EXPECT_EQ(word_form_table::shared(&never_loaded, &w.trvd, 2047, nullptr), nullptr);
}

TEST_F(WordFormTable, ADictionaryLoadedAgainGetsANewTable) {
  word_world w;
  const std::uint64_t first_stamp = w.morph->content_stamp();
  EXPECT_NE(first_stamp, 0u);
  const auto before = word_form_table::shared(w.morph.get(), &w.trvd, 2047, nullptr);
  ASSERT_NE(before, nullptr);
  reload(w, w.morph.get(), "morph", {"children|kid", "played|play"});
  EXPECT_NE(w.morph->content_stamp(), first_stamp);
  const auto after = word_form_table::shared(w.morph.get(), &w.trvd, 2047, nullptr);
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before);
  EXPECT_EQ(*after->find("children"), "kid");
  EXPECT_EQ(*after->find("played"), "play");
  EXPECT_EQ(*before->find("children"), "child");  // a holder of the old table reads it unchanged
  EXPECT_EQ(word_form_table::kept_count(), 1u);   // the stale table is no longer kept
}

// Filters made again for every answer answer as the first ones did, through the tables; a
// dictionary loaded again between two answers is seen by the next answer's filters and by filters
// that live on.
TEST_F(WordFormTable, FiltersMadeAgainAnswerAlikeAndSeeAChangedDictionary) {
  word_world w;
  const struct {
    const char* filter;
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"synonym", "children", "child", true}, {"synonym", "big", "large", true},
      {"synonym", "kid", "children", true},   {"synonym", "huge", "large", false},
      {"stemmer", "running", "runs", true},   {"stemmer", "played", "running", false},
      {"stop_words-stemmer-synonym", "running", "ran", true},
  };
  answer_filters first(w);
  answer_filters second(w);
  EXPECT_EQ(word_form_table::kept_count(), 3u);  // base forms, synonyms, stems: made once
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + ": " + c.a + " / " + c.b);
    EXPECT_EQ(first.f(c.filter)->match(c.a, c.b), c.same);
    EXPECT_EQ(second.f(c.filter)->match(c.a, c.b), c.same);
  }
  EXPECT_EQ(first.f("stemmer")->normalise("played"), "play");
  EXPECT_EQ(second.f("stemmer")->normalise("played"), "play");

  // The synonyms and stems change between two answers.
  reload(w, w.syn.get(), "synonym", {"child|kid"});
  reload(w, w.styma.get(), "styma", {"played|pla", "running|run"});
  answer_filters next(w);
  ASSERT_EQ(first.factory.warm_data(), 0);  // the living filters are given the resources again
  for (answer_filters* a : {&next, &first}) {
    SCOPED_TRACE(a == &next ? "made again" : "living on");
    EXPECT_FALSE(a->f("synonym")->match("big", "large"));
    EXPECT_TRUE(a->f("synonym")->match("kid", "children"));
    EXPECT_EQ(a->f("stemmer")->normalise("played"), "pla");
    EXPECT_FALSE(a->f("stemmer")->match("running", "runs"));  // "runs" has no stem any more
  }
}

}  // namespace word_form_table_test
