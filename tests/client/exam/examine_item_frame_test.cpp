// The exam item window on small papers in the built database, the manual clock driving its
// timers: the start screen, the step player (count-down, pause and resume, stepping back), the
// bottom panel, replies, results, redo, retry, and a generated paper played end to end against
// the scripted engine host.
#include "client/core/program_config.h"
#include "client/core/frame_state.h"
#include "client/core/window_messages.h"
#include "client/db/vek_global_db.h"
#include "client/exam/examine_item_frame.h"

#include <cJSON.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <unistd.h>

#include "client/dialogs/info_frames.h"
#include "client/core/media_player.h"
#include "client/core/product_texts.h"
#include "client/core/message_window.h"
#include "client/db/base_opr.h"
#include "client/db/db_util.h"
#include "client/db/paper_tables.h"
#include "client/db/tbl_opr.h"
#include "client/db/upload_tables.h"
#include "client/db/user_tables.h"
#include "client/exam/examine_sim_mode_wnd.h"
#include "tests/client/exam/testutil/step_window_fixture.h"
#include "tests/client/exam/testutil/scripted_host.h"
#include "tests/client/exam/testutil/wrongbook_service.h"
#include "client/paper/paper_util.h"
#include "client/server/ali_oss.h"
#include "client/paper/paper_v2_reader.h"
#include "client/paper/paper_v2_util.h"
#include "tests/client/paper/testutil/v2_paper.h"
#include "client/scoring/task_resource.h"
#include "client/server/srv_interface.h"
#include "client/ui/frame_makers.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/winmm/fake_device.h"
#include "tools/paperfixture/paper_fixture.h"

namespace {

using Step = itemtest::StepRow;

// Records what the page is asked to do and the count-down windows; the page is ready at once.
class TestExamWnd : public itemtest::PageRecordingWnd<CExamineItemFrameWnd> {
 public:
  using itemtest::PageRecordingWnd<CExamineItemFrameWnd>::PageRecordingWnd;
  std::vector<int> dialogs;
  bool realDialog = false;
  using CCommonFrameWnd::m_wrongbook;

