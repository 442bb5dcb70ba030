// The encoder against a double-precision pass written out here, on tiny generated models in the
// hub's layout; weights stored as F16; the refusals; several threads sharing one model.
#include "engine/nn/sbert/sbert_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "tests/engine/nn/sbert/testutil/tiny_sbert.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

using testutil::ScratchDir;
using testutil::WriteText;

using sbert::testutil::tiny_shape;
using w2v::testutil::tiny_weights;

// The reference pass in double precision from the weights as written.
std::vector<double> reference_vector(const tiny_weights& w, const tiny_shape& s, const std::vector<int>& ids) {
  // The heads split each row of h values evenly, so h must be a multiple of the head count: with h
  // 8 and 2 heads, dh is 4 and head 1 owns columns 4 to 7.
  const int n = static_cast<int>(ids.size()), h = s.hidden, dh = h / s.heads;
  // Returns a copy of the tensor's flat, row-major values, so callers below bind the result once
  // outside their loops.
  auto at = [&](const std::string& name) { return w.at(name).values; };
  using matrix = std::vector<std::vector<double>>;
  matrix x(n, std::vector<double>(h));
  const auto we = at("embeddings.word_embeddings.weight"), pe = at("embeddings.position_embeddings.weight"),
             te = at("embeddings.token_type_embeddings.weight");
  // Row 0 of the type table serves every token, since a lone sentence is one segment. Positions
  // count from 0. The flat index is row times h: with h 8, id 5 starts at element 40.
  for (int t = 0; t < n; ++t)
    for (int i = 0; i < h; ++i) x[t][i] = we[ids[t] * h + i] + pe[t * h + i] + te[i];
  // Normalises each row by itself, in place. The variance is divided by the full width, not width
  // minus one, and the 1e-12 sits inside the root, so a row of equal values comes out as the bias
  // instead of dividing by zero.
  auto layer_norm = [&](matrix& m, const std::string& p) {
    const auto g = at(p + ".weight"), b = at(p + ".bias");
    for (auto& row : m) {
      double mean = 0, var = 0;
      for (double v : row) mean += v;
      mean /= row.size();
      for (double v : row) var += (v - mean) * (v - mean);
      var /= row.size();
      for (std::size_t i = 0; i < row.size(); ++i) row[i] = (row[i] - mean) / std::sqrt(var + 1e-12) * g[i] + b[i];
    }
  };
  // Weights are stored output by input, so output o reads the k values from o * k on; the bias's
  // length gives the output width. The input is left alone and a new matrix returned, because x is
  // needed again for the other projections and for the residual sum. It reads in[0], so there must
  // be at least one row.
  auto linear = [&](const matrix& in, const std::string& p) {
    const auto W = at(p + ".weight"), B = at(p + ".bias");
    const std::size_t out = B.size(), k = in[0].size();
    matrix y(in.size(), std::vector<double>(out));
    for (std::size_t r = 0; r < in.size(); ++r)
      for (std::size_t o = 0; o < out; ++o) {
        double sum = B[o];
        for (std::size_t i = 0; i < k; ++i) sum += in[r][i] * W[o * k + i];
        y[r][o] = sum;
      }
    return y;
  };
  layer_norm(x, "embeddings.LayerNorm");
  // Each half of a layer adds its output to its own input and normalises after the sum.
  // Normalising before it would be a different network and no longer match.
  for (int l = 0; l < s.layers; ++l) {
    const std::string p = "encoder.layer." + std::to_string(l) + ".";
    const matrix q = linear(x, p + "attention.self.query"), k = linear(x, p + "attention.self.key"),
                 v = linear(x, p + "attention.self.value");
    matrix ctx(n, std::vector<double>(h, 0.0));
    // Every token attends to every other with no mask, as a single sentence has no padding. Each
    // head fills only its own dh columns of ctx, which leaves the heads' results side by side for
    // the output projection.
    for (int hd = 0; hd < s.heads; ++hd)
      for (int r = 0; r < n; ++r) {
        std::vector<double> e(n);
        double top = -1e300, sum = 0;
        for (int j = 0; j < n; ++j) {
          double d = 0;
          for (int i = 0; i < dh; ++i) d += q[r][hd * dh + i] * k[j][hd * dh + i];
          e[j] = d / std::sqrt(static_cast<double>(dh));
          top = std::max(top, e[j]);
        }
        // Softmax, with the largest score subtracted first so that the biggest exponential is 1
        // and none can overflow. Scores 2 and 0 become 1 and 0.135, the sum 1.135, the shares 0.88
        // and 0.12. e holds the undivided exponentials here; the division by sum comes in the next
        // loop.
        for (double& z : e) sum += (z = std::exp(z - top));
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < dh; ++i) ctx[r][hd * dh + i] += e[j] / sum * v[j][hd * dh + i];
      }
    matrix o = linear(ctx, p + "attention.output.dense");
    for (int r = 0; r < n; ++r)
      for (int i = 0; i < h; ++i) x[r][i] += o[r][i];
    layer_norm(x, p + "attention.output.LayerNorm");
    matrix f = linear(x, p + "intermediate.dense");
    // The exact GELU through erf, not the tanh approximation: 1 becomes 0.5 * (1 + 0.6827) =
    // 0.841.
    for (auto& row : f)
      for (double& z : row) z = 0.5 * z * (1.0 + std::erf(z / std::sqrt(2.0)));
    matrix y = linear(f, p + "output.dense");
    for (int r = 0; r < n; ++r)
      for (int i = 0; i < h; ++i) x[r][i] += y[r][i];
    layer_norm(x, p + "output.LayerNorm");
  }
  // The sentence's vector is the plain mean over all rows, the special tokens' included.
  std::vector<double> mean(h, 0.0);
  for (const auto& row : x)
    for (int i = 0; i < h; ++i) mean[i] += row[i] / n;
  // Scales to length 1: (3, 4) has nn 25 and becomes (0.6, 0.8).
  if (s.normalise) {
    double nn = 0;
    for (double m : mean) nn += m * m;
    for (double& m : mean) m /= std::sqrt(nn);
  }
  return mean;
}

