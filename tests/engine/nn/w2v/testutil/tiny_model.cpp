/*
 * Builds a small random wav2vec2 model and writes it as a plain folder or as a hub cache with
 * blobs, snapshot links and a ref. One shape drives the weights, the config and the vocabulary, so
 * the tensor sizes agree with what the config declares. The weights are drawn from a seeded
 * generator, then laid out as safetensors bytes in F32 or a 16-bit form. For a 16-bit form they
 * should first pass through the rounding to 128ths, so that no bits are lost.
 */
#include "tests/engine/nn/w2v/testutil/tiny_model.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "engine/nn/w2v/hub_file_check.h"
#include "engine/nn/w2v/sha256_stream.h"

namespace w2v::testutil {

namespace {

std::string list_text(const std::vector<int>& v) {
  std::string t = "[";
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) t += ", ";
    t += std::to_string(v[i]);
  }
  return t + "]";
}

std::string shape_text(const std::vector<std::int64_t>& v) {
  std::string t = "[";
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) t += ",";
    t += std::to_string(v[i]);
  }
  return t + "]";
}

// All tensors draw from the one generator, so adding, removing or reordering an add call changes
// the values of every tensor after it. The weights behind w belong to the caller.
struct filler {
  std::mt19937 rng;
  tiny_weights* w;
  // Values are uniform between offset - scale and offset + scale; their number is the product of
  // the shape's dimensions.
  void add(const std::string& name, std::vector<std::int64_t> shape, double scale, double offset = 0.0) {
    std::size_t n = 1;
    for (auto d : shape) n *= static_cast<std::size_t>(d);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    tiny_tensor t;
    t.shape = std::move(shape);
    t.values.resize(n);
    for (float& v : t.values) v = static_cast<float>(offset + scale * u(rng));
    (*w)[name] = std::move(t);
  }
  void linear(const std::string& p, int out, int in) {
    // A uniform value within ±a has variance a²/3, so this bound gives variance 1/in and a sum
    // over `in` unit-variance inputs stays near variance 1, whatever the layer's width. For 12
    // inputs the bound is 0.5.
    add(p + ".weight", {out, in}, std::sqrt(3.0 / in));
    add(p + ".bias", {out}, 0.1);
  }
  void norm(const std::string& p, int n) {
    // Gains stay between 0.8 and 1.2, so a norm never wipes out or flips a channel.
    add(p + ".weight", {n}, 0.2, 1.0);
    add(p + ".bias", {n}, 0.1);
  }
};

}  // namespace

tiny_weights make_tiny_weights(const tiny_shape& s, std::uint32_t seed) {
  tiny_weights w;
  filler f{std::mt19937(seed), &w};
  int in = 1;
  for (std::size_t i = 0; i < s.conv_dim.size(); ++i) {
    const std::string p = "wav2vec2.feature_extractor.conv_layers." + std::to_string(i) + ".";
    f.add(p + "conv.weight", {s.conv_dim[i], in, s.conv_kernel[i]}, std::sqrt(3.0 / (in * s.conv_kernel[i])));
    if (s.conv_bias) f.add(p + "conv.bias", {s.conv_dim[i]}, 0.1);
    // Only the first convolution has a norm, which is what "feat_extract_norm": "group" in the
    // config stands for.
    if (i == 0) f.norm(p + "layer_norm", s.conv_dim[0]);
    in = s.conv_dim[i];
  }
  f.norm("wav2vec2.feature_projection.layer_norm", s.conv_dim.back());
  f.linear("wav2vec2.feature_projection.projection", s.hidden, s.conv_dim.back());
  const std::string pc = "wav2vec2.encoder.pos_conv_embed.conv.";
  // A grouped convolution's filter sees only its own group's channels, so hidden must be a
  // multiple of pos_groups: 16 channels in 4 groups give 4.
  const int cg = s.hidden / s.pos_groups;
  // The positional convolution is stored weight-normalised: weight_v gives the direction and
  // weight_g one magnitude, 0.7 to 1.3, for each kernel position. The norm that goes with it is
  // therefore taken over the first two dimensions of weight_v.
  f.add(pc + "weight_g", {1, 1, s.pos_kernel}, 0.3, 1.0);
  f.add(pc + "weight_v", {s.hidden, cg, s.pos_kernel}, 1.0);
  f.add(pc + "bias", {s.hidden}, 0.1);
  f.norm("wav2vec2.encoder.layer_norm", s.hidden);
  for (int l = 0; l < s.layers; ++l) {
    const std::string p = "wav2vec2.encoder.layers." + std::to_string(l) + ".";
    f.linear(p + "attention.q_proj", s.hidden, s.hidden);
    f.linear(p + "attention.k_proj", s.hidden, s.hidden);
    f.linear(p + "attention.v_proj", s.hidden, s.hidden);
    f.linear(p + "attention.out_proj", s.hidden, s.hidden);
    f.norm(p + "layer_norm", s.hidden);
    f.linear(p + "feed_forward.intermediate_dense", s.intermediate, s.hidden);
    f.linear(p + "feed_forward.output_dense", s.hidden, s.intermediate);
    f.norm(p + "final_layer_norm", s.hidden);
  }
  f.linear("lm_head", s.vocab, s.hidden);
  // A tensor the pass does not use, as the hub's files carry some (the masked-frame embedding).
  f.add("wav2vec2.masked_spec_embed", {s.hidden}, 1.0);
  return w;
}

