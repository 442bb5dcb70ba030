// The study page against the fake service (testutil/study_frame.h on NetFixture): the submission
// of a sentence homework.
#include <gtest/gtest.h>

#include <string>

#include "client/core/homework_time.h"
#include "client/core/vek_global.h"
#include "client/db/homework_list.h"
#include "client/practice/follow/testutil/study_frame.h"
#include "client/server/testutil/net_fixture.h"

namespace follow_navigation_test {

using fake::ServiceReply;

// Opens the real study page on the fixture's fake service and replaces the clock for homework
// time, so that the saved and sent times can be compared exactly.
class StudyNavigationTest : public followtest::StudyFrameFixture<NetFixture> {
 protected:
  void SetUp() override {
    StudyFrameFixture::SetUp();
    VekGlobal::SetToken("tok-f");
    CHomeworkTime::Instance()->SetCostSource([](const CString&) { return 95; });
  }
  void TearDown() override {
    // The homework time object is shared by the whole process; without this reset a later test
    // would still measure 95.
    CHomeworkTime::Instance()->SetCostSource(nullptr);
    StudyFrameFixture::TearDown();
  }
  // A sentence homework of the essay.
  void SentenceHomework(const char* id) {
    Exec(std::string("insert into homeworklist (HomeworkID, ResID, Set_ID, FirstColumnID, OnSentence, TotalPoint) "
                     "values ('") + id + "', 'R1', '7101', '9', 1, 100)");
  }
};

TEST_F(StudyNavigationTest, SubmittingASentenceHomeworkRetriesAfterAFailureWithoutNewUploads) {
  SentenceHomework("H20");
  Open("7101", "H20");
  EachView();
  ScoreEveryRow("4");
  // Scoring leaves one upload record per sentence. The count is kept to show at the end that
  // submitting twice added none.
  const int uploads = Int("select count(*) from RecDataForUpload");
  ASSERT_EQ(uploads, static_cast<int>(frame_->Practise().Items().size()));

  frames_.awaitJob = true;
  int submitted = 0;
  // The first reply fails: the callback must not run and the student must see the warning.
  service_->Script("m/homework/submit", {ServiceReply::Error(500, "busy")});
  frame_->Practise().Submit([&] { ++submitted; }, frame_->HomeworkSerial());
  EXPECT_EQ(submitted, 0);
  EXPECT_EQ(LastWarning(), "提交失败, 请重试");
  // The rows keep their scores: the student submits again, and only the submission is sent again.
  EXPECT_DOUBLE_EQ(frame_->Practise().GetSentenceScore(FirstId()), 4);
  service_->Script("m/homework/submit", {ServiceReply::Ok(R"({"complete":100,"total_point":100,"complete_count":1})")});
  frame_->Practise().Submit([&] { ++submitted; }, frame_->HomeworkSerial());
  EXPECT_EQ(submitted, 1);
  const std::vector<fake::ServiceCall> calls = service_->Calls("m/homework/submit");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls.back().Param("id"), "H20");
  // The repeated submission has to carry the page's homework serial and the measured time.
  EXPECT_EQ(calls.back().Param("seq_id"), frame_->HomeworkSerial().str());
  EXPECT_EQ(calls.back().Param("use_time"), "95");
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), uploads);
  EXPECT_DOUBLE_EQ(HomeworkList::GetHomework("H20").Complete, 100);
}

TEST_F(StudyNavigationTest, ARedoOfSentencesOnlySavesTheUseTime) {
  SentenceHomework("H21");
  MainWndMsgParam r;
  r.id = "7101";
  r.name = "H21";
  // option4 is what makes Submit take its short way, which saves the time and calls back without
  // the service.
  r.option4 = true;
  Open(r);
  EachView();
  int submitted = 0;
  frame_->Practise().Submit([&] { ++submitted; }, frame_->HomeworkSerial());
  EXPECT_EQ(submitted, 1);
  // Neither a request nor a loading window may appear on that way.
  EXPECT_TRUE(service_->Calls("m/homework/submit").empty());
  EXPECT_EQ(Calls("ShowLoading"), 0);
  const tag_HomeworkItem homework = HomeworkList::GetHomework("H21");
  // This is the first time saved for H21, so the total and the last time are both 95.
  EXPECT_EQ(homework.UseTime, 95);
  EXPECT_EQ(homework.LastUseTime, 95);
}

}  // namespace follow_navigation_test
