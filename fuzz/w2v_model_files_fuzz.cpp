// The speech network's model files, as a model folder from the hub or the user holds them: the
// safetensors weights file (its header checked, every tensor's bytes read), the three JSON files
// (config.json, vocab.json, preprocessor_config.json) and a resource head naming the model.
// Input: u8 choice (% 3: 0 weights file, 1 the JSON files, 2 a resource head), then the data;
// for the JSON files the three texts are separated by NUL bytes.
#include <cstdint>
#include <string>

#include "engine/nn/w2v/model_source.h"
#include "engine/nn/w2v/safetensors_file.h"
#include "engine/nn/w2v/w2v_config.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const int choice = in.byte() % 3;
  std::string bytes = in.rest();
  std::string error;
  if (choice == 0) {
    w2v::safetensors_file file;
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
  } else {
    w2v::model_source source;
    w2v::parse_model_source(bytes, &source, &error);
  }
  return 0;
}