std::string tiny_config_json(const tiny_shape& s) {
  std::ostringstream o;
  o << "{\n  \"architectures\": [\"Wav2Vec2ForCTC\"],\n  \"model_type\": \"wav2vec2\",\n"
    << "  \"do_stable_layer_norm\": false,\n  \"feat_extract_norm\": \"group\",\n"
    << "  \"feat_extract_activation\": \"gelu\",\n  \"hidden_act\": \"gelu\",\n"
    << "  \"conv_dim\": " << list_text(s.conv_dim) << ",\n  \"conv_kernel\": " << list_text(s.conv_kernel)
    << ",\n  \"conv_stride\": " << list_text(s.conv_stride) << ",\n  \"conv_bias\": " << (s.conv_bias ? "true" : "false")
    << ",\n  \"num_feat_extract_layers\": " << s.conv_dim.size() << ",\n  \"hidden_size\": " << s.hidden
    << ",\n  \"num_attention_heads\": " << s.heads << ",\n  \"intermediate_size\": " << s.intermediate
    << ",\n  \"num_hidden_layers\": " << s.layers << ",\n  \"num_conv_pos_embeddings\": " << s.pos_kernel
    << ",\n  \"num_conv_pos_embedding_groups\": " << s.pos_groups << ",\n  \"vocab_size\": " << s.vocab
    << ",\n  \"pad_token_id\": 0,\n  \"layer_norm_eps\": " << s.layer_norm_eps << "\n}\n";
  return o.str();
}

std::string tiny_vocab_json(int vocab) {
  // The position in this list is the token's id: "<pad>" must stay first, since the config names 0
  // as pad_token_id, and "|" gets 4.
  std::vector<std::string> tokens = {"<pad>", "<s>", "</s>", "<unk>", "|"};
  // E to Z take the ids 5 to 26; a larger vocabulary goes on with made-up names, "t27" first, so
  // that each token stays distinct.
  for (char c = 'E'; static_cast<int>(tokens.size()) < vocab && c <= 'Z'; ++c) tokens.push_back(std::string(1, c));
  while (static_cast<int>(tokens.size()) < vocab) tokens.push_back(std::string("t") += std::to_string(tokens.size()));
  // Matters only for a vocabulary under five, which keeps just the first of the special tokens.
  tokens.resize(vocab);
  std::string t = "{";
  for (int i = 0; i < vocab; ++i) {
    t += i ? ", \"" : "\"";
    t += tokens[i];
    t += "\": ";
    t += std::to_string(i);
  }
  return t + "}";
}

std::string tiny_preprocessor_json() {
  return "{\n  \"do_normalize\": true,\n  \"feature_extractor_type\": \"Wav2Vec2FeatureExtractor\",\n"
         "  \"feature_size\": 1,\n  \"padding_side\": \"right\",\n  \"padding_value\": 0.0,\n"
         "  \"return_attention_mask\": false,\n  \"sampling_rate\": 16000\n}\n";
}

// A multiple of 1/128 below 2 in magnitude needs at most 8 significant bits, which F16 and BF16
// both hold exactly. 0.3 becomes 38/128 = 0.296875.
tiny_weights rounded_to_128ths(tiny_weights weights) {
  for (auto& [name, t] : weights) {
    (void)name;
    for (float& v : t.values) v = std::round(v * 128.0f) / 128.0f;
  }
  return weights;
}

namespace {

// A float that the 16-bit form holds exactly, in that form.
std::uint16_t to_16(float v, bool bf) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  // BF16 is the upper half of an F32, so the cut loses nothing when the lower 16 bits are zero.
  if (bf) return static_cast<std::uint16_t>(bits >> 16);
  const std::uint32_t sign = (bits >> 16) & 0x8000u;
  // Zero is taken out first: its exponent field of 0 would come out as -112 below and throw.
  if ((bits & 0x7fffffffu) == 0) return static_cast<std::uint16_t>(sign);
  // Moves the exponent from F32's bias of 127 to F16's 15. For 1.5 the field 127 becomes 15 and
  // the top ten fraction bits are 0x200, giving 0x3e00.
  const int exp = static_cast<int>((bits >> 23) & 0xff) - 127 + 15;
  if (exp <= 0 || exp >= 31) throw std::runtime_error("a value F16 does not hold as a normal number");
  return static_cast<std::uint16_t>(sign | static_cast<std::uint32_t>(exp) << 10 | (bits >> 13 & 0x3ff));
}

}  // namespace

