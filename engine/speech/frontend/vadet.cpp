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
  std::int64_t offset = byte_offset;
  if (offset >= 2 * speech_total_) offset = 0;
  std::int64_t running = 0;
  for (const auto& piece : store_.speech) {
    if (piece.length <= 0) continue;
    const std::int64_t before = running;
    running += 2 * static_cast<std::int64_t>(piece.length);
    if (running <= offset) continue;
    const std::int64_t start = std::max<std::int64_t>(offset - before, 0) / 2;
    const std::int64_t left = piece.length - start;
    if (left * 2 < 2) continue;
    const std::int16_t* x = piece.samples.data() + start;
    const auto bytes = static_cast<std::uint32_t>(left * 2);
    const double m = levels_.level_mean(x, bytes);
    last_energy_ = variance ? levels_.level_power(x, bytes, m, db) : levels_.level_power_floored(x, bytes, m, db);
  }
  return last_energy_;
}

}  // namespace vad_ns
