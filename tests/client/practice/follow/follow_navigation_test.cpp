// The study page's navigation and homework rules against the fake service
// (testutil/study_frame.h on NetFixture), the main window stood in for by a window that keeps the
// page requests (testutil/page_sink.h): leaving, the challenge, the related papers' items, next
// and the submission of a sentence homework.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/homework_time.h"
#include "client/core/product_texts.h"
#include "client/db/homework_list.h"
#include "client/db/tbl_opr.h"
#include "client/db/resource_rows.h"
#include "tests/client/practice/follow/testutil/page_sink.h"
#include "tests/client/practice/follow/testutil/study_frame.h"
#include "tests/client/server/testutil/net_fixture.h"

namespace follow_navigation_test {

using fake::ServiceReply;

class StudyNavigationTest : public followtest::StudyFrameFixture<NetFixture> {
 protected:
  void SetUp() override {
    StudyFrameFixture::SetUp();
    // The request services' configuration holds the run's data folder too (the downloads' imports).
    this->serviceConfig_.Update([this](ProgramConfig& c) { c.dataFolder = (this->dir_ + "/Data").c_str(); });
    // The page's requests go through its services' request services, over the test's session.
    this->session_.SetToken("tok-f");
    this->services_.requests = this->requests_;
    this->services_.requests.rows = &this->resourceRows_;  // the fixture's rows, which it installs too
    this->homeworkTime_.SetCostSource([](const CString&) { return 95; });
    ResourceRow active;
    active.ID = "item1";
    active.ResID = "R1";
    active.Account = "13800000001";
    this->resourceRows_.SetCurrentUserInfo(active);
    sink_ = followtest::PageSink::Open(mainWindow_);
  }
  void TearDown() override {
    sink_->Close();
    harness_->PumpUntilIdle();
    StudyFrameFixture::TearDown();
  }
  std::vector<UINT> Posted() {
    harness_->PumpUntilIdle();
    return sink_->Messages();
  }
  // The action items of the bottom bar.
  DuiLib::CContainerUI* ActionList() {
    return static_cast<DuiLib::CContainerUI*>(frame_->Control("HorActionList")->GetInterface("Container"));
  }
  DuiLib::CControlUI* ItemControl(int index, const char* name) {
    DuiLib::CControlUI* item = ActionList()->GetItemAt(index);
    return item != nullptr ? frame_->PaintManager().FindSubControlByName(item, name) : nullptr;
  }
  // The essay as one text of group "G7" with its reading paper "7100".
  void Group(double textComplete, double textAvg, double readingComplete, double readingAvg) {
    Exec("update ResourceDetail set ParentID='G7', CompleteRate=" + std::to_string(textComplete) +
         ", AvgPoint=" + std::to_string(textAvg) + " where PaperPubNo='7101'");
    Exec("insert into ResourceDetail (ResID, PaperPubNo, Type, PaperName, ParentID, CompleteRate, AvgPoint) values "
         "('R7101', '7100', '4', 'Reading', 'G7', " +
         std::to_string(readingComplete) + ", " + std::to_string(readingAvg) + ")");
  }

  followtest::PageSink* sink_ = nullptr;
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
  const int uploads = Int("select count(*) from RecDataForUpload");
  ASSERT_EQ(uploads, static_cast<int>(frame_->Practise().Items().size()));

