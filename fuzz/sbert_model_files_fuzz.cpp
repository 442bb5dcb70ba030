// The sentence-meaning model's text files as a cache or a named folder gives them: its
// config.json (the encoder's and the pooling's settings) and its vocab.txt (read by the
// tokenizer, then a sentence split into its pieces and ids).
// Input: u8 choice (even: config.json; odd: vocab.txt, uncased when choice & 2), then the
// file's bytes; for vocab.txt the first line is the sentence to encode, the rest the file.
#include <cstdint>
#include <string>

#include "engine/nn/sbert/sbert_config.h"
#include "engine/nn/sbert/wordpiece.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const int choice = in.byte();
  std::string rest = in.rest();
  std::string error;
  if (choice % 2 == 0) {
    vekfuzz::WriteInput("config.json", rest);
    sbert::encoder_config config;
    sbert::read_encoder_config(vekfuzz::WorkFolder(), &config, &error);
    return 0;
  }
  const std::size_t line = rest.find('\n');
  const std::string sentence = rest.substr(0, line);
  const std::string vocab = line == std::string::npos ? std::string() : rest.substr(line + 1);
  sbert::wordpiece tokens;
  if (!tokens.load(vekfuzz::WriteInput("vocab.txt", vocab), (choice & 2) != 0, &error)) return 0;
  tokens.pieces(sentence);
  tokens.encode(sentence, 64);
  return 0;
}
