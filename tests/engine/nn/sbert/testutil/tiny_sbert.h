#pragma once
// Test support: a tiny sentence encoder in the hub's file layout of a sentence-transformers model
// (config.json, tokenizer_config.json, sentence_bert_config.json, modules.json, 1_Pooling/
// config.json, vocab.txt, model.safetensors) with seeded random weights, and the weights
// themselves for a test's own reference of the pass.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/engine/nn/w2v/testutil/tiny_model.h"

namespace sbert::testutil {

struct tiny_shape {
  int hidden = 8, heads = 2, intermediate = 12, layers = 2, positions = 16;
  int max_tokens = 12;  // sentence_bert_config.json's max_seq_length
  bool normalise = true;
  bool lower_case = true;
};

// The vocabulary of the tiny models: the special tokens, then a few words and pieces.
std::vector<std::string> tiny_vocab();

// The tensors under the hub's names, values drawn from a seeded generator.
w2v::testutil::tiny_weights make_tiny_weights(const tiny_shape& shape, int vocab, std::uint32_t seed);

// Writes every file into folder (made when missing); the weights written. dtype as
// w2v::testutil::safetensors_bytes takes it.
w2v::testutil::tiny_weights write_tiny_sbert(const std::string& folder, const tiny_shape& shape, std::uint32_t seed,
                                             const std::string& dtype = "F32");

}  // namespace sbert::testutil
