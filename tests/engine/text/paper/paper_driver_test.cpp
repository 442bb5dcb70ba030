// The paper parsing driver with the text-processing stand-in's instance and the data-manager
// module in the test program: category mapping, code page, unsupported words, the evaluation
// tree before and after, the instance's failures and the outputs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/data/datatrees/eva_data_mgr.h"
#include "tests/engine/data/datatrees/testutil/in_process_module.h"
#include "engine/text/paper/paper_driver.h"
#include "tests/engine/text/paper/testutil/paper_world.h"

namespace {

// The text-processing instance answers with this script whatever text it is given, so a test can
// vary the text without changing the resulting nodes.
const char* const k_paper = "root\tread_sentence\nnode\tcontent\tthe cat\nsentence\nword\tthe\t0\nword\tcat\t8\n";

// The tests drive parse_paper through one context that joins the paper world, the data manager and
// the scripted instance. Since all three live in the fixture, a test can parse repeatedly and
// check what an earlier call left behind.
class PaperDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    // The script is shared by all tests through current(), so it is reset here; otherwise failures
    // or counters set by one test would reach the next.
    fake_tp::current() = fake_tp::script();
    fake_tp::current().paper = k_paper;
    fake_tp::current().lm_train = "lm_training_off";
    ctx_ = &world_.context();
    ctx_->data_mgr = &data_;
    ctx_->textproc = static_cast<pexa::module_i*>(&textproc_);
  }
  int parse(const std::string& text, const char* category = "read_sentence") {
    // The fill value shows whether a call wrote to the buffers. The sizes go in as capacities and
    // come back as the bytes used, so they must be set again before each call.
    bin_.assign(4096, '\xAA');
    words_.assign(256, '\xAA');
    bin_size_ = 4096;
    words_size_ = 256;
    return pxe_utility::parse_paper(ctx_, text.data(), static_cast<int>(text.size()), category, bin_.data(),
                                    &bin_size_, words_.data(), &words_size_);
  }

  // Declared first, the module is constructed before the data manager and the instance and
  // destroyed after them.
  datatrees_test::in_process_module data_module_;
  paper_test::paper_world world_;
  eva_data_mgr data_;
  fake_tp::instance textproc_;
  paper_parse_context* ctx_ = nullptr;
  std::vector<char> bin_, words_;
  int bin_size_ = 0, words_size_ = 0;
};

TEST(PaperTypes, TableLookups) {
  EXPECT_EQ(pt_value_of("pt_sentence"), 6);
  EXPECT_EQ(pt_value_of("pt_singleword"), 8);
  EXPECT_EQ(pt_value_of("pt_words"), 7);
  // Values are unique only within their group: lm_training_off and number_forecast_on are both 1.
  // The lookup is case-sensitive, and an unknown or null name gives -1.
  EXPECT_EQ(pt_value_of("lm_training_on"), 0);
  EXPECT_EQ(pt_value_of("lm_training_off"), 1);
  EXPECT_EQ(pt_value_of("number_forecast_on"), 1);
  EXPECT_EQ(pt_value_of("PT_SENTENCE"), -1);
  EXPECT_EQ(pt_value_of(nullptr), -1);
}

TEST_F(PaperDriver, ParsesAndLeavesNothingBehind) {
  ASSERT_EQ(parse("The cat"), 0);
  EXPECT_GT(bin_size_, 208 + 16);
  EXPECT_EQ(words_size_, 0);  // both words known
  EXPECT_EQ(fake_tp::current().seen_text, "The cat");
  EXPECT_EQ(data_.get_root(), nullptr);  // the call made the tree and took it down again
  EXPECT_EQ(fake_tp::current().live_trees, 0);
  ASSERT_EQ(parse("The cat"), 0);  // and again
}

TEST_F(PaperDriver, CodePageAndTerminator) {
  // The three-byte mark at the start is dropped and the three-byte quote becomes two bytes, so the
  // instance sees 2 + 7 = 9 bytes.
  ASSERT_EQ(parse("\xEF\xBB\xBF\xE2\x80\x9Cthe cat"), 0);  // a left double quote becomes GBK A1B0
  EXPECT_EQ(fake_tp::current().seen_text, "\xA1\xB0the cat");
  EXPECT_EQ(fake_tp::current().seen_size, 9);
  // The explicit length of 12 carries the zero byte and "more" into the string. The text is cut at
  // the zero, which leaves 7 bytes.
  ASSERT_EQ(parse(std::string("the cat\0more", 12)), 0);
  EXPECT_EQ(fake_tp::current().seen_text, "the cat");
  EXPECT_EQ(fake_tp::current().seen_size, 7);
  EXPECT_EQ(parse("\xEF\xBB\xBF\xC3"), 28682);  // incomplete UTF-8
}

