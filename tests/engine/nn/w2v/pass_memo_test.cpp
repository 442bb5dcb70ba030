// The remembered passes: the same samples answered from memory with the wrapped model's
// posteriors, any other input (a changed sample, another length or thread bound) run again, a
// failure never remembered, the oldest pass forgotten first, inputs over the limit never kept, the
// older passes forgotten once the kept bytes pass their bound (the newest always kept); a
// stream's posteriors remembered as its samples' pass.
#include "engine/nn/w2v/pass_memo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/nn/w2v/stream_pass.h"

namespace {

// A network whose posteriors are the samples' sum and the call's number, so a pass answered from
// memory shows the first call's number; a sample of 99 fails the pass.
class counting_net final : public w2v::model {
 public:
  const w2v::letter_set& letters() const override { return letters_; }
  int sample_rate() const override { return 16000; }
  int forward(const float* samples, std::size_t count, int threads, w2v::letter_posteriors* out,
              std::string* error) const override {
    const int call = ++calls;
    float sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (samples[i] == 99) {
        *error = "a bad sample";
        return w2v::forward_bad_samples;
      }
      sum += samples[i];
    }
    out->frames = 1;
    out->tokens = 3;
    out->logprob = {sum, static_cast<float>(call), static_cast<float>(threads)};
    return w2v::forward_ok;
  }
  mutable std::atomic<int> calls{0};

 private:
  w2v::letter_set letters_{{"<pad>", "|", "A"}, 0, 1};
};

struct memo_world {
  counting_net* net;
  w2v::pass_memo memo;
  explicit memo_world(std::size_t passes = 2, std::size_t max_samples = 8,
                      std::size_t max_bytes = w2v::pass_memo::k_default_max_bytes)
      : net(new counting_net), memo(std::unique_ptr<w2v::model>(net), passes, max_samples, max_bytes) {}
  // The call number of the pass that answered (-1 on a failure).
  int call_of(std::vector<float> x, int threads = 1) {
    w2v::letter_posteriors out;
    std::string error;
    if (memo.forward(x.data(), x.size(), threads, &out, &error) != w2v::forward_ok) return -1;
    EXPECT_EQ(out.frames, 1);
    return static_cast<int>(out.logprob.at(1));
  }
};

TEST(W2vPassMemo, TheSameInputIsAnsweredFromMemoryAndAnyOtherRunsAgain) {
  memo_world w;
  EXPECT_EQ(w.memo.sample_rate(), 16000);
  EXPECT_EQ(w.memo.letters().size(), 3);
  EXPECT_EQ(w.call_of({1, 2, 3}), 1);
  EXPECT_EQ(w.call_of({1, 2, 3}), 1);        // from memory
  EXPECT_EQ(w.call_of({1, 2, 4}), 2);        // one sample changed
  EXPECT_EQ(w.call_of({1, 2, 3, 0}), 3);     // longer
  EXPECT_EQ(w.call_of({1, 2, 3}, 2), 4);     // another thread bound
  EXPECT_EQ(w.call_of({1, 2, 3, 0}), 3);     // still remembered (two passes kept)
  EXPECT_EQ(w.call_of({1, 2, 4}), 5);        // the oldest was forgotten
  EXPECT_EQ(w.net->calls.load(), 5);
  EXPECT_EQ(w.memo.runs(), 5u);
}

TEST(W2vPassMemo, FailuresLongInputsAndEmptyInputsAreNeverRemembered) {
  memo_world w;
  EXPECT_EQ(w.call_of({1, 99}), -1);
  EXPECT_EQ(w.call_of({1, 99}), -1);
  EXPECT_EQ(w.net->calls.load(), 2);  // the failure ran again
  const std::vector<float> long_input(9, 1.0f);
  EXPECT_EQ(w.call_of(long_input), 3);
  EXPECT_EQ(w.call_of(long_input), 4);  // over the limit: run every time
  EXPECT_EQ(w.call_of({}), 5);
  EXPECT_EQ(w.call_of({}), 6);
  // A memo of no passes keeps nothing.
  memo_world none(0);
  EXPECT_EQ(none.call_of({1}), 1);
  EXPECT_EQ(none.call_of({1}), 2);
}