 protected:
  void ShowCountDownDialog(int seconds) override {
    dialogs.push_back(seconds);
    if (realDialog) CExamineItemFrameWnd::ShowCountDownDialog(seconds);
  }
};

class ExamItemTest : public itemtest::StepWindowFixture<TestExamWnd> {
 protected:
  // The first page script run that starts with the prefix, "" when none did.
  std::string FirstScript(const std::string& prefix) const {
    for (const std::string& s : wnd_->scripts)
      if (s.rfind(prefix, 0) == 0) return s;
    return std::string();
  }
  // The page of the box under the page: 0 the practice view, 1 the start screen's card.
  int UnderPage() {
    auto* tab = dynamic_cast<DuiLib::CTabLayoutUI*>(C("TabCtrl"));
    return tab != nullptr ? tab->GetCurSel() : -1;
  }
  void SetUp() override {
    StepWindowFixture::SetUp();
    scoreRoute_.SetStreamScoreOn(false);
    // The reset of the stored score on the service: a closed loopback port.
    config_.requestBase.Set("http://127.0.0.1:9");
  }
  void TearDown() override {
    CloseWindow();
    StepWindowFixture::TearDown();
  }
  void AddPaper(const char* pubNo = "E1") { StepWindowFixture::AddPaper(pubNo); }
  TestExamWnd* OpenExam(const std::function<void(TestExamWnd&)>& configure = nullptr, const char* pubNo = "E1") {
    return OpenWindow(ProductTexts::Name() + "-练习模式", pubNo, "Unit 1\nExam", configure);
  }
  std::vector<std::string> DomarkIds() const {
    std::vector<std::string> out;
    for (const itemtest::Domark& d : Domarks()) out.push_back(d.id);
    return out;
  }
  static LRESULT SendReply(HWND to, const std::string& id, int code, const char* fs) {
    return SendCopyData(to, "{\"id\":\"" + id + "\",\"sender\":\"RidiruVI\",\"task\":\"resultmark\",\"content\":{" +
                                "\"msgcode\":\"" + std::to_string(code) +
                                "\",\"msgstr\":\"\",\"category\":\"read_sentence\",\"resultxml\":\"\",\"resultfs\":\"" +
                                fs + "\",\"wav_url\":\"w\",\"xml_url\":\"x\"}}");
  }
  // A reply carrying a result the staged engine host wrote for an espeak-ng answer
  // (client/exam/testdata; the result contract's road test keeps its layout the engine's).
  static LRESULT SendEngineResult(HWND to, const std::string& id, int code, const char* fs, const char* name) {
    std::ifstream in(std::string(VEK_SOURCE_DIR) + "/tests/client/exam/testdata/engine_result_" + name + ".xml", std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(xml.empty()) << name;
    cJSON* root = cJSON_CreateObject();
    cJSON_AddStringToObject(root, "id", id.c_str());
    cJSON_AddStringToObject(root, "sender", "RidiruVI");
    cJSON_AddStringToObject(root, "task", "resultmark");
    cJSON* content = cJSON_AddObjectToObject(root, "content");
    cJSON_AddStringToObject(content, "msgcode", std::to_string(code).c_str());
    cJSON_AddStringToObject(content, "msgstr", "");
    cJSON_AddStringToObject(content, "category", "read_sentence");
    cJSON_AddStringToObject(content, "resultxml", xml.c_str());
    cJSON_AddStringToObject(content, "resultfs", fs);
    cJSON_AddStringToObject(content, "wav_url", "w");
    cJSON_AddStringToObject(content, "xml_url", "x");
    char* text = cJSON_PrintUnformatted(root);
    const std::string json(text);
    cJSON_free(text);
    cJSON_Delete(root);
    return SendCopyData(to, json);
  }
  DuiLib::CControlUI* CardScore() {
    return wnd_->PaintManager().FindSubControlByName(C("Content_Layout_2"), "Score");
  }
};

TEST_F(ExamItemTest, RegistrationLayoutsAndTheOpenersValues) {
  for (const char* file : {"Layout/Examine/ExamineBottomControlPanel.xml", "Layout/Examine/ExamineUnderBrowserLayout.xml",
                           "Layout/Examine/ExamineTreeItem.xml"}) {
    EXPECT_TRUE(std::filesystem::exists(std::string(VEK_SOURCE_DIR "/data/Skin/") + file)) << file;
  }
  FrameMakers makers;
  CExamineItemFrameWnd::RegisterMaker(makers, services_, config_, homeworkTime_, run_, openers_);
  MadeFrame made = makers.Make(
      "CExamineItemFrameWnd", FrameArgs::Of(CString("Paper"), CString("E1"), CString(""), CString("f"), CString(""),
                                            false, 1, CString("NorvVekExamineSimModeWnd"), CString("origin"), true,
                                            false, false));
  ASSERT_NE(made.window, nullptr);
  auto* exam = dynamic_cast<CExamineItemFrameWnd*>(made.window);
  ASSERT_NE(exam, nullptr);
  EXPECT_STREQ(exam->GetWindowClassName(), "NorvVekExamine");
  EXPECT_TRUE(exam->ResultsShown());
  delete made.window;
}

TEST_F(ExamItemTest, StartScreenShowsTheCardAndTheSectionList) {
  AddPaper();
  AddSection(1, "read_sentence", {{"view.html", 0, "a.html"}});
  AddSection(2, "read_sentence", {{"wait", 3}});
  ASSERT_NE(OpenExam(), nullptr);
  EXPECT_EQ(wnd_->SectionCount(), 2);
  // The simulated test is offered unless the paper's type passes the resource check.
  EXPECT_EQ(Text("StatusTxt"), wnd_->NoSimulation() ? "开始" : "练习模式开始");
  EXPECT_NE(Text("PlayBtn"), "开始") << "an icon beside the status line, not its word again";
  EXPECT_EQ(Shown("StartSimMode"), !wnd_->NoSimulation());
  EXPECT_TRUE(Shown("Content_Layout_2"));
  EXPECT_FALSE(Shown("Content_Layout_1"));
  EXPECT_TRUE(Shown("UnderBrowserLayout")) << "the card under the page";
  EXPECT_FALSE(wnd_->Started());
  ASSERT_NE(C("TreeChild_1"), nullptr);
  ASSERT_NE(C("TreeChild_2"), nullptr);
  EXPECT_EQ(Text("PaperName"), "Unit 1\nExam");
  // The paper is not complete: the card hides the score.
  EXPECT_FALSE(CardScore()->IsVisible());
  // No window without sections.
  EXPECT_EQ(wnd_->SectionNumber(), 1);
}

// A window with the 译 button opens the one-time guide to it half a second after its items show,
// and only the first time.
TEST_F(ExamItemTest, TheTranslationGuideOpensOnceOverAWindowThatTranslates) {
  AddPaper();
  AddSection(1, "read_sentence", {{"view.html", 0, "a.html"}});
  auto guides = [this] {
    int n = 0;
    for (const auto& c : factory_.calls) n += c.name == "ShowTranslationGuide" ? 1 : 0;
    return n;
  };
  for (int open = 0; open < 2; ++open) {
    ASSERT_NE(OpenExam(), nullptr);
    // A task due after the guide's half second: once it has run, the guide's has too.
    bool later = false;
    CMessageWindow::PostDelayed(wnd_->GetHWND(), 1000, [&later] { later = true; });
    WithClockMoving([this] { harness_->Advance(1500, 100); });
    ASSERT_TRUE(PumpUntil([&later] { return later; }));
    EXPECT_EQ(guides(), open == 0 ? 1 : 0) << "open " << open;
    CloseWindow();
    factory_.calls.clear();
  }
  EXPECT_TRUE(CConfigTable::IsGuideShown("Translate"));
}

// The one-time translation guide opens centred over the start screen, at the item window's
// smallest size and at its own: it stays on the page and leaves the paper's name on the card under
// the page whole (a guide reaching over it cut the name in two).
TEST_F(ExamItemTest, TranslationGuideOverTheStartScreenLeavesThePaperNameWhole) {
  AddPaper();
  AddSection(1, "read_sentence", {{"view.html", 0, "a.html"}});
  ASSERT_NE(OpenExam(), nullptr);
  auto onScreen = [this](const char* name) {
    RECT rc = C(name)->GetPos();
    POINT origin{0, 0};
    ::ClientToScreen(wnd_->GetHWND(), &origin);
    return RECT{rc.left + origin.x, rc.top + origin.y, rc.right + origin.x, rc.bottom + origin.y};
  };
  for (const SIZE size : {SIZE{960, 630}, SIZE{1024, 700}}) {
    SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy));
    ::SetWindowPos(wnd_->GetHWND(), nullptr, 120, 60, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    ASSERT_TRUE(Shown("PaperName"));
    auto* guide = new CTransGuideFrame;
    const HWND hwnd = guide->Create(wnd_->GetHWND(), "", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0);
    ASSERT_NE(hwnd, nullptr);
    guide->CenterWindow();
    Pump();
    RECT box{};
    ::GetWindowRect(hwnd, &box);
    const RECT page = onScreen("MainContentPanel");
    const RECT name = onScreen("PaperName");
    EXPECT_GE(box.top, page.top);
    EXPECT_LE(box.bottom, name.top) << "the guide reaches over the paper's name";
    ::DestroyWindow(hwnd);
    Pump();
  }
}

TEST_F(ExamItemTest, TheFirstPlayAsksTheWrongbookForThePapersEntities) {
  itemtest::WrongbookService wrongbook(R"({"entity":[{"id":"I11","is_mistake":0}]})");
  wrongbook.Fill(services_.requests);
  AddPaper();
  AddSection(1, "read_sentence", {{"wait", 65}});
  ASSERT_NE(OpenExam(), nullptr);
  Pump();
  EXPECT_EQ(wrongbook.Checks(), 0) << "the start screen asks nothing";
  Click("PlayBtn");
  ASSERT_TRUE(PumpUntil([&] { return !wnd_->m_wrongbook.Candidates().empty(); }));
  EXPECT_EQ(wnd_->m_wrongbook.Candidates(), std::vector<CString>{"I11"});
  Click("StopBtn");
  Click("PlayBtn");
  Pump();
  EXPECT_EQ(wrongbook.Checks(), 1) << "only the first play asks";
}

TEST_F(ExamItemTest, CountDownPausesAndResumesWhereItStopped) {
  AddPaper();
  AddSection(1, "read_sentence", {{"wait", 65}, {"wait", 2, "", "next"}});
  ASSERT_NE(OpenExam(), nullptr);
  Click("PlayBtn");
  EXPECT_TRUE(wnd_->Started());
  EXPECT_EQ(UnderPage(), 0) << "the practice view under the page, not the card";
  EXPECT_EQ(Text("StatusTxt"), "等待 01:05");
  Second();
  EXPECT_EQ(Text("StatusTxt"), "等待 01:04");
  Click("StopBtn");
  EXPECT_EQ(Text("StatusTxt"), "暂停中");
  Second();
  Second();
  EXPECT_EQ(wnd_->Remaining(), 64);
  EXPECT_EQ(Text("StatusTxt"), "暂停中");
  Click("PlayBtn");
  Second();
  EXPECT_EQ(wnd_->Remaining(), 63);
  EXPECT_EQ(Text("StatusTxt"), "等待 01:03");
}

// The exit question over a running paper: the count-down and a recording stand still under it
// (seconds pass, nothing counts, nothing is sent for scoring), and 取消 goes on where the run stood.
TEST_F(ExamItemTest, TheExitQuestionHoldsTheRunAndCancelGoesOnWhereItStood) {
  AddPaper();
  AddSection(1, "read_sentence", {{"wait", 65, "", "等待"}, {"action.record", 3, "rec", "录音"}, {"wait", 9}});
  StartEngineWindow();
  ASSERT_NE(OpenExam(), nullptr);
  Click("PlayBtn");
  Second();
  ASSERT_EQ(wnd_->Remaining(), 64);
  factory_.confirmResult = 0;
  factory_.whileQuestionUp = [this] { harness_->Advance(10000, 100); };
  Click("Common_CloseBtn");
  ASSERT_EQ(factory_.Count("ShowConfirm"), 1);
  EXPECT_EQ(wnd_->Remaining(), 64) << "ten seconds under the question counted nothing";
  EXPECT_EQ(wnd_->StepIndex(), 0);
  EXPECT_EQ(Text("StatusTxt"), "等待 01:04");
  Second();
  EXPECT_EQ(wnd_->Remaining(), 63) << "the count-down goes on after 取消";
  // Into the recording: the question holds it open, no answer is sent while it is up.
  Click("NextQuestionItemBtn");
  ASSERT_EQ(wnd_->StepIndex(), 1);
  ASSERT_TRUE(Shown("RecordStopBtn"));
  const std::string statusBefore = Text("StatusTxt");
  WithClockMoving([this] { Click("Common_CloseBtn"); });
  EXPECT_EQ(wnd_->StepIndex(), 1) << "the recording was not ended under the question";
  EXPECT_TRUE(DomarkIds().empty()) << "nothing was scored under the question";
  EXPECT_EQ(Text("StatusTxt"), statusBefore);
  // After 取消 the recording's own time runs out and it is scored.
  for (int i = 0; i < 5 && wnd_->StepIndex() == 1; ++i) Second();
  EXPECT_EQ(wnd_->StepIndex(), 2);
  Pump();
  EXPECT_EQ(DomarkIds().size(), 1u);
  factory_.whileQuestionUp = nullptr;
}

TEST_F(ExamItemTest, StepButtonsWaitASecondUnlessFastActionIsAllowed) {
  AddPaper();
  AddSection(1, "read_sentence", {{"wait", 9}, {"wait", 9}, {"wait", 9}});
  for (bool fast : {false, true}) {
    std::ofstream(dir_ + "/test.ini") << (fast ? "[UI]\nallow_fast_action=1\n" : "[UI]\n");
    ASSERT_NE(OpenExam(), nullptr);
    Click("PlayBtn");
    Click("NextQuestionItemBtn");
    EXPECT_EQ(wnd_->StepIndex(), 1);
    EXPECT_EQ(C("NextQuestionItemBtn")->IsEnabled(), fast) << fast;
    EXPECT_EQ(C("PrevQuestionItemBtn")->IsEnabled(), fast) << fast;
    Second();
    EXPECT_TRUE(C("NextQuestionItemBtn")->IsEnabled()) << fast;
    EXPECT_TRUE(C("PrevQuestionItemBtn")->IsEnabled()) << fast;
    CloseWindow();
  }
}

// Where PrevQuestionItemBtn lands: the section and step index before and after.
TEST_F(ExamItemTest, SteppingBackTakesTheStopsOfTheWalk) {
  AddPaper();
  // Section 1: page, wait, page, wait. Section 2: wait, page, audio (no file), record.
  AddSection(1, "read", {{"view.html", 9, "p1.html"}, {"wait", 9}, {"view.html", 9, "p2.html"}, {"wait", 9}});
  AddSection(2, "read", {{"wait", 9}, {"view.html", 9, "p3.html"}, {"wait", 9}, {"wait", 9}});
  struct Case {
    const char* name;
    int section, step;        // where the player stands
    int wantSection, wantStep;  // where stepping back lands
  };
  const Case cases[] = {
      {"page goes to the previous page", 1, 2, 1, 0},
      {"after a page: the page before that page", 1, 3, 1, 0},
      {"first row of section 1: nothing", 1, 0, 1, 0},
      {"first row of section 2: section 1 from its last row", 2, 0, 1, 0},
      {"walk running out in section 2 continues in section 1", 2, 2, 1, 2},
      {"a page of section 2 right after its first row", 2, 1, 1, 2},
  };
  std::ofstream(dir_ + "/test.ini") << "[UI]\nallow_fast_action=1\n";
  for (const Case& c : cases) {
    ASSERT_NE(OpenExam(), nullptr);
    Click("PlayBtn");
    while (wnd_->SectionNumber() < c.section || wnd_->StepIndex() < c.step) Click("NextQuestionItemBtn");
    ASSERT_EQ(wnd_->SectionNumber(), c.section) << c.name;
    ASSERT_EQ(wnd_->StepIndex(), c.step) << c.name;
    Click("PrevQuestionItemBtn");
    EXPECT_EQ(wnd_->SectionNumber(), c.wantSection) << c.name;
    EXPECT_EQ(wnd_->StepIndex(), c.wantStep) << c.name;
    CloseWindow();
  }
}

// One section with one recording played to the end: the task id sent to the engine host.
class ExamResultTest : public ExamItemTest {
 protected:
  std::string PlayOneRecording() {
    AddPaper();
    AddSection(1, "read_sentence", {{"action.record", 1, "rec"}});
    AddSection(2, "choose", {{"wait", 1}});
    StartEngineWindow();
    if (OpenExam() == nullptr) return "";
    Click("PlayBtn");
    for (int i = 0; i < 5 && !wnd_->Waiting(); ++i) {
      if (!WaitForMicContent(kMicContent)) return "";  // the fake device delivers on its thread
      Second();
    }
    const auto ids = DomarkIds();
    return ids.size() == 1 ? ids[0] : "";
  }
};

TEST_F(ExamResultTest, AFailedTaskIsRetriedOnceAndTheRetryThatFailsAgainOffersItAtOnce) {
  const std::string id = PlayOneRecording();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(wnd_->Waiting());
  EXPECT_EQ(FactoryCount("CreateLoadingScoreWnd:E1:0:0"), 1);
  EXPECT_EQ(Text("StatusTxt"), "正在评分中...");
  EXPECT_EQ(SendReply(wnd_->GetHWND(), id, 28693, ""), 0);
  Pump();
  auto got = LoadingGot(WM_SCORE_WAIT_END);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(static_cast<LPARAM>(got[0].lParam), -1);
  EXPECT_EQ(wnd_->VoiceFailed(), 1);
  // The retry: failed back to 0, the total the scored count plus the one task sent.
  ::SendMessage(wnd_->GetHWND(), WM_SCORE_AGAIN, 0, 0);
  EXPECT_EQ(wnd_->VoiceFailed(), 0);
  EXPECT_EQ(wnd_->VoiceTotal(), 1);
  ASSERT_EQ(DomarkIds().size(), 2u);
  EXPECT_EQ(DomarkIds()[1], id);
  // It fails again: the retry is offered at once, not after the time-out.
  EXPECT_EQ(SendReply(wnd_->GetHWND(), id, 28682, ""), 0);
  Pump();
  got = LoadingGot(WM_SCORE_WAIT_END);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(static_cast<LPARAM>(got[1].lParam), -1);
  ::SendMessage(wnd_->GetHWND(), WM_SCORE_AGAIN, 0, 0);
  EXPECT_EQ(SendReply(wnd_->GetHWND(), id, 0, "4.0"), 0);
  Pump();
  got = LoadingGot(WM_SCORE_WAIT_END);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(static_cast<LPARAM>(got[2].lParam), 0);
  EXPECT_EQ(Int("select count(*) from historyscore where ItemID = 11"), 1);
  EXPECT_EQ(DbFixture::Text("select Score from historyscore where ItemID = 11"), "4.0");  // 5 × 4 ÷ 5
  // Everything scored: a retry sends nothing and reports the results at once.
  ::SendMessage(wnd_->GetHWND(), WM_SCORE_AGAIN, 0, 0);
  Pump();
  EXPECT_EQ(DomarkIds().size(), 3u);
  got = LoadingGot(WM_SCORE_WAIT_END);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(static_cast<LPARAM>(got[3].lParam), 0);
}

// A score the database refuses (another process holds VEK.db): the window says so, keeps the
// answer unscored and offers the retry at once; the retry after the lock is released stores it.
TEST_F(ExamResultTest, AScoreTheDatabaseRefusesIsSaidAndKeptForTheRetry) {
  const std::string id = PlayOneRecording();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(wnd_->Waiting());
  VekGlobal::GetSqlite()->setBusyTimeout(20);
  {
    ExclusiveHolder other;
    EXPECT_EQ(SendReply(wnd_->GetHWND(), id, 0, "4.0"), 0);
    Pump();
  }
  const auto notStoredWarnings = [this] {
    int n = 0;
    for (const auto& c : factory_.calls) n += c.name == "ShowWarning" && c.text == "成绩保存失败, 请重新练习" ? 1 : 0;
    return n;
  };
  EXPECT_EQ(factory_.Count("ShowWarning"), 1);
  EXPECT_EQ(notStoredWarnings(), 1);
  EXPECT_EQ(Int("select count(*) from historyscore"), 0);
  EXPECT_EQ(wnd_->VoiceDone(), 0);
  EXPECT_EQ(wnd_->VoiceFailed(), 1);
  auto got = LoadingGot(WM_SCORE_WAIT_END);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(static_cast<LPARAM>(got[0].lParam), -1);  // the wait window's retry, at once
  ::SendMessage(wnd_->GetHWND(), WM_SCORE_AGAIN, 0, 0);
  EXPECT_EQ(wnd_->VoiceFailed(), 0);
  ASSERT_EQ(DomarkIds().size(), 2u);
  EXPECT_EQ(DomarkIds()[1], id);  // the same recording again
  EXPECT_EQ(SendReply(wnd_->GetHWND(), id, 0, "4.0"), 0);
  Pump();
  got = LoadingGot(WM_SCORE_WAIT_END);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(static_cast<LPARAM>(got[1].lParam), 0);
  EXPECT_EQ(wnd_->VoiceDone(), 1);
  EXPECT_EQ(DbFixture::Text("select Score from historyscore where ItemID = 11"), "4.0");
  EXPECT_EQ(notStoredWarnings(), 1);
}

// The engine's own results: another sentence read, rejected (28676, "is_rejected" "true", a total
// under the threshold), is stored at 0 points without sub-scores; the sentence read keeps the
// result's sub-scores.
TEST_F(ExamResultTest, TheEnginesRejectedResultScoresNothing) {
  config_.clientSettings.Update([](ClientSettingValues& v) { v.pc_accept_reject_score = 3.5; });
  const std::string id = PlayOneRecording();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(SendEngineResult(wnd_->GetHWND(), id, 28676, "3.0603", "read_sentence_offtopic"), 0);
  Pump();
  EXPECT_EQ(Int("select count(*) from historyscore where ItemID = 11"), 1);
  EXPECT_EQ(DbFixture::Text("select Score from historyscore where ItemID = 11"), "0.0");
  EXPECT_EQ(DbFixture::Text("select Accuracy from historyscore where ItemID = 11"), "0.0");
  EXPECT_EQ(Int("select count(*) from MarkLog where ResultStatus = 0"), 1);
}

TEST_F(ExamResultTest, TheEnginesAcceptedResultKeepsItsSubScores) {
  config_.clientSettings.Update([](ClientSettingValues& v) { v.pc_accept_reject_score = 3.5; });
  const std::string id = PlayOneRecording();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(SendEngineResult(wnd_->GetHWND(), id, 0, "4.6501", "read_sentence_clean"), 0);
  Pump();
  ScoreResultDetail detail;
  std::ifstream in(std::string(VEK_SOURCE_DIR) + "/tests/client/exam/testdata/engine_result_read_sentence_clean.xml");
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(CPaperUtil::ParseResult(CString(), CString(xml.c_str()), CString("read_sentence"), detail, CString(), u"", nullptr), 0);
  EXPECT_GT(detail.accuracyScore, 0.0);
  EXPECT_NEAR(std::atof(DbFixture::Text("select Accuracy from historyscore where ItemID = 11").c_str()),
              detail.accuracyScore, 0.006);
  EXPECT_NEAR(std::atof(DbFixture::Text("select Fluency from historyscore where ItemID = 11").c_str()),
              detail.fluencyScore, 0.006);
  EXPECT_NEAR(std::atof(DbFixture::Text("select Integrity from historyscore where ItemID = 11").c_str()),
              detail.integrityScore, 0.006);
}

// The wait window the factory made is titled with the short product name: the end of the
// scoring reaches it through the handle the factory remembers, not by its title.
TEST_F(ExamResultTest, TheEndOfScoringReachesTheWaitWindowTheFactoryMade) {
  std::vector<LPARAM> ends;
  wintest::Handler made = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_SCORE_WAIT_END) ends.push_back(l);
    return ::DefWindowProc(h, m, w, l);
  };
  HWND wait = wintest::MakeWindow(&made, ProductTexts::ShortName().GetString(), nullptr, 0);
  FrameState::loadingScoreWnd.store(wait);
  const std::string id = PlayOneRecording();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(SendReply(wnd_->GetHWND(), id, 0, "4.0"), 0);
  Pump();
  EXPECT_EQ(ends, std::vector<LPARAM>{0});
  EXPECT_TRUE(LoadingGot(WM_SCORE_WAIT_END).empty()) << "not the window of that title";
  FrameState::loadingScoreWnd.store(nullptr);
  ::DestroyWindow(wait);
}