  frames_.awaitJob = true;
  int submitted = 0;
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
  r.option4 = true;
  Open(r);
  EachView();
  int submitted = 0;
  frame_->Practise().Submit([&] { ++submitted; }, frame_->HomeworkSerial());
  EXPECT_EQ(submitted, 1);
  EXPECT_TRUE(service_->Calls("m/homework/submit").empty());
  EXPECT_EQ(Calls("ShowLoading"), 0);
  const tag_HomeworkItem homework = HomeworkList::GetHomework("H21");
  EXPECT_EQ(homework.UseTime, 95);
  EXPECT_EQ(homework.LastUseTime, 95);
}

TEST_F(StudyNavigationTest, LeavingGoesBackByHomeworkAndGroup) {
  struct Case {
    const char* homework;  // "0", a homework or a sentence homework
    bool sentenceHomework;
    bool subPapers;
    int confirm;
    std::vector<UINT> posted;
  } cases[] = {
      {"0", false, false, 1, {WM_OPEN_FOLLOW_LIST}},
      {"0", false, true, 1, {WM_OPEN_TEXT_LIST}},
      {"H30", false, false, 1, {WM_RETURN_TO_MAIN}},
      {"H31", true, false, 1, {WM_RETURN_TO_MAIN}},
      {"H32", true, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.homework) + (c.subPapers ? " with sub-papers" : ""));
    Exec("delete from ResourceDetail where ParentID='7101'");
    if (c.subPapers) Exec("insert into ResourceDetail (ResID, PaperPubNo, Type, ParentID) values ('R1', '7109', '9', '7101')");
    if (std::string(c.homework) != "0") {
      if (c.sentenceHomework) {
        SentenceHomework(c.homework);
      } else {
        Exec(std::string("insert into homeworklist (HomeworkID, Set_ID, FirstColumnID) values ('") + c.homework +
             "', '7101', '9')");
      }
    }
    sink_->posted.clear();
    frames_.calls.clear();
    frames_.confirmResult = c.confirm;
    Open("7101", c.homework);
    frame_->Click("BtnClose");
    EXPECT_EQ(Posted(), c.posted);
    EXPECT_EQ(Calls("ShowConfirm"), c.sentenceHomework ? 1 : 0);
    if (c.sentenceHomework) EXPECT_EQ(Last("ShowConfirm"), "{g 1}确定退出分句练习? 退出将保存进度\n下次可继续练习{/g}");
    if (const followtest::PostedPage* p = sink_->Last(c.posted.empty() ? 0 : c.posted.front()); p && p->hasRequest) {
      EXPECT_EQ(p->request.id, "7101");
      EXPECT_EQ(p->request.name, c.homework);
      EXPECT_TRUE(p->request.closeCurrent);
    }
    // A cancelled leave keeps the page and its practice.
    EXPECT_TRUE(::IsWindow(frame_->GetHWND()));
    Close();
  }
}

TEST_F(StudyNavigationTest, TheChallengeOpensThePracticePageUnlessTheHomeworkForbids) {
  Exec("insert into homeworklist (HomeworkID, Set_ID, FirstColumnID, Exam, Complete) values ('HE', '7101', '9', 1, 100)");
  Exec("insert into homeworklist (HomeworkID, Set_ID, FirstColumnID, Overtime) values ('HO', '7101', '9', 1)");
  Exec("insert into homeworklist (HomeworkID, Set_ID, FirstColumnID, Exam, Complete) values ('HX', '7101', '9', 1, 50)");
  struct Case {
    const char* homework;
    const char* warning;
  } cases[] = {{"HE", "不可重复练习哦"}, {"HO", "作业已经补交, 不可重复练习"}, {"HX", ""}, {"0", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.homework);
    sink_->posted.clear();
    frames_.calls.clear();
    Open("7101", c.homework);
    frame_->Click("BtnChallenge");
    EXPECT_EQ(LastWarning(), c.warning);
    if (*c.warning != '\0') {
      EXPECT_TRUE(Posted().empty());
    } else {
      ASSERT_EQ(Posted(), std::vector<UINT>{WM_OPEN_FOLLOW_ITEM});
      EXPECT_EQ(sink_->posted[0].request.id, "7101");
      EXPECT_EQ(sink_->posted[0].request.name, c.homework);
      EXPECT_TRUE(sink_->posted[0].request.closeCurrent);
    }
    Close();
  }
}

