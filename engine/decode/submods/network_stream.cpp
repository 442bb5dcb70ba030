#include "engine/decode/submods/network_stream.h"

#include <cstring>

#include "audio/format/audio_format.h"
#include "engine/data/audio_buffer.h"
#include "engine/decode/submods/item_samples.h"
#include "engine/framework/log.h"
#include "platform/base/mutex.h"

namespace decinvoke {

namespace {

// FNV-1a over the samples' bits, four bytes at a time, continued from h.
std::uint64_t digest_of(const float* samples, std::size_t count, std::uint64_t h) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, samples + i, sizeof bits);
    h = (h ^ bits) * 1099511628211ull;
  }
  return h;
}

constexpr std::uint64_t k_digest_start = 1469598103934665603ull;

}  // namespace

void network_stream::reset() {
  stream_.reset();
  model_ = nullptr;
  pieces_ = 0;
  noted_ = false;
  fed_digest_ = k_digest_start;
  failed_ = 0;
  failure_.clear();
}

std::size_t network_stream::next_window_samples() const {
  return stream_ ? stream_->samples_wanted() : static_cast<std::size_t>(-1);
}

void network_stream::note_input(eva_data_mgr_i* data, const w2v::stream_options& cut) {
  noted_ = true;
  cut_ = cut;
  if (audio_buffer* buffer = item_audio(data)) pieces_ = buffer->writes();
}

void network_stream::feed(const w2v::model& net, const w2v::pass_options& pass, const w2v::stream_options& cut,
                          eva_data_mgr_i* data) {
  note_input(data, cut);
  if (failed_) return;
  if (!stream_) {
    stream_ = net.open_stream(pass, cut);
    model_ = &net;
    pass_ = pass;
    fed_digest_ = k_digest_start;
  }
  audio_buffer* buffer = item_audio(data);
  if (!buffer) return;
  {
    vek::RecursiveMutexLock hold(buffer->mutex());
    // Audio given whole (a file) is one write: nothing runs early then, the final run makes the
    // whole pass. Audio that comes in pieces is fed once the next window's input is there.
    if (buffer->writes() < 2 || buffer->data_size() / 2 < stream_->samples_wanted()) return;
  }
  std::vector<float> samples;
  if (!item_samples(data, &samples)) return;
  // Up to where the next window or step of the front end is due, one a run: a window's statistics
  // are those of the audio up to its input's end, however late this run comes, and a run is never
  // held up by more than one.
  const std::size_t wanted = stream_->samples_wanted();
  if (wanted > samples.size()) return;
  const std::size_t from = stream_->samples();
  std::string error;
  if (const int rc = stream_->append(samples.data() + from, wanted - from, &error)) {
    failed_ = rc;
    failure_ = error;
    stream_.reset();
    log_error("decinvoke::network_stream the speech network's pass while the audio came failed (%d): %s", rc,
              error.c_str());
    return;
  }
  fed_digest_ = digest_of(samples.data() + from, wanted - from, fed_digest_);
}

int network_stream::posteriors(const w2v::model& net, const std::vector<float>& samples, const w2v::pass_options& pass,
                               w2v::letter_posteriors* out, std::string* error) {
  if (failed_) {
    *error = failure_;
    const int rc = failed_;
    reset();
    return rc;
  }
  if (!noted_ || (pieces_ < 2 && cut_.early_features)) {
    // The stream off (no run noted the input), or given whole with the front end run as the audio
    // comes: one whole pass.
    reset();
    return net.forward_with(samples.data(), samples.size(), pass, out, error);
  }
  const bool ours = pieces_ >= 2 && stream_ && model_ == &net && pass_.threads == pass.threads && pass_.eight_bit == pass.eight_bit &&
                    pass_.seconds_per_minute == pass.seconds_per_minute && pass_.keep_layer == pass.keep_layer &&
                    stream_->samples() <= samples.size() &&
                    digest_of(samples.data(), stream_->samples(), k_digest_start) == fed_digest_;
  if (!ours) {
    // Never fed (no run reached a window's input), fed otherwise, or given whole: the stream as it
    // would have run, from the start; given whole, deferred (each window run once, at the end).
    w2v::stream_options cut = cut_;
    cut.deferred = pieces_ < 2;
    reset();
    stream_ = net.open_stream(pass, cut);
  }
  // The windows it had no run for (it fell behind the audio) as they would have run, each with
  // the statistics of the audio up to its input's end; then the rest and the last window.
  int rc = 0;
  for (std::size_t wanted = stream_->samples_wanted(); rc == 0 && wanted <= samples.size();
       wanted = stream_->samples_wanted())
    rc = stream_->append(samples.data() + stream_->samples(), wanted - stream_->samples(), error);
  if (rc == 0) rc = stream_->append(samples.data() + stream_->samples(), samples.size() - stream_->samples(), error);
  if (rc == 0) rc = stream_->finish(out, error);
  const w2v::stream_figures f = stream_->figures();
  if (rc == 0 && (f.early > 0 || f.feature_steps > 0))
    log_info("decinvoke::network_stream %.1f s of audio: %d windows of the speech network and %d steps of its front end "
             "ran as it came (%.0f ms), %d windows again and %d at the end with %ld frames of the front end (%.0f ms; the "
             "early windows' statistics %.3f from the whole answer's at most)",
             samples.size() / static_cast<double>(audio::kSpeechRate), f.early, f.feature_steps,
             (f.early_seconds + f.feature_seconds) * 1e3, f.again, f.at_end, f.features_at_end, f.end_seconds * 1e3,
             f.largest_drift);
  reset();
  return rc;
}

}  // namespace decinvoke