TEST_F(ExamResultTest, ShowResultKeepsOnlyChoiceTasksAndLabelsTheScores) {
  const std::string id = PlayOneRecording();
  ASSERT_FALSE(id.empty());
  wnd_->Section(2)->Tasks[21] = std::make_shared<TaskResource>();
  EXPECT_FALSE(wnd_->Section(1)->Tasks.empty());
  ::SendMessage(wnd_->GetHWND(), WM_SCORE_CONFIRMED, 0, 1);
  Pump();
  EXPECT_TRUE(wnd_->ResultsShown());
  EXPECT_TRUE(wnd_->Section(1)->Tasks.empty());
  EXPECT_EQ(wnd_->Section(2)->Tasks.size(), 1u);
  DuiLib::CControlUI* node = C("TreeChild_1");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(wnd_->SectionNumber(), 1);
  EXPECT_EQ(NodeScore(1), "0");  // no stored score: "0" after the results
  EXPECT_EQ(NodeScore(2), "0");
  EXPECT_TRUE(PumpUntil([this] { return FactoryCount("ShowHomeworkFail") == 1; }));
}

TEST_F(ExamItemTest, ReviewOnOpenLeavesAnUnscoredSectionsLabelEmpty) {
  AddPaper();
  AddSection(1, "read_sentence", {{"wait", 3}});
  ASSERT_NE(OpenExam([](TestExamWnd& w) { w.SetReviewOnOpen(true); }), nullptr);
  EXPECT_EQ(NodeScore(1), "");
  EXPECT_FALSE(Shown("PlayBtn"));
  EXPECT_TRUE(Shown("ReturnToExamine"));
}

