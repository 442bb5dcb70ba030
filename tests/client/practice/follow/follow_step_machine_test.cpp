// The practice page's step machine with the page's operations recorded: the order of the steps
// in speed and smart mode, the second attempt below 80 %, the replay that ends before the score,
// missing sounds, the mode kept for a running sentence, and a machine destroyed mid-wait.
#include "client/practice/follow/follow_step_machine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "client/core/message_window.h"
#include "platform/win/clock.h"
#include "tests/platform/win/testutil/fn_window.h"

namespace {

using Ev = FollowStepMachine::Event;

class FollowStepMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::SetClock(&clock_);
    CMessageWindow::Instance();
    guard_ = wintest::MakeWindow(&fn_);
  }
  void TearDown() override {
    machine_.reset();
    DestroyWindow(guard_);
    wintest::Pump();
    win::SetClock(nullptr);
  }
  void Make() {
    FollowStepMachine::Actions a;
    a.playSegment = [this] { trace_.push_back("segment"); };
    a.recordWithPrompt = [this] { trace_.push_back("record"); };
    a.stopAndScore = [this] {
      trace_.push_back("score");
      if (scoreAtOnce_) machine_->Signal(Ev::ScoreDone);
    };
    a.replay = [this] {
      trace_.push_back("replay");
      return replayPlays_;
    };
    a.showScoringWait = [this] { trace_.push_back("wait"); };
    a.showScoreAndSound = [this] {
      trace_.push_back("show");
      return soundPlays_;
    };
    a.playComment = [this] {
      trace_.push_back("comment");
      return commentPlays_;
    };
    a.percentage = [this] { return percent_; };
    a.nextSentence = [this] { trace_.push_back("next"); };
    machine_ = std::make_unique<FollowStepMachine>(guard_, a);
  }
  // Pumps until the trace has n entries (bounded real time: the worker hands steps back).
  bool Until(std::size_t n) {
    for (int i = 0; i < 3000; ++i) {
      wintest::Pump();
      if (trace_.size() >= n) return true;
      usleep(1000);
    }
    return trace_.size() >= n;
  }
  // Gives the worker a moment and pumps: nothing more should have happened.
  void Settle() {
    for (int i = 0; i < 30; ++i) {
      wintest::Pump();
      usleep(1000);
    }
  }
  std::string Trace() const {
    std::string s;
    for (const std::string& t : trace_) s += (s.empty() ? "" : " ") + t;
    return s;
  }

  win::ManualClock clock_{1000};
  wintest::Handler fn_;
  HWND guard_ = nullptr;
  std::unique_ptr<FollowStepMachine> machine_;
  std::vector<std::string> trace_;
  bool replayPlays_ = true;
  bool soundPlays_ = true;
  bool commentPlays_ = true;
  bool scoreAtOnce_ = false;
  double percent_ = 90;
};

TEST_F(FollowStepMachineTest, SpeedModeWaitsForEachEventInTurn) {
  Make();
  machine_->Run(FollowStepMachine::kSpeedMode);
  ASSERT_TRUE(Until(1));
  machine_->Signal(Ev::RecordDone);  // not what step 0 waits for
  machine_->Signal(Ev::ScoreDone);
  Settle();
  EXPECT_EQ(Trace(), "segment");
  machine_->Signal(Ev::PlayDone);
  ASSERT_TRUE(Until(2));
  EXPECT_EQ(machine_->Step(), 1);
  machine_->Signal(Ev::RecordDone);
  ASSERT_TRUE(Until(3));
  EXPECT_EQ(machine_->Step(), 3);
  Settle();
  EXPECT_EQ(Trace(), "segment record score");  // the earlier score signal was reset
  machine_->Signal(Ev::ScoreDone);
  ASSERT_TRUE(Until(4));
  machine_->Signal(Ev::PlayDone);  // the right-or-wrong sound ended
  ASSERT_TRUE(Until(5));
  EXPECT_EQ(Trace(), "segment record score show next");
}

TEST_F(FollowStepMachineTest, SmartModeEightyPercentNeedsNoSecondAttempt) {
  percent_ = 80;
  scoreAtOnce_ = true;  // the score came while the recording was handed over
  Make();
  machine_->Run(FollowStepMachine::kSmartMode);
  ASSERT_TRUE(Until(1));
  machine_->Signal(Ev::PlayDone);
  ASSERT_TRUE(Until(2));
  machine_->Signal(Ev::RecordDone);
  ASSERT_TRUE(Until(4));  // score, replay
  machine_->Signal(Ev::PlayDone);  // replay over; the score is there already
  ASSERT_TRUE(Until(5));
  machine_->Signal(Ev::PlayDone);  // sound over
  ASSERT_TRUE(Until(6));
  machine_->Signal(Ev::PlayDone);  // comment over
  ASSERT_TRUE(Until(7));
  Settle();
  EXPECT_EQ(Trace(), "segment record score replay show comment next");
}

TEST_F(FollowStepMachineTest, SmartModeBelowEightyTriesOnceMore) {
  percent_ = 79.99;
  replayPlays_ = false;
  soundPlays_ = false;
  commentPlays_ = false;  // missing files: every step goes on at once
  scoreAtOnce_ = true;
  Make();
  machine_->Run(FollowStepMachine::kSmartMode);
  ASSERT_TRUE(Until(1));
  machine_->Signal(Ev::PlayDone);
  ASSERT_TRUE(Until(2));
  machine_->Signal(Ev::RecordDone);
  ASSERT_TRUE(Until(7));  // ... comment, then the second recording
  EXPECT_EQ(machine_->Step(), 6);
  machine_->Signal(Ev::RecordDone);
  ASSERT_TRUE(Until(11));
  Settle();
  EXPECT_EQ(Trace(), "segment record score replay show comment record score replay show next");
}

TEST_F(FollowStepMachineTest, ReplayEndingBeforeTheScoreShowsTheWait) {
  Make();
  machine_->Run(FollowStepMachine::kSmartMode);
  ASSERT_TRUE(Until(1));
  machine_->Signal(Ev::PlayDone);
  ASSERT_TRUE(Until(2));
  machine_->Signal(Ev::RecordDone);
  ASSERT_TRUE(Until(4));
  machine_->Signal(Ev::PlayDone);
  ASSERT_TRUE(Until(5));
  EXPECT_EQ(trace_.back(), "wait");
  machine_->Signal(Ev::ScoreDone);
  ASSERT_TRUE(Until(6));
  EXPECT_EQ(trace_.back(), "show");
}

TEST_F(FollowStepMachineTest, TheModeOfARunningSentenceStays) {
  Make();
  machine_->Run(7);  // anything but smart is speed
  EXPECT_EQ(machine_->Mode(), FollowStepMachine::kSpeedMode);
  machine_->Run(FollowStepMachine::kSmartMode);
  EXPECT_EQ(machine_->Mode(), FollowStepMachine::kSmartMode);
}

TEST_F(FollowStepMachineTest, DestroyedWhileWaitingHandsNothingBack) {
  Make();
  machine_->Run(FollowStepMachine::kSpeedMode);
  ASSERT_TRUE(Until(1));
  machine_.reset();  // the wait ends, nothing more runs
  Settle();
  EXPECT_EQ(Trace(), "segment");
}

}  // namespace
