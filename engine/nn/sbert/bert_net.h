#pragma once
// The network behind sbert::model: the BERT encoder's weights bound in place from the mapped
// safetensors file (F32 tensors; F16 and BF16 widened into owned copies) and the pass of one text:
// word, position and first token-type embeddings summed and layer-normed, each post-norm layer
// (self-attention over every token, residual, layer norm, feed-forward with exact GELU, residual,
// layer norm), the mean of the tokens' states and, when the config says so, unit length. The
// tensors' checks, the layer norm, the attention's heads and GELU are the transformer toolkit's
// (engine/nn/xfmr); GELU is its erf form, the one the encoder's reference check was made with.
#include <memory>
#include <string>
#include <vector>

#include "engine/nn/sbert/sbert_model.h"
#include "engine/nn/xfmr/bound_weights.h"
#include "engine/nn/xfmr/safetensors_file.h"
#include "engine/nn/xfmr/tensor_reader.h"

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
  struct layer {
    xfmr::linear_params q, k, v, o, ff1, ff2;
    xfmr::norm_params attention_ln, output_ln;
  };

  bert_net() = default;
  // y (rows x l.out) = x (rows x l.in) l.w^T + l.b.
  static void apply(const xfmr::linear_params& l, const float* x, int rows, float* y);

  encoder_config config_;
  wordpiece tokenizer_;
  xfmr::safetensors_file file_;
  std::unique_ptr<xfmr::tensor_reader> reader_;  // the tensors bound, with its widened copies
  const float* word_embeddings_ = nullptr;
  const float* position_embeddings_ = nullptr;
  const float* type_embeddings_ = nullptr;
  xfmr::norm_params embeddings_ln_;
  std::vector<layer> layers_;
};

}  // namespace sbert
