// The study page of a sentence homework end to end in this process: the whole text played on
// libVLC's dummy output, the each-sentence view, two sentences recorded by MicTap from the fake
// microphone (the build's espeak-ng readings of a student) and scored by the scripted engine host
// (its own process, found by its title, answering "domark" by WM_COPYDATA), the rows stored and
// queued for upload, the bottom button counting them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "client/core/engine_choice.h"
#include "client/db/homework_list.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "tests/client/exam/testutil/scripted_host.h"
#include "tests/client/practice/follow/testutil/study_frame.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/winmm/fake_device.h"

namespace follow_study_journey_test {

class StudyJourneyTest : public followtest::StudyFrameFixture<DbFixture> {
 protected:
  // The fake microphone hears the build's espeak-ng reading of a student (MicTap through the
  // page's own recorder) and the scripted engine host starts, answering each "domark" with the
  // next line of marks ("<msgcode>\t<resultfs>"). Call under ASSERT_NO_FATAL_FAILURE.
  void ListenAndScore(const char* marks) {
    std::filesystem::create_symlink(VEK_STAGE_DIR "/libMicTap.so", dir_ + "/libMicTap.so");
    const std::string answer = followtest::FollowAnswerWav("answer_essay_1");
    ASSERT_GT(answer.size(), 44u) << "the build's espeak-ng list \"follow\" is missing";
    ASSERT_TRUE(win::WriteFileBytes(dir_ + "/answer.wav", answer));
    winmm::FakeDevice mic;
    mic.wavPath = dir_ + "/answer.wav";
    mic.holdAfterContent = true;
    winmm::UseFakeDevice(mic);
    host_ = itemtest::StartScriptedHost(records_.path(), marks);
    ASSERT_NE(host_, 0u);
  }
  void TearDown() override {
    if (host_ != 0) itemtest::StopScriptedHost(host_);
    followtest::StudyFrameFixture<DbFixture>::TearDown();
  }
  // Stops the engine host before the checks (it holds the records folder).
  void StopHost() {
    if (host_ != 0) itemtest::StopScriptedHost(std::exchange(host_, 0));
  }

