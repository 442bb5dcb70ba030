// The score badge inside a real window of the kit on the manual clock: the background by score,
// the star level, the fade in, the hold until Cancel and the fade out, an early Cancel, no
// runner, and the handler going while a cycle runs.
#include "client/ui/pop_score_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/dui/testutil/kit.h"

using namespace DuiLib;

namespace {

// Each test drives one handler cycle from two sides: the handler's tasks run on real threads kept
// in threads_, while the test thread moves a manual clock and pumps the UI queue. Neither side
// progresses alone for long, so waits go through AdvanceUntil, and a test that joins threads
// itself must also clear the list.
class PopScoreHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CMessageWindow::Instance();
    frame_ = std::make_unique<duitest::TestFrame>(
        R"(<Window size="600,400"><VerticalLayout name="outer"><VerticalLayout name="LyText"/></VerticalLayout></Window>)");
    frame_->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 600, 400);
    ui_.PumpUntilIdle();
    container_ = static_cast<CContainerUI*>(frame_->pm.FindControl("LyText"));
    ASSERT_NE(container_, nullptr);
  }
  void TearDown() override {
    // The handler goes before the joins: a worker still holding for Cancel ends only once its
    // handler is gone, and join would otherwise block forever.
    handler_.reset();
    for (auto& t : threads_) t.join();
    ui_.PumpUntilIdle();
    if (::IsWindow(frame_->GetHWND())) ::DestroyWindow(frame_->GetHWND());
    ui_.PumpUntilIdle();
  }
  CPopScoreHandler::Runner Runner() {
    // threads_ has no lock, so tasks have to be started from the thread that runs the test.
    return [this](CPopScoreHandler::Task task) { threads_.emplace_back(std::move(task)); };
  }
  // Moves the clock in small steps, pumping after each, until pred holds (bounded in real time);
  // `each` sees every state in between.
  template <class Pred, class Each>
  bool AdvanceUntil(Pred pred, Each each) {
    // The deadline uses the real clock because the manual one moves only inside this loop; a stuck
    // cycle then yields false instead of hanging the test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > until) return false;
      ui_.Clock().Advance(5);
      // Gives the worker real time to wake on the advanced clock and queue its step before the
      // pump below.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      ui_.PumpUntilIdle();
      // Runs before pred is tested again, so the state that ends the loop is seen too; if pred
      // holds at entry, nothing is seen.
      each();
    }
    return true;
  }
  template <class Pred>
  bool AdvanceUntil(Pred pred) {
    return AdvanceUntil(pred, [] {});
  }
  std::string BadgeImage() const { return handler_->Badge()->GetBkImage().GetData(); }
  std::string StarImage() const { return handler_->Stars()->GetBkImage().GetData(); }

  // Declared first and therefore destroyed last, after the handler and the window that depend on
  // it.
  DuiLib::CUiHarness ui_;
  std::unique_ptr<duitest::TestFrame> frame_;
  CContainerUI* container_ = nullptr;
  std::unique_ptr<CPopScoreHandler> handler_ = std::make_unique<CPopScoreHandler>();
  std::vector<std::thread> threads_;
  int shown_ = 0;
  int done_ = 0;
};

TEST_F(PopScoreHandlerTest, BadgeIsBuiltOnceAtTheContainersBottomRight) {
  handler_->Init(nullptr, Runner());
  EXPECT_EQ(handler_->Badge(), nullptr);
  handler_->Init(container_, Runner());
  CVerticalLayoutUI* badge = handler_->Badge();
  ASSERT_NE(badge, nullptr);
  // A repeated Init must keep the same badge and not add a second child to the container.
  handler_->Init(container_, Runner());
  EXPECT_EQ(handler_->Badge(), badge);
  EXPECT_EQ(container_->GetCount(), 1);
  EXPECT_EQ(badge->GetFixedWidth(), 260);
  EXPECT_EQ(badge->GetFixedHeight(), 100);
  EXPECT_EQ(badge->GetInset().left, 130);
  EXPECT_FALSE(badge->IsVisible());

  handler_->Show(86, [this] { ++shown_; }, [this] { ++done_; });
  ASSERT_TRUE(AdvanceUntil([&] { return badge->IsVisible(); }));
  const RECT box = container_->GetPos();
  const RECT rc = badge->GetPos();
  // Margins of 5 and 18: in a container filling the 600 by 400 window the badge ends at 595, 382.
  EXPECT_EQ(rc.right, box.right - 5);
  EXPECT_EQ(rc.bottom, box.bottom - 18);
  EXPECT_EQ(std::string(handler_->ScoreText()->GetText().GetData()), "86");
  // The number ends where its 分 begins, at the right of its own width.
  auto* line = static_cast<CContainerUI*>(badge->GetItemAt(0));
  ASSERT_NE(line, nullptr);
  CControlUI* unit = line->GetItemAt(1);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(std::string(unit->GetText().GetData()), "分");
  EXPECT_EQ(unit->GetPos().left, handler_->ScoreText()->GetPos().right);
  EXPECT_LE(unit->GetPos().right - unit->GetPos().left, 28);
  EXPECT_NE(static_cast<CTextUI*>(handler_->ScoreText())->GetTextStyle() & DT_RIGHT, 0u);
  handler_->Cancel();
  ASSERT_TRUE(AdvanceUntil([&] { return done_ == 1 && !badge->IsVisible(); }));
}