TEST_F(StudyNavigationTest, TheRelatedPapersGetActionItemsWithTheirLastScores) {
  // A text of no group: its own item only (every paper without a group shares the empty parent).
  Exec("insert into ResourceDetail (ResID, PaperPubNo, Type, PaperName) values ('R1', '7200', '4', 'Another')");
  Open("7101");
  ASSERT_EQ(ActionList()->GetCount(), 1);
  EXPECT_EQ(ItemControl(0, "BtnAction")->GetText(), "逐句跟读");
  Close();

  Group(100, 86.4, 99.9999, 70);
  Open("7101");
  ASSERT_EQ(ActionList()->GetCount(), 2);
  // Type "9" before "4".
  EXPECT_EQ(ItemControl(0, "BtnAction")->GetText(), "逐句跟读");
  EXPECT_EQ(std::string(ItemControl(0, "BtnAction")->GetUserData()), "7101");
  EXPECT_EQ(std::string(ItemControl(0, "BtnLastScore")->GetUserData()), "7101");
  EXPECT_EQ(ItemControl(0, "LblScore")->GetText(), "上次成绩：86分");
  EXPECT_TRUE(ItemControl(0, "LyScore")->IsVisible());
  EXPECT_EQ(ItemControl(1, "BtnAction")->GetText(), "朗读");
  EXPECT_FALSE(ItemControl(1, "LyScore")->IsVisible());

  // The reading paper's action: downloaded and its scores synchronised, then the practice item
  // window, this page named as where it came from.
  frames_.awaitJob = true;
  frame_->Send("click", ItemControl(1, "BtnAction"));
  ASSERT_EQ(Posted(), std::vector<UINT>{WM_OPEN_PRACTICE_ITEM});
  EXPECT_EQ(Last("ShowDownload"), "7100");
  const MainWndMsgParam& action = sink_->posted[0].request;
  EXPECT_EQ(action.id, "7100");
  EXPECT_TRUE(action.recreate);
  EXPECT_TRUE(action.closeCurrent);
  EXPECT_FALSE(action.option1);
  EXPECT_EQ(action.sourceTitle, CFollowFrameWnd::WindowTitle());
  // A download the student gives up posts nothing.
  sink_->posted.clear();
  frames_.downloadResult = 1;
  frame_->Send("click", ItemControl(0, "BtnAction"));
  EXPECT_TRUE(Posted().empty());
  // The text of the new structure, as a homework stores it, is downloaded as a text too and its
  // practice page opens (the version-2 acquisition found no templates in its description and
  // the button did nothing).
  sink_->posted.clear();
  frames_.downloadResult = 0;
  Exec("update ResourceDetail set NewStruct=1, Struct='{\"set_id\":\"7101\",\"contents\":[{\"url\":\"p.zip\"}]}' "
       "where PaperPubNo='7101'");
  frame_->Send("click", ItemControl(0, "BtnAction"));
  EXPECT_EQ(Posted(), std::vector<UINT>{WM_OPEN_FOLLOW_ITEM});
  EXPECT_EQ(Last("ShowDownload"), "7101");
}

TEST_F(StudyNavigationTest, TheLastScoreOfThisTextOpensItsResultPage) {
  frames_.awaitJob = true;
  Open("7101");
  HistoryScoreRow local;
  local.PaperID = essay_.text.paperId;
  local.SecID = essay_.text.secId;
  local.ItemID = essay_.text.sentences.front().itemId;
  local.Score = 2;
  CTblOpr::saveItemScore(local, "Follow", false, homeworkTables_.load());
  ASSERT_EQ(StoredRows(local.ItemID), 1);
  // "BtnLastScore2" carries no paper: the page's own text.
  frame_->Click("BtnLastScore2");
  ASSERT_EQ(Posted(), std::vector<UINT>{WM_OPEN_FOLLOW_RESULT});
  const followtest::PostedPage& p = sink_->posted[0];
  EXPECT_EQ(p.request.id, "7101");
  EXPECT_TRUE(p.request.option1);
  ASSERT_TRUE(p.extra.has_value());
  EXPECT_EQ(p.extra->text, CFollowFrameWnd::WindowTitle());
  EXPECT_EQ(p.extra->kind, 0);
  EXPECT_EQ(p.extra->flag, 0);
  // The local scores outside homework made way for the service's.
  EXPECT_EQ(StoredRows(local.ItemID), 0);
}