  testutil::ScratchDir records_{"/tmp/vek-study-hostXXXXXX"};
  DWORD host_ = 0;
};

TEST_F(StudyJourneyTest, ASentenceHomeworkIsPlayedRecordedScoredAndStored) {
  ASSERT_NO_FATAL_FAILURE(ListenAndScore("0\t4\n0\t3.5\n"));
  Exec("insert into homeworklist (HomeworkID, ResID, Set_ID, FirstColumnID, OnSentence, TotalPoint) values "
       "('HJ', 'R1', '7101', '9', 1, 100)");

  Open("7101", "HJ");
  frame_->realRecorder = true;
  // A sentence homework opens in the each-sentence view; the whole text plays first.
  frame_->Click("OpOri");
  frame_->Click("BtnPlay");
  const bool marked = Until([&] { return frame_->MarkedSentence() != 0; });
  frame_->Click("BtnPause");
  EachView();
  const int first = FirstId();
  const int second = SecondId();
  const TaskResourcePtr a = RecordToEnd(first);
  const bool firstScored = Until([&] { return frame_->Practise().GetSentenceScore(first) > 0; });
  const TaskResourcePtr b = RecordToEnd(second);
  const bool secondScored = Until([&] { return frame_->Practise().GetSentenceScore(second) > 0; });
  StopHost();
  ASSERT_TRUE(marked);
  ASSERT_TRUE(firstScored);
  ASSERT_TRUE(secondScored);

  EXPECT_DOUBLE_EQ(frame_->Practise().GetSentenceScore(first), 4);
  EXPECT_DOUBLE_EQ(frame_->Practise().GetSentenceScore(second), 3.5);
  EXPECT_EQ(frame_->RowControl(first, "BtnReplay_Practise")->GetText(), "80");
  EXPECT_EQ(frame_->RowControl(second, "BtnReplay_Practise")->GetText(), "70");
  // The recordings on disk, their rows stored and queued for upload.
  EXPECT_GT(win::FileSize(win::ResolvePath(a->wavPath.str())).value_or(0), 44u);
  EXPECT_GT(win::FileSize(win::ResolvePath(b->wavPath.str())).value_or(0), 44u);
  const std::string table = EngineChoice::GetHistoryScoreTable("", homeworkTables_.load()).str();
  EXPECT_EQ(Text("select group_concat(Score, ' ') from (select Score from " + table + " order by ItemID)"), "1.6 1.4")
      << "each row holds its points out of the sentence's 2";
  EXPECT_EQ(Int("select count(*) from RecDataForUpload where HomeworkID='HJ'"), 2);
  // Not every sentence has a score yet: the bottom button moves on.
  EXPECT_EQ(std::string(frame_->Control("BtnActionForEachOnly")->GetUserData()), "next");
  EXPECT_TRUE(frame_->Control("BtnActionForEachOnly")->IsEnabled());
}

TEST_F(StudyJourneyTest, ARedoneSentenceIsScoredWhileTheSubmittedPageIsStillClosing) {
  // After the submission the result page's redo opens the study page again while the submitted
  // one is still closing (the controller closes it by a posted WM_CLOSE): both pages have the
  // page's title for a moment. The engine host answers the page it finds under that title.
  // A silent take first (lower than the stored 4), then a better one.
  ASSERT_NO_FATAL_FAILURE(ListenAndScore("0\t0\n0\t4.5\n"));
  Exec("insert into homeworklist (HomeworkID, ResID, Set_ID, FirstColumnID, OnSentence, Complete, PractiseCount, "
       "CompleteCount, TotalPoint) values ('HR', 'R1', '7101', '9', 1, 100, 1, 1, 100)");

  Open("7101", "HR");
  const HWND submitted = frame_->GetHWND();  // the page deletes itself when it goes
  MainWndMsgParam redo;
  redo.id = "7101";
  redo.name = "HR";
  redo.option4 = true;
  Open(redo);
  ::PostMessage(submitted, WM_CLOSE, 1, 0);
  harness_->PumpUntilIdle();
  ASSERT_FALSE(::IsWindow(submitted)) << "the submitted page stays";
  frame_->realRecorder = true;
  EachView();
  const int id = FirstId();
  HistoryScoreRow stored;
  stored.ItemID = id;
  stored.EngineScore = 4;
  stored.Score = 80;
  frame_->Practise().SetSentenceScore(stored);

  struct Take {
    const char* what;
    bool better;
    double tip;     // the tips window's score
    double kept;    // the sentence's engine score afterwards
    int rows;       // its stored rows afterwards
  } takes[] = {{"lower", false, 0, 4, 0}, {"higher", true, 90, 4.5, 1}};
  bool answered[2] = {false, false};
  for (int i = 0; i < 2; ++i) {
    const std::size_t before = frames_.calls.size();
    RecordToEnd(id);
    answered[i] = Until([&] {
      for (std::size_t n = before; n < frames_.calls.size(); ++n) {
        if (frames_.calls[n].name == "ShowScoreBestTips") return true;
      }
      return false;
    });
    if (!answered[i]) break;
    harness_->PumpUntilIdle();
    const Take& t = takes[i];
    SCOPED_TRACE(t.what);
    int closes = 0;
    for (std::size_t n = before; n < frames_.calls.size(); ++n) {
      const auto& call = frames_.calls[n];
      closes += call.name == "CloseLoading";
      if (call.name != "ShowScoreBestTips") continue;
      EXPECT_EQ(call.b, t.better ? 1 : 0);
      EXPECT_DOUBLE_EQ(call.score, t.tip);
    }
    EXPECT_GE(closes, 1) << "the loading window stays";
    EXPECT_DOUBLE_EQ(frame_->Practise().GetSentenceScore(id), t.kept);
    EXPECT_EQ(StoredRows(id), t.rows);
  }
  StopHost();
  EXPECT_TRUE(answered[0]) << "the redone page never had the engine host's answer";
  EXPECT_TRUE(answered[1]);
  EXPECT_EQ(frame_->RowControl(id, "BtnReplay_Practise")->GetText(), "90");
}

}  // namespace follow_study_journey_test
