// The count-down handler inside a real window of the kit: the controls each mode builds, the
// numbers one second apart on the manual clock, the picture steps, the completion, and stopping.
#include "client/ui/pop_count_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "tests/platform/dui/testutil/kit.h"

using namespace DuiLib;

namespace {

class PopCountHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CMessageWindow::Instance();
    frame_ = std::make_unique<duitest::TestFrame>(
        R"(<Window size="400,400"><VerticalLayout name="outer"><VerticalLayout name="LyCount"/></VerticalLayout></Window>)");
    frame_->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 400, 400);
    ui_.PumpUntilIdle();
    container_ = static_cast<CContainerUI*>(frame_->pm.FindControl("LyCount"));
    ASSERT_NE(container_, nullptr);
  }
  void TearDown() override {
    handler_.reset();
    for (auto& t : threads_) t.join();
    ui_.PumpUntilIdle();
    if (::IsWindow(frame_->GetHWND())) ::DestroyWindow(frame_->GetHWND());
    ui_.PumpUntilIdle();
  }
  CPopCountHandler::Runner Runner() {
    return [this](CPopCountHandler::Task task) { threads_.emplace_back(std::move(task)); };
  }
  // Pumps (real time bounded) until pred holds, without moving the clock.
  template <class Pred>
  bool PumpUntil(Pred pred) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > until) return false;
      ui_.PumpUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Moves the clock in small steps, pumping after each, until pred holds (bounded in real time);
  // `each` sees every state in between.
  template <class Pred, class Each>
  bool AdvanceUntil(Pred pred, Each each) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > until) return false;
      ui_.Clock().Advance(5);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      ui_.PumpUntilIdle();
      each();
    }
    return true;
  }
  std::string Number() const { return handler_->Label() != nullptr ? handler_->Label()->GetText().GetData() : ""; }

  DuiLib::CUiHarness ui_;
  std::unique_ptr<duitest::TestFrame> frame_;
  CContainerUI* container_ = nullptr;
  std::unique_ptr<CPopCountHandler> handler_ = std::make_unique<CPopCountHandler>();
  std::vector<std::thread> threads_;
  int completions_ = 0;
};

TEST_F(PopCountHandlerTest, DefaultsAreThePictureCountDownFromThree) {
  EXPECT_EQ(handler_->Mode(), 0);
  EXPECT_EQ(handler_->Count(), 3);
  handler_->SetCountDownSeconds(5);
  handler_->SetCountDownStyle(2);
  EXPECT_EQ(handler_->Count(), 5);
  EXPECT_EQ(handler_->Mode(), 2);
}

TEST_F(PopCountHandlerTest, NumberModeCountsDownOncePerSecondThenCompletes) {
  handler_->SetCountDownSeconds(5);
  handler_->SetCountDownStyle(2);
  handler_->Init(container_, Runner());
  ASSERT_NE(handler_->Label(), nullptr);
  EXPECT_EQ(handler_->Image(), nullptr);
  EXPECT_EQ(frame_->pm.FindControl("outer")->GetFixedWidth(), 240);
  EXPECT_EQ(frame_->pm.FindControl("outer")->GetFixedHeight(), 300);
  EXPECT_EQ(handler_->Label()->GetTextColor(), 0xFFFFFFFFu);

  handler_->Run([this] { ++completions_; });
  // Each number and the clock's time when it showed; the completion a second after "1".
  std::vector<std::pair<std::string, std::uint64_t>> shown;
  std::uint64_t completedAt = 0;
  ASSERT_TRUE(AdvanceUntil([&] { return completions_ == 1; },
                           [&] {
                             if (!Number().empty() && (shown.empty() || shown.back().first != Number())) {
                               shown.emplace_back(Number(), ui_.Clock().NowMs());
                             }
                             if (completions_ == 1) completedAt = ui_.Clock().NowMs();
                           }));
  ASSERT_EQ(shown.size(), 5u);
  const char* numbers[] = {"5", "4", "3", "2", "1"};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(shown[i].first, numbers[i]);
    if (i > 0) EXPECT_GE(shown[i].second - shown[i - 1].second, 995u) << "one second each";
  }
  EXPECT_GE(completedAt - shown[4].second, 995u);
  EXPECT_EQ(Number(), "1");
}