TEST_F(StudyNavigationTest, NextPlaysTheFirstUnscoredSentenceAndNothingOnceAllAreScored) {
  SentenceHomework("H40");
  Open("7101", "H40");
  ASSERT_TRUE(Until([&] { return !frame_->Practise().Items().empty(); }));
  // A sentence homework shows the each-sentence view with its own bottom.
  EXPECT_EQ(frame_->FindTabLayoutForTest("LyBottomBtn")->GetCurSel(), 1);
  EXPECT_FALSE(frame_->Control("OpOri")->IsVisible());
  EXPECT_FALSE(frame_->Control("CtrlTabSpace")->IsVisible());
  const TaskResourcePtr task = RecordToEnd(FirstId());
  ASSERT_EQ(frame_->OnCopyData(Reply(task->id, "resultmark", "4").c_str()), 1);
  frame_->Click("BtnActionForEachOnly");
  ASSERT_TRUE(Until([&] { return frame_->SentencePlayer()->GetMediaPath() == ("A" + std::to_string(SecondId())).c_str(); }));
  EXPECT_EQ(frame_->Practise().Selected(), SecondId());

  ScoreEveryRow("4");
  frame_->SentencePlayer()->Stop();
  frame_->SentencePlayer()->SetMediaPath(CString());
  EXPECT_EQ(std::string(frame_->Control("BtnActionForEachOnly")->GetUserData()), "submit");
  frame_->OnNextOrSubmit("next");
  harness_->PumpUntilIdle();
  EXPECT_TRUE(frame_->SentencePlayer()->GetMediaPath().IsEmpty());
}

TEST_F(StudyNavigationTest, SubmittingAsksWaitsForUploadsAndOpensTheResultPage) {
  SentenceHomework("H41");
  Exec("update homeworklist set Exam=1 where HomeworkID='H41'");
  Open("7101", "H41");
  ASSERT_TRUE(Until([&] { return !frame_->Practise().Items().empty(); }));
  ScoreEveryRow("4");
  frames_.awaitJob = true;
  // Cancelled: nothing.
  frames_.confirmResult = 0;
  frame_->Click("BtnActionForEachOnly");
  EXPECT_EQ(Last("ShowConfirm"), "{g 1}是否确定提交练习结果?\n本练习只能完成一次, 提交后将不能修改{/g}");
  // Recordings still waiting for upload: refused.
  frames_.confirmResult = 1;
  frame_->Click("BtnActionForEachOnly");
  EXPECT_EQ(LastWarning(), "分数上传中, 请稍后再试");
  EXPECT_TRUE(service_->Calls("m/homework/submit").empty());
  EXPECT_TRUE(Posted().empty());

  Exec("update RecDataForUpload set IsUploadRec=1");
  service_->Script("m/homework/submit", {ServiceReply::Ok(R"({"complete":100,"total_point":100,"complete_count":1})")});
  // A second click while the submission runs is not a second submission.
  const int asked = Calls("ShowConfirm");
  frames_.duringLoading = [&] { frame_->Click("BtnActionForEachOnly"); };
  frame_->Click("BtnActionForEachOnly");
  EXPECT_EQ(Calls("ShowConfirm"), asked + 1);
  EXPECT_EQ(service_->Calls("m/homework/submit").size(), 1u);
  ASSERT_EQ(Posted(), std::vector<UINT>{WM_OPEN_FOLLOW_RESULT});
  const followtest::PostedPage& p = sink_->posted[0];
  EXPECT_EQ(p.request.id, "7101");
  EXPECT_EQ(p.request.name, "H41");
  EXPECT_EQ(p.request.mode, 0);
  EXPECT_FALSE(p.request.option5);
  ASSERT_TRUE(p.extra.has_value());
  EXPECT_EQ(p.extra->text, ProductTexts::Name());
}

}  // namespace follow_navigation_test
