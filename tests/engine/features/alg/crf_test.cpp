// The linear-chain CRF (model image, lattice, tagger) and the free-text taggers over two
// binary-data resources of model images.
#include "engine/features/alg/crf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/features/alg/crf_helper.h"
#include "tests/engine/features/alg/testutil_crf.h"
#include "engine/res/lexical/data_res.h"

namespace crf_test {

using strings = std::vector<std::string>;

// Two labels, the word's unigram, the previous word with the word, and the label bigram.
alg::crf_model small_model() {
  alg::crf_model m;
  m.columns = 1;
  m.labels = {"A", "B"};
  m.template_texts = {"U00:%x[0,0]", "U01:%x[-1,0]/%s[0,0,2]", "B"};
  EXPECT_TRUE(m.compile());
  const float w[] = {1.5f, -0.5f,                  // U00:x
                     -1.0f, 2.0f,                  // U00:y
                     0.3f, 0.1f,                   // U01:_B-1/x
                     0.2f, -0.7f,                  // U01:x/y (suffix of "y" is "y")
                     0.4f, -1.2f, 0.9f, 0.1f};     // B: AA AB BA BB
  m.weights.assign(std::begin(w), std::end(w));
  m.features = {{"U00:x", 0}, {"U00:y", 2}, {"U01:_B-1/x", 4}, {"U01:x/y", 6}, {"B", 8}};
  return m;
}

TEST(Crf, TemplatesExpandWithBoundsAndSuffixes) {
  alg::crf_template t;
  ASSERT_TRUE(t.parse("U05:%x[-1,0]|%x[1,1]|%s[0,0,3]", 2));
  const alg::crf_tokens tokens = {{"walking", "VB"}, {"home", "NN"}};
  EXPECT_EQ(t.expand(tokens, 0), "U05:_B-1|NN|ing");
  EXPECT_EQ(t.expand(tokens, 1), "U05:walking|_B+1|ome");
  for (const char* bad : {"", "X0:%x[0,0]", "U0:%x[0,2]", "U0:%x[0", "U0:%y[0,0]", "U0:%s[0,0]", "U0:%x[9,0]", "U"})
    EXPECT_FALSE(t.parse(bad, 2)) << bad;
  EXPECT_TRUE(t.parse("B", 2));
}

// The lattice against every label sequence of a three-token input, enumerated.
TEST(Crf, ViterbiAndMarginalsAgreeWithEnumeration) {
  const alg::crf_model m = small_model();
  const alg::crf_tokens tokens = {{"x"}, {"y"}, {"x"}};
  alg::crf_lattice lat;
  lat.build(m, tokens);
  lat.forward_backward();
  double z = -std::numeric_limits<double>::infinity();
  double best = z;
  std::vector<int> best_seq;
  double marg[3][2] = {};
  for (int code = 0; code < 8; ++code) {
    const std::vector<int> seq = {code & 1, (code >> 1) & 1, (code >> 2) & 1};
    const double s = lat.path_score(seq);
    z = std::max(z, s) + std::log1p(std::exp(std::min(z, s) - std::max(z, s)));
    if (s > best) {
      best = s;
      best_seq = seq;
    }
  }
  for (int code = 0; code < 8; ++code) {
    const std::vector<int> seq = {code & 1, (code >> 1) & 1, (code >> 2) & 1};
    const double p = std::exp(lat.path_score(seq) - z);
    for (int t = 0; t < 3; ++t) marg[t][seq[static_cast<std::size_t>(t)]] += p;
  }
  EXPECT_NEAR(lat.log_z(), z, 1e-9);
  EXPECT_EQ(lat.viterbi(), best_seq);
  for (std::size_t t = 0; t < 3; ++t)
    for (int y = 0; y < 2; ++y) EXPECT_NEAR(lat.marginal(t, y), marg[t][y], 1e-9) << t << " " << y;
  // The first token's score holds U00:x and U01:_B-1/x; the path A B A adds their weights.
  EXPECT_NEAR(lat.path_score({0, 1, 0}), 1.5 + 0.3 + 2.0 - 0.7 + 1.5 - 1.2 + 0.9, 1e-6);
}

TEST(Crf, ImagesReadBackAndDamagedOnesAreRefused) {
  const alg::crf_model m = small_model();
  const std::vector<std::uint8_t> image = m.image();
  alg::crf_model back;
  std::string why;
  ASSERT_TRUE(alg::crf_model::read(image.data(), image.size(), &back, &why)) << why;
  EXPECT_EQ(back.labels, m.labels);
  EXPECT_EQ(back.template_texts, m.template_texts);
  EXPECT_EQ(back.features, m.features);
  EXPECT_EQ(back.weights, m.weights);
  EXPECT_EQ(back.image(), image);

  auto with = [&](auto change) {
    alg::crf_model c = small_model();
    change(c);
    return c.image();
  };
  std::vector<std::uint8_t> bad_magic = image;
  bad_magic[0] = 'X';
  std::vector<std::uint8_t> trailing = image;
  trailing.push_back(0);
  std::vector<std::uint8_t> huge_count = image;
  huge_count[12] = 0xff;  // the label count
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"not a model", bad_magic},
      {"cut short", std::vector<std::uint8_t>(image.begin(), image.end() - 3)},
      {"bytes after the weights", trailing},
      {"a label count beyond the bytes", huge_count},
      {"a feature's weights beyond the weights", with([](alg::crf_model& c) { c.features["U00:z"] = 11; })},
      {"a bigram feature's weights beyond the weights", with([](alg::crf_model& c) { c.features["B"] = 9; })},
      {"a template that does not parse", with([](alg::crf_model& c) { c.template_texts.push_back("U9:%x[0,3]"); })},
      {"a feature of no kind", with([](alg::crf_model& c) { c.features["Q"] = 0; })},
      {"no labels", with([](alg::crf_model& c) { c.labels.clear(); })},
      {"a weight that is not a number", with([](alg::crf_model& c) { c.weights[3] = std::nanf(""); })},
  };
  for (const auto& c : cases) {
    alg::crf_model out;
    out.labels = {"stale"};
    EXPECT_FALSE(alg::crf_model::read(c.bytes.data(), c.bytes.size(), &out, &why)) << c.what;
    EXPECT_TRUE(out.labels.empty()) << c.what;
  }
}


