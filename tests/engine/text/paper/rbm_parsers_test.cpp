// The RBM model and word-weight parsers: blocks of model and weight texts, the format errors with
// their messages, values out of range, and placing a block in the binary paper's directory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/text/paper/binary_paper_layout.h"
#include "engine/text/paper/rbm_parsers.h"
#include "tests/engine/text/paper/testutil/content_node.h"

namespace {

// The integer's four bytes are copied as they lie in memory. The explicit length matters, because
// small values contain zero bytes that would otherwise end the string.
std::string i32(std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string f32(float v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// Serializes an object the way a caller would: ask for the size, offer a buffer one byte larger,
// then cut the result to the length that serialize reports. The length goes in as capacity and
// comes back as the bytes written.
template <class T>
std::string block_of(T& object) {
  std::int32_t size = 0;
  EXPECT_EQ(object.get_serialize_size(&size), 0);
  std::string out(static_cast<std::size_t>(size) + 1, '\0');
  std::int32_t length = size + 1;
  EXPECT_EQ(object.serialize(out.data(), &length), 0);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

TEST(RbmModel, ThreeWordsTwoRowsTwoBiases) {
  seri::rbm_ww_res res;
  // The first line holds the words; blank lines and carriage returns are ignored. The remaining
  // lines are halved: of these four, the first two are weight rows and the last two are biases.
  ASSERT_EQ(tree_node_parser_rbm_model::structure_rbm_ww_res("good  bad\tfine\n\n1 2 3\r\n4 5 6\n0.5\n-1\n", &res), 0);
  const std::string words = i32(4) + "good" + i32(3) + "bad" + i32(4) + "fine";
  // Each row starts with its size in bytes, 3 values of 4 bytes, which makes 12.
  const std::string rows = i32(12) + f32(1) + f32(2) + f32(3) + i32(12) + f32(4) + f32(5) + f32(6);
  const std::string biases = f32(0.5f) + f32(-1);
  EXPECT_EQ(rows.size(), 2u * (4 + 12));
  // Sizes nest: the rows take 32 bytes and the biases 8, each behind its own size, so the model is
  // 4 + 32 + 4 + 8 = 48 bytes. The word list takes 23, and the whole block is 4 + 23 + 4 + 48 = 79
  // bytes.
  const std::string model = i32(static_cast<std::int32_t>(rows.size())) + rows + i32(8) + biases;
  EXPECT_EQ(block_of(res), i32(static_cast<std::int32_t>(words.size())) + words +
                               i32(static_cast<std::int32_t>(model.size())) + model);
}

TEST(RbmModel, EmptyTextGivesTheSixteenByteBlock) {
  seri::rbm_ww_res res;
  ASSERT_EQ(tree_node_parser_rbm_model::structure_rbm_ww_res("", &res), 0);
  // No words gives size 0. The model still takes 8 bytes, because the sizes of its empty rows and
  // empty biases are written too.
  EXPECT_EQ(block_of(res), i32(0) + i32(8) + i32(0) + i32(0));
}

TEST(RbmModel, FormatErrorsLogTheirMessageAndGive28693) {
  // A valid text has one word line plus as many bias lines as rows, so its line count is odd:
  // "even line count" has one word line, two rows and a single bias. 1e39 is a valid number but
  // lies above the largest float, about 3.4e38.
  struct row {
    const char* what;
    const char* text;
    const char* message;
  } rows[] = {
      {"word line only", "a b c\n", "param formal is illegal"},
      {"even line count", "a b c\n1 2 3\n4 5 6\n1\n", "is not even number!"},
      {"a long row", "a b c\n1 2 3\n4 5 6 7\n1\n2\n", "param formal is illegal"},
      {"4 values for 3 words", "a b c\n1 2 3 4\n5\n", "mismatching!"},
      {"a two-value bias", "a b c\n1 2 3\n1 2\n", "param formal is illegal"},
      {"beyond a float", "a b c\n1 2 1e39\n5\n", "param formal is illegal"},
      {"not a number", "a b c\n1 2 nan\n5\n", "param formal is illegal"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new log for each row keeps a message of an earlier row from satisfying this one.
    pexapi_test::test_log log;
    seri::rbm_ww_res res;
    EXPECT_EQ(tree_node_parser_rbm_model::structure_rbm_ww_res(r.text, &res), 28693);
    EXPECT_NE(log.text().find(std::string("tree_node_parser_rbm_model::structure_rbm_ww_res")), std::string::npos);
    EXPECT_NE(log.text().find(r.message), std::string::npos);
  }
}

TEST(RbmModel, ValuesAreTheirNumericStart) {
  seri::rbm_ww_res res;
  // A value is read as far as it is numeric: "3abc" gives 3, and "abc", with no number at its
  // start, gives 0 without an error. Only values such as nan or those beyond a float are refused.
  ASSERT_EQ(tree_node_parser_rbm_model::structure_rbm_ww_res("a\n3abc\nabc\n", &res), 0);
  EXPECT_EQ(res.model.weights.items[0].items, std::vector<float>{3.0f});
  EXPECT_EQ(res.model.biases.items, std::vector<float>{0.0f});
}

TEST(RbmModel, SerializeChecksItsBuffer) {
  pexapi_test::test_log log;
  seri::rbm_ww_res res;
  // One word of one letter makes the 21 bytes in the message: 4 for the list size, 4 + 1 for the
  // word, 4 for the model size and 8 for the empty model.
  res.words.items = {"a"};
  std::int32_t length = 100;
  // The length of 100 would be enough, so the null buffer alone causes 516.
  EXPECT_EQ(res.serialize(nullptr, &length), 516);
  char buf[8];
  length = 8;
  EXPECT_EQ(res.serialize(buf, &length), 6);
  length = 4;
  EXPECT_EQ(res.model.serialize(buf, &length), 6);
  const std::string text = log.text();
  EXPECT_NE(text.find("seri::rbm_ww_res::serialize-->buf is NULL!"), std::string::npos);
  EXPECT_NE(text.find("seri::rbm_ww_res::serialize buf_len(8) < size(21)"), std::string::npos);
  EXPECT_NE(text.find("seri::rbm_model::serialize buf_len(4) < size(8)"), std::string::npos);
}

TEST(RbmWeights, LinesOfValues) {
  seri::float_arr v;
  ASSERT_EQ(tree_node_parser_rbm_ww::structure_weights("0.25\n\n-2x\n", &v), 0);
  EXPECT_EQ(v.items, (std::vector<float>{0.25f, -2.0f}));
  seri::float_arr inf;
  // A weight beyond a float gives 0x80000000 here, whereas the model parser answers 28693 for the
  // same kind of value.
  EXPECT_EQ(tree_node_parser_rbm_ww::structure_weights("1\n-1e40\n", &inf), static_cast<int>(0x80000000));
}

TEST(RbmWordWeight, PairsInLineOrder) {
  std::vector<std::pair<std::string, float>> out;
  // A repeated word is not merged: both "cat" lines stay, in their places. A blank or a tab may
  // separate word and weight.
  ASSERT_EQ(tree_node_parser_rbm_model::structure_word_weight("cat 0.5\r\ndog\t2\ncat 1\n", &out), 0);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], (std::pair<std::string, float>{"cat", 0.5f}));
  EXPECT_EQ(out[2], (std::pair<std::string, float>{"cat", 1.0f}));
  pexapi_test::test_log log;
  EXPECT_EQ(tree_node_parser_rbm_model::structure_word_weight("cat 0.5 extra\n", &out), 28693);
  EXPECT_NE(log.text().find("lines format is illegal - \"cat 0.5 extra\""), std::string::npos);
}

TEST(RbmTable, ThirtyNineRowsInOrder) {
  std::size_t n = 0;
  const rbm_table_row* rows = rbm_table_rows(&n);
  ASSERT_EQ(n, 39u);
  int models = 0;
  // The model flag counts as 0 or 1, so the sum is the number of model rows; the others are weight
  // rows.
  for (std::size_t i = 0; i < n; ++i) models += rows[i].model;
  EXPECT_EQ(models, 9);
  EXPECT_STREQ(rbm_table_find("rbm_ww_tri_lso_2")->resource, "rbm_ww_t_lso_res_2");
  EXPECT_STREQ(rbm_table_find("rbm_ww_uni_ww_pron")->resource, "rbm_ww_u_ww_pron_res");
  // The name must match as a whole: "rbm_ww_uni" begins several listed names but is not one
  // itself.
  EXPECT_EQ(rbm_table_find("rbm_ww_uni"), nullptr);
}

// ---- the parsers on a node and the binary paper -------------------------------------------------------

class RbmParsers : public ::testing::Test {
 protected:

  // A binary paper buffer with a head and the directory entries named.
  std::vector<char> paper(const std::vector<std::string>& entries, std::int32_t* position) {
    // The zero fill ends each copied name and leaves the other fields of its record at zero until
    // a parser writes them.
    std::vector<char> buf(1024, 0);
    // The records follow the head without gaps, and position is set just behind the last one,
    // where the first block goes. With two entries that is the head size plus two record sizes.
    const std::int32_t count = static_cast<std::int32_t>(entries.size());
    std::memcpy(buf.data() + paper_bin::k_entry_count_offset, &count, 4);
    for (std::size_t i = 0; i < entries.size(); ++i)
      std::memcpy(buf.data() + paper_bin::k_head_size + i * paper_bin::k_entry_size, entries[i].c_str(),
                  entries[i].size());
    *position = paper_bin::k_head_size + count * paper_bin::k_entry_size;
    return buf;
  }

  paper_test::content_node node_;
};

TEST_F(RbmParsers, WeightElementPlacesItsBlockUnderItsResourceName) {
  tree_node_parser_rbm_ww p;
  node_.bind(&p, "rbm_ww_bi_ww_lr", "1\n2\n");
  ASSERT_EQ(p.process(), 0);
  EXPECT_EQ(p.res_name(), "rbm_ww_b_ww_lr_res");
  EXPECT_EQ(p.bin_size(), 8);

  std::int32_t pos = 0;
  // The wanted record is the second, so the search has to go past NEW_WORDS and fill in the right
  // one.
  std::vector<char> buf = paper({"NEW_WORDS", "rbm_ww_b_ww_lr_res"}, &pos);
  std::int32_t head_pos = 0;
  std::vector<char> head(100, 0);
  ASSERT_EQ(p.out_to_head(head.data(), 100, &head_pos), 0);
  EXPECT_STREQ(head.data(), "rbm_ww_b_ww_lr_res");
  const std::int32_t start = pos;
  // The limit must leave one byte beyond the 8-byte block: start + 8 fails with 36, start + 9
  // succeeds. The failed call leaves the position and the block as they were, so the same parser
  // can try again.
  EXPECT_EQ(p.out_to_bin(buf.data(), start + 8, &pos), 36);
  ASSERT_EQ(p.out_to_bin(buf.data(), start + 9, &pos), 0);
  EXPECT_EQ(pos, start + 8);
  EXPECT_EQ(std::string(buf.data() + start, 8), f32(1) + f32(2));
  const char* entry = buf.data() + paper_bin::k_head_size + paper_bin::k_entry_size;
  // Behind the 64 bytes for the name, the record holds the block's offset from the start of the
  // paper and then its size.
  EXPECT_EQ(std::string(entry + 64, 8), i32(start) + i32(8));
  EXPECT_TRUE(p.bin().empty());  // handed over
  std::int32_t text_pos = 0;
  // The element adds nothing to the text output, so even a one-byte buffer is enough.
  EXPECT_EQ(p.out_to_text(buf.data(), 1, &text_pos), 0);
  EXPECT_EQ(text_pos, 0);
}

TEST_F(RbmParsers, ModelElementWithoutItsDirectoryRecordFails) {
  tree_node_parser_rbm_model p;
  node_.bind(&p, "rbm_ww_uni_rbm_1", "");
  ASSERT_EQ(p.process(), 0);
  EXPECT_EQ(p.res_name(), "rbm_ww_u_rbm_res_1");
  EXPECT_EQ(p.bin_size(), 16);
  pexapi_test::test_log log;
  std::int32_t pos = 0;
  // The directory name lacks the final "_1" of the wanted resource. A shorter name that matches
  // only the beginning doesn't count, so the block has no record and the call fails.
  std::vector<char> buf = paper({"NEW_WORDS", "rbm_ww_u_rbm_res"}, &pos);
  EXPECT_EQ(p.out_to_bin(buf.data(), 1024, &pos), 28693);
  EXPECT_NE(log.text().find("tree_node_parser_rbm_model::out_to_bin rbm_ww_uni_rbm_1 isn't in paper head !"),
            std::string::npos);
  // A count that claims more records than the buffer holds reads only those inside it.
  const std::int32_t huge = 1 << 30;
  std::memcpy(buf.data() + paper_bin::k_entry_count_offset, &huge, 4);
  EXPECT_EQ(p.out_to_bin(buf.data(), 1024, &pos), 28693);
}

TEST_F(RbmParsers, ModelFormatErrorFailsProcess) {
  tree_node_parser_rbm_model p;
  // Two lines are an even count, a row without its bias. The text parser's code comes back from
  // process unchanged.
  node_.bind(&p, "rbm_ww_uni_rbm", "a b\n1 2\n");
  EXPECT_EQ(p.process(), 28693);
  tree_node_parser_rbm_model missing;
  // This parser was never bound to a node, which gives 6 and not a format error.
  EXPECT_EQ(missing.process(), 6);
}

}  // namespace
