// The recurrent state of a handle: what start, reset and stop bind, keep and clear, with and
// without the history (xnn_mask bit value 2), the notification ring and the block pools.
#include "engine/nn/seqnet/rnn/rnn_stream_state.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <thread>

#include "tests/engine/nn/seqnet/testutil/scripted.h"

namespace {

using seqnet::RnnStreamState;
using seqnet_test::scripted_library;
using seqnet_test::test_model;

// Compares raw bytes rather than float values, so a slice counts as cleared only when all its bits
// are zero. The length is in bytes, and a length of 0 gives true.
bool zero(const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

TEST(RnnStreamState, StartBindsTheRecurrentIvecHereAndTheOtherInTheHandle) {
  scripted_library lib;
  test_model model{3, 4, 1};
  // The two i-vector records differ only in their first word: with 1 the start leaves the pointer
  // in the stream state, with 0 in the handle. The place not chosen must read null, which the
  // paired conditionals below check on each pass.
  std::int32_t ivec_rnn[8] = {1, 4}, ivec_dnn[8] = {0, 4}, adapt[4] = {};
  for (std::int32_t* iv : {ivec_rnn, ivec_dnn}) {
    SeqnetHandle h = nullptr;
    ASSERT_EQ(seqnet::create(&h), 0);
    const SeqnetResEntry e[3] = {{&model, MLP_RES_RNN}, {iv, MLP_RES_IVEC}, {adapt, MLP_RES_RNN_APT}};
    ASSERT_EQ(seqnet::start(h, e, 3), 0);
    ASSERT_TRUE(h->rnn_state && h->rnn_state->has_history());
    EXPECT_EQ(h->rnn_state->model, &model);
    EXPECT_EQ(h->rnn_state->res_type, MLP_RES_RNN);
    EXPECT_EQ(h->rnn_state->adapt_res, adapt);
    EXPECT_EQ(h->rnn_state->ivec_res, iv == ivec_rnn ? iv : nullptr);
    EXPECT_EQ(h->ivec, iv == ivec_dnn ? iv : nullptr);
    seqnet::stop(h);
    // The stream state outlives the stop, so it can still be read here; only destroy ends the
    // handle.
    EXPECT_EQ(h->rnn_state->ivec_res, nullptr);
    seqnet::destroy(h);
  }
}

TEST(RnnStreamState, ResetKeepsTheHistoryUnlessClearingIsOnAndStartAlwaysClears) {
  scripted_library lib;
  test_model model{3, 4, 1};
  struct {
    const char* clear;
    bool kept;
  } const cases[] = {{"0", true}, {"1", false}};
  for (const auto& c : cases) {
    SeqnetHandle h = seqnet_test::started(&model, MLP_RES_RNN);
    ASSERT_EQ(seqnet::parameter_set(h, "seqnet_param_is_rnn_clear_hist", c.clear), 0);
    RnnStreamState& s = *h->rnn_state;
    // Every slice gets non-zero bytes, so the three checks after the reset can sample a different
    // index each (9, 0 and 4) and still notice a loop that stops short.
    for (int j = 0; j < 10; ++j) {
      std::memset(s.hist_output(j), 7, 64);
      std::memset(s.hist_cell(j), 7, 64);
      std::memset(s.hist_tanh(j), 7, 64);
    }
    std::memset(s.slices[0], 9, 16);
    s.hist_counters[1] = 5;
    seqnet::reset(h);
    // With clearing "0" the sevens remain, zero() is false and so is !kept; with "1" both sides
    // are true.
    EXPECT_EQ(zero(s.hist_output(9), 64), !c.kept) << c.clear;
    EXPECT_EQ(zero(s.hist_cell(0), 64), !c.kept) << c.clear;
    EXPECT_EQ(zero(s.hist_tanh(4), 64), !c.kept) << c.clear;
    EXPECT_EQ(s.hist_counters[1], c.kept ? 5 : 0);
    EXPECT_FALSE(zero(s.slices[0], 16)) << "the rings keep their contents";
    const SeqnetResEntry e{&model, MLP_RES_RNN};
    // This start comes without a stop before it, and clears the history even in the "0" case,
    // where the reset has just kept it.
    ASSERT_EQ(seqnet::start(h, &e, 1), 0);
    EXPECT_TRUE(zero(s.hist_output(0), 64));
    seqnet::destroy(h);
  }
}

TEST(RnnStreamState, WithoutMaskBitTwoOnlyTheModelAndKindAreKept) {
  scripted_library lib;
  // 13 is binary 1101, so the bit of value 2 is off; 15 below is 1111, with it on. The setting is
  // shared by the whole library, and create is the moment at which the state reads it.
  seqnet::default_cfg().xnn_mask = 13;
  test_model model{3, 4, 1};
  std::int32_t ivec_rnn[8] = {1, 4}, adapt[4] = {};
  SeqnetHandle h = nullptr;
  ASSERT_EQ(seqnet::create(&h), 0);
  seqnet::default_cfg().xnn_mask = 15;  // the decision made at creation holds
  RnnStreamState& s = *h->rnn_state;
  EXPECT_FALSE(s.has_history());
  EXPECT_EQ(s.hist_output(0), nullptr);
  EXPECT_EQ(s.pools[0], nullptr);
  const SeqnetResEntry e[3] = {{&model, MLP_RES_RNN_CTC}, {ivec_rnn, MLP_RES_IVEC}, {adapt, MLP_RES_RNN_APT}};
  seqnet::start(h, e, 3);
  EXPECT_EQ(s.model, &model);
  EXPECT_EQ(s.res_type, MLP_RES_RNN_CTC);
  EXPECT_EQ(s.adapt_res, nullptr);
  EXPECT_EQ(s.ivec_res, nullptr);
  {
    // The queues are touched only under the state's lock. The guard's scope ends before the reset,
    // so the reset runs with the lock free. The queued pointer is just a marker.
    vek::MutexLock g(s.lock);
    s.queues[0].push_back(&model);
  }
  seqnet::reset(h);
  {
    vek::MutexLock g(s.lock);
    EXPECT_EQ(s.queues[0].size(), 1u) << "a reset changes nothing here";
    s.queues[0].clear();
  }
  // Set by hand, because the start above left it null: otherwise the check after the stop would
  // pass without the stop doing anything.
  s.ivec_res = ivec_rnn;
  seqnet::stop(h);
  EXPECT_EQ(s.ivec_res, nullptr);
  seqnet::destroy(h);
}

TEST(RnnStreamState, QueueResetRingAndPools) {
  struct {
    std::int32_t task_counter;
    bool heterogeneous, released;
  } const cases[] = {{3, false, true}, {0, false, false}, {3, true, false}};
  for (const auto& c : cases) {
    RnnStreamState s(true);
    {
      // One entry in each queue shows which ones a reset empties: queue 1 keeps its entry, the
      // other four lose theirs.
      vek::MutexLock g(s.lock);
      for (auto& q : s.queues) q.push_back(&s);
    }
    s.reset_queues(c.task_counter, c.heterogeneous);
    {
      vek::MutexLock g(s.lock);
      EXPECT_EQ(s.queues[1].size(), 1u);
      for (int q : {0, 2, 3, 4}) EXPECT_TRUE(s.queues[q].empty()) << q;
    }
    // Entry 9 is set only when the task counter is non-zero and the run is not heterogeneous,
    // which is the first case alone. Entry 10 stays clear in all three.
    EXPECT_EQ(s.notification(9).flag, c.released);
    EXPECT_FALSE(s.notification(10).flag);
  }
  RnnStreamState s(true);
  // Entries 10 and 639 are set beforehand to show that releasing the ring also clears: afterwards
  // exactly entries 0 to 9 of the 640 are set.
  s.notification(10).set();
  s.notification(639).set();
  s.release_ring();
  for (int i = 0; i < 640; ++i) EXPECT_EQ(s.notification(i).flag, i < 10) << i;
  // A waiter is woken by the entry it waits on and consumes it.
  std::thread waiter([&] { s.notification(15).wait(); });
  // Entry 15 was left clear by the release, so the waiter can get past it only through this set,
  // whichever thread comes first.
  s.notification(15).set();
  waiter.join();
  EXPECT_FALSE(s.notification(15).flag);
  // Entry 3 is still set from the release, so this wait returns with no other thread to wake it.
  s.notification(3).wait();
  EXPECT_FALSE(s.notification(3).flag);

  seqnet::block_pool& pool = *s.pools[0];
  std::int32_t* first = pool.take();
  // Together with the first take this makes 32 blocks, which fill one chunk; the 33rd take adds
  // the second.
  for (int i = 1; i < 32; ++i) pool.take();
  EXPECT_EQ(pool.chunks(), 1u);
  std::int32_t* next = pool.take();
  EXPECT_EQ(pool.chunks(), 2u);
  pool.give_back(next);
  EXPECT_EQ(pool.take(), next) << "returned blocks first";
  // The reset needs no blocks given back first: with 32 earlier ones still out and the last taken
  // again, the pool returns to one chunk and hands out its first block anew.
  pool.reset();
  EXPECT_EQ(pool.chunks(), 1u);
  EXPECT_EQ(pool.take(), first);
}

TEST(RnnStreamState, HistoryGrowsForAWiderNetworkAndStartsCleared) {
  RnnStreamState s(true);
  ASSERT_EQ(s.hist_slice(), RnnStreamState::k_slice);
  // The last byte of the last slice is the one a wrong size or a needless reallocation would most
  // likely lose.
  static_cast<char*>(s.hist_cell(9))[RnnStreamState::k_slice - 1] = 7;
  s.fit_history(100);  // fits already: kept as it is
  EXPECT_EQ(s.hist_slice(), RnnStreamState::k_slice);
  EXPECT_EQ(static_cast<char*>(s.hist_cell(9))[RnnStreamState::k_slice - 1], 7);
  // 4,112 cells of 4 bytes are 16,448 bytes, exactly 257 lines of 64, so nothing is rounded up.
  s.fit_history(4 * 4112);
  EXPECT_EQ(s.hist_slice(), 16448u);  // whole 64-byte lines
  for (void* (RnnStreamState::*slice)(int) const : {&RnnStreamState::hist_output, &RnnStreamState::hist_cell, &RnnStreamState::hist_tanh}) {
    // Neighbouring slices lie one slice size apart, so the new size must be used for the addresses
    // as well as for the allocation.
    EXPECT_EQ(static_cast<char*>((s.*slice)(1)) - static_cast<char*>((s.*slice)(0)), 16448);
    const auto* last = static_cast<const unsigned char*>((s.*slice)(9));
    // For the cell history this covers the 7 written before growing: old contents are not carried
    // over.
    EXPECT_TRUE(std::all_of(last, last + 16448, [](unsigned char c) { return c == 0; }));
  }
  static_cast<char*>(s.hist_tanh(9))[16447] = 1;
  s.clear_history();
  EXPECT_EQ(static_cast<char*>(s.hist_tanh(9))[16447], 0) << "clearing covers the grown slices";
  RnnStreamState none(false);
  // A state made without history ignores the request, however large, and its slices stay null.
  none.fit_history(1 << 20);
  EXPECT_EQ(none.hist_output(0), nullptr);
}

}  // namespace