// Part of speech: "x" is A, "y" is B; boundaries over word and tag: the word "end" tagged "A"
// ends a sentence, tagged "B" it does not, other words do not; a model of the one label "." gives every word the
// marginal 1 exactly.
struct taggers {
  sres::test::temp_folder dir;
  std::unique_ptr<sres::binary_data_res> pos, bound, bound_no_dot, bound_one, junk;
  std::unique_ptr<sres::binary_data_res> res_of(const std::vector<std::uint8_t>& bytes) {
    auto r = crf_testutil::data_res_of(dir, "m" + std::to_string(++made), bytes);
    EXPECT_NE(r, nullptr);
    return r;
  }
  int made = 0;
  explicit taggers(const char* boundary_first = "O") {
    pos = res_of(small_model().image());
    alg::crf_model b;
    b.columns = 2;
    b.labels = {boundary_first, ".end"};
    b.template_texts = {"U00:%x[0,0]", "U01:%x[0,1]"};
    EXPECT_TRUE(b.compile());
    b.features = {{"U00:end", 0}, {"U01:A", 2}, {"U01:B", 4}};
    b.weights = {0.0f, 12.0f, 0.0f, -6.0f, 0.0f, -30.0f};
    bound = res_of(b.image());
    b.labels = {"S", "O"};  // no label beginning with '.': label 0 ("S") is the boundary
    b.weights = {12.0f, 0.0f, -6.0f, 0.0f, -30.0f, 0.0f};
    bound_no_dot = res_of(b.image());
    b.labels = {"."};
    b.features.clear();
    b.weights.clear();
    bound_one = res_of(b.image());
    junk = res_of({'n', 'o', 'p', 'e'});
  }
};