// Vectors of different lengths start at 1e9, which fails the bounds used below, instead of being
// compared only over their common part.
double largest_difference(const std::vector<float>& got, const std::vector<double>& want) {
  double d = got.size() == want.size() ? 0.0 : 1e9;
  for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) d = std::max(d, std::abs(got[i] - want[i]));
  return d;
}

// The ids for the reference come from the model's own tokenizer, so a difference points at the
// encoder pass and not at how the text was split. The bound leaves room for float rounding against
// double.
TEST(SbertModel, MatchesTheReferencePass) {
  struct row {
    const char* what;
    tiny_shape shape;
  } rows[] = {
      {"two layers, two heads", {}},
      {"no layers", {8, 2, 12, 0, 16, 12, true, true}},
      {"one head", {8, 1, 12, 1, 16, 12, true, true}},
      {"four heads, three layers, not normalised", {8, 4, 20, 3, 16, 12, false, true}},
  };
  // The empty text must still give a vector. Twelve words plus the opening and closing markers
  // exceed the limit of 12 ids, so the last text exercises the cut.
  const char* texts[] = {"", "The cat sat on the mat.", "playing, a dog!", "cat cat cat cat cat cat cat cat cat cat cat cat"};
  for (const row& r : rows) {
    ScratchDir dir("/tmp/sbert_modelXXXXXX");
    const tiny_weights w = sbert::testutil::write_tiny_sbert(dir.path(), r.shape, 7);
    std::string error;
    auto m = sbert::model::load(dir.path(), &error);
    ASSERT_TRUE(m) << r.what << ": " << error;
    EXPECT_EQ(m->dimension(), r.shape.hidden);
    for (const char* text : texts) {
      const std::vector<int> ids = m->tokenizer().encode(text, static_cast<std::size_t>(r.shape.max_tokens));
      EXPECT_LE(ids.size(), static_cast<std::size_t>(r.shape.max_tokens));
      std::vector<float> got;
      ASSERT_TRUE(m->embed(text, &got, &error)) << error;
      EXPECT_LT(largest_difference(got, reference_vector(w, r.shape, ids)), 2e-5) << r.what << " / " << text;
    }
  }
}