// The layout is an 8-byte little-endian header length, the JSON header, then the tensors' data.
// Offsets count from the start of the data, not of the file. The header and the data come from two
// walks over the same map, so they agree on the order. align must not be zero.
std::string safetensors_bytes(const tiny_weights& weights, std::size_t align, const std::string& dtype) {
  const std::size_t size = dtype == "F32" ? 4 : 2;
  std::string header = "{\"__metadata__\":{\"format\":\"pt\"}";
  std::size_t offset = 0;
  for (const auto& [name, t] : weights) {
    const std::size_t bytes = t.values.size() * size;
    header += ",\"" + name + "\":{\"dtype\":\"" + dtype + "\",\"shape\":" + shape_text(t.shape) + ",\"data_offsets\":[" +
              std::to_string(offset) + "," + std::to_string(offset + bytes) + "]}";
    offset += bytes;
  }
  // Spaces after the closing brace are still valid JSON and bring the data to a multiple of align:
  // with align 8, a header of 61 bytes grows to 64. The length written next includes them.
  header += "}";
  while ((8 + header.size()) % align) header += ' ';
  std::string out(8, '\0');
  std::uint64_t n = header.size();
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((n >> (8 * i)) & 0xff);
  out += header;
  for (const auto& [name, t] : weights) {
    (void)name;
    if (size == 4) {
      // The floats go out as memory holds them, which is the format's byte order on a
      // little-endian machine.
      out.append(reinterpret_cast<const char*>(t.values.data()), t.values.size() * 4);
      continue;
    }
    for (float v : t.values) {
      const std::uint16_t h = to_16(v, dtype == "BF16");
      out += static_cast<char>(h & 0xff);
      out += static_cast<char>(h >> 8);
    }
  }
  return out;
}

void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns the very weights written, in F32, so a caller can hold them against what a loader reads
// back.
tiny_weights write_tiny_model(const std::string& folder, const tiny_shape& shape, std::uint32_t seed) {
  std::filesystem::create_directories(folder);
  tiny_weights w = make_tiny_weights(shape, seed);
  write_text(folder + "/config.json", tiny_config_json(shape));
  write_text(folder + "/vocab.json", tiny_vocab_json(shape.vocab));
  write_text(folder + "/preprocessor_config.json", tiny_preprocessor_json());
  write_text(folder + "/model.safetensors", safetensors_bytes(w));
  return w;
}

std::string write_hub_snapshot(const std::string& cache, const std::string& repo_id, const std::string& commit,
                               const std::vector<std::pair<std::string, std::string>>& files, const std::string& ref) {
  namespace fs = std::filesystem;
  std::string dashed = repo_id;
  // "a/b" gives the folder "models--a--b". An id without a slash makes replace throw
  // std::out_of_range.
  dashed.replace(dashed.find('/'), 1, "--");
  const fs::path repo = fs::path(cache) / ("models--" + dashed);
  const fs::path snapshot = repo / "snapshots" / commit;
  fs::create_directories(repo / "blobs");
  fs::create_directories(snapshot);
  fs::create_directories(repo / "refs");
  for (const auto& [name, bytes] : files) {
    std::string blob;
    // Blobs are named by content as the hub's cache does it: SHA-256 for the large weight files,
    // git's blob SHA-1 for the rest. Files with equal bytes and the same kind of name share one
    // blob.
    if (fs::path(name).extension() == ".safetensors") {
      w2v::sha256_stream sha;
      sha.add(bytes.data(), bytes.size());
      blob = sha.hex();
    } else {
      blob = w2v::git_blob_sha1(bytes);
    }
    write_text((repo / "blobs" / blob).string(), bytes);
    const fs::path link = snapshot / name;
    fs::create_directories(link.parent_path());
    // create_symlink fails on an existing name, so writing the same snapshot again needs the old
    // link gone.
    fs::remove(link);
    fs::path up;
    const fs::path parts(name);
    // One ".." for each part of the name, and one more below, lead from the link's folder to the
    // repo folder: "config.json" links to "../../blobs/...", "a/b.json" to "../../../blobs/...".
    // Being relative, the links survive a move of the cache.
    for (auto it = parts.begin(); it != parts.end(); ++it) up /= "..";
    fs::create_symlink(up / ".." / "blobs" / blob, link);
  }
  // The ref file holds the bare commit, with no line end, and so leads from a name to the snapshot
  // folder.
  write_text((repo / "refs" / ref).string(), commit);
  return snapshot.string();
}

// Files keep their path relative to the folder, subfolders included, and are held in memory whole
// until written.
std::string write_hub_snapshot_of(const std::string& cache, const std::string& repo_id, const std::string& commit,
                                  const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file())
      files.emplace_back(fs::relative(e.path(), folder).string(), read_text(e.path().string()));
  return write_hub_snapshot(cache, repo_id, commit, files);
}

// weights is the finished content of model.safetensors and is not checked against shape, so a
// caller can pass any dtype or alignment.
std::string write_tiny_hub_snapshot(const std::string& cache, const std::string& repo_id, const std::string& commit,
                                    const tiny_shape& shape, const std::string& weights, const std::string& ref) {
  return write_hub_snapshot(cache, repo_id, commit,
                            {{"config.json", tiny_config_json(shape)},
                             {"vocab.json", tiny_vocab_json(shape.vocab)},
                             {"preprocessor_config.json", tiny_preprocessor_json()},
                             {"model.safetensors", weights}},
                            ref);
}

}  // namespace w2v::testutil
