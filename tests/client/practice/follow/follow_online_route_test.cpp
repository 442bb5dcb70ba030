// The follow-reading sentence scored by the online-file route: the engine host does not answer,
// the time-out switches stream scoring on and, with the stream engine idle, the recording goes
// to the fake online scoring service; its result comes back as a "resultmark" to the page.
#include <gtest/gtest.h>

#include "client/practice/follow/follow_sentence_scoring.h"
#include "tests/client/scoring/testutil/online_fixture.h"
#include "platform/win/copydata.h"

namespace {

class FollowOnlineRouteTest : public route_test::OnlineFileTest {
 protected:
  void SetUp() override {
    route_test::OnlineFileTest::SetUp();
    scoreRoute_.SetStreamEngineOn(true);
    scoreRoute_.SetStreamScoreOn(false);
    fn_ = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_COPYDATA && scoring_) {
        return scoring_->OnCopyData(CString(win::CopyDataText(reinterpret_cast<const COPYDATASTRUCT*>(l)).c_str()));
      }
      return DefWindowProc(h, m, w, l);
    };
    page_ = wintest::MakeWindow(&fn_, "Vek-课文跟读-练习页", nullptr, WS_OVERLAPPED);
    FollowScoringPage page;
    page.window = page_;
    page.title = "Vek-课文跟读-练习页";
    page.textId = "S1";
    page.homeworkId = "0";
    FollowScoringHooks hooks;
    hooks.startRecorder = [](const CString& path) {
      return win::WriteFileBytes(win::ResolveForCreate(path.GetString()), route_test::WaveBytes(32000));
    };
    hooks.scoreDone = [this] { ++done_; };
    page.services.scores.route = &scoreRoute_;  // the fixture's stream engine switch
    page.services.scores.requests = services_.requests;  // the file scoring's "audio/mark"
    scoring_ = std::make_unique<FollowSentenceScoring>(page, hooks);
    auto s = std::make_shared<FollowSentenceInfo>();
    s->Publishid = "P1";
    s->ItemID = 100;
    s->SecID = 10;
    s->PaperID = 5;
    s->FullScore = 2;
    s->EndTime = 2;
    s->Category = "read_sentence";
    scoring_->Sentences().push_back(s);
  }
  void TearDown() override {
    scoring_.reset();
    DestroyWindow(page_);
    wintest::Pump();
    scoreRoute_.SetStreamScoreOn(false);
    scoreRoute_.SetStreamEngineOn(false);
    route_test::OnlineFileTest::TearDown();
  }

  wintest::Handler fn_;
  HWND page_ = nullptr;
  std::unique_ptr<FollowSentenceScoring> scoring_;
  int done_ = 0;
};

TEST_F(FollowOnlineRouteTest, SilentHostThenTheOnlineFileRouteScoresTheSentence) {
  Finished();
  scoring_->StartSentenceRecording();
  scoring_->StopAndScore();  // no engine host: nothing answers
  EXPECT_EQ(done_, 0);
  scoring_->OnScoreTimeout();  // the first time-out: stream scoring on, the idle stream scores the file
  EXPECT_TRUE(scoreRoute_.StreamScoreOn());
  ASSERT_TRUE(PumpUntilReply([&] { return done_ == 1; }));
  const HistoryScoreRow& row = scoring_->Sentences()[0]->Score;
  EXPECT_EQ(row.ItemID, 100);
  EXPECT_GT(row.Score, 0);
  EXPECT_EQ(Int("select count(*) from MarkLog where ResultStatus=1"), 1);
}

}  // namespace
