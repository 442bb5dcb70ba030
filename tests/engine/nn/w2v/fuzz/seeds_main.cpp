// Writes the seeds of the fuzz target w2v_model_folder (fuzz/w2v_model_folder_fuzz.cpp): tiny
// model folders in the hub's layout, whole and with a fault each.
//   w2v_fuzz_seeds <corpus folder>   (writes <corpus folder>/w2v_model_folder/*)
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/engine/nn/w2v/testutil/tiny_model.h"

namespace {

using namespace w2v::testutil;

// Prefixes the bytes with their length as four bytes, lowest first, so a reader can split the
// joined parts again: 300 bytes start with 2c 01 00 00. The length must fit 32 bits.
std::string part(const std::string& bytes) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((bytes.size() >> (8 * i)) & 0xff);
  return out + bytes;
}

// One flags byte, then the four parts in fixed order. Nothing names the parts, so swapping two
// would hand one file's text to another.
std::string seed(int flags, const std::string& config, const std::string& vocab, const std::string& pre,
                 const std::string& weights) {
  return std::string(1, static_cast<char>(flags)) + part(config) + part(vocab) + part(pre) + part(weights);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const std::string out = std::string(argv[1]) + "/w2v_model_folder";
  std::filesystem::create_directories(out);
  // One layer keeps the seeds small. The shape is complete before the config, vocabulary and
  // weights are derived from it, so they agree.
  tiny_shape shape;
  shape.layers = 1;
  shape.conv_bias = true;
  const std::string config = tiny_config_json(shape), vocab = tiny_vocab_json(shape.vocab),
                    pre = tiny_preprocessor_json();
  const std::string weights = safetensors_bytes(make_tiny_weights(shape, 5));
  std::string nan = weights;
  // Overwrites the last 16 floats with the little-endian quiet NaN 0x7fc00000. The file keeps its
  // length, so the offsets in its header still hold. The explicit count of 4 is needed because the
  // literal begins with a zero byte.
  for (std::size_t i = nan.size() - 64; i < nan.size(); i += 4) nan.replace(i, 4, "\x00\x00\xc0\x7f", 4);
  // Finite weights whose letter head overflows: the pass meets values that are not finite numbers.
  tiny_weights loud = make_tiny_weights(shape, 5);
  // Just under the float limit of about 3.4e38: each weight is finite, but adding two of the same
  // sign already overflows.
  for (float& v : loud.at("lm_head.weight").values) v = v < 0 ? -3e38f : 3e38f;
  // Sound weights by themselves, 8 values over 2 heads, but paired below with the config of the
  // first shape.
  tiny_shape other = shape;
  other.hidden = 8;
  other.heads = 2;
  const struct {
    const char* name;
    std::string bytes;
  } seeds[] = {
      {"whole_staged_pass", seed(3, config, vocab, pre, weights)},
      {"whole_in_memory", seed(2, config, vocab, pre, weights)},
      {"half_precision", seed(3, config, vocab, pre, safetensors_bytes(rounded_to_128ths(make_tiny_weights(shape, 5)), 1, "F16"))},
      {"weights_of_another_shape", seed(3, config, vocab, pre, safetensors_bytes(make_tiny_weights(other, 5)))},
      {"weights_truncated", seed(1, config, vocab, pre, weights.substr(0, weights.size() / 2))},
      {"weights_not_finite", seed(3, config, vocab, pre, nan)},
      {"weights_out_of_scale", seed(2, config, vocab, pre, safetensors_bytes(loud))},
      {"vocab_short", seed(3, config, tiny_vocab_json(shape.vocab - 1), pre, weights)},
      {"config_not_json", seed(3, config.substr(0, 40), vocab, pre, weights)},
  };
  // The names become file names, so they have to stay distinct.
  for (const auto& s : seeds) write_text(out + "/" + s.name, s.bytes);
  return 0;
}