TEST_F(ExamItemTest, SubmitDuringARecordingShowsTheResultsWithoutScoring) {
  AddPaper();
  AddSection(1, "read_sentence", {{"action.record", 30, "rec"}});
  std::ofstream(dir_ + "/test.ini") << "[UI]\nexam_single_enabled=1\n";
  StartEngineWindow();
  ASSERT_NE(OpenExam(), nullptr);
  EXPECT_TRUE(Shown("Submit"));
  Click("PlayBtn");
  EXPECT_TRUE(Shown("RecordStopBtn"));
  WithClockMoving([this] { Click("Submit"); });
  EXPECT_TRUE(wnd_->ResultsShown());
  EXPECT_FALSE(Shown("Submit"));
  EXPECT_TRUE(DomarkIds().empty());
  EXPECT_EQ(FactoryCount("CreateLoadingScoreWnd"), 0);
  EXPECT_NE(Log().find("Show result when click submit button"), std::string::npos);
}

TEST_F(ExamItemTest, RedoRefusalsOfAHomework) {
  AddPaper();
  AddSection(1, "read_sentence", {{"wait", 3}});
  struct Case {
    int expire, exam;
    const char* warning;
  };
  const Case cases[] = {{1, 1, "该作业已经截止, 不能进行重做"}, {0, 1, "该作业老师设置了只能练习一次, 不能进行重做"}};
  for (const Case& c : cases) {
    Exec(dbutil::Sql("insert or replace into HomeworkList(HomeworkID, Set_ID, Expire, Exam) values('H1', 'E1', %d, %d)",
                     c.expire, c.exam));
    ASSERT_NE(OpenExam([](TestExamWnd& w) {
                ItemWindowOpening open = w.Opening();
                open.homeworkId = "H1";
                w.SetOpening(open);
                w.SetReviewOnOpen(true);
              }),
              nullptr);
    factory_.calls.clear();
    Click("BtnRedone");
    ASSERT_EQ(factory_.Count("ShowWarning"), 1) << c.warning;
    EXPECT_EQ(factory_.calls.back().text, c.warning);
    EXPECT_TRUE(wnd_->ResultsShown());
    CloseWindow();
  }
}