TEST(CrfHelper, TagsAndBoundaries) {
  taggers t;
  crf_helper_impl crf;
  ASSERT_EQ(crf.init(t.pos.get(), t.bound.get()), 0);
  EXPECT_TRUE(crf.inited());
  strings tags = {"kept"};
  EXPECT_EQ(crf_pos_tagging(&crf, {"x", "y", "y"}, &tags), 0);
  EXPECT_EQ(tags, (strings{"kept", "A", "B", "B"}));  // appended, not cleared

  std::vector<int> ends = {-1};
  EXPECT_EQ(crf_sent_boundary_tagging(&crf, {"a", "end", "b", "end"}, {"A", "A", "B", "A"}, &ends, 0.5), 0);
  EXPECT_EQ(ends, (std::vector<int>{-1, 1, 3}));
  ends.clear();
  EXPECT_EQ(crf.sent_boundary_tagging({"end", "a", "b"}, {"B", "A", "B"}, &ends, 0.4), 0);
  EXPECT_TRUE(ends.empty());  // the tag column counts

  // A marginal equal to the threshold is no boundary; just below it, every word is.
  crf_helper_impl one;
  ASSERT_EQ(one.init(t.pos.get(), t.bound_one.get()), 0);
  ends.clear();
  EXPECT_EQ(one.sent_boundary_tagging({"a", "b"}, {"A", "B"}, &ends, 1.0), 0);
  EXPECT_TRUE(ends.empty());
  EXPECT_EQ(one.sent_boundary_tagging({"a", "b"}, {"A", "B"}, &ends, 0.999), 0);
  EXPECT_EQ(ends, (std::vector<int>{0, 1}));

  // No label beginning with '.': label 0.
  crf_helper_impl no_dot;
  ASSERT_EQ(no_dot.init(t.pos.get(), t.bound_no_dot.get()), 0);
  ends.clear();
  EXPECT_EQ(no_dot.sent_boundary_tagging({"end", "a"}, {"A", "A"}, &ends, 0.5), 0);
  EXPECT_EQ(ends, (std::vector<int>{0}));
}

TEST(CrfHelper, Codes) {
  taggers t;
  crf_helper_impl crf;
  ASSERT_EQ(crf.init(t.pos.get(), t.bound.get()), 0);
  strings tags;
  std::vector<int> ends;
  // An empty list: 0, nothing appended.
  EXPECT_EQ(crf.pos_tagging({}, &tags), 0);
  EXPECT_EQ(crf.sent_boundary_tagging({}, {}, &ends, 0.5), 0);
  EXPECT_TRUE(tags.empty());
  EXPECT_TRUE(ends.empty());
  // Lengths differ: 7.
  EXPECT_EQ(crf.sent_boundary_tagging({"a", "b"}, {"A"}, &ends, 0.5), 7);
  // Lines over 266 characters are refused, not cut: 7.
  EXPECT_EQ(crf.pos_tagging({std::string(267, 'w')}, &tags), 7);
  EXPECT_EQ(crf.pos_tagging({std::string(266, 'w')}, &tags), 0);
  EXPECT_EQ(crf.sent_boundary_tagging({std::string(265, 'w')}, {"AB"}, &ends, 0.5), 7);
  EXPECT_EQ(crf.sent_boundary_tagging({std::string(264, 'w')}, {"AB"}, &ends, 0.5), 0);
  // A word the tagger cannot read as one column: FAIL.
  EXPECT_EQ(crf.pos_tagging({"two words"}, &tags), static_cast<int>(0x80000000));
  EXPECT_EQ(crf.pos_tagging({""}, &tags), static_cast<int>(0x80000000));
  EXPECT_TRUE(ends.empty());

  // Missing resources and images that are no model: 1294; nothing usable after (17).
  crf_helper_impl none;
  EXPECT_EQ(none.pos_tagging({"x"}, &tags), 17);
  EXPECT_EQ(none.init(t.pos.get(), nullptr), 1294);
  EXPECT_EQ(none.pos_tagging({"x"}, &tags), 17);  // the part-of-speech resource was not stored
  EXPECT_EQ(none.init(nullptr, t.bound.get()), 1294);
  EXPECT_EQ(none.init(t.junk.get(), t.bound.get()), 1294);
  EXPECT_EQ(none.init(t.pos.get(), t.junk.get()), 1294);
  EXPECT_FALSE(none.inited());
  EXPECT_EQ(crf_pos_tagging(nullptr, {"x"}, &tags), 17);
}

}  // namespace crf_test