// Half precision keeps 11 significant bits, so multiples of 1/128 up to 16 are stored without
// loss, and the same bound as for F32 weights can be asked.
TEST(SbertModel, HalfPrecisionWeightsAreWidened) {
  ScratchDir f32("/tmp/sbert_modelXXXXXX"), f16("/tmp/sbert_modelXXXXXX");
  const tiny_shape shape;
  // The F32 model holds the same values the F16 one does exactly (multiples of 1/128).
  const tiny_weights w = sbert::testutil::write_tiny_sbert(f16.path(), shape, 11, "F16");
  std::string error;
  auto m = sbert::model::load(f16.path(), &error);
  ASSERT_TRUE(m) << error;
  std::vector<float> got;
  ASSERT_TRUE(m->embed("the cat sat", &got, &error));
  EXPECT_LT(largest_difference(got, reference_vector(w, shape, m->tokenizer().encode("the cat sat", 12))), 2e-5);
}

// For (1, 1) and (-2, -2) the product is -4 and the lengths multiply to 4, hence -1. A zero vector
// or unequal lengths must give exactly 0, not a NaN or a failure.
TEST(SbertModel, CosineOfVectors) {
  EXPECT_NEAR(sbert::cosine({1, 0}, {1, 0}), 1.0, 1e-12);
  EXPECT_NEAR(sbert::cosine({1, 0}, {0, 2}), 0.0, 1e-12);
  EXPECT_NEAR(sbert::cosine({1, 1}, {-2, -2}), -1.0, 1e-12);
  EXPECT_EQ(sbert::cosine({0, 0}, {1, 0}), 0.0);
  EXPECT_EQ(sbert::cosine({1}, {1, 0}), 0.0);
}

TEST(SbertModel, RefusesWhatItCannotRun) {
  namespace fs = std::filesystem;
  struct row {
    const char* what;
    // A std::string and not a C string, because the truncated weights contain zero bytes: their
    // header length says 64, yet only one byte follows.
    std::string file, text;  // written over the tiny model's file
    const char* says;
  } rows[] = {
      {"another architecture", "config.json",
       "{\"architectures\": [\"RobertaModel\"], \"model_type\": \"roberta\"}", "only \"BertModel\" is supported"},
      {"heads that do not divide", "config.json",
       "{\"model_type\": \"bert\", \"hidden_size\": 8, \"num_hidden_layers\": 1, \"num_attention_heads\": 3, "
       "\"intermediate_size\": 4, \"vocab_size\": 26, \"max_position_embeddings\": 16, \"type_vocab_size\": 2}",
       "num_attention_heads 3 does not divide hidden_size 8"},
      {"another activation", "config.json",
       "{\"model_type\": \"bert\", \"hidden_act\": \"relu\"}", "hidden_act is \"relu\""},
      {"not JSON", "tokenizer_config.json", "{do_lower_case", "tokenizer_config.json: not JSON"},
      {"cls pooling", "1_Pooling/config.json", "{\"pooling_mode_cls_token\": true, \"pooling_mode_mean_tokens\": false}",
       "pooling_mode_cls_token is on"},
      {"a module it does not know", "modules.json",
       "[{\"type\": \"sentence_transformers.models.Transformer\", \"path\": \"\"}, {\"type\": "
       "\"sentence_transformers.models.Dense\", \"path\": \"2_Dense\"}]",
       "names \"sentence_transformers.models.Dense\""},
      {"a vocabulary of another size", "vocab.txt", "[PAD]\n[UNK]\n[CLS]\n[SEP]\n", "4 tokens; config.json's vocab_size is 26"},
      {"truncated weights", "model.safetensors", std::string("\x40\x00\x00\x00\x00\x00\x00\x00{", 9), "model.safetensors"},
  };
  for (const row& r : rows) {
    // A fresh, valid model for each row, so the one file overwritten is the only reason for a
    // refusal.
    ScratchDir dir("/tmp/sbert_modelXXXXXX");
    sbert::testutil::write_tiny_sbert(dir.path(), tiny_shape{}, 3);
    WriteText(dir / r.file, r.text);
    std::string error;
    EXPECT_FALSE(sbert::model::load(dir.path(), &error)) << r.what;
    EXPECT_NE(error.find(r.says), std::string::npos) << r.what << ": " << error;
  }
  // A missing tensor, a tensor of another shape.
  for (const bool drop : {true, false}) {
    ScratchDir dir("/tmp/sbert_modelXXXXXX");
    tiny_weights w = sbert::testutil::write_tiny_sbert(dir.path(), tiny_shape{}, 3);
    if (drop)
      w.erase("encoder.layer.1.output.dense.bias");
    else
      w["encoder.layer.0.intermediate.dense.weight"].shape = {8, 12};
    // The swapped shape [8, 12] has the same 96 elements as [12, 8], so the data still fits its
    // tensor and only the comparison with the config can refuse it.
    WriteText(dir / "model.safetensors", w2v::testutil::safetensors_bytes(w));
    std::string error;
    EXPECT_FALSE(sbert::model::load(dir.path(), &error));
    EXPECT_NE(error.find(drop ? "no tensor encoder.layer.1.output.dense.bias"
                              : "encoder.layer.0.intermediate.dense.weight has the shape [8, 12]; the config gives [12, 8]"),
              std::string::npos)
        << error;
  }
  std::string error;
  EXPECT_FALSE(sbert::model::load("/nonexistent/sbert", &error));
  EXPECT_NE(error.find("config.json: missing"), std::string::npos) << error;
}