TEST_F(ExamItemTest, PageRecordingRequestsWithUnsafeNamesPlayNothing) {
  AddPaper();
  AddSection(1, "read_sentence", {{"wait", 3}});
  ASSERT_NE(OpenExam(), nullptr);
  for (const char* media : {"", "../x.mp3", "a/b.mp3", "a\\b.mp3"}) {
    auto* texts = new std::vector<CString>{"E1", "I11", media};
    ::SendMessage(wnd_->GetHWND(), WM_RECORD_COMMAND, reinterpret_cast<WPARAM>(texts), 1);
  }
  // Stop requests free their list too (the sanitizer checks).
  ::SendMessage(wnd_->GetHWND(), WM_RECORD_COMMAND,
                reinterpret_cast<WPARAM>(new std::vector<CString>{"E1", "I11", "m.mp3"}), 2);
  EXPECT_EQ(wnd_->MediaPlayer() != nullptr && wnd_->MediaPlayer()->HasPlayer(), false);
  EXPECT_NE(Log().find("play recording refused"), std::string::npos);
}

TEST_F(ExamItemTest, GivingUpTheWaitRemembersModeThree) {
  AddPaper();
  AddSection(1, "read_sentence", {{"wait", 3}});
  ASSERT_NE(OpenExam(), nullptr);
  WithClockMoving([this] { ::SendMessage(wnd_->GetHWND(), WM_EXIT_WITHOUT_ASKING, 0, 0); });
  EXPECT_EQ(CTblOpr::getLastSelectMode("E1", "0"), 3);
}


// A generated paper (two sections of a page, a 0.3 s audio, a wait with the count-down window
// and a recording) imported, played from PlayBtn on the manual clock, MicTap recording from the
// fake microphone, each recording answered by the scripted engine host: the replies leave score
// rows with their computed points, MarkLog and upload rows, the paper completes behind the wait
// window and the section list shows the scores.
// The generated paper "9001" imported: two sections, each of a page, a 0.3 s audio, a wait with
// the count-down window and a recording.
void ImportGeneratedPaper(const std::string& dir) {
  paperfix::Package p;
  p.publishNo = "9001";
  p.sections = {{"Read", "read_sentence", {{"subitem", "5", "A_1"}}}, {"Speak", "read_sentence", {{"subitem", "5", "B_1"}}}};
  p.ctrl = R"({"id":"9001","set":[{"type":"vari.item","filename":"A_1"},{"type":"vari.item","filename":"B_1"}]})";
  const std::string steps =
      R"({"set":[{"type":"view.html","filename":"v.html","playtime":0},{"type":"file.audio","filename":"a.wav","playtime":30},)"
      R"({"type":"wait","playtime":2},{"type":"action.record","playtime":1,"filename":"rec"}]})";
  p.packageFiles = {{"A_1/A_1.ctrl", steps}, {"B_1/B_1.ctrl", steps}};
  ASSERT_TRUE(paperfix::Write(p, dir + "/pkg", dir + "/data"));
  ASSERT_EQ(CPaperUtil::ImportAPaper((dir + "/data").c_str(), (dir + "/pkg").c_str(), "Paper", "L1", "L2", ""), 0);
  ASSERT_EQ(CBaseOpr::getFirstFieldAsInt("select count(*) from ItemCtrl where Playtype = 'action.record'"), 2);
  // The waits show the count-down window.
  CBaseOpr::execSql("update ItemCtrl set extendedfield2 = '1' where Playtype = 'wait'");
  std::filesystem::create_directories(dir + "/Paper/9001/material");
  std::ofstream(dir + "/Paper/9001/material/a.wav", std::ios::binary) << itemtest::SilentWav(300);
}

// A version-2 paper's audio step plays the file the step names (the paper reader's step file); a
// page step keeps the reader's view.
class ReaderExamWnd : public TestExamWnd {
 public:
  using TestExamWnd::TestExamWnd;
  void UseReader(std::shared_ptr<CPaperV2Reader> reader) { m_paperReader = std::move(reader); }
  CString Media(const ItemCtrlInfo& step) { return MediaPathOf(step); }
};

TEST_F(ExamItemTest, AVersionTwoAudioStepPlaysTheFileItNames) {
  paperfix::V2Paper paper = v2test::Paper();
  std::string& ctrl = paper.templates[0].files[1].second;
  ASSERT_EQ(paper.templates[0].files[1].first, "ctrl.json");
  ctrl.pop_back();  // "]"
  ctrl += R"(,{"order":"4","subid":"{{c1}}_0","dirtype":"content","filetype":"file.audio","filename":"r7_a1.mp3",)"
          R"("playtime":"0","Extendedfield1":"0"}])";
  const paperfix::V2Served served = paperfix::BuildV2(paper);
  auto s = std::make_shared<PaperV2::PaperStruct>();
  CPaperV2Util::ReadSetTemplates((dir_ + "/data").c_str(), served.structs.c_str(), "http://h", "900", "P", "1", *s);
  v2test::Unpack(paper, *s);
  auto reader = std::make_shared<CPaperV2Reader>();
  ASSERT_TRUE(reader->ReadPackage(s));
  std::vector<ItemCtrlRow> rows;
  ASSERT_TRUE(reader->BuildItemCtrlRows(1, rows));
  // The fixture's five steps (its reading step repeated for each reading) and the audio step.
  ASSERT_EQ(rows.size(), 6u);
  const auto audioRow = std::find_if(rows.begin(), rows.end(), [](const ItemCtrlRow& r) { return r.Playtype == "file.audio"; });
  ASSERT_NE(audioRow, rows.end());

  ReaderExamWnd window(services_, config_, homeworkTime_, run_, openers_);
  window.UseReader(reader);
  ItemCtrlInfo audio;
  audio.Serial = audioRow->Serial;
  audio.PlayType = "file.audio";
  const CString path = window.Media(audio);
  EXPECT_EQ(std::string(path.Right(9)), "r7_a1.mp3");
  EXPECT_EQ(testutil::ReadText(win::ResolvePath(path.GetString())), "audio");
}

TEST_F(ExamItemTest, GeneratedPaperPlaysEndToEndAgainstTheScriptedHost) {
  ASSERT_NO_FATAL_FAILURE(ImportGeneratedPaper(dir_));
  testutil::ScratchDir records("/tmp/vek-exam-marks-XXXXXX");
  const DWORD pid = itemtest::StartScriptedHost(records.path(), "0\t4.0\n0\t3.0\n");
  ASSERT_NE(pid, 0u);

  ASSERT_NE(OpenExam([](TestExamWnd& w) { w.realDialog = true; }, "9001"), nullptr);
  ASSERT_EQ(wnd_->SectionCount(), 2);
  Click("PlayBtn");
  for (int section = 1; section <= 2; ++section) {
    // The page goes on at once; the audio ends by itself (0.3 s on libVLC's dummy output).
    ASSERT_TRUE(PumpUntil([this] { return wnd_->CurrentStep().PlayType == "action.record"; }))
        << "section " << section << " stays on " << wnd_->CurrentStep().PlayType.GetString();
    EXPECT_EQ(wnd_->SectionNumber(), section);
    EXPECT_TRUE(Shown("RecordStopBtn"));
    for (int i = 0; i < 3 && wnd_->SectionNumber() == section && !wnd_->Waiting(); ++i) {
      ASSERT_TRUE(WaitForMicContent(kMicContent));  // the fake device delivers on its thread
      Second();
    }
  }
  EXPECT_EQ(static_cast<int>(wnd_->dialogs.size()), 2);
  EXPECT_EQ(FactoryCount("ShowCountDown"), 2);
  EXPECT_EQ(wnd_->VoiceTotal(), 2);
  ASSERT_TRUE(PumpUntil([this] { return ScoresHandedOver("9001"); }));
  itemtest::StopScriptedHost(pid);
  ExpectOneCleanHandOver("9001");
  EXPECT_EQ(wnd_->VoiceDone(), 2);

  // Two recordings on disk, two score rows with their points (full 5: 4.0 and 3.0 on the 0..5
  // scale), two MarkLog rows, two recordings queued for upload.
  EXPECT_EQ(DbFixture::Text("select group_concat(Score, ' ') from (select Score from historyscore order by SecID)"),
            "4.0 3.0");
  EXPECT_EQ(Int("select count(*) from MarkLog where ResultStatus = 1"), 2);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 2);
  int wavs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/userdata/record")) {
    wavs += entry.path().extension() == ".wav" && std::filesystem::file_size(entry.path()) > 44 ? 1 : 0;
  }
  EXPECT_EQ(wavs, 2);

  // The wait window hands the results over (1217): the section list shows the scores.
  ::SendMessage(wnd_->GetHWND(), WM_SCORE_CONFIRMED, 0, 1);
  Pump();
  EXPECT_TRUE(wnd_->ResultsShown());
  EXPECT_EQ(NodeScore(1), "4");
  EXPECT_EQ(NodeScore(2), "3");
}

