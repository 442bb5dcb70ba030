// The special-training window on small papers in the built database, the manual clock driving
// its timers: the section tree, the step player (count-down, pause and resume, stepping back,
// recordings), the scoring replies and the end of a run, and a generated paper played end to end
// against the scripted engine host.
#include "client/core/window_messages.h"
#include "client/exam/special_item_frame.h"
#include "client/exam/score_reply.h"

#include <cJSON.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <unistd.h>

#include "client/core/product_texts.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/paper_tables.h"
#include "client/db/tbl_opr.h"
#include "client/db/upload_tables.h"
#include "tests/client/exam/testutil/step_window_fixture.h"
#include "tests/client/exam/testutil/scripted_host.h"
#include "client/paper/paper_util.h"
#include "client/scoring/score_error_text.h"
#include "client/scoring/task_resource.h"
#include "client/ui/frame_makers.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/winmm/fake_device.h"
#include "tools/paperfixture/paper_fixture.h"

namespace {

using Step = itemtest::StepRow;
using TestSpecialWnd = itemtest::PageRecordingWnd<CSpecialItemFrameWnd>;

class SpecialItemTest : public itemtest::StepWindowFixture<TestSpecialWnd> {
 protected:
  void SetUp() override {
    StepWindowFixture::SetUp();
    scoreRoute_.SetStreamScoreOn(false);
    scoreRoute_.SetEngineRoute(0);
  }
  void TearDown() override {
    CloseWindow();
    scoreRoute_.SetEngineRoute(0);
    StepWindowFixture::TearDown();
  }
  void AddPaper(const char* pubNo = "S1") { StepWindowFixture::AddPaper(pubNo); }
  TestSpecialWnd* OpenSpecial(const char* homework = "0", const char* pubNo = "S1") {
    return OpenWindow(CSpecialItemFrameWnd::WindowTitle(), pubNo, "Special paper",
                      [homework](TestSpecialWnd& w) {
                        ItemWindowOpening open = w.Opening();
                        open.homeworkId = homework;
                        w.SetOpening(open);
                      });
  }
  // Stopping a recording waits on the platform clock: keep it moving.
  void Click(const char* name) {
    WithClockMoving([&] { StepWindowFixture::Click(name); });
  }
  void SelectSection(int n) {
    const std::string node = "TreeChild_" + std::to_string(n);
    DuiLib::TNotifyUI msg;
    msg.sType = DUI_MSGTYPE_ITEMCLICK;
    msg.pSender = C(node.c_str());
    ASSERT_NE(msg.pSender, nullptr);
    WithClockMoving([&] {
      wnd_->OnItemClick(msg);
      Pump();
    });
  }
  LRESULT Reply(const std::string& id, int code, const char* fs, const char* category = "read_sentence",
                const std::string& xml = "") {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddStringToObject(root, "id", id.c_str());
    cJSON_AddStringToObject(root, "sender", "RidiruVI");
    cJSON_AddStringToObject(root, "task", "resultmark");
    cJSON* content = cJSON_AddObjectToObject(root, "content");
    cJSON_AddStringToObject(content, "msgcode", std::to_string(code).c_str());
    cJSON_AddStringToObject(content, "msgstr", "m");
    cJSON_AddStringToObject(content, "category", category);
    cJSON_AddStringToObject(content, "resultxml", xml.c_str());
    cJSON_AddStringToObject(content, "resultfs", fs);
    char* text = cJSON_PrintUnformatted(root);
    const std::string json(text);
    cJSON_free(text);
    cJSON_Delete(root);
    const LRESULT r = SendCopyData(wnd_->GetHWND(), json);
    Pump();
    return r;
  }
  // A result the staged engine host wrote for an espeak-ng answer (client/exam/testdata; the
  // result contract's road test keeps its layout the engine's).
  static std::string EngineResult(const char* name) {
    std::ifstream in(std::string(VEK_SOURCE_DIR) + "/tests/client/exam/testdata/engine_result_" + name + ".xml", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Plays a section of recordings to its end: each recording ended by NextQuestionItemBtn.
  void RecordThrough(int recordings) {
    for (int i = 0; i < recordings; ++i) {
      ASSERT_TRUE(PumpUntil([this] { return wnd_->CurrentStep().PlayType == "action.record"; }));
      ASSERT_TRUE(WaitForMicContent(kMicContent));  // the fake device delivers on its thread
      Second();  // the question buttons come back a second after the step started
      if (wnd_->CurrentStep().PlayType == "action.record" && !wnd_->Waiting()) Click("NextQuestionItemBtn");
    }
  }
  std::string Sql(const char* sql) { return DbFixture::Text(sql); }
};

TEST_F(SpecialItemTest, RegistrationLayoutsAndTitle) {
  for (const char* file : {"Layout/Special/SpecialBottomControlPanel.xml", "Layout/Special/SpecialUnderBrowserLayout.xml",
                           "Layout/Special/SpecialTreeItem.xml"}) {
    EXPECT_TRUE(std::filesystem::exists(std::string(VEK_SOURCE_DIR "/data/Skin/") + file)) << file;
  }
  FrameMakers makers;
  CSpecialItemFrameWnd::RegisterMaker(makers, services_, config_, homeworkTime_, run_, openers_);
  MadeFrame made = makers.Make("CSpecialItemFrameWnd", FrameArgs::Of(CString("Paper"), CString("S1"), CString("")));
  ASSERT_NE(made.window, nullptr);
  auto* special = dynamic_cast<CSpecialItemFrameWnd*>(made.window);
  ASSERT_NE(special, nullptr);
  EXPECT_STREQ(special->GetWindowClassName(), "NorvVekSpecial");
  delete made.window;
  EXPECT_EQ(std::string(CSpecialItemFrameWnd::WindowTitle().GetString()), std::string(ProductTexts::Name().GetString()) + "-专项训练");
}

TEST_F(SpecialItemTest, SectionTreeHoldsOneNodeAndOneStepListPerSection) {
  AddPaper();
  AddSection(1);
  AddItem(1, 1, "read_sentence", {{"view.html", 0, "a.html"}, {"action.record", 3, "r"}});
  AddItem(1, 2, "read_sentence", {{"view.html", 0, "b.html"}, {"action.record", 3, "r"}});
  AddSection(2, "read_chapter", {{"wait", 3}});
  AddSection(3, "read_sentence", {{"action.record", 3, "r"}, {"practise", 0}});
  // Section 3 has a stored total but one score row for two recording and practise steps.
  CBaseOpr::execSql("insert into historyscore(PaperID, SecID, ItemID, Score) values (1, 3, 31, 4.5)");
  CBaseOpr::execSql("insert into homeworklist(HomeworkID, Exam) values ('H1', 0)");
  ASSERT_NE(OpenSpecial("H1"), nullptr);
  ASSERT_EQ(wnd_->SectionCount(), 3);
  // The step windows' start-up: the navigation moved into the tree's container on the window's
  // tab, the bottom panel filled from the window's own layout.
  DuiLib::CControlUI* navi = C("tbLeftNavi");
  ASSERT_NE(navi, nullptr);
  EXPECT_EQ(navi->GetParent(), C("TreeContainer"));
  auto* naviTab = dynamic_cast<DuiLib::CTabLayoutUI*>(navi);
  ASSERT_NE(naviTab, nullptr);
  EXPECT_EQ(naviTab->GetCurSel(), 1);
  EXPECT_NE(C("PlayBtn"), nullptr);
  for (int n = 1; n <= 3; ++n) {
    EXPECT_NE(C(("TreeChild_" + std::to_string(n)).c_str()), nullptr) << n;
    EXPECT_EQ(wnd_->Section(n)->Kind, "Special");
    EXPECT_EQ(wnd_->Section(n)->Number, n);
  }
  EXPECT_EQ(wnd_->Steps(1)->Count(), 4);
  EXPECT_EQ(wnd_->Section(1)->Tasks.size(), 2u);
  EXPECT_EQ(wnd_->Steps(2)->Count(), 1);
  EXPECT_TRUE(wnd_->Section(2)->Tasks.empty());
  // "read_chapter" (a detail category) without a stored row: no score.
  EXPECT_EQ(NodeScore(2), "");
  // A homework section with fewer rows than recording and practise steps: no score.
  EXPECT_EQ(NodeScore(3), "");
  EXPECT_LT(wnd_->Section(3)->Score.Score, 0);
  EXPECT_EQ(Text("UnitName"), "Section 1 (本题10分)");
  EXPECT_EQ(Text("StatusTxt"), "开始");
  EXPECT_NE(Text("PlayBtn"), Text("StatusTxt")) << "an icon beside the status line, not its word again";
  EXPECT_EQ(run_.itemWindowKind.Kind(), "Special");
}

TEST_F(SpecialItemTest, StoredScoresShowOutsideAHomework) {
  AddPaper();
  AddSection(1, "read_chapter", {{"wait", 3}});
  AddSection(2, "read_sentence", {{"wait", 3}, {"practise", 0}});
  CBaseOpr::execSql("insert into historyscore(PaperID, SecID, ItemID, Score) values (1, 1, 11, 3.5)");
  CBaseOpr::execSql("insert into historyscore(PaperID, SecID, ItemID, Score) values (1, 2, 21, 2.25)");
  ASSERT_NE(OpenSpecial(), nullptr);
  EXPECT_EQ(NodeScore(1), "3.5");
  EXPECT_EQ(NodeScore(2), "2.25");
  // The page has the whole panel under the title; the box under it holds only the video surface
  // (it took half the panel: an empty box under the page, framed in the score's colour).
  Pump();
  EXPECT_FALSE(Shown("UnderBrowserLayout"));
  EXPECT_GE(Height("CefContent"), Height("MainContentPanel") - 8);
}

TEST_F(SpecialItemTest, ExamHomeworkRefusesToPractiseAScoredSection) {
  AddPaper();
  AddSection(1, "read_sentence", {{"practise", 0}, {"wait", 3}});
  AddSection(2, "read_sentence", {{"wait", 3}});
  CBaseOpr::execSql("insert into homeworklist(HomeworkID, Exam) values ('H1', 1)");
  CBaseOpr::execSql("insert into historyscore(PaperID, SecID, ItemID, Score) values (1, 1, 11, 3)");
  ASSERT_NE(OpenSpecial("H1"), nullptr);
  Click("PlayBtn");
  EXPECT_EQ(factory_.Count("ShowWarning"), 1);
  EXPECT_FALSE(wnd_->Running());
  SelectSection(2);
  Click("PlayBtn");
  EXPECT_TRUE(wnd_->Running());
  EXPECT_EQ(Text("StatusTxt"), "等待 00:03");
}

TEST_F(SpecialItemTest, CountDownTicksPausesAndResumes) {
  AddPaper();
  AddSection(1, "read_sentence", {{"view.html", 3, "a.html", "看"}, {"wait", 10, "", ""}, {"wait", 5}});
  ASSERT_NE(OpenSpecial(), nullptr);
  Click("PlayBtn");
  EXPECT_EQ(Text("StatusTxt"), "看 00:03");
  for (const char* want : {"看 00:02", "看 00:01", "看 00:00"}) {
    Second();
    EXPECT_EQ(Text("StatusTxt"), want);
    EXPECT_EQ(wnd_->StepIndex(), 0);
  }
  Second();  // the fourth tick ends the page
  EXPECT_EQ(wnd_->StepIndex(), 1);
  EXPECT_EQ(Text("StatusTxt"), "等待 00:10");
  for (int i = 0; i < 4; ++i) Second();
  EXPECT_EQ(wnd_->Remaining(), 6);
  Click("StopBtn");
  EXPECT_EQ(Text("StatusTxt"), "暂停中");
  EXPECT_TRUE(Shown("PlayBtn"));
  Second();
  Second();
  EXPECT_EQ(wnd_->Remaining(), 6);
  Click("PlayBtn");
  EXPECT_TRUE(Shown("StopBtn"));
  Second();
  EXPECT_EQ(wnd_->Remaining(), 5);
  EXPECT_EQ(wnd_->StepIndex(), 1);
}

TEST_F(SpecialItemTest, PageWithoutPlayTimeMovesOnAtOnce) {
  AddPaper();
  AddSection(1, "read_sentence", {{"view.html", 0, "a.html"}, {"wait", 4}});
  ASSERT_NE(OpenSpecial(), nullptr);
  Click("PlayBtn");
  EXPECT_EQ(wnd_->StepIndex(), 1);
  EXPECT_EQ(Text("StatusTxt"), "等待 00:04");
}

// A page step loads its page from the paper's folder only when its names are plain; otherwise no
// page at all (logged).
TEST_F(SpecialItemTest, PageStepsLoadOnlyPagesOfThePapersFolder) {
  AddPaper();
  AddSection(1, "read_sentence", {{"view.html", 5, "a.html"}});
  AddSection(2, "read_sentence", {{"view.html", 5, "../../x.html"}});
  AddSection(3, "read_sentence", {{"view.html", 5, "sub\\x.html"}});
  ASSERT_NE(OpenSpecial(), nullptr);
  Click("PlayBtn");
  ASSERT_FALSE(wnd_->loads.empty());
  EXPECT_NE(wnd_->loads.back().find("\\S1\\I11\\view\\a.html"), std::string::npos) << wnd_->loads.back();
  for (int n : {2, 3}) {
    SelectSection(n);
    Click("PlayBtn");
    ASSERT_TRUE(wnd_->Running()) << n;
    EXPECT_EQ(wnd_->loads.back(), "") << n;
  }
  EXPECT_NE(Log().find("View page refused"), std::string::npos);
}

// Where PrevQuestionItemBtn lands from each step of view 1, audio 1, record 1, view 2, audio 2,
// record 2.
TEST_F(SpecialItemTest, PreviousQuestionSkipsBackToThePage) {
  AddPaper();
  AddSection(1, "read_sentence",
                 {{"view.html", 9, "v1.html"}, {"file.audio", 9, "a1.mp3"}, {"action.record", 9, "r1"},
                  {"view.html", 9, "v2.html"}, {"file.audio", 9, "a2.mp3"}, {"action.record", 9, "r2"}});
  ASSERT_NE(OpenSpecial(), nullptr);
  const struct {
    int from, want;
  } cases[] = {{4, 0}, {5, 4}, {3, 2}, {0, 0}};
  for (const auto& c : cases) {
    ItemCursor* steps = wnd_->Steps(1);
    steps->Rewind();
    for (int i = 0; i < c.from; ++i) steps->MoveNext();
    WithClockMoving([this] {
      wnd_->StopCurrentStep();
      wnd_->PrevOperFlow();
      Pump();
    });
    EXPECT_EQ(wnd_->StepIndex(), c.want) << "from " << c.from;
    WithClockMoving([this] { wnd_->StopCurrentStep(); });
  }
}

TEST_F(SpecialItemTest, NextQuestionDuringARecordingSendsIt) {
  AddPaper();
  AddSection(1, "read_sentence", {{"action.record", 9, "r1"}, {"wait", 9}});
  scoreRoute_.SetEngineRoute(1);
  StartEngineWindow();
  ASSERT_NE(OpenSpecial(), nullptr);
  Click("PlayBtn");
  EXPECT_TRUE(wnd_->Recorded());
  EXPECT_TRUE(Shown("RecordStopBtn"));
  EXPECT_TRUE(wnd_->Section(1)->Tasks.at(11)->id.IsEmpty());  // no id before the send
  Second();
  Click("NextQuestionItemBtn");
  const auto sent = Domarks();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, std::string(wnd_->CurrentTaskId().GetString()));
  EXPECT_EQ(sent[0].id.rfind("SCORE_", 0), 0u);
  EXPECT_EQ(sent[0].sender, std::string(CSpecialItemFrameWnd::WindowTitle().GetString()));
  EXPECT_EQ(sent[0].category, "read_sentence");
  EXPECT_EQ(sent[0].region, "");  // route mode 1
  EXPECT_EQ(wnd_->StepIndex(), 1);
}

TEST_F(SpecialItemTest, SelectingAnotherSectionWhileRecordingSendsNothing) {
  AddPaper();
  AddSection(1, "read_sentence", {{"action.record", 9, "r1"}});
  AddSection(2, "read_sentence", {{"wait", 9}});
  StartEngineWindow();
  ASSERT_NE(OpenSpecial(), nullptr);
  Click("PlayBtn");
  EXPECT_TRUE(Shown("RecordStopBtn"));
  SelectSection(2);
  EXPECT_TRUE(Domarks().empty());
  EXPECT_FALSE(wnd_->Running());
  EXPECT_EQ(Text("StatusTxt"), "开始");
}

// Replies of one run of two recordings: errors, points, duplicates, another section's task.
TEST_F(SpecialItemTest, RepliesAreStoredOnceAndTheResultWaitsForBoth) {
  AddPaper();
  AddSection(1);
  AddItem(1, 1, "read_sentence", {{"action.record", 9, "r1"}}, 2.0);
  AddItem(1, 2, "read_sentence", {{"action.record", 9, "r2"}}, 2.0);
  AddSection(2, "read_sentence", {{"action.record", 9, "r3"}});
  StartEngineWindow();
  ASSERT_NE(OpenSpecial(), nullptr);
  Click("PlayBtn");
  ASSERT_NO_FATAL_FAILURE(RecordThrough(2));
  const auto sent = Domarks();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(wnd_->Waiting());
  EXPECT_EQ(Text("StatusTxt"), "正在评分中...");

  // A reply for a task of no current section: MarkLog only.
  EXPECT_EQ(Reply("SCORE_elsewhere", 0, "4"), 0);
  EXPECT_EQ(Int("select count(*) from MarkLog"), 1);
  EXPECT_EQ(Int("select count(*) from historyscore"), 0);
  // resultfs 4 of full 2.0 with no rate table: 1.6 points.
  EXPECT_EQ(Reply(sent[0].id, 0, "4"), 0);
  EXPECT_EQ(Sql("select Score from historyscore where ItemID = 11"), "1.6");
  EXPECT_EQ(wnd_->VoiceDone(), 1);
  // The same reply again is neither stored nor counted.
  Reply(sent[0].id, 0, "4");
  EXPECT_EQ(Int("select count(*) from historyscore"), 1);
  EXPECT_EQ(wnd_->VoiceDone(), 1);
  EXPECT_TRUE(wnd_->Waiting());
  EXPECT_FALSE(Shown("CompleteLbl"));
  // An engine error: 0 points, ResultStatus -1 for 28676; the second reply ends the run.
  Reply(sent[1].id, 28676, "");
  EXPECT_EQ(Sql("select Score from historyscore where ItemID = 12"), "0.0");
  EXPECT_EQ(Int("select ResultStatus from MarkLog order by rowid desc limit 1"), -1);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 2);
  // 1220 comes back at once outside a homework; the result shows.
  ASSERT_TRUE(PumpUntil([this] { return Shown("CompleteLbl"); }));
  EXPECT_FALSE(wnd_->Waiting());
  EXPECT_EQ(Text("StatusTxt"), "练习结束");
  EXPECT_EQ(NodeScore(1), "1.6");
  EXPECT_TRUE(wnd_->Section(1)->Tasks.empty());  // "read_sentence" empties its task map
  Second();                                       // timer 1019: the answer page has loaded
  EXPECT_TRUE(wnd_->Ran("showScore( 10.00, 1.60, "));
  EXPECT_TRUE(wnd_->Ran("set3q5aScore("));
  EXPECT_TRUE(Shown("ReplayBtn"));
}

TEST_F(SpecialItemTest, EngineErrorCodesSetTheMarkLogStatus) {
  const struct {
    int code, status;
  } cases[] = {{28676, -1}, {28673, -5}, {12, -3}};
  AddPaper();
  AddSection(1);
  for (int i = 1; i <= 3; ++i) AddItem(1, i, "read_sentence", {{"action.record", 9, "r"}});
  StartEngineWindow();
  ASSERT_NE(OpenSpecial(), nullptr);
  Click("PlayBtn");
  ASSERT_NO_FATAL_FAILURE(RecordThrough(3));
  const auto sent = Domarks();
  ASSERT_EQ(sent.size(), 3u);
  // The rejection carries the engine's own result of another sentence read ("is_rejected" "true").
  const std::string rejected = EngineResult("read_sentence_offtopic");
  ASSERT_NE(rejected.find("is_rejected=\"true\""), std::string::npos);
  for (size_t i = 0; i < 3; ++i) {
    if (cases[i].code == 28676)
      Reply(sent[i].id, cases[i].code, "3.0603", "read_sentence", rejected);
    else
      Reply(sent[i].id, cases[i].code, "");
    EXPECT_EQ(Int("select ResultStatus from MarkLog order by rowid desc limit 1"), cases[i].status) << cases[i].code;
  }
  EXPECT_EQ(Int("select count(*) from historyscore where Score = 0"), 3);
  EXPECT_TRUE(PumpUntil([this] { return Shown("CompleteLbl"); }));
}

TEST_F(SpecialItemTest, ChoiceSectionWaitsForTheChoiceScoresAndKeepsItsTasks) {
  AddPaper();
  AddSection(1, "choose", {{"view.html", 0, "c.html"}, {"practise", 0}});
  ASSERT_NE(OpenSpecial(), nullptr);
  wnd_->Section(1)->Tasks[11] = std::make_shared<TaskResource>();
  Click("PlayBtn");
  EXPECT_TRUE(wnd_->Ran("getChoice()"));
  EXPECT_TRUE(wnd_->Waiting());
  EXPECT_EQ(Text("StatusTxt"), "正在评分中...");
  ::SendMessage(wnd_->GetHWND(), WM_SPECIAL_CHOICES_SCORED, 0, 1);
  ASSERT_TRUE(PumpUntil([this] { return Shown("CompleteLbl"); }));
  EXPECT_EQ(wnd_->Section(1)->Tasks.size(), 1u);
  EXPECT_EQ(NodeScore(1), "0");
}

TEST_F(SpecialItemTest, ScoreTimeOutAbandonsTheRunAndKeepsTheStoredScores) {
  AddPaper();
  AddSection(1);
  AddItem(1, 1, "read_sentence", {{"action.record", 9, "r1"}});
  AddItem(1, 2, "read_sentence", {{"action.record", 9, "r2"}});
  StartEngineWindow();
  ASSERT_NE(OpenSpecial(), nullptr);
  Click("PlayBtn");
  ASSERT_NO_FATAL_FAILURE(RecordThrough(2));
  const auto sent = Domarks();
  ASSERT_EQ(sent.size(), 2u);
  Reply(sent[0].id, 0, "5");
  auto* banner = dynamic_cast<DuiLib::CContainerUI*>(C("LeftBannerLayout"));
  ASSERT_NE(banner, nullptr);
  EXPECT_FALSE(banner->IsMouseChildEnabled());  // the section list is locked while waiting
  ::SendMessage(wnd_->GetHWND(), WM_TIMER, itemtimer::kResultTimeout, 0);
  Pump();
  EXPECT_FALSE(wnd_->Waiting());
  EXPECT_FALSE(wnd_->Running());
  EXPECT_EQ(Text("StatusTxt"), "开始");
  EXPECT_FALSE(Shown("CompleteLbl"));
  EXPECT_EQ(Int("select count(*) from historyscore"), 1);
  EXPECT_GE(factory_.Count("ShowWarning"), 1);
  EXPECT_TRUE(banner->IsMouseChildEnabled());
}

// A run whose second answer the engine could not judge (busy, its model unavailable, its host
// ended with the task) or whose score row the database refused (another process holds VEK.db):
// the first answer's score kept, nothing stored for the second, the message, and the run ends at
// once as an abandoned one (no time-out warning, the section list unlocked); the student plays
// the section again, and a run judged whole shows its result.
TEST_F(SpecialItemTest, AnAnswerTheEngineCouldNotJudgeIsNotStoredAndEndsTheRun) {
  AddPaper();
  AddSection(1);
  AddItem(1, 1, "read_sentence", {{"action.record", 9, "r1"}}, 2.0);
  AddItem(1, 2, "read_sentence", {{"action.record", 9, "r2"}}, 2.0);
  StartEngineWindow();
  ASSERT_NE(OpenSpecial(), nullptr);
  auto* banner = dynamic_cast<DuiLib::CContainerUI*>(C("LeftBannerLayout"));
  ASSERT_NE(banner, nullptr);
  const auto Warnings = [this](const std::string& text) {
    int n = 0;
    for (const auto& c : factory_.calls) n += c.name == "ShowWarning" && c.text == text ? 1 : 0;
    return n;
  };
  VekGlobal::GetSqlite()->setBusyTimeout(20);
  const struct {
    int code;
    bool refused;  // the database refuses the second answer's score row
  } answers[] = {{8207, false}, {1282, false}, {-5, false}, {0, true}};
  for (const auto& a : answers) {
    SCOPED_TRACE(testing::Message() << a.code << (a.refused ? " refused" : ""));
    const size_t before = Domarks().size();
    Click("PlayBtn");
    ASSERT_NO_FATAL_FAILURE(RecordThrough(2));
    const auto sent = Domarks();
    ASSERT_EQ(sent.size(), before + 2);
    ASSERT_TRUE(wnd_->Waiting());
    const int queued = Int("select count(*) from RecDataForUpload");
    Reply(sent[before].id, 0, "4");
    if (a.refused) {
      ExclusiveHolder other;
      Reply(sent[before + 1].id, a.code, "4");
    } else {
      Reply(sent[before + 1].id, a.code, "4");
    }
    EXPECT_EQ(Sql("select Score from historyscore where ItemID = 11"), "1.6");
    EXPECT_EQ(Int("select count(*) from historyscore where ItemID = 12"), 0);
    EXPECT_EQ(Int("select count(*) from RecDataForUpload"), queued + 1);  // the first answer's only
    EXPECT_EQ(Warnings(a.refused ? kScoreNotStoredText : ScoreErrorText(a.code).GetString()), 1);
    EXPECT_FALSE(wnd_->Waiting());
    EXPECT_FALSE(wnd_->Running());
    EXPECT_EQ(Text("StatusTxt"), "开始");
    EXPECT_FALSE(Shown("CompleteLbl"));
    EXPECT_TRUE(banner->IsMouseChildEnabled());
  }
  EXPECT_EQ(Warnings("评分失败, 请检查评分服务及网络"), 0);
  Click("PlayBtn");
  ASSERT_NO_FATAL_FAILURE(RecordThrough(2));
  const auto sent = Domarks();
  Reply(sent[sent.size() - 2].id, 0, "4");
  Reply(sent.back().id, 0, "5");
  EXPECT_TRUE(PumpUntil([this] { return Shown("CompleteLbl"); }));
  EXPECT_EQ(Sql("select Score from historyscore where ItemID = 12"), "2.0");
}

// An item recorded again after its reply (back with PrevQuestionItemBtn) counts once: the run
// ends only when both recordings of the run hold a score.
TEST_F(SpecialItemTest, AnItemRecordedAgainCountsOnce) {
  AddPaper();
  AddSection(1);
  AddItem(1, 1, "read_sentence", {{"action.record", 9, "r1"}});
  AddItem(1, 2, "read_sentence", {{"action.record", 9, "r2"}});
  StartEngineWindow();
  ASSERT_NE(OpenSpecial(), nullptr);
  Click("PlayBtn");
  Second();
  Click("NextQuestionItemBtn");
  ASSERT_EQ(Domarks().size(), 1u);
  Reply(Domarks()[0].id, 0, "5");
  EXPECT_EQ(wnd_->VoiceDone(), 1);
  Second();
  Click("PrevQuestionItemBtn");  // record the first item again
  ASSERT_EQ(wnd_->StepIndex(), 0);
  EXPECT_EQ(wnd_->VoiceDone(), 1);
  Second();
  Click("NextQuestionItemBtn");
  Second();
  Click("NextQuestionItemBtn");
  const auto sent = Domarks();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_TRUE(wnd_->Waiting());
  Reply(sent[1].id, 0, "4");
  EXPECT_TRUE(wnd_->Waiting());
  EXPECT_FALSE(Shown("CompleteLbl"));
  Reply(sent[2].id, 0, "4");
  EXPECT_TRUE(PumpUntil([this] { return Shown("CompleteLbl"); }));
}

TEST_F(SpecialItemTest, PageAudioCommandsWithUnsafeNamesPlayNothing) {
  AddPaper();
  AddSection(1, "read_sentence", {{"wait", 3}});
  ASSERT_NE(OpenSpecial(), nullptr);
  for (const char* pubId : {"", "../x", "a/b", "a\\b"}) {
    auto* texts = new std::vector<CString>{"S1", pubId, "img1"};
    ::SendMessage(wnd_->GetHWND(), WM_RECORD_COMMAND, reinterpret_cast<WPARAM>(texts), 1);
  }
  // Pause and stop free the list as well.
  ::SendMessage(wnd_->GetHWND(), WM_RECORD_COMMAND,
                reinterpret_cast<WPARAM>(new std::vector<CString>{"S1", "I11", "img"}), 3);
  Pump();
  EXPECT_FALSE(wnd_->IsWordAudioPlaying());
}

// The "region" of a "domark" by route mode and the task's region and engine type.
TEST_F(SpecialItemTest, DomarkRegionFollowsTheRouteMode) {
  const struct {
    int route;
    const char* region;
    const char* engineType;
    const char* want;
  } cases[] = {
      {1, "cn-x", "EnginePEXA", ""},      // mode 1: empty
      {2, "cn-x", "RidiruVI", "cn-x"},    // mode 2: the task's
      {0, "cn-x", "EnginePEXA", "cn-x"},  // otherwise the task's for "EnginePEXA"
      {0, "cn-x", "RidiruVI", ""},
      {2, "", "", ""},  // no region: the engine type's ("RidiruVI" has none)
  };
  AddPaper();
  AddSection(1, "read_chapter", {{"action.record", 9, "r1"}, {"wait", 9}});
  StartEngineWindow();
  ASSERT_NE(OpenSpecial(), nullptr);
  for (const auto& c : cases) {
    engineGot_.clear();
    scoreRoute_.SetEngineRoute(c.route);
    SelectSection(1);
    auto& task = wnd_->Section(1)->Tasks[11];
    if (!task) task = std::make_shared<TaskResource>();
    task->region = c.region;
    task->engineType = c.engineType;
    Click("PlayBtn");
    Click("NextQuestionItemBtn");
    const auto sent = Domarks();
    ASSERT_EQ(sent.size(), 1u) << c.route;
    EXPECT_EQ(sent[0].region, c.want) << c.route << " " << c.region << " " << c.engineType;
    EXPECT_EQ(sent[0].category, "read_chapter");
    EXPECT_EQ(std::string(task->region.GetString()), c.region);  // the task is not changed
  }
}

// A "read_chapter" section's stored row reaches the page: three values, four with the standard
// score shown.
TEST_F(SpecialItemTest, ChapterSectionShowsItsScoreDetail) {
  AddPaper();
  AddSection(1, "read_chapter", {{"action.record", 9, "r1"}});
  CBaseOpr::execSql(
      "insert into historyscore(PaperID, SecID, ItemID, Score, Accuracy, Fluency, Integrity, StandardScore, WordList) "
      "values (1, 1, 11, 4, 4, 3, 2, 4.5, 'hello' || char(1) || '4.0')");
  for (bool standard : {false, true}) {
    config_.clientSettings.Update([standard](ClientSettingValues& v) { v.show_standard_score = standard; });
    ASSERT_NE(OpenSpecial(), nullptr);
    EXPECT_EQ(NodeScore(1), "4");
    wnd_->ShowResult(0);
    Second();
    EXPECT_TRUE(wnd_->Ran(standard ? "showScoreDetail(80, 60, 40, 90)" : "showScoreDetail(80, 60, 40)")) << standard;
    EXPECT_TRUE(wnd_->Ran("showScore( 10.00, 4.00, "));
    EXPECT_TRUE(Shown("ReplayBtn"));
    CloseWindow();
  }
}

// A synchronised video before a recording: the recording shows "录音中", has no count-down and
// ends with the video, which sends it.
TEST_F(SpecialItemTest, SynchronisedVideoCarriesTheRecording) {
  AddPaper();
  AddSection(1, "read_sentence", {{"file.video", 0, "v.wav", "", "1"}, {"action.record", 5, "r1"}});
  std::filesystem::create_directories(dir_ + "/Paper/S1/material");
  std::ofstream(dir_ + "/Paper/S1/material/v.wav", std::ios::binary) << itemtest::SilentWav(300);
  StartEngineWindow();
  ASSERT_NE(OpenSpecial(), nullptr);
  Click("PlayBtn");
  ASSERT_EQ(wnd_->StepIndex(), 1);
  EXPECT_EQ(Text("StatusTxt"), "录音中");
  EXPECT_EQ(wnd_->Remaining(), 0);
  // The video plays in real time; its end is seen on the window's clock, which moves 10 ms a
  // round while the page waits for it.
  ASSERT_TRUE(PumpUntil([this] {
    WithClockMoving([this] { harness_->Advance(10); });
    return wnd_->Waiting();
  }));
  EXPECT_EQ(Domarks().size(), 1u);
  EXPECT_EQ(Text("StatusTxt"), "正在评分中...");
}

// At the result a "topic" section shows the replay buttons, and the listen buttons only with a
// material file; a page "play" while the material plays restores "ListenBtn" first.
TEST_F(SpecialItemTest, ListenAndReplayButtonsAndThePagesAudio) {
  AddPaper();
  AddSection(1, "topic", {{"wait", 3}});
  AddSection(2, "topic", {{"wait", 3}});
  std::filesystem::create_directories(dir_ + "/Paper/S1/material");
  std::ofstream(dir_ + "/Paper/S1/material/I11.mp3", std::ios::binary) << itemtest::SilentWav(3000);
  ASSERT_NE(OpenSpecial(), nullptr);
  EXPECT_FALSE(Shown("ReplayBtn"));
  EXPECT_FALSE(Shown("ListenBtn"));
  SelectSection(2);
  wnd_->ShowResult(0);
  EXPECT_TRUE(Shown("ReplayBtn"));
  EXPECT_FALSE(Shown("ListenBtn"));
  SelectSection(1);
  wnd_->ShowResult(0);
  EXPECT_TRUE(Shown("ReplayBtn"));
  ASSERT_TRUE(Shown("ListenBtn"));
  Click("ListenBtn");
  EXPECT_TRUE(Shown("ListenGif"));
  EXPECT_FALSE(Shown("ListenBtn"));
  ASSERT_TRUE(PumpUntil([this] { return wnd_->MediaPlayer()->IsPlaying(); }));
  ::SendMessage(wnd_->GetHWND(), WM_RECORD_COMMAND,
                reinterpret_cast<WPARAM>(new std::vector<CString>{"S1", "I11", "img1"}), 1);
  Pump();
  EXPECT_TRUE(Shown("ListenBtn"));
  EXPECT_FALSE(Shown("ListenGif"));
  EXPECT_TRUE(wnd_->IsWordAudioPlaying());
  EXPECT_EQ(std::string(wnd_->MediaPlayer()->GetMediaPath().GetString()), "img1");
}

// A generated paper: one "read_sentence" section of two items, each a page, a 0.3 s audio and a
// recording, played from PlayBtn on the manual clock, MicTap recording from the fake microphone,
// both "domark"s answered by the scripted engine host; the run ends with the section's result.
TEST_F(SpecialItemTest, GeneratedPaperPlaysEndToEndAgainstTheScriptedHost) {
  paperfix::Package p;
  p.publishNo = "9002";
  p.sections = {{"Read", "read_sentence", {{"subitem", "2", "A_1"}, {"subitem", "2", "A_2"}}}};
  p.ctrl = R"({"id":"9002","set":[{"type":"vari.item","filename":"A_1"},{"type":"vari.item","filename":"A_2"}]})";
  const std::string steps =
      R"({"set":[{"type":"view.html","filename":"v.html","playtime":0},{"type":"file.audio","filename":"a.wav","playtime":30},)"
      R"({"type":"action.record","playtime":1,"filename":"rec"}]})";
  p.packageFiles = {{"A_1/A_1.ctrl", steps}, {"A_2/A_2.ctrl", steps}};
  ASSERT_TRUE(paperfix::Write(p, dir_ + "/pkg", dir_ + "/data"));
  ASSERT_EQ(CPaperUtil::ImportAPaper((dir_ + "/data").c_str(), (dir_ + "/pkg").c_str(), "Paper", "L1", "L2", ""), 0);
  std::filesystem::create_directories(dir_ + "/Paper/9002/material");
  std::ofstream(dir_ + "/Paper/9002/material/a.wav", std::ios::binary) << itemtest::SilentWav(300);
  testutil::ScratchDir records("/tmp/vek-special-marks-XXXXXX");
  const DWORD pid = itemtest::StartScriptedHost(records.path(), "0\t4.0\n0\t3.0\n");
  ASSERT_NE(pid, 0u);

  ASSERT_NE(OpenSpecial("0", "9002"), nullptr);
  ASSERT_EQ(wnd_->SectionCount(), 1);
  ASSERT_EQ(wnd_->Section(1)->Tasks.size(), 2u);
  Click("PlayBtn");
  for (int item = 1; item <= 2; ++item) {
    // The page goes on at once; the audio ends by itself (0.3 s on libVLC's dummy output).
    ASSERT_TRUE(PumpUntil([this] { return wnd_->CurrentStep().PlayType == "action.record"; }))
        << "item " << item << " stays on " << wnd_->CurrentStep().PlayType.GetString();
    EXPECT_TRUE(Shown("RecordStopBtn"));
    const int at = wnd_->StepIndex();
    for (int i = 0; i < 3 && wnd_->StepIndex() == at && !wnd_->Waiting(); ++i) {
      ASSERT_TRUE(WaitForMicContent(kMicContent));  // the fake device delivers on its thread
      Second();
    }
  }
  ASSERT_TRUE(PumpUntil([this] { return Shown("CompleteLbl"); }));
  itemtest::StopScriptedHost(pid);
  EXPECT_EQ(wnd_->VoiceDone(), 0);  // reset by the result
  EXPECT_EQ(Sql("select group_concat(Score, ' ') from (select Score from historyscore order by ItemID)"), "1.6 1.2");
  EXPECT_EQ(Int("select count(*) from MarkLog where ResultStatus = 1"), 2);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 2);
  int wavs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/userdata/record")) {
    wavs += entry.path().extension() == ".wav" && std::filesystem::file_size(entry.path()) > 44 ? 1 : 0;
  }
  EXPECT_EQ(wavs, 2);
  Second();  // timer 1019 once the answer page has loaded
  EXPECT_TRUE(wnd_->Ran("showScore( 4.00, 2.80, ")) << (wnd_->scripts.empty() ? "" : wnd_->scripts.back());
  EXPECT_EQ(NodeScore(1), "2.8");
  EXPECT_EQ(Text("StatusTxt"), "练习结束");
  ASSERT_FALSE(wnd_->loads.empty());
  EXPECT_EQ(wnd_->loads.back(), std::string(wnd_->Section(1)->AnswerPagePath.GetString()));
}

TEST(SpecialRecordLevel, PeakOfTheBufferOnAThousandScale) {
  EXPECT_EQ(CSpecialItemFrameWnd::RecordLevel(nullptr, 0), 0u);
  const std::int16_t loud[] = {3, -32768, 100};
  EXPECT_EQ(CSpecialItemFrameWnd::RecordLevel(loud, 3), 500u);
  const std::int16_t top[] = {32767};
  EXPECT_EQ(CSpecialItemFrameWnd::RecordLevel(top, 1), 499u);
}

}  // namespace
