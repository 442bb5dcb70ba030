#include "engine/nn/sbert/bert_net.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/nn/sbert/sbert_files.h"
#include "engine/nn/w2v/matrix_library.h"
#include "engine/nn/w2v/safetensors_file.h"

namespace sbert {

namespace {

using w2v::half_to_float;
using w2v::shape_text;

// Every product is one single-threaded call of the speech network's matrix library (loaded by the
// engine with the processor's kernel, its own threads held at one): the evaluation's own thread
// computes its answer, so evaluations running at once never share or resize the library's threads.
inline void sgemm(int trans_b, int m, int n, int k, float alpha, const float* a, int lda, const float* b, int ldb,
                  float beta, float* c, int ldc) {
  w2v::matrix_sgemm()(w2v::k_row_major, w2v::k_no_trans, trans_b, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

}  // namespace

std::unique_ptr<bert_net> bert_net::open(const std::string& folder, const std::string& record_folder,
                                         std::string* error) {
  std::unique_ptr<bert_net> n(new bert_net());
  if (!read_encoder_config(folder, &n->config_, error)) return nullptr;
  if (!check_file(folder, "vocab.txt", error)) return nullptr;
  if (!n->tokenizer_.load(folder + "/vocab.txt", n->config_.lower_case, error)) return nullptr;
  if (n->tokenizer_.size() != n->config_.vocab_size) {
    *error = "vocab.txt: " + std::to_string(n->tokenizer_.size()) + " tokens; config.json's vocab_size is " +
             std::to_string(n->config_.vocab_size);
    return nullptr;
  }
  // The weights are the hub's (a blob's SHA-256) and finite numbers, or they are refused.
  if (!check_weights(folder, record_folder, &n->file_, error)) return nullptr;
  const encoder_config& c = n->config_;
  const std::int64_t h = c.hidden;
  // Some exports name the encoder's tensors with the model's prefix.
  std::string p;
  if (!n->file_.find("embeddings.word_embeddings.weight") && n->file_.find("bert.embeddings.word_embeddings.weight"))
    p = "bert.";
  n->word_embeddings_ = n->tensor_f32(p + "embeddings.word_embeddings.weight", {c.vocab_size, h}, error);
  if (!n->word_embeddings_) return nullptr;
  n->position_embeddings_ = n->tensor_f32(p + "embeddings.position_embeddings.weight", {c.max_positions, h}, error);
  if (!n->position_embeddings_) return nullptr;
  n->type_embeddings_ = n->tensor_f32(p + "embeddings.token_type_embeddings.weight", {c.type_vocab_size, h}, error);
  if (!n->type_embeddings_) return nullptr;
  if (!n->bind_norm(p + "embeddings.LayerNorm", c.hidden, &n->embeddings_ln_, error)) return nullptr;
  n->layers_.resize(static_cast<std::size_t>(c.layers));
  for (int i = 0; i < c.layers; ++i) {
    const std::string l = p + "encoder.layer." + std::to_string(i) + ".";
    layer& L = n->layers_[static_cast<std::size_t>(i)];
    if (!n->bind_linear(l + "attention.self.query", c.hidden, c.hidden, &L.q, error) ||
        !n->bind_linear(l + "attention.self.key", c.hidden, c.hidden, &L.k, error) ||
        !n->bind_linear(l + "attention.self.value", c.hidden, c.hidden, &L.v, error) ||
        !n->bind_linear(l + "attention.output.dense", c.hidden, c.hidden, &L.o, error) ||
        !n->bind_norm(l + "attention.output.LayerNorm", c.hidden, &L.attention_ln, error) ||
        !n->bind_linear(l + "intermediate.dense", c.intermediate, c.hidden, &L.ff1, error) ||
        !n->bind_linear(l + "output.dense", c.hidden, c.intermediate, &L.ff2, error) ||
        !n->bind_norm(l + "output.LayerNorm", c.hidden, &L.output_ln, error))
      return nullptr;
  }
  if (!w2v::matrix_library_ready(error)) return nullptr;
  return n;
}

const float* bert_net::tensor_f32(const std::string& name, const std::vector<std::int64_t>& shape, std::string* error) {
  const w2v::safetensors_file::tensor* t = file_.find(name);
  if (!t) {
    *error = "model.safetensors: no tensor " + name;
    return nullptr;
  }
  if (t->shape != shape) {
    *error = "model.safetensors: tensor " + name + " has the shape " + shape_text(t->shape) + "; the config gives " +
             shape_text(shape);
    return nullptr;
  }
  std::size_t count = 1;
  for (std::int64_t d : shape) count *= static_cast<std::size_t>(d);
  const unsigned char* data = file_.data(*t);
  if (t->dtype == "F32" && reinterpret_cast<std::uintptr_t>(data) % alignof(float) == 0)
    return reinterpret_cast<const float*>(data);
  if (t->dtype != "F32" && t->dtype != "F16" && t->dtype != "BF16") {
    *error = "model.safetensors: tensor " + name + " is " + t->dtype + "; only F32, F16 and BF16 are read";
    return nullptr;
  }
  std::vector<float>& copy = owned_.emplace_back(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (t->dtype == "F32") {
      std::memcpy(&copy[i], data + 4 * i, 4);
    } else {
      std::uint16_t v;
      std::memcpy(&v, data + 2 * i, 2);
      if (t->dtype == "F16") {
        copy[i] = half_to_float(v);
      } else {
        const std::uint32_t bits = static_cast<std::uint32_t>(v) << 16;
        std::memcpy(&copy[i], &bits, 4);
      }
    }
  }
  return copy.data();
}

bool bert_net::bind_linear(const std::string& prefix, int out, int in, linear* l, std::string* error) {
  l->out = out;
  l->in = in;
  l->w = tensor_f32(prefix + ".weight", {out, in}, error);
  l->b = l->w ? tensor_f32(prefix + ".bias", {out}, error) : nullptr;
  return l->b != nullptr;
}

bool bert_net::bind_norm(const std::string& prefix, int n, norm* l, std::string* error) {
  l->g = tensor_f32(prefix + ".weight", {n}, error);
  l->b = l->g ? tensor_f32(prefix + ".bias", {n}, error) : nullptr;
  return l->b != nullptr;
}

void bert_net::apply(const linear& l, const float* x, int rows, float* y) {
  for (int r = 0; r < rows; ++r) std::memcpy(y + static_cast<std::size_t>(r) * l.out, l.b, sizeof(float) * l.out);
  sgemm(w2v::k_trans, rows, l.out, l.in, 1.0f, x, l.in, l.w, l.in, 1.0f, y, l.out);
}

void bert_net::layer_norm(float* x, int rows, const norm& n) const {
  const int h = config_.hidden;
  for (int r = 0; r < rows; ++r) {
    float* row = x + static_cast<std::size_t>(r) * h;
    double mean = 0.0, var = 0.0;
    for (int i = 0; i < h; ++i) mean += row[i];
    mean /= h;
    for (int i = 0; i < h; ++i) var += (row[i] - mean) * (row[i] - mean);
    const double scale = 1.0 / std::sqrt(var / h + config_.layer_norm_eps);
    for (int i = 0; i < h; ++i) row[i] = static_cast<float>((row[i] - mean) * scale) * n.g[i] + n.b[i];
  }
}

bool bert_net::embed(const std::string& text, std::vector<float>* out, std::string* error) const {
  return embed_ids(tokenizer_.encode(text, static_cast<std::size_t>(config_.max_tokens)), out, error);
}

bool bert_net::embed_ids(const std::vector<int>& ids, std::vector<float>* out, std::string* error) const {
  const encoder_config& c = config_;
  const int n = static_cast<int>(ids.size());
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
  const int h = c.hidden, heads = c.heads, dh = h / heads;
  const std::size_t nh = static_cast<std::size_t>(n) * h;
  try {
    std::vector<float> x(nh), q(nh), k(nh), v(nh), ctx(nh), tmp(nh);
    std::vector<float> ff(static_cast<std::size_t>(n) * c.intermediate), scores(static_cast<std::size_t>(n) * n);
    for (int t = 0; t < n; ++t) {
      const float* w = word_embeddings_ + static_cast<std::size_t>(ids[static_cast<std::size_t>(t)]) * h;
      const float* p = position_embeddings_ + static_cast<std::size_t>(t) * h;
      float* row = x.data() + static_cast<std::size_t>(t) * h;
      for (int i = 0; i < h; ++i) row[i] = w[i] + p[i] + type_embeddings_[i];
    }
    layer_norm(x.data(), n, embeddings_ln_);
    const float scale = 1.0f / std::sqrt(static_cast<float>(dh));
    for (const layer& L : layers_) {
      apply(L.q, x.data(), n, q.data());
      apply(L.k, x.data(), n, k.data());
      apply(L.v, x.data(), n, v.data());
      for (int hd = 0; hd < heads; ++hd) {
        const float* qh = q.data() + hd * dh;
        const float* kh = k.data() + hd * dh;
        const float* vh = v.data() + hd * dh;
        sgemm(w2v::k_trans, n, n, dh, scale, qh, h, kh, h, 0.0f, scores.data(), n);
        for (int r = 0; r < n; ++r) {
          float* s = scores.data() + static_cast<std::size_t>(r) * n;
          const float top = *std::max_element(s, s + n);
          double sum = 0.0;
          for (int j = 0; j < n; ++j) {
            s[j] = std::exp(s[j] - top);
            sum += s[j];
          }
          const float inv = static_cast<float>(1.0 / sum);
          for (int j = 0; j < n; ++j) s[j] *= inv;
        }
        sgemm(w2v::k_no_trans, n, dh, n, 1.0f, scores.data(), n, vh, h, 0.0f,
                    ctx.data() + hd * dh, h);
      }
      apply(L.o, ctx.data(), n, tmp.data());
      for (std::size_t i = 0; i < nh; ++i) x[i] += tmp[i];
      layer_norm(x.data(), n, L.attention_ln);
      apply(L.ff1, x.data(), n, ff.data());
      for (float& f : ff) f = 0.5f * f * (1.0f + std::erf(f * 0.70710678118654752f));
      apply(L.ff2, ff.data(), n, tmp.data());
      for (std::size_t i = 0; i < nh; ++i) x[i] += tmp[i];
      layer_norm(x.data(), n, L.output_ln);
    }
    std::vector<double> mean(static_cast<std::size_t>(h), 0.0);
    for (int t = 0; t < n; ++t)
      for (int i = 0; i < h; ++i) mean[static_cast<std::size_t>(i)] += x[static_cast<std::size_t>(t) * h + i];
    double norm2 = 0.0;
    for (double& m : mean) {
      m /= n;
      norm2 += m * m;
    }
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
