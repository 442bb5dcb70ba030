// The study page of a sentence homework end to end in this process: the whole text played on
// libVLC's dummy output, the each-sentence view, two sentences recorded by MicTap from the fake
// microphone (the build's espeak-ng readings of a student) and scored by the scripted engine host
// (its own process, found by its title, answering "domark" by WM_COPYDATA), the rows stored and
// queued for upload, the bottom button counting them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/db/homework_list.h"
#include "client/db/testutil/db_fixture.h"
#include "client/exam/testutil/scripted_host.h"
#include "client/practice/follow/testutil/study_frame.h"
#include "platform/win/testutil/scratch.h"
#include "platform/winmm/fake_device.h"

namespace follow_study_journey_test {

class StudyJourneyTest : public followtest::StudyFrameFixture<DbFixture> {};

TEST_F(StudyJourneyTest, ASentenceHomeworkIsPlayedRecordedScoredAndStored) {
  std::filesystem::create_symlink(VEK_STAGE_DIR "/libMicTap.so", dir_ + "/libMicTap.so");
  const std::string answer = followtest::FollowAnswerWav("answer_essay_1");
  ASSERT_GT(answer.size(), 44u) << "the build's espeak-ng list \"follow\" is missing";
  ASSERT_TRUE(win::WriteFileBytes(dir_ + "/answer.wav", answer));
  winmm::FakeDevice mic;
  mic.wavPath = dir_ + "/answer.wav";
  mic.holdAfterContent = true;
  winmm::UseFakeDevice(mic);
  testutil::ScratchDir records("/tmp/vek-study-hostXXXXXX");
  const DWORD pid = itemtest::StartScriptedHost(records.path(), "0\t4\n0\t3.5\n");
  ASSERT_NE(pid, 0u);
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
  itemtest::StopScriptedHost(pid);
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
  const std::string table = CCommonUtil::GetHistoryScoreTable("").str();
  EXPECT_EQ(Text("select group_concat(Score, ' ') from (select Score from " + table + " order by ItemID)"), "80.0 70.0");
  EXPECT_EQ(Int("select count(*) from RecDataForUpload where HomeworkID='HJ'"), 2);
  // Not every sentence has a score yet: the bottom button moves on.
  EXPECT_EQ(std::string(frame_->Control("BtnActionForEachOnly")->GetUserData()), "next");
  EXPECT_TRUE(frame_->Control("BtnActionForEachOnly")->IsEnabled());
}

}  // namespace follow_study_journey_test
