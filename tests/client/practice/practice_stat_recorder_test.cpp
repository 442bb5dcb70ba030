/*
 * Fetches the recorder from four threads at once and expects the same pointer everywhere, then
 * records through it.
 */
#include "client/practice/textbook/practice_stat_recorder.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(PracticeStatRecorderTest, EveryThreadGetsTheOneRecorder) {
  std::vector<PracticeStatRecorder*> seen(4, nullptr);
  std::vector<std::thread> threads;
  // Each thread writes only its own presized slot, so no lock is needed; i is copied because the
  // loop changes it.
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = PracticeStatRecorder::GetInstance(); });
  for (auto& t : threads) t.join();
  for (PracticeStatRecorder* r : seen) EXPECT_EQ(r, PracticeStatRecorder::GetInstance());
  PracticeStatRecorder::GetInstance()->Record(4, "E1");
  PracticeStatRecorder::GetInstance()->RecordText("p1");
}

}  // namespace