// The simulated test records what the page is asked to do and closes its count-down window at once.
class PageLessSimWnd : public CExamineSimModeWnd {
 public:
  using CExamineSimModeWnd::CExamineSimModeWnd;

 protected:
  void LoadPage(const CString&) override {}
  void RunPageScript(const CString&) override {}
  void ShowCountDownDialog(int) override {}
};

// The same generated paper in the simulated test ends with the results handed to the main window.
TEST_F(ExamItemTest, GeneratedPaperInTheSimulatedTestEndsAtTheMainWindow) {
  ASSERT_NO_FATAL_FAILURE(ImportGeneratedPaper(dir_));
  testutil::ScratchDir records("/tmp/vek-sim-marks-XXXXXX");
  const DWORD pid = itemtest::StartScriptedHost(records.path(), "0\t5.0\n0\t2.0\n");
  ASSERT_NE(pid, 0u);
  ProgramConfig config = config_.Get();
  config.ExamSimModeVersion = "2";
  config_.Set(config);
  auto* sim = new PageLessSimWnd(JobServices(), config_, homeworkTime_, run_, openers_);
  sim->SetSetId("9001");
  sim->SetRequestText("req");
  sim->SetHomeworkId("0");
  const CString title = ProductTexts::Name() + "-模考模式";
  ASSERT_NE(sim->Create(nullptr, title.GetString(), WS_POPUP | WS_VISIBLE, 0, 0, 0, 1000, 700), nullptr);
  Pump();
  for (int i = 0; i < 8 && !sim->Waiting(); ++i) {
    PumpUntil([sim] { return sim->CurrentStep().PlayType == "action.record" || sim->Waiting(); });
    ASSERT_TRUE(WaitForMicContent(kMicContent));  // the fake device delivers on its thread
    Second();
  }
  EXPECT_TRUE(sim->Waiting() || sim->VoiceDone() == 2);
  EXPECT_TRUE(PumpUntil([this] { return ScoresHandedOver("9001"); }));
  itemtest::StopScriptedHost(pid);
  ExpectOneCleanHandOver("9001");
  EXPECT_EQ(sim->VoiceDone(), 2);
  ::SendMessage(sim->GetHWND(), WM_SCORE_CONFIRMED, 0, 0);
  Pump();
  const auto main = MainGot(1265);
  ASSERT_EQ(main.size(), 1u);
  std::unique_ptr<MainWndMsgParam> request(reinterpret_cast<MainWndMsgParam*>(main[0].wParam));
  std::unique_ptr<MainWndMsgExtra> option(reinterpret_cast<MainWndMsgExtra*>(main[0].lParam));
  EXPECT_EQ(request->id, "9001");
  EXPECT_EQ(request->sourceTitle, "NorvVekExamineSimModeWnd");
  EXPECT_EQ(DbFixture::Text("select group_concat(Score, ' ') from (select Score from historyscore order by SecID)"),
            "5.0 2.0");
  WithClockMoving([this, sim] {
    ::DestroyWindow(sim->GetHWND());
    Pump();
  });
}

// The section's scores reach the page once it is ready: the total, the item scores as JSON
// string literals and, for a scored chapter, the dimensions and the essay view.
TEST_F(ExamItemTest, SectionScoresReachThePageInReview) {
  AddPaper();
  AddSection(1, "read_sentence", {{"wait", 3}});
  AddSection(2, "read_chapter", {{"wait", 3}});
  HistoryScoreRow row;
  row.PaperID = 1;
  row.SecID = 1;
  row.ItemID = 11;
  row.Score = 4;
  row.MaxScore = 5;
  CHistoryScoreTable::saveItemRow(row, homeworkTables_.load());
  row.SecID = 2;
  row.ItemID = 21;
  row.Score = 3;
  row.Integrity = 4;
  row.Fluency = 3;
  row.Accuracy = 2;
  row.WordList = "Hello\x01" "4.0\x02world\x01" "2.5";
  CHistoryScoreTable::saveItemRow(row, homeworkTables_.load());
  ASSERT_EQ(Exec("insert into word(PaperID, SecID, ItemID, Content) values(1, 2, 21, 'Hello world')"), 1);
  ASSERT_NE(OpenExam([](TestExamWnd& w) { w.SetReviewOnOpen(true); }), nullptr);
  harness_->Advance(250, 100);
  Pump();
  auto has = [this](const std::string& prefix) { return FirstScript(prefix); };
  EXPECT_EQ(has("showScore("), "showScore( 10.00, 4.00, 1)");
  const std::string scores = has("set3q5aScore(");
  ASSERT_FALSE(scores.empty());
  EXPECT_EQ(scores.find('\''), std::string::npos);  // JSON string literals, never quoted by hand
  wnd_->scripts.clear();
  DuiLib::TNotifyUI click;
  click.sType = DUI_MSGTYPE_ITEMCLICK;
  click.pSender = C("TreeChild_2");
  wnd_->Notify(click);
  harness_->Advance(250, 100);
  Pump();
  EXPECT_EQ(wnd_->SectionNumber(), 2);
  EXPECT_EQ(has("showScoreDetail("), "showScoreDetail(40, 60, 80)");
  const std::string essay = has("showEssay_2(");
  ASSERT_FALSE(essay.empty());
  EXPECT_NE(essay.find("Hello"), std::string::npos);
  EXPECT_NE(essay.find("\\u0001"), std::string::npos);
}

// In review 回放 follows the section shown: offered on a section of one scored item of a replayed
// category, not on a section of several scored items (it stayed from the section before) nor on
// one of a category it does not replay.
TEST_F(ExamItemTest, ReplayIsOfferedExactlyOnTheSectionsItReplays) {
  AddPaper();
  AddSection(1, "read_sentence", {{"wait", 3}});
  AddSection(2);
  AddItem(2, 1, "read_sentence", {{"wait", 3}});
  AddItem(2, 2, "read_sentence", {{"wait", 3}});
  AddSection(3, "choose", {{"wait", 3}});
  AddSection(4, "read_chapter", {{"wait", 3}});
  ASSERT_GT(Exec("update item set item_mc = 'subitem'"), 0);
  ASSERT_NE(OpenExam([](TestExamWnd& w) { w.SetReviewOnOpen(true); }), nullptr);
  harness_->Advance(250, 100);
  Pump();
  const struct {
    int section;
    bool replay;
  } cases[] = {{1, true}, {2, false}, {4, true}, {3, false}, {1, true}};
  for (const auto& c : cases) {
    DuiLib::TNotifyUI click;
    click.sType = DUI_MSGTYPE_ITEMCLICK;
    click.pSender = C(("TreeChild_" + std::to_string(c.section)).c_str());
    ASSERT_NE(click.pSender, nullptr) << c.section;
    wnd_->Notify(click);
    harness_->Advance(250, 100);
    Pump();
    ASSERT_EQ(wnd_->SectionNumber(), c.section);
    EXPECT_EQ(Shown("ReplayBtn"), c.replay) << "section " << c.section;
    EXPECT_EQ(Shown("ReplayDescBtn"), c.replay) << "section " << c.section;
  }
}

