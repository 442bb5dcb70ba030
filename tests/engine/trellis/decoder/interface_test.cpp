// The record's interface: codes and calling order, parameters, the 3000-frame stores, the
// result capacity, allocation failures, and the log-add table.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/trellis/decoder/dec_types.h"
#include "engine/trellis/decoder/state_score.h"
#include "tests/engine/trellis/decoder/testutil/decode_fixture.h"
#include "engine/trellis/trellis_api.h"

// Huge requests in the allocation-failure tests come back as null instead of ending the run. This
// program's defaults replace the suite's (cmake/sanitizer_options.cpp, left out of this program),
// which they repeat.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "allocator_may_return_null=1:intercept_tls_get_addr=0";
}

namespace {

using decode_fixture::new_record;
using decode_fixture::Record;
using decode_fixture::resources;

// Gives each test its own record, ready for TrellisStart, over the shared resources. Some tests
// end with the utterance still started, so close_record receives records in either state.
class Interface : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources().ok()) << resources().error();
    rec_ = decode_fixture::open_record(resources(), false);
    r_ = rec_.get();
  }
  void TearDown() override { decode_fixture::close_record(r_); }
  // Frames of "test desk"; `n` of them (all when 0), the last one flagged.
  std::vector<int> feed(std::size_t n = 0) {
    const auto s = decode_fixture::sample({"test", "desk"});
    if (n == 0) n = s.frames.size();
    std::vector<int> codes;
    // Past the end of the sample the frames repeat from its start. Codes are kept per frame, so
    // back() is the answer to the flagged one: with n = 4 that is i = 3.
    for (std::size_t i = 0; i < n; ++i) codes.push_back(TrellisProcessFrame(r_, s.frames[i % s.frames.size()].data(), i + 1 == n));
    return codes;
  }

  // Owns the record; r_ only borrows it, so rec_ has to live as long as r_ is used.
  Record rec_;
  trvd_inst* r_ = nullptr;
};

// Code 3 means that no utterance is started, code 2 that one already is. TrellisAlloc answers 2 as
// well while an utterance runs.
TEST_F(Interface, StartTwiceAndCallsOutOfOrder) {
  int16_t frame[40] = {};
  EXPECT_EQ(TrellisStop(r_), 3);
  EXPECT_EQ(TrellisProcessFrame(r_, frame, 0), 3);
  ASSERT_EQ(TrellisStart(r_), 0);
  ASSERT_EQ(TrellisProcessFrame(r_, frame, 0), 0);
  // A refused second start must not disturb the running utterance, so the whole record is compared
  // byte by byte.
  const trvd_inst before = *r_;
  EXPECT_EQ(TrellisStart(r_), 2);
  EXPECT_EQ(std::memcmp(&before, r_, sizeof before), 0);
  EXPECT_EQ(TrellisAlloc(r_), 2);
  EXPECT_EQ(TrellisStop(r_), 0);
  EXPECT_EQ(TrellisStop(r_), 3);
  EXPECT_EQ(TrellisProcessFrame(r_, frame, 1), 3);
}

TEST_F(Interface, ParametersAndWhenTheyReset) {
  ASSERT_EQ(TrellisStart(r_), 0);
  EXPECT_FLOAT_EQ(r_->m_fAcScale, 1.0f);
  EXPECT_EQ(r_->m_LaCache.m_nLmWeight, 46);
  // The acoustic scale is given in hundredths, 150 becoming 1.5, while the LM weight is stored as
  // given.
  EXPECT_EQ(TrellisSetParam(r_, DEC_AC_SCALE, 150), 0);
  EXPECT_EQ(TrellisSetParam(r_, DEC_LM_SCALE, 30), 0);
  EXPECT_FLOAT_EQ(r_->m_fAcScale, 1.5f);
  EXPECT_EQ(r_->m_LaCache.m_nLmWeight, 30);
  const trvd_inst before = *r_;
  // An unknown parameter number is accepted with code 0 and changes nothing.
  EXPECT_EQ(TrellisSetParam(r_, 7, 99), 0);
  EXPECT_EQ(std::memcmp(&before, r_, sizeof before), 0);
  ASSERT_EQ(TrellisStop(r_), 0);
  ASSERT_EQ(TrellisStart(r_), 0);
  // TrellisStart puts the acoustic scale back to 1.0, so a caller has to set it again for each
  // utterance.
  EXPECT_FLOAT_EQ(r_->m_fAcScale, 1.0f);
  EXPECT_EQ(r_->m_LaCache.m_nLmWeight, 30);  // only TrellisAlloc resets the weight
  ASSERT_EQ(TrellisStop(r_), 0);
  ASSERT_EQ(TrellisFree(r_), 0);
  ASSERT_EQ(TrellisAlloc(r_), 0);
  EXPECT_EQ(r_->m_LaCache.m_nLmWeight, 46);
}

