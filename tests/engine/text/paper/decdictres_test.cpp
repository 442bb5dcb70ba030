// The paper's working decoder resources and language models: words added to the working
// dictionary, the training texts, the failures and the release of every working resource.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/text/paper/binary_paper.h"
#include "engine/text/paper/decdictres.h"
#include "engine/text/textproc/seri_arrays.h"
#include "tests/engine/text/paper/testutil/paper_world.h"

namespace {

using words = std::vector<std::string>;

TEST(DictWords, PronunciationsAreCleanedAndCutToTwenty) {
  EXPECT_EQ(pxe_utility::clean_dict_pron("-k ae-t's,  x-"), "k ae t s x");
  EXPECT_EQ(pxe_utility::clean_dict_pron("  a  "), "a");  // one blank off each end
  fake_res::trvd_counts() = fake_res::trvd_record();
  fake_res::trvd_dict dict;
  dict.known = {"old"};
  words many;
  for (int i = 0; i < 25; ++i) many.push_back("p" + std::to_string(i));
  const pron_map vocabulary = {{"many", many}, {"new", {"n-uw", "n y uw"}}, {"old", {"ow l d"}}, {"skip", {"s"}}};
  seri::str_pair_arr listed;
  ASSERT_EQ(pxe_utility::lv_dict_add_word(&listed, &dict, vocabulary, {"many", "new", "old"}), 0);
  const auto& adds = fake_res::trvd_counts().adds;
  ASSERT_EQ(adds.size(), 3u);  // "skip" is not in the filter
  EXPECT_EQ(adds[0].prons.size(), 20u);
  EXPECT_EQ(adds[0].prons.back(), "p19");
  EXPECT_EQ(adds[1].prons, (words{"n uw", "n y uw"}));
  // The last word actually added finishes the dictionary, although "skip" is the map's last key.
  EXPECT_EQ(adds[2].word, "old");
  EXPECT_TRUE(adds[2].finish);
  EXPECT_FALSE(adds[1].finish);
  ASSERT_EQ(listed.items.size(), 2u);  // "old" was known
  EXPECT_EQ(listed.items[1], (std::pair<std::string, std::string>{"new", "n uw|n y uw"}));
  fake_res::trvd_counts().fail_word = "new";
  EXPECT_EQ(pxe_utility::lv_dict_add_word(&listed, &dict, vocabulary, {}), 1281);
}

TEST(LanguageModelText, WordsReversedAndSentenceMarksExchanged) {
  EXPECT_EQ(reverse_words("  a  b\tc "), "b\tc a");  // words are separated by blanks only
  EXPECT_EQ(reverse_words("a b c"), "c b a");
  std::string out;
  ASSERT_EQ(pxe_utility::swap_two_word("\\data\\\n-1\t<s> a\t-0.5\n-2\ta </s>\nrest without a line feed <s>", &out), 0);
  EXPECT_EQ(out, "\\data\\\n-1\t</s> a\t-0.5\n-2\ta <s>\n");
  EXPECT_EQ(pxe_utility::swap_two_word(static_cast<const char*>(nullptr), &out), static_cast<int>(0x80000000u));
  testutil::ScratchDir dir("/tmp/vek-swap-XXXXXX");
  std::ofstream(dir / "lm.arpa") << "x <s> y\nplain\n";
  ASSERT_EQ(pxe_utility::swap_two_word((dir / "lm.arpa").c_str(), "<s>", "</s>"), 0);
  EXPECT_EQ(testutil::ReadText(dir / "lm.arpa"), "x </s> y\nplain\n");
  EXPECT_EQ(pxe_utility::swap_two_word((dir / "none/lm.arpa").c_str(), "<s>", "</s>"), 769);
}

class DecoderResources : public ::testing::Test {
 protected:
  int write(const std::string& script, std::int32_t lm = 0, std::int32_t capacity = 8192) {
    paper_test::paper_tree tree(script);
    std::vector<char> bin(static_cast<std::size_t>(capacity));
    char words[256];
    std::int32_t size = capacity, words_size = sizeof words;
    return pxe_utility::initialize(&size, words, &world_.context(), &tree.tree, 1, 0, lm, bin.data(), &words_size);
  }
  paper_test::paper_world world_;
};

const char* const k_two_sentences =
    "node\tcontent\ta b c. d e\nsentence\nword\ta\t0\nword\tb\t0\nword\tc\t8\nword\td\t0\nword\te\t8\n";

TEST_F(DecoderResources, TrainsForwardOnSentencesAndBackwardOnReversedOnes) {
  ASSERT_EQ(write(k_two_sentences), 0);
  const fake_ngram::record& calls = fake_ngram::calls();
  ASSERT_EQ(calls.texts.size(), 2u);
  EXPECT_EQ(calls.texts[0], "a b c\nd e\n");
  EXPECT_EQ(calls.texts[1], "e d\nc b a\n");
  EXPECT_EQ(calls.orders, (std::vector<int>{2, 3}));
  EXPECT_EQ(world_.live_working(), 0);
  EXPECT_TRUE(world_.en.held.empty());
  EXPECT_EQ(world_.en.released, 4);  // two copies, two models
  // A package whose release only counts still loses the working resources.
  world_.en.release_keeps = true;
  ASSERT_EQ(write(k_two_sentences), 0);
  EXPECT_TRUE(world_.en.held.empty());
  EXPECT_EQ(world_.live_working(), 0);
  // An LM text takes the place of the sentences.
  fake_ngram::calls() = fake_ngram::record();
  ASSERT_EQ(write(std::string(k_two_sentences) + "node\tlmtext\tGood day. Hello world.\n"), 0);
  EXPECT_EQ(fake_ngram::calls().texts[0], "good day\nhello world\n");
}

TEST_F(DecoderResources, AnUnknownSwitchTrainsThenFindsNoEntries) {
  pexapi_test::test_log log;
  EXPECT_EQ(write(k_two_sentences, 2), static_cast<int>(0x80000000u));
  EXPECT_EQ(fake_ngram::calls().texts.size(), 2u);
  EXPECT_NE(log.text().find("pxe_utility::output_decdictres get_node_head FORWARD_LM failed!"), std::string::npos);
  EXPECT_EQ(world_.live_working(), 0);
}

TEST_F(DecoderResources, EveryWorkingResourceIsReleasedOnEachFailure) {
  const struct {
    const char* what;
    std::function<void(paper_test::paper_world&)> arrange;
    int code;
  } cases[] = {
      {"dictionary copy", [](paper_test::paper_world&) { fake_res::trvd_counts().dict_clone_result = 3; }, 1299},
      {"network copy", [](paper_test::paper_world&) { fake_res::trvd_counts().lexnet_clone_result = 3; }, 1299},
      {"a word", [](paper_test::paper_world&) { fake_res::trvd_counts().fail_word = "d"; }, 1281},
      {"training", [](paper_test::paper_world&) { fake_ngram::calls().fail_train = true; }, 28682},
      {"copy-out", [](paper_test::paper_world&) { fake_ngram::calls().fail_copy = true; }, 28682},
      {"no toolkit", [](paper_test::paper_world&) { bind_ngram_toolkit(nullptr); }, 28682},
      {"no network", [](paper_test::paper_world& w) { w.en.resources.erase("trvd_lexnet"); }, 1282},
      {"no HMM set", [](paper_test::paper_world& w) { w.en.resources.erase("hmmset_complex"); }, 1294},
      {"no room for the models", [](paper_test::paper_world&) {}, 36},
  };
  for (const auto& c : cases) {
    paper_test::paper_world world;
    c.arrange(world);
    paper_test::paper_tree tree(k_two_sentences);
    std::vector<char> bin(1024);
    char words[256];
    std::int32_t size = std::string(c.what) == "no room for the models" ? 560 : 1024, words_size = sizeof words;
    EXPECT_EQ(pxe_utility::initialize(&size, words, &world.context(), &tree.tree, 1, 0, 0, bin.data(), &words_size),
              c.code)
        << c.what;
    EXPECT_EQ(world.live_working(), 0) << c.what;
    EXPECT_TRUE(world.en.held.empty()) << c.what;
  }
}

}  // namespace
