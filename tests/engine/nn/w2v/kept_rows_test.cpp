// The rows a pass keeps for a head of its own (pass_options::keep_layer): the last layer's rows
// through the letter head give the pass's own posteriors, in one window and across windows; an
// earlier layer's rows are other rows of the same shape; a layer the network lacks is refused; a
// stream keeps them as its windows run early, again at the end or at the end only; a remembered
// pass answers only a pass that asks for the same rows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "engine/nn/w2v/pass_memo.h"
#include "engine/nn/w2v/stream_pass.h"
#include "engine/nn/w2v/w2v_model.h"
#include "tests/engine/nn/w2v/testutil/tiny_model.h"

namespace {

std::vector<float> noise(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> d(0.0f, 0.3f);
  std::vector<float> x(n);
  for (float& v : x) v = d(rng);
  return x;
}

// The letter head over kept rows: log-softmax(rows W^T + b), the largest difference from the
// pass's posteriors.
double head_difference(const w2v::letter_posteriors& p, const w2v::testutil::tiny_weights& w) {
  const auto& W = w.at("lm_head.weight");
  const auto& b = w.at("lm_head.bias");
  const int V = static_cast<int>(W.shape[0]), H = static_cast<int>(W.shape[1]);
  double most = 0;
  for (int t = 0; t < p.frames; ++t) {
    std::vector<double> z(V);
    double m = -INFINITY;
    for (int v = 0; v < V; ++v) {
      double s = b.values[v];
      for (int k = 0; k < H; ++k) s += double(W.values[static_cast<std::size_t>(v) * H + k]) * p.hidden_row(t)[k];
      z[v] = s;
      m = std::max(m, s);
    }
    double sum = 0;
    for (double v : z) sum += std::exp(v - m);
    for (int v = 0; v < V; ++v) most = std::max(most, std::abs(z[v] - m - std::log(sum) - p.row(t)[v]));
  }
  return most;
}

struct folder {
  std::string path = (std::filesystem::temp_directory_path() / ("w2v_kept_" + std::to_string(getpid()))).string();
  ~folder() { std::filesystem::remove_all(path); }
};

TEST(W2vKeptRows, TheLastLayersRowsGiveThePassesOwnPosteriorsInOneWindowAndAcrossWindows) {
  folder f;
  const w2v::testutil::tiny_shape shape;
  const w2v::testutil::tiny_weights weights = w2v::testutil::write_tiny_model(f.path, shape, 5);
  w2v::load_options windows;
  windows.chunk_frames = 20;
  windows.context_frames = 6;
  std::string error;
  for (const w2v::load_options& o : {w2v::load_options{}, windows}) {
    SCOPED_TRACE(o.chunk_frames);
    auto net = w2v::model::load(f.path, o, &error);
    ASSERT_TRUE(net) << error;
    const std::vector<float> x = noise(57 * 20 + 40, 3);  // 57 frames: three windows of the second form
    w2v::pass_options how;
    how.threads = 2;
    how.keep_layer = shape.layers;
    w2v::letter_posteriors last, first, none;
    ASSERT_EQ(net->forward_with(x.data(), x.size(), how, &last, &error), w2v::forward_ok) << error;
    ASSERT_EQ(last.row_layer, shape.layers);
    ASSERT_EQ(last.row_width, shape.hidden);
    ASSERT_EQ(last.rows.size(), static_cast<std::size_t>(last.frames) * shape.hidden);
    EXPECT_LT(head_difference(last, weights), 1e-4);
    how.keep_layer = 1;
    ASSERT_EQ(net->forward_with(x.data(), x.size(), how, &first, &error), w2v::forward_ok) << error;
    ASSERT_EQ(first.rows.size(), last.rows.size());
    EXPECT_NE(first.rows, last.rows);
    EXPECT_EQ(first.logprob, last.logprob);
    // An answer too short for a frame: no rows, but the layer named (a head reads it as empty).
    how.keep_layer = 1;
    w2v::letter_posteriors shortest;
    ASSERT_EQ(net->forward_with(x.data(), 30, how, &shortest, &error), w2v::forward_ok) << error;
    EXPECT_EQ(shortest.frames, 0);
    EXPECT_EQ(shortest.row_layer, 1);
    EXPECT_TRUE(shortest.rows.empty());
    how.keep_layer = 0;
    ASSERT_EQ(net->forward_with(x.data(), x.size(), how, &none, &error), w2v::forward_ok) << error;
    EXPECT_TRUE(none.rows.empty());
    EXPECT_EQ(none.row_layer, 0);
    for (int bad : {-1, shape.layers + 1}) {
      how.keep_layer = bad;
      w2v::letter_posteriors out = last;
      EXPECT_EQ(net->forward_with(x.data(), x.size(), how, &out, &error), w2v::forward_bad_call);
      EXPECT_NE(error.find("layer"), std::string::npos) << error;
      EXPECT_TRUE(out.rows.empty());
      EXPECT_EQ(out.frames, 0);
    }
  }
}

TEST(W2vKeptRows, AStreamKeepsTheRowsOfItsWindows) {
  folder f;
  const w2v::testutil::tiny_shape shape;
  const w2v::testutil::tiny_weights weights = w2v::testutil::write_tiny_model(f.path, shape, 5);
  std::string error;
  auto net = w2v::model::load(f.path, &error);
  ASSERT_TRUE(net) << error;
  const std::vector<float> x = noise(90 * 20 + 40, 6);  // 90 frames: early windows and a last one
  w2v::stream_options cut;
  cut.chunk_frames = 20;
  cut.context_frames = 6;
  struct stream_case {
    const char* what;
    double drift;
    bool early_features;
    std::size_t piece;
  };
  const stream_case cases[] = {
      {"early windows kept", 1e9, false, 137},
      {"every early window again at the end", 0.0, false, 137},
      {"the front end as the audio comes", 1e9, true, 61},
      {"one piece: one whole pass at the end", 1e9, false, x.size()},
  };
  for (const stream_case& c : cases) {
    SCOPED_TRACE(c.what);
    cut.drift = c.drift;
    cut.early_features = c.early_features;
    w2v::pass_options how;
    how.threads = 2;
    how.keep_layer = shape.layers;
    std::unique_ptr<w2v::stream_pass> s = net->open_stream(how, cut);
    for (std::size_t at = 0; at < x.size(); at += c.piece)
      ASSERT_EQ(s->append(x.data() + at, std::min(c.piece, x.size() - at), &error), w2v::forward_ok) << error;
    w2v::letter_posteriors out;
    ASSERT_EQ(s->finish(&out, &error), w2v::forward_ok) << error;
    ASSERT_EQ(out.row_layer, shape.layers);
    ASSERT_EQ(out.rows.size(), static_cast<std::size_t>(out.frames) * shape.hidden);
    EXPECT_LT(head_difference(out, weights), 1e-4);
  }
  w2v::pass_options bad;
  bad.keep_layer = shape.layers + 1;
  for (std::size_t piece : {std::size_t{137}, x.size()}) {
    std::unique_ptr<w2v::stream_pass> s = net->open_stream(bad, cut);
    for (std::size_t at = 0; at < x.size(); at += piece)
      ASSERT_EQ(s->append(x.data() + at, std::min(piece, x.size() - at), &error), w2v::forward_ok) << error;
    w2v::letter_posteriors out;
    EXPECT_EQ(s->finish(&out, &error), w2v::forward_bad_call) << piece;
    EXPECT_NE(error.find("layer"), std::string::npos) << error;
  }
}

TEST(W2vKeptRows, ARememberedPassAnswersOnlyTheSameRows) {
  folder f;
  const w2v::testutil::tiny_shape shape;
  w2v::testutil::write_tiny_model(f.path, shape, 5);
  std::string error;
  auto net = w2v::model::load(f.path, &error);
  ASSERT_TRUE(net) << error;
  w2v::pass_memo memo(std::move(net));
  const std::vector<float> x = noise(2000, 4);
  w2v::pass_options how;
  w2v::letter_posteriors a, b;
  ASSERT_EQ(memo.forward_with(x.data(), x.size(), how, &a, &error), w2v::forward_ok) << error;
  how.keep_layer = 2;
  ASSERT_EQ(memo.forward_with(x.data(), x.size(), how, &b, &error), w2v::forward_ok) << error;
  EXPECT_EQ(memo.runs(), 2u);
  EXPECT_TRUE(a.rows.empty());
  EXPECT_FALSE(b.rows.empty());
  ASSERT_EQ(memo.forward_with(x.data(), x.size(), how, &a, &error), w2v::forward_ok) << error;
  EXPECT_EQ(memo.runs(), 2u);
  EXPECT_EQ(a.rows, b.rows);
}

}  // namespace
