/*
 * Loads a BERT encoder from a model folder and turns a text, or its token ids, into one vector.
 * Opening goes from the configuration to the vocabulary, the checked weights and the tensors bound
 * by name and shape, and stops at the first refusal. After that the object is only read: each pass
 * keeps its states and scratch rows in local buffers. One buffer of token states is rewritten in
 * place by each layer, then averaged over the tokens and, if configured, scaled to unit length.
 */
#include "engine/nn/sbert/bert_net.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/nn/sbert/sbert_files.h"
#include "engine/nn/w2v/matrix_library.h"
#include "engine/nn/xfmr/attention.h"
#include "engine/nn/xfmr/gelu.h"
#include "engine/nn/xfmr/layer_norm.h"

namespace sbert {

namespace {

// Every product is one single-threaded call of the speech network's matrix library (loaded by the
// engine with the processor's kernel, its own threads held at one): the evaluation's own thread
// computes its answer, so evaluations running at once never share or resize the library's threads.
inline void sgemm(int trans_b, int m, int n, int k, float alpha, const float* a, int lda, const float* b, int ldb,
                  float beta, float* c, int ldc) {
  // Row-major, with the left matrix never transposed; only the right one may be.
  w2v::matrix_sgemm()(w2v::k_row_major, w2v::k_no_trans, trans_b, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

}  // namespace

// The configuration comes first because the tokenizer needs its case flag and each tensor's shape
// is checked against its sizes. On failure the half-built object is freed and null returned.
std::unique_ptr<bert_net> bert_net::open(const std::string& folder, const std::string& record_folder,
                                         std::string* error) {
  std::unique_ptr<bert_net> n(new bert_net());
  if (!read_encoder_config(folder, &n->config_, error)) return nullptr;
  if (!check_file(folder, "vocab.txt", error)) return nullptr;
  if (!n->tokenizer_.load(folder + "/vocab.txt", n->config_.lower_case, error)) return nullptr;
  // A token's id picks a row of the word embeddings, so the vocabulary and the table must have the
  // same number of rows.
  if (n->tokenizer_.size() != n->config_.vocab_size) {
    *error = "vocab.txt: " + std::to_string(n->tokenizer_.size()) + " tokens; config.json's vocab_size is " +
             std::to_string(n->config_.vocab_size);
    return nullptr;
  }
  // The weights are the hub's (a blob's SHA-256) and finite numbers, or they are refused.
  if (!check_weights(folder, record_folder, &n->file_, error)) return nullptr;
  // The reader stays a member because bound pointers may lead into its widened copies; a local one
  // would leave them dangling on return.
  n->reader_ = std::make_unique<xfmr::tensor_reader>(n->file_, xfmr::tensor_reader::rules{});
  xfmr::tensor_reader& reader = *n->reader_;
  const encoder_config& c = n->config_;
  const std::int64_t h = c.hidden;
  // Some exports name the encoder's tensors with the model's prefix.
  std::string p;
  // One tensor decides the prefix for all the names below, and the plain name wins if both exist.
  if (!n->file_.find("embeddings.word_embeddings.weight") && n->file_.find("bert.embeddings.word_embeddings.weight"))
    p = "bert.";
  n->word_embeddings_ = reader.f32(p + "embeddings.word_embeddings.weight", {c.vocab_size, h}, error);
  if (!n->word_embeddings_) return nullptr;
  n->position_embeddings_ = reader.f32(p + "embeddings.position_embeddings.weight", {c.max_positions, h}, error);
  if (!n->position_embeddings_) return nullptr;
  n->type_embeddings_ = reader.f32(p + "embeddings.token_type_embeddings.weight", {c.type_vocab_size, h}, error);
  if (!n->type_embeddings_) return nullptr;
  if (!xfmr::bind_norm(reader, p + "embeddings.LayerNorm", c.hidden, &n->embeddings_ln_, error)) return nullptr;
  // Sized before any reference into it is taken. Zero layers is a valid configuration: the pass
  // then pools the normed embeddings.
  n->layers_.resize(static_cast<std::size_t>(c.layers));
  for (int i = 0; i < c.layers; ++i) {
    const std::string l = p + "encoder.layer." + std::to_string(i) + ".";
    layer& L = n->layers_[static_cast<std::size_t>(i)];
    // The sizes go output first, then input: ff1 widens hidden to intermediate and ff2 brings it
    // back, so that its result can be added to the states.
    if (!xfmr::bind_linear(reader, l + "attention.self.query", c.hidden, c.hidden, &L.q, error) ||
        !xfmr::bind_linear(reader, l + "attention.self.key", c.hidden, c.hidden, &L.k, error) ||
        !xfmr::bind_linear(reader, l + "attention.self.value", c.hidden, c.hidden, &L.v, error) ||
        !xfmr::bind_linear(reader, l + "attention.output.dense", c.hidden, c.hidden, &L.o, error) ||
        !xfmr::bind_norm(reader, l + "attention.output.LayerNorm", c.hidden, &L.attention_ln, error) ||
        !xfmr::bind_linear(reader, l + "intermediate.dense", c.intermediate, c.hidden, &L.ff1, error) ||
        !xfmr::bind_linear(reader, l + "output.dense", c.hidden, c.intermediate, &L.ff2, error) ||
        !xfmr::bind_norm(reader, l + "output.LayerNorm", c.hidden, &L.output_ln, error))
      return nullptr;
  }
  // The passes call the library's product without asking again, so a network is handed out only
  // once the library is ready.
  if (!w2v::matrix_library_ready(error)) return nullptr;
  return n;
}

// Each row of y starts as the bias and the product is added onto it (beta 1), so whatever y held
// is overwritten and buffers can be reused. The weights lie as out rows of in values, hence the
// transpose. x and y must not overlap: the bias copy would destroy the input.
void bert_net::apply(const xfmr::linear_params& l, const float* x, int rows, float* y) {
  for (int r = 0; r < rows; ++r) std::memcpy(y + static_cast<std::size_t>(r) * l.out, l.b, sizeof(float) * l.out);
  sgemm(w2v::k_trans, rows, l.out, l.in, 1.0f, x, l.in, l.w, l.in, 1.0f, y, l.out);
}

bool bert_net::embed(const std::string& text, std::vector<float>* out, std::string* error) const {
  return embed_ids(tokenizer_.encode(text, static_cast<std::size_t>(config_.max_tokens)), out, error);
}

bool bert_net::embed_ids(const std::vector<int>& ids, std::vector<float>* out, std::string* error) const {
  const encoder_config& c = config_;
  const int n = static_cast<int>(ids.size());
  // Zero ids would divide the mean by zero, and more than max_positions would read past the
  // position table.
  if (n == 0 || n > c.max_positions) {
    *error = "embed: " + std::to_string(n) + " ids; the model takes 1 to " + std::to_string(c.max_positions);
    return false;
  }
  for (int id : ids) {
    if (id < 0 || id >= c.vocab_size) {
      *error = "embed: id " + std::to_string(id) + " is outside the vocabulary";
      return false;
    }
  }
  // dh is exact: the configuration reader refuses heads that do not divide hidden, e.g. 384 / 12 =
  // 32.
  const int h = c.hidden, heads = c.heads, dh = h / heads;
  const std::size_t nh = static_cast<std::size_t>(n) * h;
  try {
    std::vector<float> x(nh), q(nh), k(nh), v(nh), ctx(nh), tmp(nh);
    // The scores are n x n and reused by every head of every layer, so the heads must run one
    // after another. 512 tokens take 262144 floats, 1 MiB.
    std::vector<float> ff(static_cast<std::size_t>(n) * c.intermediate), scores(static_cast<std::size_t>(n) * n);
    for (int t = 0; t < n; ++t) {
      const float* w = word_embeddings_ + static_cast<std::size_t>(ids[static_cast<std::size_t>(t)]) * h;
      const float* p = position_embeddings_ + static_cast<std::size_t>(t) * h;
      float* row = x.data() + static_cast<std::size_t>(t) * h;
      // Only the first row of the type table is read: the whole input counts as one segment.
      for (int i = 0; i < h; ++i) row[i] = w[i] + p[i] + type_embeddings_[i];
    }
    // Rows of x replaced by their layer norm, after adding add's rows when given.
    auto layer_norm = [&](const float* add, const xfmr::norm_params& p) {
      xfmr::layer_norm_rows(x.data(), add, 0, n, h, p.g, p.b, c.layer_norm_eps);
    };
    layer_norm(nullptr, embeddings_ln_);
    for (const layer& L : layers_) {
      apply(L.q, x.data(), n, q.data());
      apply(L.k, x.data(), n, k.data());
      apply(L.v, x.data(), n, v.data());
      for (int hd = 0; hd < heads; ++hd)
        xfmr::attention_head(w2v::matrix_sgemm(), n, h, hd, dh, q.data(), k.data(), v.data(), scores.data(),
                             ctx.data());
      apply(L.o, ctx.data(), n, tmp.data());
      // The attention's result must be added and normed into x before ff1 reads it; the
      // feed-forward's own residual then starts from that new x.
      layer_norm(tmp.data(), L.attention_ln);
      apply(L.ff1, x.data(), n, ff.data());
      for (float& f : ff) f = xfmr::gelu_erf(f);
      apply(L.ff2, ff.data(), n, tmp.data());
      layer_norm(tmp.data(), L.output_ln);
    }
    // Summed in double to keep rounding small over many tokens. Every id weighs the same; no mask
    // is needed, as a pass holds one text without padding.
    std::vector<double> mean(static_cast<std::size_t>(h), 0.0);
    for (int t = 0; t < n; ++t)
      for (int i = 0; i < h; ++i) mean[static_cast<std::size_t>(i)] += x[static_cast<std::size_t>(t) * h + i];
    double norm2 = 0.0;
    for (double& m : mean) {
      m /= n;
      norm2 += m * m;
    }
    // A mean of (3, 4) has norm2 25 and inv 0.2, giving (0.6, 0.8). An all-zero mean keeps inv 1
    // and stays zero instead of dividing by zero.
    const double inv = c.normalise && norm2 > 0.0 ? 1.0 / std::max(std::sqrt(norm2), 1e-12) : 1.0;
    out->assign(static_cast<std::size_t>(h), 0.0f);
    for (int i = 0; i < h; ++i) (*out)[static_cast<std::size_t>(i)] = static_cast<float>(mean[static_cast<std::size_t>(i)] * inv);
  } catch (const std::bad_alloc&) {
    *error = "embed: out of memory";
    return false;
  }
  return true;
}

}  // namespace sbert
