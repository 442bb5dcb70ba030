#include "engine/text/normalise/en_pos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/normalise/en_utterance.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/resource.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"
#include "tools/feres/enprosody.h"

namespace {

// Class rows of the fixtures.
constexpr std::uint8_t row_nn_vb = 13, row_prp = 29, row_vbd = 6, row_dt = 46, row_nn = 1;

// A trigram table in memory (16 bytes of head, then 34^3 costs, all `fill` unless set) with a stream
// over it that counts its reads.
struct trigram_case {
  fe_test::memory_file file;
  resource_record record{};
  fe_stream stream{};
  tfe_env env{};
  std::unique_ptr<utterance> u = std::make_unique<utterance>();

  explicit trigram_case(std::uint8_t fill, std::uint32_t size = en_tag_count * en_tag_count * en_tag_count) {
    file.bytes.assign(16 + size, fill);
    const std::uint32_t total = static_cast<std::uint32_t>(file.bytes.size());
    std::memcpy(file.bytes.data() + 8, &total, 4);
    resource_desc d = file.desc();
    resource_desc_init(&record, &d);
    stream_init(&stream, &record, 16, size);
    env.status = 1;
  }
  void set(int t2, int t1, int t0, std::uint8_t cost) { file.bytes[16 + (t2 * 34 + t1) * 34 + t0] = cost; }
  void words(const std::vector<std::uint8_t>& rows) {
    u->word_count = static_cast<int>(rows.size());
    for (std::size_t w = 0; w < rows.size(); ++w) u->words[w].tag = rows[w];
  }
  std::vector<int> tags() {
    std::vector<int> out;
    for (int w = 0; w < u->word_count; ++w) out.push_back(u->words[w].tag);
    return out;
  }
  void tag() {
    file.reads = 0;
    en_pos_tag(&env, &stream, u.get());
  }
};

TEST(en_pos, ClassesAndTagNames) {
  const std::uint8_t* t = nullptr;
  EXPECT_EQ(en_class_tags(0, &t), 0);
  EXPECT_EQ(t[0], 0);  // the tag a word of row 0 receives
  ASSERT_EQ(en_class_tags(79, &t), 3);  // named for four tags, holds three
  EXPECT_EQ(t[0], en_tag_jj);
  EXPECT_EQ(t[2], en_tag_rb);
  ASSERT_EQ(en_class_tags(142, &t), 4);
  EXPECT_EQ(t[3], en_tag_vbn);
  EXPECT_EQ(en_class_tags(143, &t), 0);
  EXPECT_STREQ(en_tag_name(en_tag_of), "SM_E_OF");
  EXPECT_STREQ(en_tag_name(33), "SM_E_WRB");
  EXPECT_EQ(en_tag_name(34), nullptr);
}

TEST(en_pos, UnambiguousWordsReadNoCost) {
  trigram_case c(50);
  c.words({row_prp, row_vbd, row_dt, row_nn, 0, 200});
  c.tag();
  EXPECT_EQ(c.file.reads, 0);
  EXPECT_EQ(c.tags(), (std::vector<int>{en_tag_prp, en_tag_vbd, en_tag_dt, en_tag_nn, 0, 0}));
  EXPECT_NE(c.env.status, 0);
}

TEST(en_pos, TheLastWordIsScoredAgainstTheBoundary) {
  for (bool noun : {true, false}) {
    trigram_case c(50);
    c.set(en_tag_dt, en_tag_nn, 0, noun ? 0 : 200);
    c.set(en_tag_dt, en_tag_vb, 0, noun ? 200 : 0);
    c.words({row_dt, row_nn_vb});
    c.tag();
    EXPECT_GT(c.file.reads, 0);
    EXPECT_EQ(c.tags(), (std::vector<int>{en_tag_dt, noun ? en_tag_nn : en_tag_vb}));
  }
}

TEST(en_pos, BackPointersChooseTheEarlierWordsOfARun) {
  // Only VB NN PRP is cheap: the first word's tag comes from the back pointer of the third.
  trigram_case c(50);
  c.set(en_tag_vb, en_tag_nn, en_tag_prp, 0);
  c.words({row_nn_vb, row_nn_vb, row_prp, row_nn_vb, row_dt});
  c.tag();
  EXPECT_EQ(c.tags(), (std::vector<int>{en_tag_vb, en_tag_nn, en_tag_prp, en_tag_nn, en_tag_dt}));
  // A run ending at the sentence end goes on into the boundary.
  c.set(en_tag_prp, en_tag_vb, 0, 0);
  c.words({row_prp, row_nn_vb});
  c.tag();
  EXPECT_EQ(c.tags(), (std::vector<int>{en_tag_prp, en_tag_vb}));
}

TEST(en_pos, RefusedBackPointersAndFailedReads) {
  // No room in the string pool: the run takes the first tags of its classes.
  trigram_case c(50);
  c.set(en_tag_vb, en_tag_nn, en_tag_prp, 0);
  c.u->pool_reset = utt_pool_size;
  c.words({row_nn_vb, row_nn_vb, row_prp, row_dt});
  c.tag();
  EXPECT_NE(c.env.status, 0);
  EXPECT_EQ(c.tags(), (std::vector<int>{en_tag_nn, en_tag_nn, en_tag_prp, en_tag_dt}));
  // A table too short: the status clears, the words tagged keep their tags, the others their rows.
  trigram_case s(50, 10);
  s.words({row_prp, row_nn_vb, row_dt});
  s.tag();
  EXPECT_EQ(s.env.status, 0);
  EXPECT_EQ(s.tags(), (std::vector<int>{en_tag_prp, row_nn_vb, row_dt}));
}

}  // namespace

