// The audio intake and the signal state: wav heads, leading zero and one-signed audio, the
// per-piece limit, window growth, the stretch copies, the high-pass state and the plan lock.
#include "engine/quality/tonal_signal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "tests/engine/quality/testutil/wav_bytes.h"
#include "engine/quality/tonal_params.h"
#include "engine/quality/tonal_pool.h"
#include "tests/platform/win/testutil/scratch.h"

namespace tonal_signal_test {

using Bytes = std::vector<uint8_t>;
using tonal_testutil::append_samples;
using tonal_testutil::wav_head;

// Each test runs the intake on a fresh pool that draws its chunks through user_. A test edits
// prm_, calls start() to build the signal state from it, then feeds pieces with write() and reads
// the results straight out of s_.
class TonalIntake : public ::testing::Test {
 protected:
  void SetUp() override {
    desc_ = tonal_testutil::chunk_desc(&user_);
    ASSERT_EQ(tonal::pool_create(&pool_, &desc_, 0), 0);
    tonal::params_defaults(&prm_);
  }
  void TearDown() override {
    // The state is released while its pool still exists, since signal_release works on pool_.
    // After the pool is destroyed the user must hold no chunk, so every test is also a leak check.
    if (started_) tonal::signal_release(&s_, pool_);
    tonal::pool_destroy(pool_);
    EXPECT_TRUE(user_.chunks.empty());
  }
  // May be called again within a test: the former state is released first, so each call gives an
  // empty window and makes the next piece the first one. Changes to prm_ that affect the setup
  // need a new start().
  void start() {
    if (started_) tonal::signal_release(&s_, pool_);
    ASSERT_EQ(tonal::signal_init(&s_, pool_, prm_), 0);
    started_ = true;
  }
  // The tests pass status 0 for the first piece of a stream and 1 for later ones. The optional
  // audio result tells whether the intake kept audio from the piece; it reads false if the intake
  // leaves the flag alone.
  int32_t write(Bytes b, int32_t status = 1, bool* audio = nullptr) {
    TonalAudioRecord r{b.data(), static_cast<uint32_t>(b.size()), 0, status};
    bool has = false;
    const int32_t rc = tonal::signal_intake(&s_, pool_, prm_, r, &has);
    if (audio) *audio = has;
    return rc;
  }
  // Audio is 16 bits per sample, so n samples make 2 * n bytes; size checks count bytes, while the
  // window's received and held count samples.
  static Bytes samples(size_t n, int16_t v) {
    Bytes b;
    append_samples(&b, std::vector<int16_t>(n, v));
    return b;
  }

