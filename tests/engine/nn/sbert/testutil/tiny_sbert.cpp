/*
 * Writes a complete small BERT sentence encoder to a folder and returns the tensors it wrote, so
 * that a test can compute the expected result itself. write_tiny_sbert takes the token list from
 * tiny_vocab, passes its size to make_tiny_weights and then writes the settings, vocabulary and
 * weights, whose sizes have to agree. One random generator runs through all the tensors, so the
 * order of the draws is part of what a seed means: a tensor added or moved changes every value
 * drawn after it.
 */
#include "tests/engine/nn/sbert/testutil/tiny_sbert.h"

#include <cmath>
#include <filesystem>
#include <random>

namespace sbert::testutil {

using w2v::testutil::tiny_tensor;
using w2v::testutil::tiny_weights;

// A token's place in the list is its id, counted from 0: "[PAD]" is 0 and "the" is 5. New tokens
// belong at the end, or the later ids shift and each meets another row of the embedding table.
std::vector<std::string> tiny_vocab() {
  return {"[PAD]", "[UNK]", "[CLS]", "[SEP]", "[MASK]", "the", "cat", "sat", "on", "mat", ".", ",", "'", "s",
          "play", "##ing", "##ed", "un", "##want", "##able", "cafe", "!", "a", "dog", "\xe6\x88\x91", "The"};
}

namespace {

// Fills the shape with uniform values between -scale and scale, and moves the shared generator on
// by one value per element.
tiny_tensor random_tensor(std::vector<std::int64_t> shape, float scale, std::mt19937* rng) {
  std::size_t n = 1;
  for (auto d : shape) n *= static_cast<std::size_t>(d);
  std::uniform_real_distribution<float> u(-scale, scale);
  // The element count is worked out above because shape is moved from here.
  tiny_tensor t{std::move(shape), std::vector<float>(n)};
  for (float& v : t.values) v = u(*rng);
  return t;
}

}  // namespace

tiny_weights make_tiny_weights(const tiny_shape& s, int vocab, std::uint32_t seed) {
  std::mt19937 rng(seed);
  tiny_weights w;
  const std::int64_t h = s.hidden, f = s.intermediate;
  w["embeddings.word_embeddings.weight"] = random_tensor({vocab, h}, 1.0f, &rng);
  w["embeddings.position_embeddings.weight"] = random_tensor({s.positions, h}, 0.5f, &rng);
  w["embeddings.token_type_embeddings.weight"] = random_tensor({2, h}, 0.5f, &rng);
  // The gains lie around 1, between 0.8 and 1.2, so a normalised value keeps its sign and rough
  // size; the biases stay within 0.1 of 0.
  auto norm = [&](const std::string& p) {
    tiny_tensor g = random_tensor({h}, 0.2f, &rng);
    for (float& v : g.values) v += 1.0f;
    w[p + ".weight"] = g;
    w[p + ".bias"] = random_tensor({h}, 0.1f, &rng);
  };
  // The weight has one row per output. Its range shrinks with the square root of the input width,
  // about 0.35 for 8 inputs, so that sums over wider inputs do not grow with the width.
  auto linear = [&](const std::string& p, std::int64_t out, std::int64_t in) {
    w[p + ".weight"] = random_tensor({out, in}, 1.0f / std::sqrt(static_cast<float>(in)), &rng);
    w[p + ".bias"] = random_tensor({out}, 0.1f, &rng);
  };
  norm("embeddings.LayerNorm");
  for (int i = 0; i < s.layers; ++i) {
    const std::string l = "encoder.layer." + std::to_string(i) + ".";
    linear(l + "attention.self.query", h, h);
    linear(l + "attention.self.key", h, h);
    linear(l + "attention.self.value", h, h);
    linear(l + "attention.output.dense", h, h);
    norm(l + "attention.output.LayerNorm");
    linear(l + "intermediate.dense", f, h);
    linear(l + "output.dense", h, f);
    norm(l + "output.LayerNorm");
  }
  return w;
}

tiny_weights write_tiny_sbert(const std::string& folder, const tiny_shape& s, std::uint32_t seed,
                              const std::string& dtype) {
  namespace fs = std::filesystem;
  // Makes the folder and its pooling subfolder in one call; both have to exist before the writes
  // below.
  fs::create_directories(fs::path(folder) / "1_Pooling");
  const std::vector<std::string> vocab = tiny_vocab();
  tiny_weights w = make_tiny_weights(s, static_cast<int>(vocab.size()), seed);
  // Rounded before both the write and the return, so a caller's own reference starts from the same
  // values as the file.
  if (dtype != "F32") w = w2v::testutil::rounded_to_128ths(std::move(w));
  using w2v::testutil::write_text;
  write_text(folder + "/config.json",
             "{\"architectures\": [\"BertModel\"], \"model_type\": \"bert\", \"hidden_act\": \"gelu\", "
             "\"hidden_size\": " + std::to_string(s.hidden) + ", \"num_hidden_layers\": " + std::to_string(s.layers) +
                 ", \"num_attention_heads\": " + std::to_string(s.heads) +
                 ", \"intermediate_size\": " + std::to_string(s.intermediate) +
                 ", \"vocab_size\": " + std::to_string(vocab.size()) +
                 ", \"max_position_embeddings\": " + std::to_string(s.positions) +
                 ", \"type_vocab_size\": 2, \"layer_norm_eps\": 1e-12, \"position_embedding_type\": \"absolute\"}");
  write_text(folder + "/tokenizer_config.json", std::string("{\"do_lower_case\": ") +
                                                    (s.lower_case ? "true" : "false") +
                                                    ", \"tokenizer_class\": \"BertTokenizer\"}");
  // The do_lower_case here stays false whatever the shape says; s.lower_case goes into
  // tokenizer_config.json alone.
  write_text(folder + "/sentence_bert_config.json",
             "{\"max_seq_length\": " + std::to_string(s.max_tokens) + ", \"do_lower_case\": false}");
  // The JSON list is left open here: the normalising entry brings its own leading comma, and the
  // closing bracket is added at the write.
  std::string modules =
      "[{\"idx\": 0, \"name\": \"0\", \"path\": \"\", \"type\": \"sentence_transformers.models.Transformer\"},"
      " {\"idx\": 1, \"name\": \"1\", \"path\": \"1_Pooling\", \"type\": \"sentence_transformers.models.Pooling\"}";
  if (s.normalise)
    modules += ", {\"idx\": 2, \"name\": \"2\", \"path\": \"2_Normalize\", \"type\": "
               "\"sentence_transformers.models.Normalize\"}";
  write_text(folder + "/modules.json", modules + "]");
  write_text(folder + "/1_Pooling/config.json",
             "{\"word_embedding_dimension\": " + std::to_string(s.hidden) +
                 ", \"pooling_mode_cls_token\": false, \"pooling_mode_mean_tokens\": true, "
                 "\"pooling_mode_max_tokens\": false, \"pooling_mode_mean_sqrt_len_tokens\": false}");
  std::string v;
  for (const auto& t : vocab) v += t + "\n";
  write_text(folder + "/vocab.txt", v);
  write_text(folder + "/model.safetensors", w2v::testutil::safetensors_bytes(w, 1, dtype));
  return w;
}

}  // namespace sbert::testutil