// A section that scored nothing because the engine refused its answer says why beside the 0, in
// the words the practice window uses (no speech heard: "音量太小!"; refused: "请正常朗读!"); a 0
// the engine gave an accepted answer, and a refused answer that still scored, say nothing.
TEST_F(ExamItemTest, AnAnswerTheEngineRefusedSaysWhyBesideItsZero) {
  const struct {
    const char* what;
    double score;
    const char* result;  // the kept result's attributes
    const char* warning;
  } cases[] = {
      {"no speech", 0, R"(total_score="0" except_info="28673" is_rejected="false")", "音量太小!"},
      {"refused", 0, R"(total_score="0" is_rejected="true")", "请正常朗读!"},
      {"accepted, scored 0", 0, R"(total_score="0" is_rejected="false")", nullptr},
      {"refused, scored", 2, R"(total_score="1" is_rejected="true")", nullptr},
  };
  AddPaper();
  AddSection(1, "topic", {{"wait", 3}}, 10);
  for (const auto& c : cases) {
    Exec("delete from historyscore");
    HistoryScoreRow row;
    row.PaperID = 1;
    row.SecID = 1;
    row.ItemID = 11;
    row.Score = c.score;
    row.MaxScore = 10;
    row.RecordFile = "answer_11.wav";
    CHistoryScoreTable::saveItemRow(row, homeworkTables_.load());
    const std::string xml = CAliOSS::XmlFolderPath("answer_11.xml").GetString();
    std::filesystem::create_directories(std::filesystem::path(win::NormalizePath(xml)).parent_path());
    std::ofstream(win::NormalizePath(xml)) << "<?xml version=\"1.0\"?><root><result " << c.result << "/></root>";
    factory_.calls.clear();
    ASSERT_NE(OpenExam([](TestExamWnd& w) { w.SetReviewOnOpen(true); }), nullptr) << c.what;
    harness_->Advance(250, 100);
    Pump();
    std::vector<std::string> warnings;
    for (const auto& call : factory_.calls) {
      if (call.name == "ShowWarning") warnings.push_back(call.text);
    }
    EXPECT_EQ(warnings, c.warning != nullptr ? std::vector<std::string>{c.warning} : std::vector<std::string>{})
        << c.what;
    CloseWindow();
  }
}

// A stored score row of paper 1 (full marks 5) with its words' scores.
void StoreSentenceScore(int sec, int item, const char* words) {
  HistoryScoreRow row;
  row.PaperID = 1;
  row.SecID = sec;
  row.ItemID = item;
  row.Score = 4;
  row.MaxScore = 5;
  row.WordList = words;
  CHistoryScoreTable::saveItemRow(row, false);  // the ordinary tables
}

// A scored sentence shows its words in the colours of their scores too (the page's showPhrase_2,
// each word's score in percent of 5), beside the section's scores; a sentence without word scores
// runs no word colours. A section of two sentences rests, once played, on its last sentence's
// page: the words coloured are that sentence's, not the first one's.
TEST_F(ExamItemTest, AScoredSentenceShowsTheWordsOfItsPageInTheirColours) {
  AddPaper();
  AddSection(1, "read_sentence", {{"wait", 3}});
  AddSection(2, "read_sentence", {{"wait", 3}});
  AddSection(3);
  AddItem(3, 1, "read_sentence", {{"view.html", 0, "a.html"}, {"wait", 3}});
  AddItem(3, 2, "read_sentence", {{"view.html", 0, "b.html"}, {"wait", 3}});
  StoreSentenceScore(1, 11, "good\x01" "4.5\x02morning\x01" "2.0");  // the engine's words, lower case
  StoreSentenceScore(2, 21, "");
  StoreSentenceScore(3, 31, "first\x01" "4.0");
  StoreSentenceScore(3, 32, "second\x01" "1.0");
  ASSERT_EQ(Exec("insert into word(PaperID, SecID, ItemID, Content) values(1, 1, 11, 'Good morning.'), "
                 "(1, 3, 31, 'first'), (1, 3, 32, 'second')"),
            3);
  ASSERT_NE(OpenExam([](TestExamWnd& w) { w.SetReviewOnOpen(true); }), nullptr);
  harness_->Advance(250, 100);
  Pump();
  auto has = [this](const std::string& prefix) { return FirstScript(prefix); };
  const std::string phrase = has("showPhrase_2(");
  ASSERT_FALSE(phrase.empty()) << "the sentence's words are not coloured";
  EXPECT_NE(phrase.find("Good\\u0001"), std::string::npos) << phrase;
  EXPECT_NE(phrase.find("\\u000190\\u0001100"), std::string::npos) << "4.5 of 5 is 90 %: " << phrase;
  EXPECT_NE(phrase.find("\\u000140\\u0001100"), std::string::npos) << "2.0 of 5 is 40 %: " << phrase;
  EXPECT_EQ(has("showEssay_2("), "");
  auto review = [this](int section) {
    wnd_->scripts.clear();
    DuiLib::TNotifyUI click;
    click.sType = DUI_MSGTYPE_ITEMCLICK;
    click.pSender = C(("TreeChild_" + std::to_string(section)).c_str());
    wnd_->Notify(click);
    harness_->Advance(250, 100);
    Pump();
  };
  review(2);
  EXPECT_FALSE(has("showScore(").empty());
  EXPECT_EQ(has("showPhrase_2("), "");
  wnd_->Steps(3)->SeekLast();  // as a section played to its end
  review(3);
  EXPECT_NE(has("showPhrase_2(").find("second\\u0001"), std::string::npos) << has("showPhrase_2(");
  EXPECT_EQ(has("showPhrase_2(").find("first"), std::string::npos) << has("showPhrase_2(");
}

// A version-2 passage section: its first item is the page's main item and its answer is stored
// under its question's item; the list shows the answer's score and the page colours its words.
TEST_F(ExamItemTest, APassageAnsweredUnderItsQuestionsItemShowsItsScoreAndWords) {
  AddPaper();
  AddSection(1);
  AddItem(1, 1, "read_chapter", {{"wait", 3}});
  AddItem(1, 2, "read_chapter", {{"wait", 3}});
  HistoryScoreRow row;
  row.PaperID = 1;
  row.SecID = 1;
  row.ItemID = 12;
  row.Score = 3;
  row.MaxScore = 5;
  row.Integrity = 4;
  row.Fluency = 3;
  row.Accuracy = 2;
  row.WordList = "Hello\x01" "4.0\x02world\x01" "2.5";
  CHistoryScoreTable::saveItemRow(row, homeworkTables_.load());
  ASSERT_EQ(Exec("insert into word(PaperID, SecID, ItemID, Content) values(1, 1, 12, 'Hello world')"), 1);
  ASSERT_NE(OpenExam([](TestExamWnd& w) { w.SetReviewOnOpen(true); }), nullptr);
  harness_->Advance(250, 100);
  Pump();
  EXPECT_EQ(NodeScore(1).substr(0, 1), "3") << "the list shows no score for the passage: \"" << NodeScore(1) << "\"";
  std::string essay;
  for (const std::string& s : wnd_->scripts)
    if (s.rfind("showEssay_2(", 0) == 0) essay = s;
  EXPECT_NE(essay.find("Hello"), std::string::npos) << "the passage's words are not coloured";
  std::string detail;
  for (const std::string& s : wnd_->scripts)
    if (s.rfind("showScoreDetail(", 0) == 0) detail = s;
  EXPECT_EQ(detail, "showScoreDetail(40, 60, 80)");
}