  tonal_testutil::PoolUser user_;
  TonalPoolDesc desc_{};
  tonal::pool* pool_ = nullptr;
  tonal::params prm_{};
  tonal::signal_state s_{};
  // Guards signal_release: a test that releases s_ itself has to set this back to false, or
  // TearDown would release the state twice.
  bool started_ = false;
};

// A recognised head is cut off and only the samples behind it count. head_rate stays 0 when the
// head agrees with the configured rate and holds the head's rate, such as 8000, when it differs. A
// head alone is no head: 44 bytes are taken as 22 raw samples.
TEST_F(TonalIntake, WavHeadsOfTheFirstPiece) {
  struct Case {
    const char* name;
    Bytes piece;
    int32_t code;
    int64_t received;  // samples taken
    int32_t head_rate;
  };
  auto with_data = [](Bytes head, size_t n) {
    append_samples(&head, std::vector<int16_t>(n, 7));
    return head;
  };
  // Only the form type at byte 8 is damaged; the RIFF tag and the rest of the 44-byte head stay
  // intact, so the piece is refused with 23 and not taken as raw.
  Bytes broken = with_data(wav_head(44, 1, 16000, 16), 10);
  std::memcpy(broken.data() + 8, "WAVX", 4);
  // 60 bytes that merely begin with the RIFF tag. They are taken as raw audio with the tag
  // included, hence 30 samples.
  Bytes riff_only = samples(30, 3);
  std::memcpy(riff_only.data(), "RIFF", 4);
  const Case cases[] = {
      {"44 bytes exactly: raw", wav_head(44, 1, 16000, 16), 0, 22, 0},
      {"44-byte head", with_data(wav_head(44, 1, 16000, 16), 100), 0, 100, 0},
      {"58-byte head", with_data(wav_head(58, 1, 16000, 16), 100), 0, 100, 0},
      {"60-byte head", with_data(wav_head(60, 1, 16000, 16), 100), 0, 100, 0},
      {"90-byte head", with_data(wav_head(90, 1, 16000, 16), 100), 0, 100, 0},
      {"head rate differs", with_data(wav_head(44, 1, 8000, 16), 100), 0, 100, 8000},
      {"stereo", with_data(wav_head(44, 2, 16000, 16), 100), 21, 0, 0},
      {"8 bits", with_data(wav_head(44, 1, 16000, 8), 100), 22, 0, 0},
      {"broken RIFF head", broken, 23, 0, 0},
      {"RIFF without a known head: raw", riff_only, 0, 30, 0},
  };
  for (const Case& c : cases) {
    start();
    testing::internal::CaptureStdout();
    EXPECT_EQ(write(c.piece, 0), c.code) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;  // the notice goes to the log
    EXPECT_EQ(s_.window.received, c.received) << c.name;
    EXPECT_EQ(s_.window.head_rate, c.head_rate) << c.name;
  }
  // Only the first piece is examined.
  start();
  // The stereo head would be refused with 21 in a first piece. Here its 44 bytes plus 20 bytes of
  // audio count as 32 plain samples.
  ASSERT_EQ(write(samples(10, 1), 0), 0);
  ASSERT_EQ(write(with_data(wav_head(44, 2, 16000, 16), 10)), 0);
  EXPECT_EQ(s_.window.received, 10 + 32);
}

TEST_F(TonalIntake, UncommonHeadIsNotedInTheEngineLog) {
  testutil::ScratchDir dir("/tmp/vek-tonal-log-XXXXXX");
  // The log has to be set up before the piece is written, or the notice would not reach this file.
  // The file name is relative, and the text is later read from the scratch directory.
  testutil::WriteText(dir / "log.ini", "[logger]\nfile = tonal.log\nlevel = all\n");
  Log_Cfg_T base(nullptr, "Tonal");
  ASSERT_EQ(log_cfg_read_section(&base, (dir / "log.ini").c_str(), "logger"), 0);
  start();
  Bytes riff = samples(30, 3);
  std::memcpy(riff.data(), "RIFF", 4);
  testing::internal::CaptureStdout();
  EXPECT_EQ(write(riff, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  log_release();
  EXPECT_NE(testutil::ReadText(dir / "tonal.log").find("wav head is not common"), std::string::npos);
}

TEST_F(TonalIntake, LeadingZerosAreDroppedUpToTheLimitAtBothRates) {
  for (uint16_t rate : {16000, 8000}) {
    prm_.sample_rate = rate;
    prm_.remove_front_zero = 1;
    start();
    bool audio = true;
    EXPECT_EQ(write(samples(1000, 0), 0, &audio), 0);
    EXPECT_FALSE(audio) << rate;  // all dropped
    EXPECT_EQ(write(samples(1000, 0), 1, &audio), 0);
    EXPECT_TRUE(audio) << rate;   // 600 more dropped, then the limit of 1600 is reached
    // zeros_removed counts bytes and received counts samples: 1600 dropped samples show as 3200,
    // and the 2000 written less those 1600 leave 400 zeros in the window.
    EXPECT_EQ(s_.window.zeros_removed, 1600u * 2) << rate;
    EXPECT_EQ(s_.window.received, 400) << rate;
    Bytes mixed = samples(100, 0);
    append_samples(&mixed, {5, 0, 0});
    start();
    EXPECT_EQ(write(mixed, 0), 0);
    EXPECT_EQ(s_.window.received, 3) << rate;  // stops at the first nonzero sample
    // Once a nonzero sample has been seen, removal is over even though the limit is not used up:
    // these ten zeros are kept, giving 3 + 10.
    EXPECT_EQ(write(samples(10, 0)), 0);
    EXPECT_EQ(s_.window.received, 13) << rate;
  }
}

// A dropped piece adds its bytes to exp_dropped, 200 for 100 samples, and leaves exp_done at 0 so
// that the next piece is examined too. The first piece that is kept sets exp_done and ends the
// check.
TEST_F(TonalIntake, LeadingOneSignedAudio) {
  struct Case {
    const char* name;
    int16_t remove_zero;
    std::vector<int16_t> piece;
    bool dropped;
  };
  std::vector<int16_t> mostly_positive(100, 9);
  mostly_positive[0] = -9;  // 99% positive
  // Every second sample is negative, 50 of each sign, far from the share that causes a drop.
  std::vector<int16_t> even(100, 9);
  for (size_t i = 0; i < even.size(); i += 2) even[i] = -9;
  const Case cases[] = {
      {"one sign, zeros kept", 0, std::vector<int16_t>(100, 4), false},
      {"one sign, zeros removed", 1, std::vector<int16_t>(100, -4), true},
      {"97% positive or more", 0, mostly_positive, true},
      {"both signs", 0, even, false},
      {"only zeros", 0, std::vector<int16_t>(100, 0), false},
  };
  for (const Case& c : cases) {
    prm_.remove_front_exp = 1;
    prm_.remove_front_zero = c.remove_zero;
    prm_.remove_front_max_frame_cnt = 0;  // no zero removal in the way
    start();
    Bytes b;
    append_samples(&b, c.piece);
    bool audio = false;
    EXPECT_EQ(write(b, 0, &audio), 0) << c.name;
    EXPECT_EQ(audio, !c.dropped) << c.name;
    EXPECT_EQ(s_.window.exp_dropped, c.dropped ? 200u : 0u) << c.name;
    EXPECT_EQ(s_.window.exp_done, c.dropped ? 0 : 1) << c.name;
  }
  // Dropping ends after 4500 bytes.
  prm_.remove_front_zero = 0;
  start();
  std::vector<int16_t> up(1200, 3);
  // One negative sample keeps the piece from being purely one-signed, which would be kept while
  // remove_front_zero is 0. With 1199 of 1200 positive it counts as mostly positive.
  up[0] = -3;
  Bytes b;
  append_samples(&b, up);
  EXPECT_EQ(write(b, 0), 0);
  // Each piece has 2400 bytes. After the first, 2400 is below 4500 and the check goes on; the
  // second is still dropped whole but brings the sum to 4800, which ends it. The third is then
  // kept although it looks the same.
  EXPECT_EQ(write(b), 0);
  EXPECT_EQ(s_.window.received, 0);
  EXPECT_EQ(s_.window.exp_done, 1);
  EXPECT_EQ(write(b), 0);
  EXPECT_EQ(s_.window.received, 1200);
}

TEST_F(TonalIntake, PieceLimitsAndPositions) {
  start();
  EXPECT_EQ(write(samples(8000, 1), 0), 0);  // 16000 bytes: the limit at 16000 Hz
  Bytes over = samples(8000, 1);
  over.push_back(0);
  EXPECT_EQ(write(over), 3);                 // 16001 bytes
  EXPECT_EQ(write(Bytes{}), 3);
  // Built by hand because write() takes both pointer and size from a vector and so cannot pair a
  // null pointer with a nonzero size.
  TonalAudioRecord null_data{nullptr, 10, 0, 1};
  bool audio = false;
  EXPECT_EQ(tonal::signal_intake(&s_, pool_, prm_, null_data, &audio), 3);
  // More samples consumed than held is an impossible position, and the intake must refuse it
  // before it moves any samples.
  s_.window.consumed = s_.window.held + 1;
  EXPECT_EQ(write(samples(10, 1)), 3);

  prm_.max_frames_once_append = 99;  // the limit becomes 0: every piece is refused
  start();
  EXPECT_EQ(write(samples(10, 1), 0), 3);

  prm_.max_frames_once_append = 100;
  prm_.max_frames_total_append = 0;
  // start() asserts success, so the failing init is called directly. The old state is released
  // first and started_ cleared, which leaves TearDown nothing to release.
  tonal::signal_release(&s_, pool_);
  started_ = false;
  EXPECT_EQ(tonal::signal_init(&s_, pool_, prm_), 3);
}

TEST_F(TonalIntake, WindowFillsWithoutConsumerAndMovesConsumedSamples) {
  start();
  EXPECT_EQ(s_.window.capacity, 32000);
  // Four pieces of 8000 samples fill the 32000 exactly. Each piece carries its own value, so the
  // buffer later shows which pieces are still there.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(write(samples(8000, int16_t(i + 1)), i ? 1 : 0), 0);
  EXPECT_EQ(write(samples(1, 9)), 4);  // two seconds held and nothing consumed
  s_.window.consumed = 8000;           // a module consumed the first piece
  ASSERT_EQ(write(samples(8000, 5)), 0);
  // The 24000 samples not yet consumed move to the front and the new piece goes in behind them, so
  // newest is 24000, the first sample is from piece 2 and the last from piece 5.
  EXPECT_EQ(s_.window.consumed_total, 8000);
  EXPECT_EQ(s_.window.held, 32000);
  EXPECT_EQ(s_.window.buffer[0], 2);
  EXPECT_EQ(s_.window.buffer[31999], 5);
  EXPECT_EQ(s_.window.newest, 24000);
}

TEST_F(TonalIntake, ExternalSegmentsGrowTheWindowUpToTheFrameCap) {
  prm_.sample_rate = 8000;
  prm_.use_external_vad = 1;
  prm_.max_frames_total_append = 7000;  // 70 s at 8000 Hz
  start();
  EXPECT_EQ(s_.window.capacity, 480000);
  int pieces = 0;
  int32_t rc = 0;
  while ((rc = write(samples(4000, 1), pieces ? 1 : 0)) == 0) ++pieces;
  // A full window gives the same code 4 whether it has reached its fixed size or the cap. 480000
  // samples hold 120 pieces of 4000; the growth to 560000 makes room for 20 more.
  EXPECT_EQ(rc, 4);
  EXPECT_EQ(pieces, 140);  // 60 s, then grown to the cap of 70 s
  EXPECT_EQ(s_.window.capacity, 560000);
  EXPECT_EQ(s_.window.buffer[559999], 1);
}

TEST_F(TonalIntake, StretchCopiesKeepTheFirstAndLastBytes) {
  prm_.front_check_frames = 1;
  prm_.tail_check_frames = 1;
  start();
  // The capacities are in bytes: 400 samples of 2 bytes make 800.
  const uint32_t cap = (160 + 240) * 2;
  ASSERT_EQ(s_.window.front_capacity, cap);
  ASSERT_EQ(s_.window.tail_capacity, cap);
  std::vector<int16_t> all;
  for (int piece = 0; piece < 5; ++piece) {
    std::vector<int16_t> s(150);
    // The values rise from 0 to 749 across the pieces, so a lost, repeated or shifted sample shows
    // in the comparison. The front copy fills up in the middle of the third piece.
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(all.size() + i);
    all.insert(all.end(), s.begin(), s.end());
    Bytes b;
    append_samples(&b, s);
    ASSERT_EQ(write(b, piece ? 1 : 0), 0);
  }
  ASSERT_EQ(s_.window.front_filled, cap);
  ASSERT_EQ(s_.window.tail_filled, cap);
  EXPECT_EQ(std::memcmp(s_.window.front_copy, all.data(), cap), 0);
  // cap / 2 turns bytes into samples: the tail copy must hold samples 350 to 749, while the front
  // copy holds 0 to 399.
  EXPECT_EQ(std::memcmp(s_.window.tail_copy, all.data() + all.size() - cap / 2, cap), 0);
  ASSERT_EQ(write(samples(1000, 77)), 0);  // a piece longer than the copy replaces it
  EXPECT_EQ(reinterpret_cast<int16_t*>(s_.window.tail_copy)[0], 77);
  tonal::signal_reset(&s_, pool_);
  EXPECT_EQ(s_.window.front_filled, 0u);
  EXPECT_EQ(s_.window.received, 0);
  EXPECT_EQ(s_.stats.speech_peak, 10);
  EXPECT_EQ(s_.window.capacity, 32000);
}

TEST_F(TonalIntake, HighPassStateCarriesOverAndLeavesTheCallersAudio) {
  std::vector<int16_t> wave(600);
  // The values run from -10000 to 9900 with a mean of -50, so there is a small offset for the
  // filter to take out.
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<int16_t>(((i * 37) % 200) * 100 - 10000);
  prm_.high_pass = 1;
  start();
  Bytes whole;
  append_samples(&whole, wave);
  const Bytes copy = whole;
  ASSERT_EQ(write(whole, 0), 0);
  EXPECT_EQ(whole, copy);
  const std::vector<int16_t> once(s_.window.buffer, s_.window.buffer + 600);
  start();
  Bytes a, b;
  append_samples(&a, std::vector<int16_t>(wave.begin(), wave.begin() + 250));
  append_samples(&b, std::vector<int16_t>(wave.begin() + 250, wave.end()));
  ASSERT_EQ(write(a, 0), 0);
  ASSERT_EQ(write(b), 0);
  // The same 600 samples in pieces of 250 and 350 must give exactly the result of one piece. That
  // holds only if the filter's state survives from one intake call to the next; a restart at
  // sample 250 would change what follows.
  EXPECT_EQ(std::vector<int16_t>(s_.window.buffer, s_.window.buffer + 600), once);
  EXPECT_NE(once, wave);  // the filter changed the samples (it removes the offset)
}

TEST_F(TonalIntake, SpectralTablesAndFrameStores) {
  start();
  // Entry 0 is the scale factor and the cosines begin at entry 1, in rows of 24. Entry 1 + 24 * 2
  // + 5 is thus row 3, column 5, where the angle is 3 * (5 + 0.5) * pi / 24.
  EXPECT_NEAR(s_.spectral.cosine[0], std::sqrt(2.0 / 24), 1e-6);
  EXPECT_NEAR(s_.spectral.cosine[1 + 24 * 2 + 5], std::cos(3 * 5.5 * M_PI / 24), 1e-6);
  ASSERT_NE(s_.spectral.forward512, nullptr);
  ASSERT_NE(s_.spectral.inverse1024, nullptr);
  // FFTW may use SIMD code that relies on the alignment its plan was made for.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(s_.spectral.in1024) % 16, 0u);
  // The plan transforms: a constant of 1 over 512 points has DC 512 and nothing else.
  for (int i = 0; i < 512; ++i) s_.spectral.in512[i] = 1.0f;
  fftwf_execute(s_.spectral.forward512);
  EXPECT_NEAR(s_.spectral.out512[0][0], 512.0f, 1e-3);
  EXPECT_NEAR(s_.spectral.out512[3][0], 0.0f, 1e-3);

  const std::vector<float> frame(tonal::frame_dims, 1.5f);
  for (int i = 0; i < 601; ++i) ASSERT_EQ(tonal::frames_append(&s_.speech_frames, pool_, frame.data()), 0);
  EXPECT_EQ(s_.speech_frames.capacity, 1200);
  // Reads from the 601st frame, index 600, to show that the store has really grown and not just
  // changed its capacity.
  EXPECT_EQ(s_.speech_frames.frames[600 * tonal::frame_dims + 38], 1.5f);
  EXPECT_EQ(tonal::segments_add(&s_.segments, pool_, 1, 3, 9), 0);
  // Adding an identical segment again succeeds but does not store it twice.
  EXPECT_EQ(tonal::segments_add(&s_.segments, pool_, 1, 3, 9), 0);
  EXPECT_EQ(s_.segments.count, 1);
}

// FFTW's planner is not thread-safe, so signal_init has to take this lock around it. The test
// holds the lock itself, sees init on another thread stall, then lets it go.
TEST_F(TonalIntake, PlansWaitForTheSpinLock) {
  std::atomic<int>& lock = tonal::plan_spin_lock();
  int expected = 0;
  ASSERT_TRUE(lock.compare_exchange_strong(expected, 1));
  tonal::signal_state other{};
  // launch::async is needed: a deferred task would not run until get(), and wait_for would report
  // deferred, not timeout.
  auto done = std::async(std::launch::async, [&] { return tonal::signal_init(&other, pool_, prm_); });
  // EXPECT and not ASSERT: an early return would leave the lock held, and the destructor of the
  // future would then wait forever for the task.
  EXPECT_EQ(done.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  lock.store(0);
  ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(done.get(), 0);
  tonal::signal_release(&other, pool_);
}

}  // namespace tonal_signal_test