TEST_F(Interface, NoLatticeNoResult) {
  std::vector<trvd_word_result> out(10);
  int32_t count = 5;
  // The count goes in as a capacity and comes back as the number of records. Without a lattice it
  // is set to 0, whatever went in.
  EXPECT_EQ(TrellisGetResult(r_, out.data(), &count), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(r_->m_nLatNodeNum, 0);
  EXPECT_EQ(TrellisGetLattice(r_).nodes, nullptr);
  // Four frames, the last one flagged: no search step ran, so no lattice.
  ASSERT_EQ(TrellisStart(r_), 0);
  EXPECT_EQ(feed(4), (std::vector<int>{0, 0, 0, 0}));
  count = 0;
  EXPECT_EQ(TrellisGetResult(r_, out.data(), &count), 1);
  EXPECT_EQ(count, 0);
  const trvd_lattice lat = TrellisGetLattice(r_);
  EXPECT_EQ(lat.nodes, nullptr);
  EXPECT_EQ(lat.arcs, nullptr);
}

TEST_F(Interface, LatticeArraysAndResultCapacity) {
  ASSERT_EQ(TrellisStart(r_), 0);
  // The flagged frame answers 2 when the search reached the sentence end, 1 when it ran but found
  // no path there, and 0 when no search step ran.
  EXPECT_EQ(feed().back(), 2);
  const trvd_lattice lat = TrellisGetLattice(r_);
  ASSERT_NE(lat.nodes, nullptr);
  ASSERT_NE(lat.arcs, nullptr);
  EXPECT_EQ(lat.nodes, r_->m_pLatNodeOut);
  EXPECT_EQ(lat.arcs, r_->m_pLatArcOut);
  // The records of a two-word utterance; a capacity of 3 takes the first three.
  std::vector<trvd_word_result> out(10);
  int32_t count = 0;
  // A count of 0 going in sets no limit: all four records come back, so the array must have room
  // for the full result.
  ASSERT_EQ(TrellisGetResult(r_, out.data(), &count), 0);
  EXPECT_EQ(count, 4);
  std::vector<trvd_word_result> three(4);
  // The fourth element lies beyond the capacity of 3. Its fill pattern must survive, which shows
  // that the call stops at the limit.
  std::memset(three.data(), 0x5A, sizeof(trvd_word_result) * three.size());
  count = 3;
  ASSERT_EQ(TrellisGetResult(r_, three.data(), &count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::memcmp(three.data(), out.data(), 3 * sizeof(trvd_word_result)), 0);
  EXPECT_EQ(static_cast<unsigned char>(reinterpret_cast<const char*>(&three[3])[0]), 0x5A);
  // Results and lattice go with TrellisStop.
  ASSERT_EQ(TrellisStop(r_), 0);
  EXPECT_EQ(TrellisGetLattice(r_).nodes, nullptr);
  count = 0;
  EXPECT_EQ(TrellisGetResult(r_, out.data(), &count), 1);
}

TEST_F(Interface, FramesBeyondTheStores) {
  ASSERT_EQ(TrellisStart(r_), 0);
  const auto s = decode_fixture::sample({"test", "desk"});
  // 3000 frames: the utterance, then its trailing silence over and over.
  const std::size_t sil = s.frames.size() - 5;
  for (int i = 0; i < 3000; ++i) {
    // Past the utterance, i % 5 walks its last five frames; i = 2999 gives 4, the very last one.
    const auto& f = i < static_cast<int>(s.frames.size()) ? s.frames[i] : s.frames[sil + i % 5];
    ASSERT_EQ(TrellisProcessFrame(r_, f.data(), 0), 0) << i;
  }
  EXPECT_EQ(r_->m_nFrameNum, 3000);
  // A full store answers 4 and drops the frame, so the frame number stays at 3000 however often
  // this is repeated.
  EXPECT_EQ(TrellisProcessFrame(r_, s.frames[0].data(), 0), 4);
  EXPECT_EQ(TrellisProcessFrame(r_, s.frames[0].data(), 0), 4);
  EXPECT_EQ(r_->m_nFrameNum, 3000);
  // The 3001st frame with the last flag finishes the utterance on the 3000 stored.
  EXPECT_EQ(TrellisProcessFrame(r_, s.frames[0].data(), 0x101), 2);
  EXPECT_EQ(r_->m_nCurFrame, 3000);
  // The element behind the list head is the newest word end, here the sentence end that the final
  // frame added.
  const trvd_word_end* end = r_->m_pWordEndList->next;
  EXPECT_EQ(end->word, trvd::WORD_SENT_END);
  EXPECT_EQ(end->frame, 3000);
  std::vector<trvd_word_result> out(200);
  int32_t count = 0;
  ASSERT_EQ(TrellisGetResult(r_, out.data(), &count), 0);
  ASSERT_GE(count, 4);
  EXPECT_STREQ(out[count - 1].text, "</s>");
  EXPECT_EQ(out[count - 1].end, 3000);
}

TEST_F(Interface, OnlyTheLowByteOfTheLastFlagCounts) {
  ASSERT_EQ(TrellisStart(r_), 0);
  const auto s = decode_fixture::sample({"test", "desk"});
  // 0x100 has a low byte of 0, so these frames don't end the utterance; 0x201 below has a low byte
  // of 1 and does.
  for (std::size_t i = 0; i + 1 < s.frames.size(); ++i) ASSERT_EQ(TrellisProcessFrame(r_, s.frames[i].data(), 0x100), 0);
  EXPECT_EQ(TrellisProcessFrame(r_, s.frames.back().data(), 0x201), 2);
}

TEST_F(Interface, NoPathToTheSentenceEnd) {
  ASSERT_EQ(TrellisStart(r_), 0);
  // Eight frames cannot hold silence, a word and silence again.
  const auto codes = feed(8);
  // Unlike the four-frame case, the search did run here, so the flagged frame reports 1 and not 0.
  EXPECT_EQ(codes.back(), 1);
  std::vector<trvd_word_result> out(4);
  int32_t count = 0;
  EXPECT_EQ(TrellisGetResult(r_, out.data(), &count), 1);
  EXPECT_EQ(count, 0);
}

TEST_F(Interface, AlreadyFilledRecordCanBeStartedAgainAfterStop) {
  // The second round shows that TrellisStop leaves nothing behind that keeps a new utterance from
  // reaching its end.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(TrellisStart(r_), 0);
    EXPECT_EQ(feed().back(), 2);
    ASSERT_EQ(TrellisStop(r_), 0);
  }
}

// ---- allocation failures -------------------------------------------------------------------

TEST(InterfaceMemory, AStartThatCannotAllocateReturnsFiveAndStillCleansUp) {
  ASSERT_TRUE(resources().ok()) << resources().error();
  auto rec = decode_fixture::open_record(resources(), false);
  trvd_inst* r = rec.get();
  // A copy, so the resources shared with other tests keep their real state count. The record
  // points at this local until the real model is put back.
  trvd::AcModel huge = resources().ac();
  huge.state_count = 1 << 30;  // score cache of 3001 x 2^30 int16
  r->m_pAcModel = &huge;
  EXPECT_EQ(TrellisStart(r), 5);
  int16_t frame[40] = {};
  // A start that failed with 5 still counts as started: frames answer 5 and another start answers
  // 2. TrellisStop is needed before the record can be started again.
  EXPECT_EQ(TrellisProcessFrame(r, frame, 0), 5);
  EXPECT_EQ(TrellisStart(r), 2);
  EXPECT_EQ(TrellisStop(r), 0);
  // With the real model the record works again.
  r->m_pAcModel = &resources().ac();
  ASSERT_EQ(TrellisStart(r), 0);
  EXPECT_EQ(TrellisStop(r), 0);
  decode_fixture::close_record(r);
}

TEST(InterfaceMemory, AnAllocThatCannotAllocateReturnsFive) {
  ASSERT_TRUE(resources().ok()) << resources().error();
  auto rec = new_record();
  trvd_inst* r = rec.get();
  ASSERT_EQ(TrellisInitialize(r), 0);
  resources().assign(r);
  // That is 600 x 4 GiB. After the failure the cache block is null and the record can be
  // uninitialized without a TrellisFree.
  r->m_nLaNodeNum = 1 << 30;  // 600 arrays of 2^30 int32
  EXPECT_EQ(TrellisAlloc(r), 5);
  EXPECT_EQ(r->m_LaCache.m_pBlock, nullptr);
  EXPECT_EQ(TrellisUninitialize(r), 0);
}

// ---- constants -------------------------------------------------------------------------------

TEST(LogAdd, TableFollowsItsFormula) {
  // Each entry covers 64 score differences and is computed at their middle, hence the + 32. Entry
  // 0 is 256 ln(1 + e^-0.125) = 161.9, floored to 161.
  for (int i = 0; i < 16; ++i) {
    const double v = 256.0 * std::log(1.0 + std::exp(-(64.0 * i + 32.0) / 256.0));
    EXPECT_EQ(trellis::kLogAddTable[i], static_cast<int32_t>(std::floor(v))) << i;
  }
  // Differences 0 and 63 both use entry 0 and add 161; 64 uses entry 1 and adds 133, whichever
  // operand is larger. 1023 uses entry 15 and adds 5. From 1024 on the table has ended and the
  // larger score comes back unchanged.
  EXPECT_EQ(trellis::log_add(1000, 1000), 1161);
  EXPECT_EQ(trellis::log_add(1000, 1000 - 63), 1161);
  EXPECT_EQ(trellis::log_add(1000 - 64, 1000), 1133);
  EXPECT_EQ(trellis::log_add(1000, 1000 - 1023), 1005);
  EXPECT_EQ(trellis::log_add(1000, 1000 - 1024), 1000);
  EXPECT_EQ(trellis::log_add(trellis::LOG_ZERO, -5), -5);
}

}  // namespace
