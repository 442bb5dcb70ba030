#pragma once
// The voice-activity model's held-out recordings (written by tools/tonalgmm into the build
// folder's fixtures/tonalvad/): 16 kHz raw samples with the first and last frame of their speech,
// and the detector run over each of them in one block as the speech module writes them.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/quality/vad/tonal_vad_engine.h"

namespace tonal_testutil {

struct HeldOut {
  std::string name, background;
  int32_t first = 0, last = 0;  // the speech's first and last 10 ms frame
  std::vector<int16_t> samples;
};

inline std::filesystem::path heldout_dir() { return std::filesystem::path(VEK_BUILD_DIR) / "fixtures" / "tonalvad"; }

inline std::vector<HeldOut> read_heldout() {
  std::vector<HeldOut> out;
  std::ifstream index(heldout_dir() / "index.tsv");
  for (std::string line; std::getline(index, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    HeldOut h;
    std::string snr;
    f >> h.name >> h.first >> h.last >> h.background >> snr;
    std::ifstream raw(heldout_dir() / (h.name + ".raw"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    h.samples.resize(bytes.size() / 2);
    std::memcpy(h.samples.data(), bytes.data(), h.samples.size() * 2);
    out.push_back(std::move(h));
  }
  return out;
}

// What a session labelled: the first and last speech frame (-1 without speech) and the bytes
// of the speech store.
struct Detected {
  int32_t code = 0;
  int32_t first = -1, last = -1;
  int64_t speech_bytes = 0;
};

inline Detected detect(tonal::vad_engine* e, const std::vector<int16_t>& samples) {
  Detected d;
  tonal::vad_session* s = nullptr;
  if ((d.code = tonal::vad_session_create(e, &s)) != 0) return d;
  if ((d.code = tonal::vad_session_start(s)) == 0) {
    int32_t out[3];
    d.code = tonal::vad_session_write(s, samples.data(), static_cast<uint32_t>(samples.size() * 2), 2, out);
    for (int32_t i = 0; i < s->labelled; ++i)
      if (tonal::vad_session_label(s, i)) d.last = i, d.first = d.first < 0 ? i : d.first;
    std::vector<uint8_t> buf(1 << 16);
    for (bool empty = false; !empty;) {
      uint32_t got = 0;
      if (tonal::vad_session_read(s, 1, buf.data(), static_cast<uint32_t>(buf.size()), &got, &empty) != 0) break;
      d.speech_bytes += got;
    }
  }
  tonal::vad_session_destroy(s);
  return d;
}

}  // namespace tonal_testutil
