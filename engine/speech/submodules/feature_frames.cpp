/*
 * Copies feature frames out of and into buffers and works on them as flat vectors of floats.
 * all_frames and append_frames are the two ends of that path; between them, segments_mean and
 * segment_normalise take means of the leading 13 values off 39-value frames, guided by a list of
 * speech segments. write_bounds_file saves such a list as text.
 */
#include "engine/speech/submodules/feature_frames.h"

#include <cstdio>

#include "platform/base/mutex.h"

namespace speechproc {

std::vector<float> all_frames(feature_buffer<float>* buf) {
  std::vector<float> out;
  if (!buf) return out;
  vek::RecursiveMutexLock lock(buf->mutex());
  // Frame size and step are equal, so successive frames do not overlap. The mutex stays held until
  // the reader is closed, which keeps its other users out between the count and the last copy. A
  // failed fetch ends the copy early with the frames read so far.
  auto* r = buf->open_reader(static_cast<std::uint32_t>(buf->dim() * buf->order() * sizeof(float)),
                             static_cast<std::uint32_t>(buf->dim() * buf->order() * sizeof(float)), "for_copy_frames");
  if (!r) return out;
  const std::uint32_t n = r->frames_available();
  const std::size_t width = static_cast<std::size_t>(buf->dim() * buf->order());
  out.reserve(n * width);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (r->fetch() != 0) break;
    out.insert(out.end(), r->frame(), r->frame() + width);
    r->advance();
  }
  buf->close_reader(&r);
  return out;
}

void append_frames(feature_buffer<float>* buf, const std::vector<float>& values) {
  if (!buf || values.empty()) return;
  buf->write(values.data(), static_cast<std::uint32_t>(values.size() * sizeof(float)));
}

namespace {
constexpr int k_stat = 13;
constexpr std::size_t k_frame = 39;
}  // namespace

int segments_mean(const std::vector<float>& frames, const std::vector<vad_ns::vad_endpoint::segment>& segs, bool mid,
                  float* mean) {
  const int n = static_cast<int>(frames.size() / k_frame);
  double sum[k_stat] = {};
  int count = 0;
  // Segments {2,4} and {8,9} count 5 frames one by one, but 8 with mid, which takes in the pause.
  // Overlapping segments count their shared frames twice.
  auto add = [&](int from, int to) {
    for (int f = from < 0 ? 0 : from; f <= to && f < n; ++f, ++count)
      for (int i = 0; i < k_stat; ++i) sum[i] += frames[static_cast<std::size_t>(f) * k_frame + i];
  };
  if (mid && !segs.empty()) add(segs.front().first, segs.back().second);
  else if (!mid)
    for (const auto& [b, e] : segs) add(b, e);
  for (int i = 0; i < k_stat; ++i) mean[i] = count ? static_cast<float>(sum[i] / count) : 0.0f;
  return count;
}

std::vector<float> segment_normalise(const std::vector<float>& frames,
                                     const std::vector<vad_ns::vad_endpoint::segment>& segs,
                                     const std::function<void(float*)>& adjust) {
  const int n = static_cast<int>(frames.size() / k_frame);
  std::vector<float> out;
  out.reserve(frames.size());
  int next = 0;
  for (std::size_t j = 0; j < segs.size() && next < n; ++j) {
    float mean[k_stat];
    segments_mean(frames, {segs[j]}, false, mean);
    if (adjust) adjust(mean);
    // The pause is split at its middle: after segments {10,50} and {81,120}, frames up to (50 +
    // 81) / 2 = 65 take the first mean and frames from 66 the second. Frames before the first
    // segment also take the first mean.
    int range_end = j + 1 < segs.size() ? (segs[j].second + segs[j + 1].first) / 2 : segs[j].second;
    if (range_end > n - 1) range_end = n - 1;
    for (int f = next; f <= range_end; ++f) {
      const float* src = &frames[static_cast<std::size_t>(f) * k_frame];
      for (int i = 0; i < k_stat; ++i) out.push_back(src[i] - mean[i]);
      out.insert(out.end(), src + k_stat, src + k_frame);
    }
    if (range_end + 1 > next) next = range_end + 1;
  }
  // Without segments this copies every whole frame unchanged; values short of a full 39 at the end
  // are dropped.
  out.insert(out.end(), frames.begin() + static_cast<std::ptrdiff_t>(next) * static_cast<std::ptrdiff_t>(k_frame),
             frames.begin() + static_cast<std::ptrdiff_t>(n) * static_cast<std::ptrdiff_t>(k_frame));
  return out;
}

bool write_bounds_file(const std::string& path, const vad_ns::vad_endpoint& bounds) {
  std::FILE* f = std::fopen(path.c_str(), "w+");
  if (!f) return false;
  bool ok = true;
  for (const auto& [b, e] : bounds.segments) ok = std::fprintf(f, "[%d,%d]\n", b, e) > 0 && ok;
  // fclose comes first in the condition so that the file is closed even after a failed line, and a
  // failure while flushing also counts.
  return std::fclose(f) == 0 && ok;
}

}  // namespace speechproc
