/*
 * Answers a repeated pass from a list of recent ones and otherwise runs the wrapped model. A whole
 * input (forward_with) and a stream (memo_stream) take the same path: look up with recall, run the
 * inner model with the lock free, count the run, hand a successful result to remember. The list,
 * ordered by last use, and the run counter are the shared state, touched only under lock_.
 */
#include "engine/nn/w2v/pass_memo.h"

#include "engine/nn/w2v/stream_pass.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace w2v {

pass_memo::pass_memo(std::unique_ptr<model> inner, std::size_t passes, std::size_t max_samples, std::size_t max_bytes)
    : inner_(std::move(inner)), passes_(passes), max_samples_(max_samples), max_bytes_(max_bytes) {}

int pass_memo::forward(const float* samples, std::size_t count, int threads, letter_posteriors* out,
                       std::string* error) const {
  return forward_with(samples, count, pass_options{threads, false}, out, error);
}

int pass_memo::forward_with(const float* samples, std::size_t count, const pass_options& how, letter_posteriors* out,
                            std::string* error) const {
  // An input that could not be kept skips the lookup as well, since remember would never have
  // stored it.
  const bool keep = out && passes_ > 0 && count > 0 && count <= max_samples_ && samples;
  if (keep && recall(samples, count, how, out)) return forward_ok;
  const int rc = inner_->forward_with(samples, count, how, out, error);
  {
    // Counted after the model returns and whatever it returned, so failed runs are included.
    vek::MutexLock hold(lock_);
    ++runs_;
  }
  if (rc == forward_ok && keep) remember(samples, count, how, *out);
  return rc;
}

bool pass_memo::recall(const float* samples, std::size_t count, const pass_options& how, letter_posteriors* out) const {
  vek::MutexLock hold(lock_);
  for (auto it = recent_.begin(); it != recent_.end(); ++it) {
    // The length test must come before memcmp, which reads count floats from both sides. The
    // comparison is of bytes, so 0.0 and -0.0 make different inputs.
    if (it->threads != how.threads || it->eight_bit != how.eight_bit || it->keep_layer != how.keep_layer ||
        it->samples.size() != count ||
        std::memcmp(it->samples.data(), samples, count * sizeof(float)) != 0)
      continue;
    *out = it->out;
    // splice relinks the node without copying its vectors; at the front, it is the last that
    // remember's pop_back would drop.
    recent_.splice(recent_.begin(), recent_, it);
    return true;
  }
  return false;
}

void pass_memo::remember(const float* samples, std::size_t count, const pass_options& how,
                         const letter_posteriors& out) const {
  // Checked again here because a stream's finish calls this directly, possibly with no samples
  // gathered.
  if (passes_ == 0 || count == 0 || count > max_samples_ || !samples) return;
  try {
    // The copies are made before the lock is taken, so other threads wait only for the list work.
    pass p;
    p.samples.assign(samples, samples + count);
    p.threads = how.threads;
    p.eight_bit = how.eight_bit;
    p.keep_layer = how.keep_layer;
    p.out = out;
    vek::MutexLock hold(lock_);
    recent_.push_front(std::move(p));
    std::size_t bytes = 0;
    for (const pass& q : recent_) bytes += q.bytes();
    // The byte limit gives way to the newest pass, the count limit does not. With limits of 4
    // passes and 16 MiB, passes of 13, 2 and 2 MiB total 17, so the last goes and 15 remain.
    while (recent_.size() > passes_ || (recent_.size() > 1 && bytes > max_bytes_)) {
      bytes -= recent_.back().bytes();
      recent_.pop_back();
    }
  } catch (const std::bad_alloc&) {
    // Not remembered: the pass itself succeeded.
  }
}

// The wrapped model's stream, its samples kept beside it (up to the memory's longest input) so
// that its posteriors can be remembered as their pass.
class pass_memo::memo_stream final : public stream_pass {
 public:
  memo_stream(const pass_memo& memo, std::unique_ptr<stream_pass> inner, const pass_options& how)
      : memo_(memo), inner_(std::move(inner)), how_(how) {}

  int append(const float* samples, std::size_t count, std::string* error) override {
    const int rc = inner_->append(samples, count, error);
    if (rc == forward_ok && keep_) {
      try {
        // A partial copy would be recalled as a shorter recording, so going over the limit ends
        // the keeping for good: with a limit of 100, 60 samples and then 50 drop all.
        if (samples_.size() + count <= memo_.max_samples_)
          samples_.insert(samples_.end(), samples, samples + count);
        else
          keep_ = false;
      } catch (const std::bad_alloc&) {
        keep_ = false;
      }
      // Assigning a new vector gives the storage back, which clear() would not.
      if (!keep_) samples_ = std::vector<float>();
    }
    return rc;
  }
  std::size_t samples() const override { return inner_->samples(); }
  std::size_t samples_wanted() const override { return inner_->samples_wanted(); }
  int finish(letter_posteriors* out, std::string* error) override {
    // The same recording heard before (a recording given whole to a second step of the chain, a
    // re-score): its posteriors from memory, the rest of the stream not run.
    if (keep_ && out && !samples_.empty() && memo_.passes_ > 0 && memo_.recall(samples_.data(), samples_.size(), how_, out)) {
      samples_ = std::vector<float>();
      return forward_ok;
    }
    const int rc = inner_->finish(out, error);
    {
      vek::MutexLock hold(memo_.lock_);
      ++memo_.runs_;
    }
    if (rc == forward_ok && keep_ && out) memo_.remember(samples_.data(), samples_.size(), how_, *out);
    samples_ = std::vector<float>();
    return rc;
  }
  stream_figures figures() const override { return inner_->figures(); }

 private:
  // append and finish read the memo through this reference, so it must outlive those calls.
  const pass_memo& memo_;
  std::unique_ptr<stream_pass> inner_;
  pass_options how_;
  std::vector<float> samples_;
  bool keep_ = true;
};

std::unique_ptr<stream_pass> pass_memo::open_stream(const pass_options& how, const stream_options& cut) const {
  return std::make_unique<memo_stream>(*this, inner_->open_stream(how, cut), how);
}

std::size_t pass_memo::runs() const {
  vek::MutexLock hold(lock_);
  return runs_;
}

std::size_t pass_memo::kept_passes() const {
  vek::MutexLock hold(lock_);
  return recent_.size();
}

std::size_t pass_memo::kept_bytes() const {
  vek::MutexLock hold(lock_);
  std::size_t bytes = 0;
  for (const pass& q : recent_) bytes += q.bytes();
  return bytes;
}

}  // namespace w2v