TEST_F(PaperDriver, CategoryMapping) {
  // The two lists are matched by position, and for a category listed twice the first match counts.
  world_.vars.pt_user = "read_sentence|read_sentence";
  world_.vars.pt_engine = "pt_content|pt_word";
  ASSERT_EQ(parse("the cat"), 0);
  char type[64] = {};
  int n = 64;
  ASSERT_EQ(textproc_.get_param("parser_type", type, &n), 0);
  EXPECT_EQ(std::string(type, n), "pt_content");  // the first position
  // A category missing from the user list gives 6. Lists of different lengths, two names against
  // one below, give 23.
  EXPECT_EQ(parse("the cat", "read_word"), 6);
  world_.vars.pt_engine = "pt_content";
  EXPECT_EQ(parse("the cat"), 23);
  // Only the first parse reached the instance; both mapping errors are found before it runs.
  EXPECT_EQ(fake_tp::current().runs, 1);
}

TEST_F(PaperDriver, UnsupportedWordsStandAsWholeWordsOnly) {
  // The blanks around the word are ignored, and so is the empty item after the bar, since texts
  // without "abc" as a word still pass.
  world_.vars.unsupport_word = " abc |";
  const struct {
    const char* text;
    int code;
  } cases[] = {{"the abc.", 28708}, {"(abc) cat", 28708}, {"abc", 28708}, {"abcd cat", 0}, {"xabc", 0}, {"ABC", 0}};
  for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.code) << c.text;
}

TEST_F(PaperDriver, EmptyTreeFailsBeforeAnyOutput) {
  fake_tp::current().paper = "root\tpaper\n";
  EXPECT_EQ(parse("the cat"), 28682);
  // Neither the fill byte nor the capacity has changed, so a caller's buffer is untouched when the
  // tree is empty.
  EXPECT_EQ(bin_[0], '\xAA');
  EXPECT_EQ(bin_size_, 4096);
  EXPECT_EQ(fake_tp::current().live_trees, 0);
}

TEST_F(PaperDriver, AnExistingTreeKeepsItsRootAndItemsOnlyThePaperNodeGoes) {
  DOMElement* root = nullptr;
  // With a root already present, the call must work inside that tree and give back the same root,
  // not take it down as it does with a tree of its own.
  ASSERT_EQ(data_.create_root("eval", &root, &world_.heap), 0);
  const char* items[] = {"eval\\item"};
  ASSERT_EQ(data_.set_items(items, 1), 0);
  ASSERT_EQ(parse("the cat"), 0);
  EXPECT_EQ(data_.get_root(), root);
  ASSERT_NE(data_.current_item(), nullptr);
  EXPECT_EQ(data_.find_by_path("NODE_PAPER", data_.current_item()), nullptr);
  EXPECT_EQ(parse("the cat"), 0);  // no content left behind on the node
}

TEST_F(PaperDriver, InstanceFailuresRunTheCleanUp) {
  pexapi_test::test_log log;
  fake_tp::current().never_ready = true;
  // The call returns 0x80000000 although the logged code is 0x0, so the log line alone doesn't
  // show the result.
  EXPECT_EQ(parse("the cat"), static_cast<int>(0x80000000u));
  EXPECT_EQ(bin_size_, 4096);
  EXPECT_EQ(words_size_, 256);
  EXPECT_NE(log.text().find("pxe_utility::parse_paper textproc prepare failed! Err[0x0]."), std::string::npos);
  fake_tp::current().never_ready = false;
  // A failure at each of these steps must come back unchanged as 0x41 and leave neither a data
  // tree nor a live paper tree.
  for (const char* step : {"init", "ready", "first_run", "get_param"}) {
    fake_tp::current().failures = {{step, 0x41}};
    EXPECT_EQ(parse("the cat"), 0x41) << step;
    EXPECT_EQ(data_.get_root(), nullptr) << step;
    EXPECT_EQ(fake_tp::current().live_trees, 0) << step;
  }
  fake_tp::current().failures.clear();
  // Every parse since the log was opened has failed, so this closing line comes from a failing
  // call.
  EXPECT_NE(log.text().find("::pxeParsePaper End."), std::string::npos);
  // Without a text buffer the clean-up still runs, so the next parse finds no paper node.
  ctx_->heap = nullptr;
  EXPECT_EQ(parse("the cat"), 513);
  ctx_->heap = &world_.heap;
  EXPECT_EQ(parse("the cat"), 0);
}

}  // namespace