TEST_F(PopScoreHandlerTest, BackgroundAndStarsFollowTheScore) {
  handler_->Init(container_, Runner());
  // The cases sit on the edges: the background changes between 79 and 80, the level between 94 and
  // 95. The two are chosen separately, since 101 still gets the Good background but level 0.
  const struct {
    int score;
    const char* badge;
    int level;
  } cases[] = {{79, "Bad", 7}, {80, "Good", 8}, {94, "Good", 9}, {95, "Good", 10}, {100, "Good", 10},
               {101, "Good", 0}, {5, "Bad", 0}};
  for (const auto& c : cases) {
    done_ = 0;
    handler_->Show(c.score, nullptr, [this] { ++done_; });
    handler_->Cancel();  // remembered: the cycle fades straight out
    ASSERT_TRUE(AdvanceUntil([&] { return handler_->Badge()->IsVisible(); })) << c.score;
    EXPECT_NE(BadgeImage().find(std::string("Icon_Score_") + c.badge + ".png"), std::string::npos) << BadgeImage();
    EXPECT_EQ(handler_->Level(), c.level) << c.score;
    EXPECT_NE(StarImage().find("star_" + std::to_string(c.level) + ".png"), std::string::npos) << StarImage();
    // Waiting for the badge to hide matters for the next case, whose wait for visibility would
    // otherwise pass on this case's badge.
    ASSERT_TRUE(AdvanceUntil([&] { return done_ == 1 && !handler_->Badge()->IsVisible(); })) << c.score;
  }
}

TEST_F(PopScoreHandlerTest, FadesInHoldsUntilCancelAndFadesOut) {
  handler_->Init(container_, Runner());
  std::vector<int> fades;
  auto record = [&] {
    // From the badge's appearance on, every new fade (the last one is hidden in the same pump).
    if (fades.empty() ? handler_->Badge()->IsVisible() : fades.back() != handler_->Fade()) fades.push_back(handler_->Fade());
  };
  handler_->Show(90, [this] { ++shown_; }, [this] { ++done_; });
  ASSERT_TRUE(AdvanceUntil([&] { return shown_ == 1; }, record));
  EXPECT_EQ(fades.front(), 10);
  EXPECT_EQ(fades.back(), 250);
  // The start at 10 plus ten changes up to 250.
  EXPECT_EQ(fades.size(), 11u);
  EXPECT_NE(BadgeImage().find("fade='250'"), std::string::npos) << BadgeImage();
  // Held: time passes, nothing changes.
  for (int i = 0; i < 40; ++i) {
    // 40 steps of 25 move the clock by 1000 without ending the hold.
    ui_.Clock().Advance(25);
    ui_.PumpUntilIdle();
  }
  EXPECT_EQ(done_, 0);
  EXPECT_EQ(handler_->Fade(), 250);
  EXPECT_TRUE(handler_->Badge()->IsVisible());
  handler_->Cancel();
  ASSERT_TRUE(AdvanceUntil([&] { return done_ == 1 && !handler_->Badge()->IsVisible(); }, record));
  EXPECT_EQ(handler_->Fade(), 10);
  // Ten more changes on the way down, 11 + 10 = 21; the peak is not recorded twice because only
  // changes are added.
  EXPECT_EQ(fades.size(), 21u);
}

TEST_F(PopScoreHandlerTest, CancelBeforeTheHoldFadesStraightOut) {
  handler_->Init(container_, Runner());
  handler_->Show(60, [this] { ++shown_; }, [this] { ++done_; });
  handler_->Cancel();
  ASSERT_TRUE(AdvanceUntil([&] { return done_ == 1; }));
  // An early Cancel shortens the hold but does not drop the shown callback.
  EXPECT_EQ(shown_, 1);
  for (auto& t : threads_) t.join();  // no worker left waiting
  // TearDown joins whatever is listed, and joining a thread twice throws.
  threads_.clear();
}

TEST_F(PopScoreHandlerTest, WithoutRunnerBothCallbacksRunAtOnce) {
  std::vector<std::string> calls;
  // No Init has run yet, so both callbacks must come synchronously, shown before done.
  handler_->Show(70, [&] { calls.push_back("shown"); }, [&] { calls.push_back("done"); });
  EXPECT_EQ(calls, (std::vector<std::string>{"shown", "done"}));
  handler_->Init(container_, nullptr);
  handler_->Show(70, nullptr, nullptr);  // empty callbacks are skipped
  ui_.PumpUntilIdle();
  EXPECT_FALSE(handler_->Badge()->IsVisible());
}

TEST_F(PopScoreHandlerTest, DestroyedMidFadeAndWhileHeld) {
  for (const bool held : {false, true}) {
    handler_ = std::make_unique<CPopScoreHandler>();
    handler_->Init(container_, Runner());
    shown_ = done_ = 0;
    handler_->Show(88, [this] { ++shown_; }, [this] { ++done_; });
    if (held) {
      ASSERT_TRUE(AdvanceUntil([&] { return shown_ == 1; }));
    } else {
      // Above 100 lies between the first fade of 10 and the full 250, so the handler goes halfway
      // through the fade in.
      ASSERT_TRUE(AdvanceUntil([&] { return handler_->Fade() > 100; }));
    }
    handler_.reset();  // the worker ends at its next step; queued steps are skipped
    // Joined before the clock moves again, so the worker has to end without further time passing,
    // and no step can be queued after this.
    for (auto& t : threads_) t.join();
    threads_.clear();
    ui_.Clock().Advance(100);
    // Runs the steps queued before the handler went; a done_ above 0 would mean one of them still
    // reached the callback.
    ui_.PumpUntilIdle();
    EXPECT_EQ(done_, 0);
  }
}

}  // namespace
