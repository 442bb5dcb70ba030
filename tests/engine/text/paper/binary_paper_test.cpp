// The binary paper writer over scripted papers in the test world: head, directory, blocks, text
// and map sections, the closing digest, the new-word list, the capacities and the tokeniser of
// sentence papers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/framework/cipher.h"
#include "engine/text/paper/binary_paper.h"
#include "engine/text/paper/binary_paper_layout.h"
#include "engine/text/textproc/seri_arrays.h"
#include "tests/engine/text/paper/testutil/paper_world.h"

namespace {

using words = std::vector<std::string>;

std::int32_t i32_at(const std::vector<char>& b, std::size_t at) {
  std::int32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

struct entry {
  std::string name;
  std::int32_t offset, size;
};

std::vector<entry> directory(const std::vector<char>& b) {
  std::vector<entry> out;
  for (std::int32_t i = 0; i < i32_at(b, 204); ++i) {
    const std::size_t at = 208 + 72 * static_cast<std::size_t>(i);
    out.push_back({std::string(b.data() + at), i32_at(b, at + 64), i32_at(b, at + 68)});
  }
  return out;
}

const char* const k_paper =
    "root\tread_chapter\nnode\tcontent\tTom has the zorp.\nsentence\nword\ttom\t0\nword\thas\t0\nword\tthe\t0\n"
    "word\tzorp\t8\nnode\trbm_ww_uni_ww\t0.5\\n0.25\nnode\tvocabulary\tthe/dh ax\n";

class BinaryPaper : public ::testing::Test {
 protected:
  // Writes the scripted paper; bin is filled with 0xAA first.
  int write(const std::string& script, std::int32_t capacity, std::int32_t paper_type = 1, std::int32_t lm = 0,
            std::int32_t words_capacity = 256) {
    tree_ = std::make_unique<paper_test::paper_tree>(script);
    bin_.assign(static_cast<std::size_t>(capacity) + 64, '\xAA');
    words_.assign(static_cast<std::size_t>(words_capacity) + 1, '\0');
    bin_size_ = capacity;
    words_size_ = words_capacity;
    return pxe_utility::initialize(&bin_size_, words_.data(), &world_.context(), &tree_->tree, paper_type, 0, lm,
                                   bin_.data(), &words_size_);
  }

  paper_test::paper_world world_;
  std::unique_ptr<paper_test::paper_tree> tree_;
  std::vector<char> bin_, words_;
  std::int32_t bin_size_ = 0, words_size_ = 0;
};

TEST_F(BinaryPaper, WritesHeadDirectoryBlocksSectionsAndDigest) {
  ASSERT_EQ(write(k_paper, 8192), 0);
  const std::vector<char>& b = bin_;
  EXPECT_EQ(std::string(b.data() + 4), "");  // no Norvutil beside the program
  EXPECT_EQ(std::string(b.data() + 68), "PEXA_EN 6.5: 1.0");
  EXPECT_EQ(std::string(b.data() + 132), "Norvane pexa paper");
  EXPECT_EQ(i32_at(b, 196), 0);
  const std::vector<entry> dir = directory(b);
  ASSERT_EQ(dir.size(), 4u);
  EXPECT_EQ(i32_at(b, 0), 208 + 72 * 4);
  EXPECT_EQ(dir[0].name, "NEW_WORDS");
  EXPECT_EQ(dir[1].name, "FORWARD_LM");
  EXPECT_EQ(dir[2].name, "BACKWARD_LM");
  EXPECT_EQ(dir[3].name, "rbm_ww_u_ww_res");  // the element's resource name
  // NEW_WORDS: the words the decoder dictionary did not know, in key order.
  EXPECT_EQ(dir[0].offset, i32_at(b, 0));
  seri::str_pair_arr new_words;
  ASSERT_EQ(new_words.unserialize(b.data() + dir[0].offset, dir[0].size), 0);
  EXPECT_EQ(new_words.items, (std::vector<std::pair<std::string, std::string>>{{"zorp", "z ao r p"}}));
  // The models: resource images one after the other, the backward one with <s> and </s> exchanged.
  EXPECT_EQ(dir[1].offset, dir[0].offset + dir[0].size);
  EXPECT_EQ(std::string(b.data() + dir[1].offset, 6), "TRVDLM");
  EXPECT_EQ(std::string(b.data() + dir[1].offset + 8, static_cast<std::size_t>(dir[1].size - 8)),
            fake_ngram::arpa_of(2));
  const std::string backward(b.data() + dir[2].offset + 8, static_cast<std::size_t>(dir[2].size - 8));
  EXPECT_NE(backward.find("-1.0\t</s>\t-0.5\n-1.0\t<s>\n"), std::string::npos) << backward;
  EXPECT_EQ(dir[3].offset, dir[2].offset + dir[2].size);
  // Text sections from the data offset, then the map sections.
  const std::int32_t text_at = i32_at(b, 200);
  EXPECT_EQ(text_at, dir[3].offset + dir[3].size);
  const std::string tail(b.data() + text_at, static_cast<std::size_t>(bin_size_ - 16 - text_at));
  EXPECT_EQ(tail,
            "[content]\r\nTom has the zorp.\r\n"
            "[vocabulary]\r\nhas/hh ae z/\r\nthe/dh ax/\r\ntom/t aa m/\r\nzorp/z ao r p/\r\n");
  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, b.data(), static_cast<std::size_t>(bin_size_ - 16));
  md5_final(&md5);
  EXPECT_EQ(std::string(b.data() + bin_size_ - 16, 16), md5_digest(&md5));
  EXPECT_EQ(std::string(words_.data(), static_cast<std::size_t>(words_size_)), "zorp/z ao r p/\r\n");
  EXPECT_EQ(world_.live_working(), 0);
}

TEST_F(BinaryPaper, CapacitiesAreStrictExceptForTheDigest) {
  const std::string paper = "node\tcontent\tthe cat\nsentence\nword\tthe\t0\nword\tcat\t8\n";
  EXPECT_EQ(write(paper, 208), 36);
  EXPECT_EQ(write(paper, 281), 36);  // head and NEW_WORDS fit, the model entries do not
  EXPECT_EQ(std::string(bin_.data() + 208), "NEW_WORDS");
  EXPECT_EQ(bin_[280], '\xAA');
  EXPECT_EQ(write(paper, 424), 36);
  EXPECT_EQ(bin_[280], '\xAA');
  EXPECT_EQ(write(paper, 425), 36);  // the entries fit, the blocks do not
  EXPECT_EQ(std::string(bin_.data() + 280), "FORWARD_LM");
  EXPECT_EQ(bin_size_, 425);  // sizes change only on success
  ASSERT_EQ(write(paper, 4096), 0);
  const std::int32_t exact = bin_size_;
  EXPECT_EQ(write(paper, exact), 0);
  EXPECT_EQ(bin_size_, exact);
  EXPECT_EQ(write(paper, exact - 1), 521);
  EXPECT_EQ(write(paper, 4096, 1, 0, 1), 0);  // no new words: an empty list fits one byte
  EXPECT_EQ(words_size_, 0);
  EXPECT_EQ(world_.live_working(), 0);
}

TEST_F(BinaryPaper, TrainingOffWritesNewWordsAndParserEntriesOnly) {
  ASSERT_EQ(write(k_paper, 8192, 1, 1), 0);
  const std::vector<entry> dir = directory(bin_);
  ASSERT_EQ(dir.size(), 2u);
  EXPECT_EQ(dir[0].name, "NEW_WORDS");
  EXPECT_EQ(dir[1].name, "rbm_ww_u_ww_res");
  EXPECT_TRUE(fake_ngram::calls().texts.empty());
}

TEST_F(BinaryPaper, SentencePapersNameTheirModelEntriesAndTrainOnTheirTokens) {
  world_.vars.res.package = "en";
  ASSERT_EQ(write("node\tcontent\tthe cat\nsentence\nword\tthe\t0\nword\tcat\t8\n", 8192, 6), 0);
  const std::vector<entry> dir = directory(bin_);
  ASSERT_EQ(dir.size(), 3u);
  EXPECT_EQ(dir[1].name, "SENT_FORWARD_LM");
  EXPECT_EQ(dir[2].name, "SENT_BACKWARD_LM");
  EXPECT_EQ(world_.context().text, "dh ax k aa t");
  EXPECT_EQ(world_.context().texts, (words{"dh", "ax", "k", "aa", "t"}));
  EXPECT_EQ(world_.context().table.at("aa"), words{"aa"});
  ASSERT_EQ(fake_ngram::calls().texts.size(), 2u);
  EXPECT_EQ(fake_ngram::calls().texts[0], "dh ax k aa t\n");
  world_.vars.trvd_dict_res.clear();
  EXPECT_EQ(write("node\tcontent\tthe\nsentence\nword\tthe\t8\n", 8192, 6), 52);
  EXPECT_EQ(world_.live_working(), 0);
}

TEST_F(BinaryPaper, MissingDictionaryOrNodesFail) {
  world_.vars.customer_dict = "nowhere";
  EXPECT_EQ(write(k_paper, 8192), 1294);
  world_.vars.customer_dict = "dict_customer";
  EXPECT_EQ(write("root\tpaper\n", 8192), 28693);
}

TEST(RepwordSection, ValuesTheVocabularyListsAreDroppedAndTheRestSortedOnce) {
  isu_paper_base paper;
  paper.word_prons = {{"colour", {"k ah l er"}}, {"grey", {"g r ey"}}};
  paper.repword_prons = {{"colour", {"k ow l ax r", "k ah l er", "k ow l ax r", "k a"}}, {"grey", {"g r ey"}}};
  EXPECT_EQ(pxe_utility::repword_section_map(paper), (pron_map{{"colour", {"k a", "k ow l ax r"}}}));
  char buffer[128] = {};
  std::int32_t at = 0;
  ASSERT_EQ(pxe_utility::write_repword_section(&paper, buffer, sizeof buffer, &at), 0);
  EXPECT_EQ(std::string(buffer, at), "[repword_vocabulary]\r\ncolour/k a | k ow l ax r/\r\n");
  EXPECT_EQ(pxe_utility::write_map_section("x", {{"k", {}}}, buffer, 9, &(at = 0)), 36);  // "[x]\r\nk//\r\n" is 10
  EXPECT_EQ(pxe_utility::write_map_section("x", {{"k", {}}}, buffer, 11, &(at = 0)), 0);
  EXPECT_EQ(std::string(buffer, at), "[x]\r\nk//\r\n");
}

TEST(DoSplit, TokensOfSentencePapers) {
  const struct {
    const char* text;
    words tokens;
  } cases[] = {
      {"25,2018", {"25", "2018"}},
      {"1,000", {"1,000"}},
      {"10:30", {"10:30"}},
      {"a:b", {"a", "(lm)", "b"}},
      {"Tom's,", {"tom's"}},
      {"He said (hf) Yes.", {"he", "said", "(hf)", "yes."}},
      {"x\ty\nz", {"x", "y", "z"}},
      {"--ok!?", {"ok"}},
      {"\xC4\xE3 ab", {"ab"}},
  };
  for (const auto& c : cases) {
    words out;
    EXPECT_EQ(output_forest::do_split(c.text, &out), 0);
    EXPECT_EQ(out, c.tokens) << c.text;
  }
}

}  // namespace
