// The fixed-point front end against the analysis it runs: frames, neighbours, CMN, scaling, the
// store, codes; and the byte ring under it.
#include "engine/quality/fixed/tonal_frontend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/tonal_pool.h"

namespace tonal_frontend_test {

struct FePool {
  tonal_testutil::PoolUser user;
  tonal::pool* p = nullptr;
  FePool() {
    TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
    EXPECT_EQ(tonal::pool_create(&p, &d, 0), 0);
  }
  ~FePool() { tonal::pool_destroy(p); }
};

// A varying 8000 Hz signal: a chirp with a changing level, so that neighbouring frames differ.
std::vector<int16_t> fe_signal(int frames) {
  std::vector<int16_t> x(static_cast<size_t>(frames - 1) * 80 + 200);
  for (size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / 8000;
    x[i] = static_cast<int16_t>(std::lround((3000 + 2000 * std::sin(7 * t)) * std::sin(2 * 3.14159265 * (200 + 900 * t) * t)));
  }
  return x;
}

// The 13 analysed values of each 25 ms window every 10 ms, straight from the analysis.
std::vector<std::vector<int32_t>> fe_frames(tonal::pool* p, const tonal::frontend_config& c, const std::vector<int16_t>& x) {
  tonal::cepstra cep;
  EXPECT_EQ(tonal::cepstra_prepare(&cep, tonal::frontend_cepstra_settings(c), p), 0);
  std::vector<std::vector<int32_t>> out;
  for (size_t at = 0; at + 200 <= x.size(); at += 80) {
    std::vector<int32_t> f(13);
    tonal::cepstra_analyse(&cep, x.data() + at, f.data());
    out.push_back(f);
  }
  tonal::cepstra_release(&cep, p);
  return out;
}

int16_t fe_expect(const tonal::frontend_config& c, int k, int64_t v) {
  const int shift = c.shifts[k] - c.output_q + ((k % 13 == 12) ? 5 : 7);
  const int64_t y = ((int64_t{c.multipliers[k]} * v) / 32768) >> shift;
  return static_cast<int16_t>(y < -32767 ? -32768 : (y > 32767 ? 32767 : y));
}

struct Fe {
  tonal::frontend_model* m = nullptr;
  tonal::frontend_instance* f = nullptr;
  Fe(tonal::pool* p, const char* text) {
    EXPECT_EQ(tonal::frontend_model_create(p, nullptr, text, &m), 0);
    EXPECT_EQ(tonal::frontend_instance_create(m, &f), 0);
    EXPECT_EQ(tonal::frontend_start(f), 0);
  }
  ~Fe() {
    tonal::frontend_instance_destroy(f);
    tonal::frontend_model_destroy(m);
  }
  std::vector<int16_t> read_all() {
    std::vector<int16_t> out(100000);
    int32_t got = 0;
    EXPECT_EQ(tonal::frontend_read(f, out.data(), static_cast<int32_t>(out.size() * 2), &got), 0);
    out.resize(static_cast<size_t>(got) / 2);
    return out;
  }
};

// Every output value of every frame against the analysis: statics, deltas and accelerations with
// the first frame repeated before the start and the last after the end; blocks of odd sizes.
TEST(TonalFrontend, FramesDeltasAndEdgeNeighboursFollowTheAnalysis) {
  FePool pool;
  Fe fe(pool.p, "ftr_dimsize = 39,ftr_hasenergy = 1");
  const auto x = fe_signal(30);
  const auto frames = fe_frames(pool.p, fe.f->cfg, x);
  ASSERT_EQ(frames.size(), 30u);
  const auto* bytes = reinterpret_cast<const uint8_t*>(x.data());
  const int32_t total = static_cast<int32_t>(x.size() * 2);
  int32_t at = 0, step = 37;
  ASSERT_EQ(tonal::frontend_write(fe.f, bytes, 0, 0), 0);
  while (at < total) {
    const int32_t n = std::min(step, total - at);
    ASSERT_EQ(tonal::frontend_write(fe.f, bytes + at, n, at + n == total ? 2 : 1), 0);
    at += n;
    step = step * 3 % 1001 + 1;
  }
  const auto out = fe.read_all();
  ASSERT_EQ(out.size(), 30u * 39);
  const int last = 29;
  auto c = [&](int t, int i) { return int64_t{frames[static_cast<size_t>(std::clamp(t, 0, last))][static_cast<size_t>(i)]}; };
  for (int t = 0; t <= last; ++t)
    for (int i = 0; i < 13; ++i) {
      const int64_t d = 2 * (c(t + 2, i) - c(t - 2, i)) + (c(t + 1, i) - c(t - 1, i));
      const int64_t a = 4 * (c(t - 4, i) + c(t - 3, i) + c(t + 3, i) + c(t + 4, i) - c(t - 1, i) - c(t + 1, i)) +
                        c(t - 2, i) + c(t + 2, i) - 10 * c(t, i);
      ASSERT_EQ(out[static_cast<size_t>(t * 39 + i)], fe_expect(fe.f->cfg, i, c(t, i))) << t << "/" << i;
      ASSERT_EQ(out[static_cast<size_t>(t * 39 + 13 + i)], fe_expect(fe.f->cfg, 13 + i, d)) << t << "/" << i;
      ASSERT_EQ(out[static_cast<size_t>(t * 39 + 26 + i)], fe_expect(fe.f->cfg, 26 + i, a)) << t << "/" << i;
    }
}

// Fewer than 105 frames with CMN: nothing before the last block, then every frame normalised with
// the prior mean, which stays (80 frames or fewer); a longer utterance moves the prior.
TEST(TonalFrontend, CmnWaitsThenNormalisesWithThePrior) {
  FePool pool;
  Fe fe(pool.p, "ftr_usecmn = 1");
  const tonal::frontend_config before = fe.f->cfg;
  const auto x = fe_signal(60);
  const auto frames = fe_frames(pool.p, before, x);
  ASSERT_EQ(tonal::frontend_write(fe.f, x.data(), static_cast<int32_t>(x.size() * 2), 0), 0);
  EXPECT_TRUE(fe.read_all().empty());
  ASSERT_EQ(tonal::frontend_write(fe.f, nullptr, 0, 2), 0);
  const auto out = fe.read_all();
  ASSERT_EQ(out.size(), 60u * 13);
  for (int t = 0; t < 60; ++t)
    for (int i = 0; i < 13; ++i)
      ASSERT_EQ(out[static_cast<size_t>(t * 13 + i)], fe_expect(before, i, int64_t{frames[static_cast<size_t>(t)][static_cast<size_t>(i)]} - before.prior_mean[i]))
          << t << "/" << i;
  EXPECT_EQ(0, std::memcmp(fe.f->cfg.prior_mean, before.prior_mean, sizeof(before.prior_mean)));

  // 150 frames: output starts once 105 have been gathered (trailing), and the prior moves.
  const auto y = fe_signal(150);
  ASSERT_EQ(tonal::frontend_write(fe.f, y.data(), static_cast<int32_t>(y.size() * 2), 0), 0);
  const auto early = fe.read_all();
  EXPECT_EQ(early.size(), (150u - 104 - 4) * 13);
  ASSERT_EQ(tonal::frontend_write(fe.f, nullptr, 0, 2), 0);
  EXPECT_EQ(early.size() + fe.read_all().size(), 150u * 13);
  EXPECT_NE(0, std::memcmp(fe.f->cfg.prior_mean, before.prior_mean, sizeof(before.prior_mean)));
}

// A ring shorter than the frames in use (the four neighbours on both sides; with CMN the 105
// frames waiting for the mean) is lengthened: every ring size gives the frames of the default 200.
TEST(TonalFrontend, ShortRingsKeepTheFramesInUse) {
  FePool pool;
  const auto x = fe_signal(320);
  for (const char* cmn : {"1", "0"}) {
    std::vector<int16_t> want;
    for (const char* ring : {"200", "1", "8", "60", "112"}) {
      const std::string text = std::string("ftr_dimsize = 39,ftr_usecmn = ") + cmn + ",ftr_backframe = " + ring;
      Fe fe(pool.p, text.c_str());
      std::vector<int16_t> got;
      for (size_t at = 0; at < x.size(); at += 700) {
        const size_t n = std::min<size_t>(700, x.size() - at);
        ASSERT_EQ(tonal::frontend_write(fe.f, x.data() + at, static_cast<int32_t>(n * 2), at + n == x.size() ? 2 : (at == 0 ? 0 : 1)), 0);
        const auto part = fe.read_all();
        got.insert(got.end(), part.begin(), part.end());
      }
      ASSERT_EQ(got.size(), 320u * 39) << text;
      if (want.empty()) want = got;
      EXPECT_EQ(got, want) << text;
    }
  }
}

TEST(TonalFrontend, CodesOfHandlesStatesAndTheStore) {
  FePool pool;
  tonal::frontend_model* m = nullptr;
  ASSERT_EQ(tonal::frontend_model_create(pool.p, nullptr, "ftr_cacheframe = 1", &m), 0);
  tonal::frontend_instance* f = nullptr;
  ASSERT_EQ(tonal::frontend_instance_create(m, &f), 0);
  int16_t buf[200] = {};
  int32_t got = -1;
  EXPECT_EQ(tonal::frontend_write(f, buf, 400, 0), 6);  // before start
  EXPECT_EQ(tonal::frontend_read(f, buf, 400, &got), 6);
  EXPECT_EQ(tonal::frontend_reset(f), 6);
  EXPECT_EQ(tonal::frontend_write(reinterpret_cast<tonal::frontend_instance*>(m), buf, 400, 0), 3);  // a model's tag
  tonal::frontend_instance* other = nullptr;
  EXPECT_EQ(tonal::frontend_instance_create(reinterpret_cast<tonal::frontend_model*>(f), &other), 3);
  ASSERT_EQ(tonal::frontend_start(f), 0);
  // The store holds 13 x 1 x 4 bytes: two frames; the third is lost with 4.
  const auto x = fe_signal(12);
  EXPECT_EQ(tonal::frontend_write(f, x.data(), 6 * 160 + 240, 0), 0);  // frames 0, 1 come out
  EXPECT_EQ(tonal::frontend_write(f, x.data(), 160, 1), 4);
  EXPECT_EQ(tonal::frontend_read(f, buf, 100, &got), 0);
  EXPECT_EQ(got, 52);
  // Frames not delivered: read succeeds and leaves the count.
  EXPECT_EQ(tonal::frontend_set(f, "ftr_fixedmodel", "0"), 0);
  got = -1;
  EXPECT_EQ(tonal::frontend_write(f, x.data(), static_cast<int32_t>(x.size() * 2), 0), 0);
  EXPECT_EQ(tonal::frontend_read(f, buf, 400, &got), 0);
  EXPECT_EQ(got, -1);
  // A key the analysis refuses on a started instance: the set succeeds, the rebuild does not.
  EXPECT_EQ(tonal::frontend_set(f, "ftr_warpalpha", "113"), 3);
  EXPECT_EQ(tonal::frontend_set(f, "ftr_windowsize", "30"), 3);  // 240 samples have no window
  EXPECT_EQ(tonal::frontend_write(f, buf, 2, 1), 6);
  EXPECT_EQ(tonal::frontend_instance_destroy(f), 0);
  EXPECT_EQ(tonal::frontend_model_destroy(m), 0);

  // A refused text keeps nothing.
  EXPECT_EQ(tonal::frontend_model_create(pool.p, nullptr, "ftr_usepitch = fsp,ftr_pitchsize = 3", &m), 3);
  EXPECT_EQ(tonal::frontend_model_create(pool.p, nullptr, "ftr_lohifreq = 0~8000", &m), 3);
  EXPECT_EQ(m, nullptr);
}

// An output Q far above the shifts scales up and saturates instead of overflowing.
TEST(TonalFrontend, LargeOutputQSaturates) {
  FePool pool;
  Fe fe(pool.p, "ftr_qmean = 200,ftr_dimsize = 39");
  const auto x = fe_signal(10);
  ASSERT_EQ(tonal::frontend_write(fe.f, x.data(), static_cast<int32_t>(x.size() * 2), 2), 0);
  const auto out = fe.read_all();
  ASSERT_EQ(out.size(), 10u * 39);
  for (int16_t v : out) EXPECT_TRUE(v == 32767 || v == -32768 || v == 0) << v;
}

TEST(TonalFrontend, ModelFromADescriptorOwnsItsPool) {
  tonal_testutil::PoolUser user;
  TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
  tonal::frontend_model* m = nullptr;
  ASSERT_EQ(tonal::frontend_model_create(nullptr, &d, nullptr, &m), 0);
  EXPECT_EQ(tonal::frontend_model_create(nullptr, nullptr, nullptr, &m), 3);
  EXPECT_EQ(tonal::frontend_model_destroy(m), 0);
  EXPECT_EQ(user.released, 1);
  EXPECT_TRUE(user.chunks.empty());
}

TEST(TonalByteRing, WrapsRefusesAndMoves) {
  FePool pool;
  tonal::byte_ring a, b, none;
  ASSERT_EQ(tonal::byte_ring_create(&a, pool.p, 8), 0);
  ASSERT_EQ(tonal::byte_ring_create(&b, pool.p, 4), 0);
  EXPECT_EQ(tonal::byte_ring_write(&a, "abcdef", 6), 0);
  char out[16] = {};
  EXPECT_EQ(tonal::byte_ring_read(&a, out, 4), 4);
  EXPECT_EQ(std::string(out, 4), "abcd");
  EXPECT_EQ(tonal::byte_ring_write(&a, "ghijkl", 6), 0);  // wraps
  EXPECT_EQ(tonal::byte_ring_write(&a, "x", 1), 4);       // full: nothing copied
  EXPECT_EQ(tonal::byte_ring_read_advance(&a, out, 5, 2), 5);
  EXPECT_EQ(std::string(out, 5), "efghi");
  EXPECT_EQ(a.held, 6);
  EXPECT_EQ(tonal::byte_ring_move(&b, &a, 5), 4);  // b lacks room
  EXPECT_EQ(tonal::byte_ring_move(&b, &a, 3), 0);
  EXPECT_EQ(tonal::byte_ring_read(&b, out, -1), 3);
  EXPECT_EQ(std::string(out, 3), "ghi");
  EXPECT_EQ(tonal::byte_ring_read(&a, out, -1), 3);
  EXPECT_EQ(std::string(out, 3), "jkl");
  EXPECT_EQ(tonal::byte_ring_write(&none, "a", 1), 10);
  EXPECT_EQ(tonal::byte_ring_reset(&none), 10);
  EXPECT_EQ(tonal::byte_ring_create(&none, pool.p, 0), 3);
  tonal::byte_ring_free(&a);
  tonal::byte_ring_free(&b);
}

}  // namespace tonal_frontend_test