// Starting the paper clears what an earlier run stored, unless the window resumes.
TEST_F(ExamItemTest, PlayClearsTheStoredScoresUnlessResumed) {
  AddPaper();
  AddSection(1, "read_sentence", {{"wait", 30}});
  for (bool resume : {false, true}) {
    HistoryScoreRow row;
    row.PaperID = 1;
    row.SecID = 1;
    row.ItemID = 11;
    row.Score = 4;
    CHistoryScoreTable::saveItemRow(row, homeworkTables_.load());
    ASSERT_NE(OpenExam([resume](TestExamWnd& w) { w.SetResume(resume); }), nullptr);
    if (!resume) Click("PlayBtn");
    EXPECT_TRUE(wnd_->Started()) << resume;
    EXPECT_EQ(Int("select count(*) from historyscore"), resume ? 1 : 0) << resume;
    CloseWindow();
  }
  EXPECT_EQ(Count(Log(), "reset score in record"), 1);
}

// A complete paper outside homework shows its points on the card, with the difficulty rate.
TEST_F(ExamItemTest, CardOfACompletePaperShowsThePointsAndTheDifficulty) {
  AddPaper();
  AddSection(1, "read_sentence", {{"wait", 3}});
  ASSERT_EQ(Exec("insert into ResourceDetail (PaperPubNo, PaperName, Point, TotalPoint, AvgPoint, CompleteRate, "
                 "DifficultyRate) values ('E1', 'Paper', 8.5, 10, 85, 100, 0.5)"),
            1);
  ASSERT_NE(OpenExam(), nullptr);
  ASSERT_TRUE(CardScore()->IsVisible());
  const std::string card = CardScore()->GetText();
  EXPECT_NE(card.find("8.5"), std::string::npos) << card;
  EXPECT_NE(card.find("10"), std::string::npos) << card;
  EXPECT_EQ(card.find("$point$"), std::string::npos) << card;
  EXPECT_NE(card.find("#"), std::string::npos) << card;
  DuiLib::CControlUI* rate = wnd_->PaintManager().FindSubControlByName(C("Content_Layout_2"), "LbDifficultyRate");
  ASSERT_NE(rate, nullptr);
  EXPECT_TRUE(rate->IsVisible());
  EXPECT_NE(std::string(rate->GetText()).find("0.50"), std::string::npos);
}

// With no engine host nothing is sent: the result time-out ends the wait with 1218 (-1).
TEST_F(ExamItemTest, NoEngineHostEndsWithTheResultTimeOut) {
  AddPaper();
  AddSection(1, "read_sentence", {{"action.record", 1, "rec"}});
  ASSERT_NE(OpenExam(), nullptr);
  Click("PlayBtn");
  for (int i = 0; i < 4 && !wnd_->Waiting(); ++i) {
    ASSERT_TRUE(WaitForMicContent(kMicContent));  // the fake device delivers on its thread
    Second();
  }
  ASSERT_TRUE(wnd_->Waiting());
  EXPECT_EQ(wnd_->VoiceTotal(), 1);
  EXPECT_TRUE(LoadingGot(WM_SCORE_WAIT_END).empty());
  harness_->Advance(300000, 1000);
  Pump();
  const auto got = LoadingGot(WM_SCORE_WAIT_END);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(static_cast<LPARAM>(got[0].lParam), -1);
  EXPECT_TRUE(wnd_->TimedOut());
  EXPECT_FALSE(wnd_->Waiting());
  EXPECT_EQ(wnd_->engineResets, 1);
}

// Resuming starts at once in the section after the last recorded item; the stored scores stay.
TEST_F(ExamItemTest, ResumeStartsAtTheNextUnansweredSection) {
  AddPaper();
  AddSection(1, "read_sentence", {{"wait", 30}});
  AddSection(2, "read_sentence", {{"wait", 40}});
  HistoryScoreRow row;
  row.PaperID = 1;
  row.SecID = 1;
  row.ItemID = 11;
  row.Score = 4;
  row.RecordTime = "2026-01-01 10:00:00";
  CHistoryScoreTable::saveItemRow(row, homeworkTables_.load());
  ASSERT_NE(OpenExam([](TestExamWnd& w) { w.SetResume(true); }), nullptr);
  EXPECT_TRUE(wnd_->Started());
  EXPECT_EQ(wnd_->SectionNumber(), 2);
  EXPECT_EQ(wnd_->Remaining(), 40);
  EXPECT_EQ(Int("select count(*) from historyscore"), 1);
}

// Wrong-book correction (not its detail) starts at once without the simulated test; a missing
// material warns and plays nothing.
TEST_F(ExamItemTest, WrongbookCorrectionStartsAtOnceAndAMissingMaterialWarns) {
  AddPaper();
  AddSection(1, "read_sentence", {{"wait", 30}});
  ASSERT_NE(OpenExam([](TestExamWnd& w) {
    ItemWindowOpening open = w.Opening();
    open.wrongbookMode = true;
    open.wrongbookDetail = false;
    w.SetOpening(open);
  }), nullptr);
  EXPECT_TRUE(wnd_->Started());
  EXPECT_TRUE(wnd_->NoSimulation());
  EXPECT_FALSE(Shown("StartSimMode"));
  EXPECT_EQ(Text("ReturnToExamine"), "返回练习");
  EXPECT_FALSE(Shown("LeftBannerCollapseBtn"));
  EXPECT_FALSE(Shown("LeftBannerLayout")) << "the tree panel folds away";
  factory_.calls.clear();
  wnd_->ListenMaterial(true);
  ASSERT_EQ(factory_.Count("ShowWarning"), 1);
  EXPECT_EQ(factory_.calls.back().text, "音频播放失败");
  EXPECT_FALSE(wnd_->MediaPlayer()->HasPlayer());
}

// The card's "check_score" link shows the last results; another link does nothing.
TEST_F(ExamItemTest, CheckScoreLinkShowsTheResults) {
  AddPaper();
  AddSection(1, "read_sentence", {{"wait", 30}});
  ASSERT_NE(OpenExam(), nullptr);
  auto* rate = dynamic_cast<DuiLib::CTextUI*>(
      wnd_->PaintManager().FindSubControlByName(C("Content_Layout_2"), "LbDifficultyRate"));
  ASSERT_NE(rate, nullptr);
  rate->SetText("{a other}x{/a} {a check_score}y{/a}");
  DuiLib::TNotifyUI link;
  link.sType = DUI_MSGTYPE_LINK;
  link.pSender = rate;
  rate->GetLinkContent(0);  // the links are read from the text
  link.wParam = 0;
  wnd_->Notify(link);
  EXPECT_FALSE(wnd_->ResultsShown());
  link.wParam = 1;
  wnd_->Notify(link);
  EXPECT_TRUE(wnd_->ResultsShown());
  EXPECT_EQ(UnderPage(), 0);
  // The results: nothing under the page (no video, no wrongbook date), which has the whole panel
  // (an empty box stood under the scores, framed in their colour).
  Pump();
  EXPECT_FALSE(Shown("UnderBrowserLayout"));
  EXPECT_GE(Height("CefContent"), Height("MainContentPanel") - 8);
  link.wParam = 7;  // no such link
  wnd_->Notify(link);
}

}  // namespace
