#pragma once
// The network behind sbert::model: the BERT encoder's weights bound in place from the mapped
// safetensors file (F32 tensors; F16 and BF16 widened into owned copies) and the pass of one text:
// word, position and first token-type embeddings summed and layer-normed, each post-norm layer
// (self-attention over every token, residual, layer norm, feed-forward with exact GELU, residual,
// layer norm), the mean of the tokens' states and, when the config says so, unit length.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/nn/sbert/sbert_model.h"
#include "engine/nn/w2v/safetensors_file.h"

namespace sbert {

class bert_net final : public model {
 public:
  // record_folder: where the weights' verdict is kept (sbert_files.h; empty: none).
  static std::unique_ptr<bert_net> open(const std::string& folder, const std::string& record_folder,
                                        std::string* error);

  const encoder_config& config() const override { return config_; }
  const wordpiece& tokenizer() const override { return tokenizer_; }
  bool embed(const std::string& text, std::vector<float>* out, std::string* error) const override;
  bool embed_ids(const std::vector<int>& ids, std::vector<float>* out, std::string* error) const override;

 private:
  struct linear {
    const float* w = nullptr;  // out x in, row-major
    const float* b = nullptr;
    int out = 0, in = 0;
  };
  struct norm {
    const float* g = nullptr;
    const float* b = nullptr;
  };
  struct layer {
    linear q, k, v, o, ff1, ff2;
    norm attention_ln, output_ln;
  };

  bert_net() = default;
  const float* tensor_f32(const std::string& name, const std::vector<std::int64_t>& shape, std::string* error);
  bool bind_linear(const std::string& prefix, int out, int in, linear* l, std::string* error);
  bool bind_norm(const std::string& prefix, int n, norm* l, std::string* error);
  // y (rows x l.out) = x (rows x l.in) l.w^T + l.b.
  static void apply(const linear& l, const float* x, int rows, float* y);
  void layer_norm(float* x, int rows, const norm& n) const;

  encoder_config config_;
  wordpiece tokenizer_;
  w2v::safetensors_file file_;
  std::deque<std::vector<float>> owned_;  // aligned copies of widened or unaligned tensors
  const float* word_embeddings_ = nullptr;
  const float* position_embeddings_ = nullptr;
  const float* type_embeddings_ = nullptr;
  norm embeddings_ln_;
  std::vector<layer> layers_;
};

}  // namespace sbert
