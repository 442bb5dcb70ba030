#pragma once
// Test support: a tiny speech network in the hub's file layout (config.json, vocab.json,
// preprocessor_config.json, model.safetensors) with seeded random weights, and the weights
// themselves for a test's own reference of the forward pass.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace w2v::testutil {

struct tiny_shape {
  std::vector<int> conv_dim{8, 8, 8}, conv_kernel{10, 3, 3}, conv_stride{5, 2, 2};
  bool conv_bias = false;
  int hidden = 12, heads = 3, intermediate = 20, layers = 2;
  int pos_kernel = 8, pos_groups = 4;
  int vocab = 9;
  double layer_norm_eps = 1e-5;
};

struct tiny_tensor {
  std::vector<std::int64_t> shape;
  std::vector<float> values;
};
using tiny_weights = std::map<std::string, tiny_tensor>;

// The network's tensors under the hub's names, values drawn from a seeded generator at scales
// that keep the activations near unit size.
tiny_weights make_tiny_weights(const tiny_shape& shape, std::uint32_t seed);

// The files' texts.
std::string tiny_config_json(const tiny_shape& shape);
std::string tiny_vocab_json(int vocab);  // "<pad>" 0, "<s>", "</s>", "<unk>", "|", then letters
std::string tiny_preprocessor_json();

// A safetensors file's bytes: tensors in name order as dtype ("F32", or "F16" / "BF16" for
// values those hold exactly: see rounded_to_128ths), the header padded with blanks so that the
// data starts on a multiple of align bytes (the hub's own files start it anywhere: 1).
std::string safetensors_bytes(const tiny_weights& weights, std::size_t align = 1, const std::string& dtype = "F32");

// The weights rounded to multiples of 1/128 (all below 2 in magnitude here), which F16 and BF16
// hold exactly.
tiny_weights rounded_to_128ths(tiny_weights weights);

// Writes the four files into folder (made when missing); the weights written.
tiny_weights write_tiny_model(const std::string& folder, const tiny_shape& shape, std::uint32_t seed);

// A snapshot in a hub cache laid out as the hub's client makes it:
// cache/models--<org>--<name>/blobs/<name of each file> (the SHA-256 of a .safetensors file, the
// git blob SHA-1 of any other), snapshots/<commit>/<file> links to them (a file's name may hold
// folders: "1_Pooling/config.json"), refs/<ref> naming the commit. The snapshot folder.
std::string write_hub_snapshot(const std::string& cache, const std::string& repo_id, const std::string& commit,
                               const std::vector<std::pair<std::string, std::string>>& files,
                               const std::string& ref = "main");
// The same of every file below folder (a model written there by a test's helper).
std::string write_hub_snapshot_of(const std::string& cache, const std::string& repo_id, const std::string& commit,
                                  const std::string& folder);

// A snapshot of the speech model (write_hub_snapshot): its three JSON files and the weights'
// bytes given (weights, e.g. from safetensors_bytes). The snapshot folder.
std::string write_tiny_hub_snapshot(const std::string& cache, const std::string& repo_id, const std::string& commit,
                                    const tiny_shape& shape, const std::string& weights, const std::string& ref = "main");

// A file's text written / read whole.
void write_text(const std::string& path, const std::string& text);
std::string read_text(const std::string& path);

}  // namespace w2v::testutil
