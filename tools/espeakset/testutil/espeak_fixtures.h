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

#include "tests/platform/win/testutil/scratch.h"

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

// The file's bytes (empty when it cannot be read): read whole through the stream buffer, as a
// test program reads hundreds of recordings (a character-by-character copy cost seconds of them in
// the unoptimised build).
inline std::string read_bytes(const std::filesystem::path& path) { return testutil::ReadText(path.string()); }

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

// 16 kHz mono samples as a wav file's bytes.
inline std::string wav16k(const std::vector<std::int16_t>& samples) {
  std::string out(44, '\0');
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  auto put = [&](std::size_t at, std::uint32_t v, int n) { std::memcpy(out.data() + at, &v, static_cast<std::size_t>(n)); };
  std::memcpy(out.data(), "RIFF", 4);
  put(4, 36 + bytes, 4);
  std::memcpy(out.data() + 8, "WAVEfmt ", 8);
  put(16, 16, 4);
  put(20, 1, 2);
  put(22, 1, 2);
  put(24, 16000, 4);
  put(28, 32000, 4);
  put(32, 2, 2);
  put(34, 16, 2);
  std::memcpy(out.data() + 36, "data", 4);
  put(40, bytes, 4);
  out.append(reinterpret_cast<const char*>(samples.data()), bytes);
  return out;
}

// The same with a quarter second of silence on each side (the form the host's answers take in
// the road tests).
inline std::string padded_wav(const std::vector<std::int16_t>& speech) {
  std::vector<std::int16_t> samples(4000, 0);
  samples.insert(samples.end(), speech.begin(), speech.end());
  samples.insert(samples.end(), 4000, 0);
  return wav16k(samples);
}

// A recording file of the build's lists as padded_wav makes it; empty when the build made none.
inline std::string padded_file(const std::filesystem::path& path) {
  const std::string wav = read_bytes(path);
  if (wav.size() <= 44) return {};
  std::vector<std::int16_t> speech((wav.size() - 44) / 2);
  std::memcpy(speech.data(), wav.data() + 44, speech.size() * 2);
  return padded_wav(speech);
}

// The samples without the silence before and after the speech (samples of at most 64 in size).
inline std::vector<std::int16_t> trimmed(const std::vector<std::int16_t>& samples) {
  constexpr int k_floor = 64;
  std::size_t begin = 0, end = samples.size();
  while (begin < end && std::abs(samples[begin]) <= k_floor) ++begin;
  while (end > begin && std::abs(samples[end - 1]) <= k_floor) --end;
  return {samples.begin() + static_cast<std::ptrdiff_t>(begin), samples.begin() + static_cast<std::ptrdiff_t>(end)};
}

// Two recordings spoken apart, their speech joined with pause_ms of silence between them (none:
// one straight after the other), as a padded answer.
inline std::string joined_wav(const std::vector<std::int16_t>& first, int pause_ms, const std::vector<std::int16_t>& second) {
  std::vector<std::int16_t> samples = trimmed(first);
  samples.insert(samples.end(), static_cast<std::size_t>(pause_ms) * 16, 0);
  const std::vector<std::int16_t> rest = trimmed(second);
  samples.insert(samples.end(), rest.begin(), rest.end());
  return padded_wav(samples);
}

}  // namespace espeak_fixture
