// A whole speech model folder as a user or the hub's cache holds it, loaded as the engine loads
// it: config.json, vocab.json, preprocessor_config.json and model.safetensors read and checked
// together, the weights staged (into a stage folder, or in memory) and bound, then a short pass.
// Input: u8 flags (bit 0: stage into a folder and load again from the copy; bit 1: run a pass;
// bit 2: before the second load, damage every reordered copy the first one kept beside the staged
// copy), then four parts, each a u32 little-endian length and its bytes (lengths cut to what is
// left): config.json, vocab.json, preprocessor_config.json, model.safetensors; then the damage: a
// u32 little-endian length the copy is cut to (modulo its size) and a byte xored into its last kept
// byte.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/nn/w2v/w2v_model.h"
#include "fuzz/fuzz_util.h"

namespace {

// Every reordered copy under the stage folder cut to cut (modulo its size) and its last kept byte
// xored with flip: the next load must refuse it and read the staged copy instead.
void damage_reordered_copies(const std::string& stage, std::uint32_t cut, std::uint8_t flip) {
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(stage, ec)) {
    if (e.path().extension() != ".reordered") continue;
    const std::uintmax_t size = std::filesystem::file_size(e.path(), ec);
    if (ec || size == 0) continue;
    const std::uintmax_t keep = cut % size + 1;
    std::filesystem::resize_file(e.path(), keep, ec);
    std::fstream f(e.path(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(keep - 1));
    char c = 0;
    if (f.get(c)) {
      f.seekp(static_cast<std::streamoff>(keep - 1));
      f.put(static_cast<char>(c ^ flip));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const int flags = in.byte();
  const char* names[] = {"config.json", "vocab.json", "preprocessor_config.json", "model.safetensors"};
  const std::string folder = vekfuzz::WorkFolder() + "/model";
  const std::string stage = vekfuzz::WorkFolder() + "/stage";
  std::error_code ec;
  std::filesystem::remove_all(stage, ec);
  std::filesystem::create_directories(folder, ec);
  for (const char* name : names) {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(in.byte()) << (8 * i);
    vekfuzz::WriteInput(std::string("model/") + name, in.take(n));
  }
  std::uint32_t cut = 0;
  for (int i = 0; i < 4; ++i) cut |= static_cast<std::uint32_t>(in.byte()) << (8 * i);
  const std::uint8_t flip = static_cast<std::uint8_t>(in.byte());
  w2v::load_options options;
  if (flags & 1) options.stage_folder = stage;
  std::string error;
  for (int load = 0; load < ((flags & 1) ? 2 : 1); ++load) {
    if (load == 1 && (flags & 4)) damage_reordered_copies(stage, cut, flip);
    std::unique_ptr<w2v::model> m = w2v::model::load(folder, options, &error);
    if (!m || !(flags & 2)) continue;
    std::vector<float> samples(800);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(std::sin(0.05 * i));
    w2v::letter_posteriors p;
    if (m->forward(samples.data(), samples.size(), 1, &p, &error) == w2v::forward_ok &&
        p.logprob.size() != static_cast<std::size_t>(p.frames) * p.tokens)
      __builtin_trap();
  }
  return 0;
}
