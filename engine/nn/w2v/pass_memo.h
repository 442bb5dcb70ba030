#pragma once
// A speech network that remembers its last few passes. One answer's recording is often forwarded
// more than once in a process: the free reading's recognition and then the word evidence of the
// same item, a recording scored again on another paper, a teacher's re-score. A pass asked again
// with the same samples, the same thread bound, the same products (float or 8-bit) and the same
// kept layer's rows is answered
// from memory with the posteriors the wrapped model gave, bit for bit, instead of running the
// network again.
//
// The samples are kept and compared in full (no digest), so an answer never comes from another
// input. Only inputs of at most max_samples are kept, at most `passes` of them (the oldest goes
// first), and the older passes only while all of them hold at most max_bytes (samples, posteriors
// and kept rows): the newest pass is always kept, so a long answer's second use of its recording
// is still answered, but a minute's pass (about 13 MB with a kept layer's rows) no longer keeps
// three others beside it; a failed pass is never kept. Safe on several threads: the wrapped model runs outside
// the lock, so two evaluations of the same new recording at once may both run it.
// A stream (open_stream) is the wrapped model's; the posteriors it ends with are kept as the pass
// of its samples, so the same recording forwarded or streamed afterwards gets them (a stream that
// ends on samples kept is answered from memory at its finish).
#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "audio/format/audio_format.h"
#include "engine/nn/w2v/w2v_model.h"
#include "platform/base/mutex.h"

namespace w2v {

class pass_memo final : public model {
 public:
  // Four passes of up to two minutes of 16 kHz audio, the older ones within 16 MiB with the newest:
  // four answers of 15 s with their kept rows, one of a minute.
  static constexpr std::size_t k_default_passes = 4;
  static constexpr std::size_t k_default_max_samples = static_cast<std::size_t>(audio::kSpeechRate) * 120;
  static constexpr std::size_t k_default_max_bytes = std::size_t{16} << 20;

  explicit pass_memo(std::unique_ptr<model> inner, std::size_t passes = k_default_passes,
                     std::size_t max_samples = k_default_max_samples,
                     std::size_t max_bytes = k_default_max_bytes);

  const letter_set& letters() const override { return inner_->letters(); }
  int sample_rate() const override { return inner_->sample_rate(); }
  const std::string& load_note() const override { return inner_->load_note(); }
  const std::string& products_note() const override { return inner_->products_note(); }
  int forward(const float* samples, std::size_t count, int threads, letter_posteriors* out,
              std::string* error) const override;
  int forward_with(const float* samples, std::size_t count, const pass_options& how, letter_posteriors* out,
                   std::string* error) const override;
  std::unique_ptr<stream_pass> open_stream(const pass_options& how, const stream_options& cut) const override;

  // The passes the wrapped model ran (the rest were answered from memory).
  std::size_t runs() const;
  // The passes kept and the bytes they hold (their samples, posteriors and rows).
  std::size_t kept_passes() const;
  std::size_t kept_bytes() const;

 private:
  class memo_stream;
  // The kept pass of these samples with how's threads and products into *out; false when none is.
  bool recall(const float* samples, std::size_t count, const pass_options& how, letter_posteriors* out) const;
  // Keeps a pass of samples that succeeded (when its input is short enough), the oldest going.
  void remember(const float* samples, std::size_t count, const pass_options& how, const letter_posteriors& out) const
      EXCLUDES(lock_);

  struct pass {
    std::vector<float> samples;
    int threads = 0;
    bool eight_bit = false;
    int keep_layer = 0;
    letter_posteriors out;
    std::size_t bytes() const { return (samples.size() + out.logprob.size() + out.rows.size()) * sizeof(float); }
  };

  std::unique_ptr<model> inner_;
  std::size_t passes_, max_samples_, max_bytes_;
  mutable vek::Mutex lock_;
  mutable std::list<pass> recent_ GUARDED_BY(lock_);  // the most recent first
  mutable std::size_t runs_ GUARDED_BY(lock_) = 0;
};

}  // namespace w2v