namespace {

// A count file of order 3 over the tags dt, nn and vbp (a counted as vb) with every count 1 but
// (dt, dt, nn) = 9, written with the zero runs of the binary form.
std::vector<std::uint8_t> count_file(const std::vector<double>& values, const std::string& vocab = "dt nn vbp") {
  std::string head = "NgramBin_2 3\n" + vocab + " \n" + vocab + " \n";
  std::vector<std::uint8_t> out(head.begin(), head.end());
  for (double v : values) {
    std::uint64_t raw = 0;
    std::memcpy(&raw, &v, 8);
    for (int i = 7; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(raw >> (8 * i)));
  }
  return out;
}

TEST(en_pos, TrigramCostsFromBinaryCounts) {
  // 27 counts: one zero (written -2), (dt, dt, nn) = 9, (dt, dt, vbp) = 1, 23 zeros, then 1.
  std::vector<std::uint8_t> out;
  std::string error;
  ASSERT_TRUE(feres::en_trigram_bytes(count_file({-2, 9, 1, -24, 1}), out, error)) << error;
  ASSERT_EQ(out.size(), 34u * 34u * 34u);
  auto cost = [&](int t2, int t1, int t0) { return out[static_cast<std::size_t>((t2 * 34 + t1) * 34 + t0)]; };
  // After (dt, dt): nn counted 9 of 10, vb 1; add-one over 34 tags.
  EXPECT_EQ(cost(en_tag_dt, en_tag_dt, en_tag_nn), static_cast<int>(std::lround(-std::log(10.0 / 44) * 20)));
  EXPECT_EQ(cost(en_tag_dt, en_tag_dt, en_tag_vb), static_cast<int>(std::lround(-std::log(2.0 / 44) * 20)));
  EXPECT_EQ(cost(en_tag_dt, en_tag_dt, en_tag_cc), static_cast<int>(std::lround(-std::log(1.0 / 44) * 20)));
  // A context never seen: every tag 1/34.
  EXPECT_EQ(cost(en_tag_nn, en_tag_nn, en_tag_nn), static_cast<int>(std::lround(std::log(34.0) * 20)));
  EXPECT_EQ(feres::en_trigram_tag("vbp"), en_tag_vb);
  EXPECT_EQ(feres::en_trigram_tag("punc"), 0);
  EXPECT_EQ(feres::en_trigram_tag("ls"), 0);
  // Malformed files are refused with their reason.
  EXPECT_FALSE(feres::en_trigram_bytes(count_file({1, 2}), out, error));  // too few counts
  EXPECT_NE(error.find("counts"), std::string::npos);
  EXPECT_FALSE(feres::en_trigram_bytes(count_file({-100}), out, error));  // a run past the table
  EXPECT_FALSE(feres::en_trigram_bytes(count_file({1}, "dt xx"), out, error));
  EXPECT_NE(error.find("xx"), std::string::npos);
  const std::string bad = "Ngram_2 3\n";
  EXPECT_FALSE(feres::en_trigram_bytes(std::vector<std::uint8_t>(bad.begin(), bad.end()), out, error));
}

}  // namespace
