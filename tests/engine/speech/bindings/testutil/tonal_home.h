#pragma once
// Tests only: an engine home for the audio-quality binding: bin/libTonal.so (a copy of the
// scripted library of tools/fake_tonal, of the engine home's library, or none; a copy, so that
// each home's library is loaded from its own folder and reads its own script) and the four model
// files of data/common (records of 100, 200, 300 and 400 bytes unless replaced). The fake's
// script and call log lie in bin (tools/fake_tonal/fake_tonal.cpp).
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/speech/bindings/tonal_lib.h"
#include "tests/platform/win/testutil/scratch.h"

namespace speech_test {

// A file whose first word is its own length (the record form the library takes), size bytes.
inline std::string record_bytes(std::size_t size) {
  std::string s(size, 'x');
  const auto n = static_cast<std::uint32_t>(size);
  if (size >= 4) std::memcpy(s.data(), &n, 4);
  return s;
}

class tonal_home {
 public:
  enum library { fake, real, none };
  explicit tonal_home(library lib = fake, const std::string& script = "") {
    std::filesystem::create_directories(dir_ / "bin");
    std::filesystem::create_directories(dir_ / "data/common");
    if (lib == fake) std::filesystem::copy_file(VEK_TEST_BIN_DIR "/fake_tonal/libTonal.so", dir_ / "bin/libTonal.so");
    if (lib == real) std::filesystem::copy_file(VEK_ENGINE_HOME "/bin/libTonal.so", dir_ / "bin/libTonal.so");
    testutil::WriteText(dir_ / "bin/fake_tonal_script.txt", script);
    const std::size_t sizes[4] = {100, 200, 300, 400};
    for (int i = 0; i < 4; ++i) model(i, record_bytes(sizes[i]));
  }
  void model(int i, const std::string& bytes) { testutil::WriteText(dir_ / tonal_ns::tonal_lib::k_model_files[i], bytes); }
  std::string model_path(int i) const { return dir_ / tonal_ns::tonal_lib::k_model_files[i]; }
  // The path as the engine writes it in its lines (backslashes).
  std::string engine_path(int i) const {
    std::string p = model_path(i);
    for (char& c : p)
      if (c == '/') c = '\\';
    return p;
  }
  std::unique_ptr<tonal_ns::tonal_lib> open() {
    auto lib = std::make_unique<tonal_ns::tonal_lib>();
    lib->open(dir_ / "bin");
    return lib;
  }
  // The fake's calls, one a line.
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    std::istringstream in(testutil::ReadText(dir_ / "bin/fake_tonal_calls.txt"));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  std::vector<std::string> writes() const {
    std::vector<std::string> out;
    for (const std::string& c : calls())
      if (c.rfind("TonalAudioWrite ", 0) == 0) out.push_back(c.substr(16));
    return out;
  }
  const std::string& path() const { return dir_.path(); }

 private:
  testutil::ScratchDir dir_{"/tmp/vek-tonal-home-XXXXXX"};
};

}  // namespace speech_test