// A pass here holds its samples and three posteriors: (n + 3) x 4 bytes. The bound of two passes
// of ten samples keeps both, a third pushes the oldest out, and an input over the bound alone is
// still kept (the next use of the same recording answered) with every older pass forgotten.
TEST(W2vPassMemo, OlderPassesGoOnceTheKeptBytesPassTheirBound) {
  const std::size_t ten = (10 + 3) * sizeof(float);
  memo_world w(4, 100, 2 * ten);
  const std::vector<float> a(10, 1.0f), b(10, 2.0f), c(10, 3.0f), d(30, 4.0f);
  EXPECT_EQ(w.call_of(a), 1);
  EXPECT_EQ(w.call_of(b), 2);
  EXPECT_EQ(w.memo.kept_passes(), 2u);
  EXPECT_EQ(w.memo.kept_bytes(), 2 * ten);
  EXPECT_EQ(w.call_of(a), 1);  // at the bound: both kept (a now the most recent)
  EXPECT_EQ(w.call_of(c), 3);  // over it: b, the least recent, goes
  EXPECT_EQ(w.call_of(a), 1);
  EXPECT_EQ(w.call_of(b), 4);
  EXPECT_EQ(w.memo.kept_passes(), 2u);
  EXPECT_EQ(w.call_of(d), 5);  // alone over the bound: kept, the others forgotten
  EXPECT_EQ(w.memo.kept_passes(), 1u);
  EXPECT_EQ(w.memo.kept_bytes(), (30 + 3) * sizeof(float));
  EXPECT_EQ(w.call_of(d), 5);
  EXPECT_EQ(w.call_of(b), 6);
  EXPECT_EQ(w.memo.kept_passes(), 1u);  // b alone: d's 132 bytes and b's 52 pass the bound
}

TEST(W2vPassMemo, ServesSeveralThreadsAtOnce) {
  memo_world w(4, 8);
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        const std::vector<float> x{static_cast<float>(t), static_cast<float>(round % 3)};
        w2v::letter_posteriors out;
        std::string error;
        if (w.memo.forward(x.data(), x.size(), 1, &out, &error) != w2v::forward_ok ||
            out.logprob.at(0) != x[0] + x[1])
          ++wrong;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_LT(w.net->calls.load(), 800);
}

// A stream through the memory is the wrapped model's (here the plain model's stream: its samples
// kept and one pass over all of them at the end), and the posteriors it ends with answer the same
// recording afterwards; a stream longer than the memory's limit, or one that failed, is not kept.
TEST(W2vPassMemo, AStreamsPosteriorsAnswerItsRecordingAfterwards) {
  memo_world w(2, 8);
  auto streamed = [&](const std::vector<std::vector<float>>& pieces, w2v::letter_posteriors* out) {
    std::unique_ptr<w2v::stream_pass> s = w.memo.open_stream({1, false}, {});
    std::string error;
    for (const std::vector<float>& p : pieces)
      if (int rc = s->append(p.data(), p.size(), &error)) return rc;
    EXPECT_EQ(s->samples_wanted(), SIZE_MAX);  // no window runs before the end
    return s->finish(out, &error);
  };
  w2v::letter_posteriors out;
  ASSERT_EQ(streamed({{1, 2}, {}, {3}, {4}}, &out), w2v::forward_ok);
  EXPECT_EQ(w.net->calls.load(), 1);  // one pass at the end, over every piece
  EXPECT_EQ(out.logprob.at(0), 10.0f);
  EXPECT_EQ(w.call_of({1, 2, 3, 4}), 1);  // from memory
  EXPECT_EQ(w.memo.runs(), 1u);
  // The same recording streamed again (given whole to the next step): from memory at its finish.
  ASSERT_EQ(streamed({{1, 2, 3, 4}}, &out), w2v::forward_ok);
  EXPECT_EQ(out.logprob.at(0), 10.0f);
  EXPECT_EQ(w.memo.runs(), 1u);
  ASSERT_EQ(streamed({{1, 2, 3, 4, 5}, {6, 7, 8, 9}}, &out), w2v::forward_ok);  // 9 samples: over the limit
  EXPECT_EQ(w.call_of({1, 2, 3, 4, 5, 6, 7, 8, 9}), 3);
  EXPECT_EQ(streamed({{5}, {99}}, &out), w2v::forward_bad_samples);
  EXPECT_EQ(w.call_of({5, 99}), -1);  // run again (and failing again): nothing was kept
}

}  // namespace