TEST_F(PopCountHandlerTest, PictureModesZoomThreePicturesAndHideAgain) {
  for (int style : {0, 1}) {
    SCOPED_TRACE(style);
    handler_ = std::make_unique<CPopCountHandler>();
    handler_->SetCountDownSeconds(5);  // the picture count-down does not read it
    handler_->SetCountDownStyle(style);
    handler_->Init(container_, Runner());
    ASSERT_NE(handler_->Image(), nullptr);
    EXPECT_EQ(handler_->Label(), nullptr);
    EXPECT_FALSE(handler_->Layout()->IsVisible());
    EXPECT_EQ(handler_->Image()->GetMaxWidth(), 185);
    EXPECT_EQ(handler_->Image()->GetMinWidth(), 1);
    ASSERT_EQ(handler_->Images().size(), 3u);
    EXPECT_NE(handler_->Images()[0].Find("Follow/count_down_3.png"), -1);
    EXPECT_NE(handler_->Images()[2].Find("Follow/count_down_1.png"), -1);

    completions_ = 0;
    handler_->Run([this] { ++completions_; });
    ASSERT_TRUE(PumpUntil([&] { return handler_->Layout()->IsVisible(); }));
    // Each picture grows to the full size, (185 - 1) / 10 = 18 per step, and shrinks again.
    std::set<int> widths;
    std::vector<std::string> pictures;
    ASSERT_TRUE(AdvanceUntil([&] { return completions_ == 1; },
                             [&] {
                               widths.insert(handler_->Image()->GetFixedWidth());
                               const std::string picture = handler_->Image()->GetBkImage().GetData();
                               if (!picture.empty() && (pictures.empty() || pictures.back() != picture)) {
                                 pictures.push_back(picture);
                               }
                             }));
    EXPECT_EQ(widths.count(1 + 10 * 18), 1u) << "full size at step 10";
    EXPECT_EQ(widths.count(1 + 5 * 18), 1u) << "growing";
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_NE(pictures[0].find("count_down_3"), std::string::npos);
    EXPECT_NE(pictures[1].find("count_down_2"), std::string::npos);
    EXPECT_FALSE(handler_->Layout()->IsVisible());
    EXPECT_NE(std::string(handler_->Image()->GetBkImage().GetData()).find("count_down_1"), std::string::npos);
    container_->RemoveAll();
  }
}

TEST_F(PopCountHandlerTest, OtherStylesBuildNothingAndCompleteAtOnce) {
  handler_->SetCountDownStyle(7);
  handler_->Init(container_, Runner());
  EXPECT_EQ(container_->GetCount(), 0);
  handler_->Run([this] { ++completions_; });
  EXPECT_TRUE(PumpUntil([&] { return completions_ == 1; }));
}

TEST_F(PopCountHandlerTest, WithoutRunnerNothingRuns) {
  handler_->SetCountDownStyle(7);
  handler_->Init(container_, nullptr);
  handler_->Run([this] { ++completions_; });
  ui_.PumpUntilIdle();
  EXPECT_EQ(completions_, 0);
}

TEST_F(PopCountHandlerTest, StoppingEndsTheCountDownWithoutItsCompletion) {
  handler_->SetCountDownStyle(2);
  handler_->SetCountDownSeconds(3);
  handler_->Init(container_, Runner());
  handler_->Run([this] { ++completions_; });
  ASSERT_TRUE(PumpUntil([&] { return Number() == "3"; }));
  handler_->Stop();
  ui_.Clock().Advance(5000);
  for (auto& t : threads_) t.join();
  threads_.clear();
  ui_.PumpUntilIdle();
  EXPECT_EQ(Number(), "3");
  EXPECT_EQ(completions_, 0);
}

}  // namespace
