// The word-resource builder over a small WordNet written by the test, and the resources the build
// wrote into the staged engine home, read the way the free-text features read them.
#include "tools/wordres/wordres.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/features/freetxt/filters.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"
#include "tests/engine/res/testutil/res_files.h"
#include "tools/fake_res_pack/fake_trvd_res.h"

namespace wordres_test {

using sres::test::temp_folder;
using sres::test::write_file;

// A WordNet of a few synsets: "big" has three adjective senses, the third naming "bad".
struct mini_wordnet {
  temp_folder dir;
  mini_wordnet() {
    const std::string licence = "  1 This software and database is provided\n";
    write_file(dir.file("index.noun"), licence +
                                           "child n 1 0 1 0 00000001\n"
                                           "cat n 1 0 1 0 00000002\n"
                                           "running n 1 0 1 0 00000003\n"
                                           "photosynthesis n 1 0 1 0 00000004\n");
    write_file(dir.file("data.noun"), licence +
                                          "00000001 03 n 02 child 0 kid 0 000 | a young person; the young of the kind\n"
                                          "00000002 03 n 01 cat 0 000 | a small animal of the cat family\n"
                                          "00000003 03 n 01 running 0 000 | the act of running\n"
                                          "00000004 03 n 01 photosynthesis 0 000 | the making of sugar from light\n");
    write_file(dir.file("index.verb"), licence + "run v 1 0 1 0 00000005\n");
    write_file(dir.file("data.verb"), licence + "00000005 30 v 02 run 0 go_on 0 000 | move fast; the run\n");
    write_file(dir.file("index.adj"), licence + "big a 3 0 3 0 00000006 00000007 00000008\nlarge a 1 0 1 0 00000006\n");
    write_file(dir.file("data.adj"), licence +
                                         "00000006 00 a 02 large 0 big 0 000 | above average in size\n"
                                         "00000007 00 a 01 big(a) 0 000 | of the kind that is big\n"
                                         "00000008 00 a 02 big 0 bad 0 000 | very intense\n");
    write_file(dir.file("index.adv"), licence);
    write_file(dir.file("data.adv"), licence);
    write_file(dir.file("noun.exc"), "children child\n");
    write_file(dir.file("verb.exc"), "ran run\n");
    write_file(dir.file("adj.exc"), "");
    write_file(dir.file("adv.exc"), "");
  }
};

TEST(Wordres, ResourcesFromASmallWordnet) {
  mini_wordnet m;
  wordres::wordnet wn;
  std::string error;
  ASSERT_TRUE(wordres::read_wordnet(m.dir.file(""), &wn, &error)) << error;
  EXPECT_EQ(wn.glosses.size(), 8u);
  const std::set<std::string> words = {"children", "child", "kid", "cats", "cat", "running", "runs", "ran",
                                       "run", "big", "large", "bad", "the", "photosynthesis"};
  const auto morph = wordres::build_morph(wn, words);
  EXPECT_EQ(morph.at("children"), "child");  // exception list
  EXPECT_EQ(morph.at("ran"), "run");
  EXPECT_EQ(morph.at("cats"), "cat");  // detachment rule
  EXPECT_EQ(morph.at("runs"), "run");
  EXPECT_EQ(morph.count("running"), 0u);  // a lemma itself
  EXPECT_EQ(morph.count("the"), 0u);

  const auto syn = wordres::build_synonyms(wn, words);
  EXPECT_EQ(syn.at("big"), "large");  // the third sense ("bad") is not read; markers are dropped
  EXPECT_EQ(syn.at("large"), "big");
  EXPECT_EQ(syn.at("child"), "kid");
  EXPECT_EQ(syn.count("run"), 0u);  // "go_on" has two tokens

  const auto stems = wordres::build_stems(words);
  EXPECT_EQ(stems.at("running"), "run");
  EXPECT_EQ(stems.at("runs"), "run");
  EXPECT_EQ(stems.count("run"), 0u);

  const auto idf = wordres::build_idf(wn, words);
  EXPECT_FLOAT_EQ(idf.at("the"), static_cast<float>(std::log(8.0 / 6.0)));
  EXPECT_FLOAT_EQ(idf.at("run"), static_cast<float>(std::log(8.0 / 1.0)));
  EXPECT_EQ(idf.count("photosynthesis"), 0u);  // in no gloss

  const auto top = wordres::frequent_gloss_words(wn, 2);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].first, "the");

  const std::string text = wordres::dictionary_text("synonym", "d", syn);
  EXPECT_NE(text.find("data_size = 3\n\n[data]\nbig|large\n"), std::string::npos);

  wordres::wordnet none;
  EXPECT_FALSE(wordres::read_wordnet(m.dir.file("missing"), &none, &error));
  EXPECT_NE(error.find("index.noun"), std::string::npos);
}

TEST(Wordres, UsableKeys) {
  struct key_case {
    const char* word;
    bool ok;
  } cases[] = {{"cat", true}, {"o'clock", true}, {"well-known", true}, {"'bout", false}, {"a.", false},
               {"Cat", false}, {"", false}, {"abcdefghijklmnopqrstuvwxyzabcde", true},
               {"abcdefghijklmnopqrstuvwxyzabcdef", false}};
  for (const key_case& c : cases) EXPECT_EQ(wordres::usable_key(c.word), c.ok) << c.word;
}

// The staged resources the build wrote, as the features' filters read them.
std::unique_ptr<sres::dict_res> staged_dict(const char* name) {
  auto d = std::make_unique<sres::dict_res>();
  sres::sr_res_cfg cfg;
  const std::string path = std::string(VEK_ENGINE_HOME) + "/data/en/" + name + ".txt";
  cfg.set_file(path.c_str());
  cfg.set_mode(sres::res_mode_text);
  EXPECT_EQ(d->load(&cfg), 0) << path;
  return d;
}

TEST(Wordres, TheBuiltResourcesMatchWordForms) {
  auto morph = staged_dict("morph");
  auto synonym = staged_dict("synonym");
  auto styma = staged_dict("styma");
  fake_res::trvd_dict words;  // the features warm nothing here
  eftr::eftr_filter_factory filters;
  ASSERT_EQ(filters.produce("synonym|stemmer"), 0);
  eftr::filter_resources r;
  r.trvd_dict = &words;
  r.synonym = synonym.get();
  r.morph = morph.get();
  r.styma = styma.get();
  filters.set_context(r);
  ASSERT_EQ(filters.warm_data(), 0);
  EXPECT_TRUE(filters.find("synonym")->match("children", "child"));
  EXPECT_TRUE(filters.find("synonym")->match("big", "large"));
  EXPECT_TRUE(filters.find("synonym")->match("large", "big"));
  EXPECT_FALSE(filters.find("synonym")->match("big", "small"));
  EXPECT_TRUE(filters.find("stemmer")->match("runs", "running"));

  sres::cost_weight_res idf;
  sres::sr_res_cfg cfg;
  const std::string path = std::string(VEK_ENGINE_HOME) + "/data/en/idf_res.txt";
  cfg.set_file(path.c_str());
  cfg.set_mode(sres::res_mode_text);
  ASSERT_EQ(idf.load(&cfg), 0);
  const auto* the = static_cast<const sres::cost_weight_item*>(idf.item_by_key("the"));
  const auto* rare = static_cast<const sres::cost_weight_item*>(idf.item_by_key("photosynthesis"));
  ASSERT_NE(the, nullptr);
  ASSERT_NE(rare, nullptr);
  EXPECT_LT(the->weight, rare->weight);
  EXPECT_GT(the->weight, 0.0f);
}

}  // namespace wordres_test
