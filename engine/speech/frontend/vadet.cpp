#include "engine/speech/frontend/vadet.h"

#include <algorithm>
#include <cstring>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace vad_ns {

vadet::vadet() { engine_.init(); }

vadet::~vadet() { engine_.release(); }

int vadet::process(const void* samples, std::uint32_t bytes) {
  if (bytes == 0 || !samples) {
    log_error("vadet::process input audio_size < 1\n");
    return scom::ret_code(scom::ec::fail);
  }
  const std::uint32_t n = bytes / 2;
  const auto* x = static_cast<const std::int16_t*>(samples);
  carry_.insert(carry_.end(), x, x + n);
  store_.total_samples += n;
  int rc = 0;
  std::size_t at = 0;
  for (; at + k_block <= carry_.size() && rc == 0; at += k_block) {
    store_.pending.assign(carry_.begin() + static_cast<std::ptrdiff_t>(at),
                          carry_.begin() + static_cast<std::ptrdiff_t>(at + k_block));
    rc = engine_.process(&store_);
  }
  carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(at));
  for (; first_uncounted_ < store_.speech.size(); ++first_uncounted_) speech_total_ += store_.speech[first_uncounted_].length;
  return rc;
}

int vadet::first_speech_begin() { return store_.endpoints.empty() ? -1 : store_.endpoints.front().first; }

float vadet::nonspeech_mean_length() {
  const auto& pieces = store_.nonspeech;
  if (pieces.empty()) return 0.0f;
  double all = 0.0;
  for (const auto& p : pieces) all += p.length;
  const double mean = all / static_cast<double>(pieces.size());
  double sum = 0.0;
  int count = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].length < mean) continue;
    sum += i == 0 ? pieces[i].length / 3 : pieces[i].length;
    ++count;
  }
  return count ? static_cast<float>(sum / count) : 0.0f;
}

int vadet::trailing_silence() { return engine_.trailing_silence(); }

int vadet::last_speech_end() { return store_.endpoints.empty() ? 0 : store_.endpoints.back().second; }

int vadet::last_speech_begin() { return store_.endpoints.empty() ? -1 : store_.endpoints.back().first; }

int vadet::copy_endpoints(std::vector<std::pair<int, int>>* out) {
  if (out) out->assign(store_.endpoints.begin(), store_.endpoints.end());
  return 0;
}

int vadet::speech_frames() { return static_cast<int>(speech_total_ / 160); }

double vadet::speech_energy(bool variance, std::uint32_t byte_offset, bool db) {
  std::vector<energy_piece> pieces;
  pieces.reserve(store_.speech.size());
  for (const auto& piece : store_.speech) pieces.push_back({piece.samples.data(), 2 * static_cast<std::int64_t>(piece.length)});
  return speech_energy_of(&levels_, &last_energy_, pieces, 2 * speech_total_, variance, byte_offset, db);
}

}  // namespace vad_ns
