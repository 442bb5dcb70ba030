// The speech network's model files, as a model folder from the hub or the user holds them: the
// safetensors weights file (its header checked, every tensor's bytes read), the three JSON files
// (config.json, vocab.json, preprocessor_config.json), a resource head naming the model, and the
// staged copy of the weights in the user's cache (read with its data's digest, then checked
// against a source's SHA-256).
// Input: u8 choice (% 4: 0 weights file, 1 the JSON files, 2 a resource head, 3 a staged copy),
// then the data; for the JSON files the three texts are separated by NUL bytes.
#include <cstdint>
#include <string>

#include "engine/nn/w2v/data_digest.h"
#include "engine/nn/w2v/model_source.h"
#include "engine/nn/xfmr/safetensors_file.h"
#include "engine/nn/w2v/staged_weights.h"
#include "engine/nn/w2v/w2v_config.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const int choice = in.byte() % 4;
  std::string bytes = in.rest();
  std::string error;
  if (choice == 0) {
    xfmr::safetensors_file file;
    if (file.open(vekfuzz::WriteInput("model.safetensors", bytes), &error)) {
      unsigned sum = 0;
      for (const auto& [name, t] : file.tensors()) {
        const unsigned char* p = file.data(t);
        for (std::size_t i = t.begin; i < t.end; ++i) sum += p[i - t.begin];
        if (file.find(name) != &t) __builtin_trap();
      }
      if (sum == 0xFFFFFFFFu) return 1;
    }
  } else if (choice == 1) {
    std::string parts[3];
    int k = 0;
    for (char c : bytes) {
      if (c == '\0' && k < 2) ++k;
      else parts[k] += c;
    }
    w2v::net_config config;
    w2v::letter_set letters;
    if (w2v::parse_net_config(parts[0], parts[1], parts[2], &config, &letters, &error)) {
      for (int i = 0; i < letters.size(); ++i) letters.id_of(letters.tokens[static_cast<std::size_t>(i)]);
    }
  } else if (choice == 2) {
    w2v::model_source source;
    w2v::parse_model_source(bytes, &source, &error);
  } else {
    xfmr::safetensors_file copy;
    w2v::data_digest digest;
    if (copy.open(vekfuzz::WriteInput("w2v-0000000000000000.safetensors", bytes), &error,
                  [&](const unsigned char* p, std::size_t n, bool data) {
                    if (data) digest.add(p, n);
                  })) {
      std::string why;
      w2v::staged_copy_fits(copy, digest.hex(), std::string(64, 'a'), &why);
    }
  }
  return 0;
}