// Ids given directly are refused, not cut: the upper limit is the 16 positions, not the 12 ids
// that text is cut to. An empty list is refused too, as it leaves nothing to average.
TEST(SbertModel, RefusesIdsOutsideTheModel) {
  ScratchDir dir("/tmp/sbert_modelXXXXXX");
  sbert::testutil::write_tiny_sbert(dir.path(), tiny_shape{}, 5);
  std::string error;
  auto m = sbert::model::load(dir.path(), &error);
  ASSERT_TRUE(m) << error;
  std::vector<float> out;
  EXPECT_FALSE(m->embed_ids({2, 99, 3}, &out, &error));
  EXPECT_NE(error.find("id 99 is outside the vocabulary"), std::string::npos) << error;
  EXPECT_FALSE(m->embed_ids(std::vector<int>(17, 5), &out, &error));
  EXPECT_NE(error.find("17 ids; the model takes 1 to 16"), std::string::npos) << error;
  EXPECT_FALSE(m->embed_ids({}, &out, &error));
}

TEST(SbertModel, ThreadsShareOneModel) {
  ScratchDir dir("/tmp/sbert_modelXXXXXX");
  sbert::testutil::write_tiny_sbert(dir.path(), tiny_shape{}, 9);
  std::string error;
  auto m = sbert::model::load(dir.path(), &error);
  ASSERT_TRUE(m) << error;
  std::vector<float> alone;
  ASSERT_TRUE(m->embed("a dog sat on the mat", &alone, &error));
  // Sized before any thread starts, so the references the threads hold stay valid. Each thread has
  // its own output and error string; the model alone is shared.
  std::vector<std::vector<float>> got(4);
  std::vector<std::thread> threads;
  for (auto& g : got)
    threads.emplace_back([&m, &g] {
      std::string e;
      for (int i = 0; i < 20; ++i) m->embed("a dog sat on the mat", &g, &e);
    });
  for (auto& t : threads) t.join();
  // Read only after the joins. Equality is exact, with no tolerance, because the same text through
  // the same weights should repeat bit for bit; state leaking between calls would show here.
  for (const auto& g : got) EXPECT_EQ(g, alone);
}

}  // namespace
