/*
 * Serves the streaming interface by collecting all samples and running one whole pass in finish(),
 * so no window runs early and the stream options have no effect.
 */
#include "engine/nn/w2v/stream_pass.h"

#include <limits>
#include <new>
#include <vector>

namespace w2v {

namespace {

// A model's stream that keeps the samples and runs the model's whole pass at the end.
class buffered_stream final : public stream_pass {
 public:
  buffered_stream(const model& m, const pass_options& how) : model_(m), how_(how) {}

  int append(const float* samples, std::size_t count, std::string* error) override {
    // A null pointer is accepted with a count of 0, as an empty append.
    if (done_ || (!samples && count > 0)) {
      if (error) *error = done_ ? "forward: the stream has ended" : "forward: no samples";
      return forward_bad_call;
    }
    try {
      samples_.insert(samples_.end(), samples, samples + count);
    } catch (const std::bad_alloc&) {
      if (error) *error = "forward: not enough memory";
      return forward_no_memory;
    }
    return forward_ok;
  }
  std::size_t samples() const override { return samples_.size(); }
  std::size_t samples_wanted() const override { return std::numeric_limits<std::size_t>::max(); }
  int finish(letter_posteriors* out, std::string* error) override {
    if (done_) {
      if (error) *error = "forward: the stream has ended";
      return forward_bad_call;
    }
    // Set before the pass runs, so a stream whose pass failed cannot be finished again.
    done_ = true;
    const int rc = model_.forward_with(samples_.data(), samples_.size(), how_, out, error);
    // Assigning a new vector releases the memory, where clear() would keep it; samples() reports 0
    // from here on.
    samples_ = std::vector<float>();
    return rc;
  }

 private:
  // Held by reference: the model must outlive the stream.
  const model& model_;
  pass_options how_;
  std::vector<float> samples_;
  bool done_ = false;
};

}  // namespace

std::unique_ptr<stream_pass> model::open_stream(const pass_options& how, const stream_options&) const {
  return std::make_unique<buffered_stream>(*this, how);
}

}  // namespace w2v
