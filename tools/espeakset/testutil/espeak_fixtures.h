#pragma once
// The espeak-ng recordings the build made for the tests (target espeak_fixtures, written by
// tools/espeakset into the build folder's fixtures/espeak/<list>/): each list's index and WAV files.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace espeak_fixture {

struct recording {
  std::string name, text;
  std::vector<std::int16_t> samples;  // 16 kHz mono
  std::vector<int> word_ms;           // start of each spoken word (the synthesiser's word events)
  std::string wav;                    // the file's bytes
};

inline std::filesystem::path list_dir(const std::string& list) {
  return std::filesystem::path(VEK_BUILD_DIR) / "fixtures" / "espeak" / list;
}

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The list's recordings in list order (empty when the list was not made).
inline std::vector<recording> read_list(const std::string& list) {
  std::vector<recording> out;
  std::istringstream in(read_bytes(list_dir(list) / "index.tsv"));
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::size_t from = 0;
    for (int i = 0; i < 3; ++i) {
      const std::size_t tab = line.find('\t', from);
      if (tab == std::string::npos) break;
      f.push_back(line.substr(from, tab - from));
      from = tab + 1;
    }
    f.push_back(line.substr(from));
    if (f.size() != 4) continue;
    recording r;
    r.name = f[0];
    r.text = f[3];
    std::istringstream words(f[2]);
    for (std::string w; std::getline(words, w, ',');)
      if (!w.empty()) r.word_ms.push_back(std::atoi(w.c_str()));
    r.wav = read_bytes(list_dir(list) / (r.name + ".wav"));
    if (r.wav.size() > 44 && (r.wav.size() - 44) / 2 == std::strtoul(f[1].c_str(), nullptr, 10)) {
      r.samples.resize((r.wav.size() - 44) / 2);
      std::memcpy(r.samples.data(), r.wav.data() + 44, r.samples.size() * 2);
    }
    out.push_back(std::move(r));
  }
  return out;
}

// The list's recording of text (the first with that text); no samples when there is none.
inline recording find(const std::string& list, const std::string& text) {
  for (recording& r : read_list(list))
    if (r.text == text) return std::move(r);
  return {};
}

}  // namespace espeak_fixture
