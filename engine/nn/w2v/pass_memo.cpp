#include "engine/nn/w2v/pass_memo.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace w2v {

pass_memo::pass_memo(std::unique_ptr<model> inner, std::size_t passes, std::size_t max_samples)
    : inner_(std::move(inner)), passes_(passes), max_samples_(max_samples) {}

int pass_memo::forward(const float* samples, std::size_t count, int threads, letter_posteriors* out,
                       std::string* error) const {
  return forward_with(samples, count, pass_options{threads, false}, out, error);
}

int pass_memo::forward_with(const float* samples, std::size_t count, const pass_options& how, letter_posteriors* out,
                            std::string* error) const {
  const int threads = how.threads;
  const bool keep = out && passes_ > 0 && count > 0 && count <= max_samples_ && samples;
  if (keep) {
    vek::MutexLock hold(lock_);
    for (auto it = recent_.begin(); it != recent_.end(); ++it) {
      if (it->threads != threads || it->eight_bit != how.eight_bit || it->samples.size() != count ||
          std::memcmp(it->samples.data(), samples, count * sizeof(float)) != 0)
        continue;
      *out = it->out;
      recent_.splice(recent_.begin(), recent_, it);
      return forward_ok;
    }
  }
  const int rc = inner_->forward_with(samples, count, how, out, error);
  vek::MutexLock hold(lock_);
  ++runs_;
  if (rc != forward_ok || !keep) return rc;
  try {
    pass p;
    p.samples.assign(samples, samples + count);
    p.threads = threads;
    p.eight_bit = how.eight_bit;
    p.out = *out;
    recent_.push_front(std::move(p));
    while (recent_.size() > passes_) recent_.pop_back();
  } catch (const std::bad_alloc&) {
    // Not remembered: the pass itself succeeded.
  }
  return rc;
}

std::size_t pass_memo::runs() const {
  vek::MutexLock hold(lock_);
  return runs_;
}

}  // namespace w2v
