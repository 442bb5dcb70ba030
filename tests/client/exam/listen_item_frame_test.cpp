// The listening item window on small papers in the built database, the manual clock driving its
// timers: the opening request, the item list and tree, the step control state and clicks, the
// step player and the scoring route to the engine host.
#include "client/exam/listen_item_frame.h"

#include <cJSON.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "client/core/app_paths.h"
#include "client/core/program_config.h"
#include "client/db/resource_rows.h"
#include "client/core/job_services.h"
#include "client/core/product_texts.h"
#include "client/core/service_hosts.h"
#include "client/core/window_messages.h"
#include "client/db/base_opr.h"
#include "client/db/tbl_opr.h"
#include "client/db/user_tables.h"
#include "client/db/resource_rows.h"
#include "tests/client/exam/testutil/listen_window_fixture.h"
#include "tests/client/exam/testutil/scripted_host.h"
#include "tests/client/exam/testutil/wrongbook_service.h"
#include "client/paper/paper_download_mgr.h"
#include "client/paper/paper_util.h"
#include "tests/client/paper/testutil/v2_import.h"
#include "tests/client/paper/testutil/v2_paper.h"
#include "client/scoring/ai_cloud_task.h"
#include "client/scoring/file_score_engine.h"
#include "client/scoring/pxe_handler.h"
#include "client/scoring/task_resource.h"
#include "tests/client/scoring/testutil/stream_loopback.h"
#include "client/server/curl_ex.h"
#include "tests/client/server/testutil/signed_requests.h"
#include "client/server/srv_interface.h"
#include "client/server/upload_policy.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"
#include "livegrade/livegrade.h"
#include "livegrade/stream_settings.h"
#include "platform/http/http_client.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/winmm/fake_device.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/fakeservice/object_store.h"
#include "tools/fakeservice/online_score.h"
#include "tools/fakeservice/signed_service.h"
#include "tools/fakevcs/fake_vcs.h"
#include "tools/paperfixture/listen_papers.h"
#include "tools/streamserver/fake_stream_server.h"

namespace listen_item_frame_test {

using Step = itemtest::StepRow;

// The window with the result seams recorded.
class TestListenWnd : public itemtest::PageRecordingWnd<CListenItemFrameWnd> {
 public:
  using itemtest::PageRecordingWnd<CListenItemFrameWnd>::PageRecordingWnd;
  std::vector<std::string> seams;
  using CListenItemFrameWnd::ItemLocked;
  using CListenItemFrameWnd::m_wrongbook;

 protected:
  bool ShowOralResult(bool reset) override {
    seams.push_back(std::string("ShowOralResult(") + (reset ? "1" : "0") + ")");
    return true;
  }
  void ShowChoiceResult(bool reset) override {
    seams.push_back(std::string("ShowChoiceResult(") + (reset ? "1" : "0") + ")");
  }
  void PlayAnswerSound(bool right) override { seams.push_back(right ? "PlayAnswerSound(1)" : "PlayAnswerSound(0)"); }

 public:
  // The texts the window was sent as WM_COPYDATA (the scoring routes' replies), which it then
  // handles as it does.
  std::vector<std::string> copies;

 protected:
  LRESULT OnCopyData(UINT m, WPARAM w, LPARAM l, BOOL& bHandled) override {
    auto* cds = reinterpret_cast<COPYDATASTRUCT*>(l);
    if (cds != nullptr && cds->lpData != nullptr) {
      copies.emplace_back(static_cast<const char*>(cds->lpData), cds->cbData);
    }
    return CListenItemFrameWnd::OnCopyData(m, w, l, bHandled);
  }
};

using ListenItemTest = itemtest::ListenWindowFixture<TestListenWnd>;

// The opener's arguments of both requests that open the window: the paper list's 1173 and the
// homework's module work "Listen" (both put the homework id in the request's name).
TEST_F(ListenItemTest, OpeningRequestAndRegistration) {
  for (const char* file : {"Layout/Listen/ListenBottomControlPanel.xml", "Layout/Listen/ListenUnderBrowserLayout.xml"}) {
    EXPECT_TRUE(std::filesystem::exists(std::string(VEK_SOURCE_DIR "/data/Skin/") + file)) << file;
  }
  struct Case {
    MainWndMsgParam request;
    int mode;
    const char* paper;
    const char* homework;
    const char* caption;
    const char* mistake;
    bool sim, sim5;
  };
  MainWndMsgParam fromList;
  fromList.id = "P9";
  fromList.name = "H7";
  MainWndMsgParam fromHomework;
  fromHomework.id = "P8";
  fromHomework.name = "H8";
  fromHomework.subId = "Caption";
  fromHomework.text4 = "M1";
  const Case cases[] = {{fromList, 6, "P9", "H7", "", "", false, false},
                        {fromHomework, 4, "P8", "H8", "Caption", "M1", true, false},
                        {fromHomework, 5, "P8", "H8", "Caption", "M1", true, true}};
  FrameMakers makers;
  CListenItemFrameWnd::RegisterMaker(makers, services_, config_, homeworkTime_, run_, openers_);
  for (const Case& c : cases) {
    const MainWndMsgParam& r = c.request;
    // As the page opener hands them to the window factory.
    const bool sim = c.mode == 4 || c.mode == 5;
    const bool sim5 = c.mode == 5;
    const FrameArgs args = FrameArgs::Of(r.id, r.name, r.subId, r.text4, sim, sim5, r.number1);
    const CListenItemFrameWnd::OpenRequest got = CListenItemFrameWnd::RequestOf(args);
    EXPECT_EQ(got.paperId, c.paper);
    EXPECT_EQ(got.homeworkId, c.homework);
    EXPECT_EQ(got.caption, c.caption);
    EXPECT_EQ(got.mistakeId, c.mistake);
    EXPECT_EQ(got.sim, c.sim);
    EXPECT_EQ(got.sim5, c.sim5);
    MadeFrame made = makers.Make("CListenItemFrameWnd", args);
    auto* listen = dynamic_cast<CListenItemFrameWnd*>(made.window);
    ASSERT_NE(listen, nullptr);
    EXPECT_STREQ(listen->GetWindowClassName(), "NorvVekListen");
    EXPECT_EQ(listen->MistakeId(), c.mistake);
    EXPECT_EQ(listen->ReviewMode(), c.sim5);
    // The wrong-book correction is the item window's wrong-book mode: its exit goes back to the
    // wrongbook, not to the listening unit list.
    EXPECT_EQ(listen->IsWrongbookMode(), c.sim);
    EXPECT_EQ(listen->IsWrongbookDetail(), c.sim5);
    delete made.window;
  }
  EXPECT_EQ(std::string(CListenItemFrameWnd::WindowTitle().GetString()),
            std::string(ProductTexts::Name().GetString()) + "-听说同步");
}

// Four choice items and two read items: six items numbered 1 to 6; the first unscored one opens.
TEST_F(ListenItemTest, ChoiceAndReadSectionsGiveOneItemPerItem) {
  AddPaper("L1");
  AddSection(1);
  for (int n = 1; n <= 4; ++n) AddItem(1, n, "choose", {{"view.html", 0, "c.html"}}, 1);
  AddSection(2);
  for (int n = 1; n <= 2; ++n) AddItem(2, n, "read_sentence", {{"view.html", 0, "r.html"}, {"action.record", 5, "r"}});
  AddScore(1, 11, 1, 1);
  AddScore(1, 12, 0.5, 1);
  ASSERT_NE(OpenListen(), nullptr);
  ASSERT_EQ(wnd_->ItemCount(), 6);
  // The step windows' start-up: the navigation moved into the tree's container on the window's
  // tab, the bottom panel filled from the window's own layout.
  DuiLib::CControlUI* navi = C("tbLeftNavi");
  ASSERT_NE(navi, nullptr);
  EXPECT_EQ(navi->GetParent(), C("TreeContainer"));
  auto* naviTab = dynamic_cast<DuiLib::CTabLayoutUI*>(navi);
  ASSERT_NE(naviTab, nullptr);
  EXPECT_EQ(naviTab->GetCurSel(), 2);
  EXPECT_NE(C("PlayBtn"), nullptr);
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(wnd_->Section(n)->TreeName, ("TreeChild_" + std::to_string(n)).c_str());
    EXPECT_NE(Node(n), nullptr) << n;
  }
  EXPECT_EQ(wnd_->CurrentIndex(), 3);  // items 1 and 2 are scored
  EXPECT_EQ(wnd_->StartItemKey(), 13);
  EXPECT_EQ(wnd_->TaskCount(), 2);
  EXPECT_EQ(wnd_->Section(5)->Tasks.size(), 1u);
  EXPECT_EQ(wnd_->OpenArg(), "Paper");  // the paper's name outside the simulation modes
  // The choice nodes' states: full marks, a loss, not done.
  auto* full = dynamic_cast<DuiLib::COptionUI*>(Node(1));
  auto* loss = dynamic_cast<DuiLib::COptionUI*>(Node(2));
  auto* none = dynamic_cast<DuiLib::COptionUI*>(Node(4));
  ASSERT_TRUE(full != nullptr && loss != nullptr && none != nullptr);
  EXPECT_NE(full->GetNormalImage().find("Normal_good"), std::string::npos);
  EXPECT_NE(loss->GetNormalImage().find("Normal_bad"), std::string::npos);
  EXPECT_NE(none->GetNormalImage().find("Normal_undone"), std::string::npos);
  // An answer item without media shows none of the step controls and waits.
  EXPECT_FALSE(Shown("PlayBtn"));
  EXPECT_FALSE(Shown("btnReplayMedia"));
  EXPECT_TRUE(Shown("NextItemBtn"));
  EXPECT_FALSE(Shown("PrevItemBtn"));
}

// A spoken section of three items, each with a recording: one item, three tasks, "第一题".
TEST_F(ListenItemTest, SpokenSectionIsOneItemWithATaskPerRecording) {
  AddPaper("L1");
  AddSection(1);
  for (int n = 1; n <= 3; ++n) AddItem(1, n, "topic", {{"action.record", 5, "r"}});
  ASSERT_NE(OpenListen(), nullptr);
  ASSERT_EQ(wnd_->ItemCount(), 1);
  EXPECT_EQ(wnd_->Section(1)->Tasks.size(), 3u);
  EXPECT_EQ(wnd_->Steps(1)->Count(), 3);
  ASSERT_NE(Node(1), nullptr);
  EXPECT_EQ(std::string(Node(1)->GetText()), "第一题");
  EXPECT_EQ(wnd_->CurrentIndex(), 1);
}

TEST_F(ListenItemTest, EveryItemScoredKeepsTheFirstAndStarsFollowTheScore) {
  AddPaper("L1");
  AddSection(1);
  AddItem(1, 1, "read_sentence", {{"wait", 5}}, 10);
  AddItem(1, 2, "read_sentence", {{"wait", 5}}, 10);
  AddScore(1, 11, 7.5, 10);
  AddScore(1, 12, 10, 10);
  ASSERT_NE(OpenListen(), nullptr);
  EXPECT_EQ(wnd_->CurrentIndex(), 1);
  EXPECT_NE(Node(1)->GetForeImage().find("star_7.png"), std::string::npos) << Node(1)->GetForeImage();
  EXPECT_NE(Node(2)->GetForeImage().find("star_10.png"), std::string::npos);
  const struct {
    double score, full;
    long long want;
  } levels[] = {{7.5, 10, 7}, {-1, 10, 0}, {9.5, 10, 10}, {9.4, 10, 9}, {11, 10, 0}, {0.99, 10, 0}, {1, 0, 0}};
  for (const auto& l : levels) {
    EXPECT_EQ(CListenItemFrameWnd::GetScoreLevel(l.score, l.full), l.want) << l.score << "/" << l.full;
  }
}

TEST_F(ListenItemTest, ReadItemsRecordFiveSecondsForAWordAndTwentyOtherwise) {
  AddPaper("L1");
  AddSection(1);
  AddItem(1, 1, "read_word", {{"view.html", 0, "a.html"}});
  AddItem(1, 2, "read_sentence", {{"view.html", 0, "a.html"}});
  ASSERT_NE(OpenListen(), nullptr);
  for (int n : {1, 2}) {
    wnd_->MakeReadSteps(n);
    ItemCursor* steps = wnd_->Steps(n);
    ASSERT_EQ(steps->Count(), 4);
    steps->SeekLast();
    const ItemCtrlInfo record = steps->GetCurrent();
    EXPECT_EQ(record.PlayType, "action.record");
    EXPECT_EQ(record.PlayTime, n == 1 ? 5 : 20);
    EXPECT_EQ(record.PlayHint, "点击提交录音");
    EXPECT_EQ(record.PublishID, wnd_->Section(n)->ItemPubID);
    EXPECT_EQ(record.FileName, wnd_->Section(n)->ItemPubID);  // the recording's name
    steps->MovePrev();
    EXPECT_EQ(steps->GetCurrent().FileParams, "record");
    steps->Rewind();
  }
}

// The section selector's choice: the window opens at the first item of that section type, not at
// the first unscored item.
TEST_F(ListenItemTest, ASectionTypeOpensAtItsFirstItem) {
  AddPaper("L1");
  AddSection(1);
  for (int n = 1; n <= 2; ++n) AddItem(1, n, "choose", {{"view.html", 0, "c.html"}}, 1);
  AddSection(2);
  for (int n = 1; n <= 2; ++n) AddItem(2, n, "choose", {{"view.html", 0, "c.html"}}, 1);
  CBaseOpr::execSql("update Section set SecTypeID = SecID + 40");
  const FrameArgs args = FrameArgs::Of(CString("L1"), CString("0"), CString(), CString(), false, false, 1, 42);
  EXPECT_EQ(CListenItemFrameWnd::RequestOf(args).sectionType, 42);
  ASSERT_NE(OpenWindow(CListenItemFrameWnd::WindowTitle(), "L1", "Listen paper",
                       [&args](TestListenWnd& w) { w.SetOpenRequest(CListenItemFrameWnd::RequestOf(args)); }),
            nullptr);
  EXPECT_EQ(wnd_->CurrentIndex(), 3);
}

// The recording's level reaches the window: in silence its blink shows the stop button (the
// recording's submit), while a voice is heard the blinking picture (the level was dropped, so the
// picture stayed and no recording could be submitted before its time was up).
TEST_F(ListenItemTest, TheRecordingLevelSwitchesBetweenTheStopButtonAndTheBlinkingPicture) {
  AddPaper("L1");
  AddSection(1, "choose", {{"view.html", 0, "c.html"}});
  ASSERT_NE(OpenListen(), nullptr);
  const HWND hwnd = wnd_->GetHWND();
  const struct {
    WPARAM level;
    bool voice;
  } cases[] = {{0, false}, {500, true}, {60, false}};
  for (const auto& c : cases) {
    ::SendMessage(hwnd, WM_MIC_LEVEL, c.level, 0);
    // Past a running blink of the picture (eleven ticks) to the next choice.
    for (int tick = 0; tick < 13; ++tick) ::SendMessage(hwnd, WM_TIMER, itemtimer::kRecordBlink, 0);
    EXPECT_EQ(Shown("RecordStopGif"), c.voice) << c.level;
    EXPECT_EQ(Shown("RecordStopBtn"), !c.voice) << c.level;
  }
}

TEST_F(ListenItemTest, ATreeNodeNamingNoItemIsIgnored) {
  AddPaper("L1");
  AddSection(1, "choose", {{"view.html", 0, "c.html"}});
  AddSection(2, "choose", {{"view.html", 0, "c.html"}});
  ASSERT_NE(OpenListen(), nullptr);
  SelectNode("TreeChild_2");
  EXPECT_EQ(wnd_->CurrentIndex(), 2);
  for (const char* name : {"TreeChild_0", "TreeChild_3", "TreeChild_x"}) {
    SelectNode(name);
    EXPECT_EQ(wnd_->CurrentIndex(), 2) << name;
  }
  EXPECT_NE(Log().find("names no item"), std::string::npos);
}

// Count-downs of an oral item (it starts by itself): n seconds shown down to 00:00, the step
// ends on the next tick; an empty hint counts with "等待"; 90 s shows 01:30; pause and resume.
TEST_F(ListenItemTest, CountDownsPauseAndResume) {
  AddPaper("L1");
  AddSection(1, "topic", {{"view.html", 2, "a.html", "看"}, {"wait", 90}, {"wait", 3}});
  ASSERT_NE(OpenListen(), nullptr);
  EXPECT_TRUE(wnd_->Stepping());
  EXPECT_EQ(Text("StatusTxt"), "看 00:02");
  EXPECT_FALSE(Enabled("NextQuestionItemBtn"));  // the question buttons wait a second
  for (const char* want : {"看 00:01", "看 00:00"}) {
    Second();
    EXPECT_EQ(Text("StatusTxt"), want);
    EXPECT_EQ(wnd_->StepIndex(), 0);
  }
  EXPECT_FALSE(Enabled("NextQuestionItemBtn"));  // only a recording step brings them back
  Second();
  EXPECT_EQ(wnd_->StepIndex(), 1);
  EXPECT_EQ(Text("StatusTxt"), "等待 01:30");
  Click("StopBtn");
  EXPECT_EQ(Text("StatusTxt"), "暂停中");
  EXPECT_TRUE(Shown("PlayBtn"));
  Second();
  Click("PlayBtn");  // resumes, does not restart
  EXPECT_EQ(wnd_->StepIndex(), 1);
  EXPECT_TRUE(Shown("StopBtn"));
  Second();
  EXPECT_EQ(Text("StatusTxt"), "等待 01:29");
}

// Steps that run at once: a page without a time, scripts that run nothing, a step of an unknown
// type, an audio step without a time whose file is missing; a pause of an answer item shows no
// button and waits.
TEST_F(ListenItemTest, StepsThatMoveOnAndAPauseThatWaits) {
  AddPaper("L1");
  AddSection(1, "topic",
             {{"view.html", 0, "a.html"}, {"script", 0, "alert('x')"}, {"script", 0, "viewpng('#fff')"},
              {"unknown", 0}, {"file.audio", 0, "missing.wav"}, {"wait", 4}});
  AddSection(2, "choose", {{"pause", 0, "", "", "", "", "play"}, {"wait", 4}});
  ASSERT_NE(OpenListen(), nullptr);
  EXPECT_EQ(wnd_->StepIndex(), 5);
  EXPECT_EQ(Text("StatusTxt"), "等待 00:04");
  EXPECT_FALSE(wnd_->Ran("alert"));
  EXPECT_TRUE(wnd_->Ran("setBackgroundColor"));
  SelectNode("TreeChild_2");
  WithClockMoving([this] { wnd_->PlayCurrentStep(); });
  EXPECT_EQ(wnd_->StepIndex(), 0);
  EXPECT_FALSE(Shown("btnStartToPlay"));
  Second();
  EXPECT_EQ(wnd_->StepIndex(), 0);
}

TEST_F(ListenItemTest, RecordingLevelAndTheSynchronisedVideo) {
  const std::int16_t loud[] = {100, -32768, 5};
  const std::int16_t top[] = {32767};
  EXPECT_EQ(CListenItemFrameWnd::RecordLevel(loud, 3), 500u);
  EXPECT_EQ(CListenItemFrameWnd::RecordLevel(top, 1), 499u);
  EXPECT_EQ(CListenItemFrameWnd::RecordLevel(nullptr, 0), 0u);

  AddPaper("L1");
  AddSection(1, "topic", {{"file.video", 0, "v.wav", "", "1"}, {"action.record", 5, "r1"}});
  std::filesystem::create_directories(dir_ + "/Paper/L1/material");
  std::ofstream(dir_ + "/Paper/L1/material/v.wav", std::ios::binary) << itemtest::SilentWav(3000);
  StartEngineWindow();
  ASSERT_NE(OpenListen(), nullptr);
  // The open settles and the video goes on under the recording: two delayed tasks.
  ASSERT_TRUE(PumpUntil([this] {
    WithClockMoving([this] { harness_->Advance(100); });
    return wnd_->StepIndex() == 1;
  }));
  EXPECT_EQ(Text("StatusTxt"), "录音中");
  EXPECT_FALSE(wnd_->CountingDown());
  EXPECT_TRUE(Shown("RecordStopBtn") || Shown("RecordStopGif"));
  EXPECT_TRUE(Shown("VedioPlayer"));
  // The video has the panel in the page's place.
  Pump();
  EXPECT_TRUE(Shown("UnderBrowserLayout"));
  EXPECT_FALSE(Shown("MainFrame"));
  EXPECT_GE(Height("VedioPlayer"), Height("MainContentPanel") - 8);
  WithClockMoving([this] { wnd_->StopPlayback(); });
  EXPECT_TRUE(Shown("VedioPlayer"));  // the step is the recording: the video control stays
}

// The page has the whole panel under the title (the box under it, which stretches, took half:
// an empty box under the page, framed in the score's colour on a result).
TEST_F(ListenItemTest, ThePageHasTheWholePanel) {
  AddPaper("L1");
  AddSection(1);
  AddItem(1, 1, "read_sentence", {{"wait", 5}}, 10);
  AddItem(1, 2, "read_sentence", {{"wait", 5}}, 10);
  AddScore(1, 11, 7.5, 10);
  ASSERT_NE(OpenListen(), nullptr);
  Pump();
  const int panel = Height("MainContentPanel");
  ASSERT_GT(panel, 300);
  EXPECT_FALSE(Shown("UnderBrowserLayout"));
  EXPECT_TRUE(Shown("MainFrame"));
  EXPECT_GE(Height("CefContent"), panel - 8) << "the page fills the panel (its border aside)";
}

// Three failing tries, a second apart: the warning and the item shown again from its start.
TEST_F(ListenItemTest, AVideoThatNeverOpensShowsTheItemAgain) {
  AddPaper("L1");
  AddSection(1, "topic", {{"file.video", 5, "missing.mp4"}, {"wait", 5}});
  ASSERT_NE(OpenListen(), nullptr);
  EXPECT_EQ(Warnings("视频播放失败"), 0);
  const std::uint64_t start = harness_->Clock().NowMs();
  ASSERT_TRUE(PumpUntil([this] {
    WithClockMoving([this] { harness_->Advance(100); });
    return Warnings("视频播放失败") == 1;
  }));
  EXPECT_GE(harness_->Clock().NowMs() - start, 2000u);  // two pauses of a second between the tries
  EXPECT_EQ(wnd_->StepIndex(), 0);
  EXPECT_NE(Log().find("[Retry=3]"), std::string::npos);
}

// A choice answer: the node's state, the result view and the next item a second later; a wrong
// answer stays; the last item never moves on.
TEST_F(ListenItemTest, ChoiceAnswersMarkTheNodeAndMoveOn) {
  AddPaper("L1");
  AddSection(1);
  AddItem(1, 1, "choose", {{"view.html", 0, "c.html"}}, 1);
  AddItem(1, 2, "choose", {{"view.html", 0, "c.html"}}, 1);
  ASSERT_NE(OpenListen(), nullptr);
  ::PostMessage(wnd_->GetHWND(), WM_LISTEN_CHOICES_SCORED, reinterpret_cast<WPARAM>(new bool(false)), 0);
  Pump();
  EXPECT_NE(dynamic_cast<DuiLib::COptionUI*>(Node(1))->GetNormalImage().find("Normal_bad"), std::string::npos);
  // The answer sound, then the result view once the redo message marked the result ready.
  ASSERT_GE(wnd_->seams.size(), 2u);
  EXPECT_EQ(wnd_->seams[wnd_->seams.size() - 2], "PlayAnswerSound(0)");
  EXPECT_EQ(wnd_->seams.back(), "ShowChoiceResult(1)");
  Second();
  EXPECT_EQ(wnd_->CurrentIndex(), 1);
  ::PostMessage(wnd_->GetHWND(), WM_LISTEN_CHOICES_SCORED, reinterpret_cast<WPARAM>(new bool(true)), 0);
  Pump();
  Second();
  EXPECT_EQ(wnd_->CurrentIndex(), 2);
  ::PostMessage(wnd_->GetHWND(), WM_LISTEN_CHOICES_SCORED, reinterpret_cast<WPARAM>(new bool(true)), 0);
  Pump();
  Second();
  EXPECT_EQ(wnd_->CurrentIndex(), 2);
  ::PostMessage(wnd_->GetHWND(), WM_LISTEN_CHOICES_SCORED, 0, 0);  // no answer: nothing more
  Pump();
}

TEST_F(ListenItemTest, ReplayMediaAndTheMediaButtons) {
  AddPaper("L1");
  AddSection(1, "choose", {{"file.video", 5, "v.mp4"}, {"view.html", 0, "c.html"}});
  ASSERT_NE(OpenListen(), nullptr);
  EXPECT_EQ(wnd_->StepKind(), 1);
  // The window pressed "btnReplayMedia" itself: a video reloads nothing, the media mode is 4.
  EXPECT_EQ(wnd_->GetMediaMode(), 4);
  EXPECT_TRUE(Shown("btnPauseMedia"));
  EXPECT_EQ(Text("StatusTxt"), "暂停");
  // The step buttons are icons: the status line beside them names what they do, and the panel
  // never reads "暂停 暂停".
  EXPECT_NE(Text("btnPauseMedia"), Text("StatusTxt"));
  Click("btnPauseMedia");
  EXPECT_TRUE(Shown("btnGoOnMedia"));
  EXPECT_EQ(Text("StatusTxt"), "继续");
  EXPECT_NE(Text("btnGoOnMedia"), Text("StatusTxt"));
  Click("btnGoOnMedia");
  EXPECT_TRUE(Shown("btnPauseMedia"));
}

// Redo: refused for a scored item of an exam homework and for an overtime-locked homework; never
// refused for the lock without a homework. Locked items open in their result view.
TEST_F(ListenItemTest, RedoRefusalsAndLockedItems) {
  AddPaper("L1");
  AddSection(1, "choose", {{"view.html", 0, "c.html"}}, 1);
  AddScore(1, 11, 1, 1);
  CBaseOpr::execSql("insert into homeworklist(HomeworkID, Exam, Overtime) values ('HE', 1, 0)");
  CBaseOpr::execSql("insert into homeworklist(HomeworkID, Exam, Overtime) values ('HL', 0, 1)");
  const struct {
    const char* homework;
    const char* warning;
  } cases[] = {{"HE", "不可重复练习哦"}, {"HL", "作业已经补交, 不可重复练习"}, {"0", nullptr}, {"", nullptr}};
  for (const auto& c : cases) {
    ASSERT_NE(OpenListen(c.homework), nullptr) << c.homework;
    factory_.calls.clear();
    EXPECT_EQ(wnd_->ItemLocked(), c.warning != nullptr) << c.homework;
    wnd_->seams.clear();
    Click("btnRePratice");
    if (c.warning != nullptr) {
      EXPECT_EQ(Warnings(c.warning), 1) << c.homework;
      EXPECT_TRUE(wnd_->seams.empty());
    } else {
      EXPECT_EQ(Warnings("不可重复练习哦") + Warnings("作业已经补交, 不可重复练习"), 0) << c.homework;
    }
    CloseWindow();
  }
}

TEST_F(ListenItemTest, HistoryButtonsReviewModeAndCheckAnswers) {
  AddPaper("L1");
  AddSection(1, "check_answers", {{"view.html", 0, "c.html"}}, 1);
  AddScore(1, 11, 1, 1);
  ASSERT_NE(OpenListen("0", true), nullptr);
  EXPECT_TRUE(wnd_->seams.empty());
  ASSERT_TRUE(PumpUntil([this] {
    WithClockMoving([this] { harness_->Advance(100); });
    return !wnd_->seams.empty();
  }));
  EXPECT_EQ(wnd_->seams.front(), "ShowChoiceResult(0)");
  EXPECT_FALSE(wnd_->Stepping());
  CloseWindow();

  ASSERT_NE(OpenListen(), nullptr);
  EXPECT_FALSE(Shown("NextItemBtn"));  // "check_answers" shows no next item
  wnd_->seams.clear();
  Click("HistoryScoreBtn");
  // Once: the base's own showing of the result view never runs.
  ASSERT_EQ(wnd_->seams.size(), 1u);
  EXPECT_EQ(wnd_->seams[0], "ShowChoiceResult(0)");
}

// The recording's end with stream scoring off: one "domark" to the engine host, without
// "receiver", its id the task id, the window's title as sender; route mode 2 sends the region of
// "EnginePEXA" (the account's engine area) to the same host.
TEST_F(ListenItemTest, RecordingEndSendsTheDomarkToTheEngineHost) {
  AddPaper("L1");
  AddSection(1, "read_word", {{"action.record", 9, "r1"}, {"wait", 9}});
  // The account's active item in the rows the window's services carry.
  SignedInSessionRecord session;
  ResourceRows rows(&session);
  ResourceRow account;
  account.ID = "item1";
  account.EngineArea = "guangdong";
  rows.SetCurrentUserInfo(account);
  services_.accounts.rows = &rows;
  services_.requests.rows = &rows;
  services_.scores.requests.rows = &rows;
  for (int route : {0, 2}) {
    scoreRoute_.SetEngineRoute(route);
    engineGot_.clear();
    StartEngineWindow();
    ASSERT_NE(OpenListen(), nullptr);
    ASSERT_EQ(wnd_->CurrentStep().PlayType, "action.record");
    EXPECT_TRUE(wnd_->RecordedInItem());
    Second();
    EXPECT_TRUE(Enabled("NextQuestionItemBtn"));  // a recording step brings them back
    Click("RecordStopBtn");
    const auto sent = Domarks();
    ASSERT_EQ(sent.size(), 1u) << route;
    EXPECT_EQ(sent[0].id, std::string(wnd_->CurrentTaskId().GetString()));
    EXPECT_EQ(sent[0].id.rfind("SCORE_", 0), 0u);
    EXPECT_EQ(sent[0].sender, std::string(CListenItemFrameWnd::WindowTitle().GetString()));
    EXPECT_EQ(sent[0].category, "read_word");
    EXPECT_EQ(sent[0].region, route == 2 ? "guangdong" : "") << route;
    EXPECT_EQ(wnd_->TaskPubId(), wnd_->Section(1)->ItemPubID);
    cJSON* task = cJSON_Parse(engineGot_.back().c_str());
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(cJSON_GetObjectItem(task, "receiver"), nullptr);
    cJSON_Delete(task);
    EXPECT_NE(engineGot_.back().find("\n"), std::string::npos);  // pretty-printed
    EXPECT_EQ(wnd_->StepIndex(), 1);
    CloseWindow();
    ::DestroyWindow(engine_);
    engine_ = nullptr;
  }
  EXPECT_EQ(wnd_, nullptr);
  services_.accounts.rows = &resourceRows_;
  services_.requests.rows = &resourceRows_;
  services_.scores.requests.rows = &resourceRows_;
}

// The last step: "正在评分中...", the tree locked, and at the wait's end (stream scoring off) the
// stream route is switched on and the recording scored again; then the failure warning and the
// item again.
TEST_F(ListenItemTest, ResultWaitRunsOutTwice) {
  AddPaper("L1");
  AddSection(1, "topic", {{"action.record", 1, "r1"}});
  ASSERT_NE(OpenListen(), nullptr);
  Second();
  Second();
  EXPECT_TRUE(wnd_->WaitingResults());
  EXPECT_EQ(Text("StatusTxt"), "正在评分中...");
  scoreRoute_.SetStreamEngineOn(false);  // the cloud route: its finish needs no server
  WithClockMoving([this] {
    harness_->Advance(120000, 1000);
    Pump();
  });
  EXPECT_TRUE(scoreRoute_.StreamScoreOn());
  EXPECT_TRUE(wnd_->WaitingResults());
  WithClockMoving([this] {
    harness_->Advance(120000, 1000);
    Pump();
  });
  EXPECT_EQ(Warnings("评分失败, 请检查评分服务及网络"), 1);
  EXPECT_FALSE(wnd_->WaitingResults());
  scoreRoute_.SetStreamScoreOn(false);
}

// The recording's end with stream scoring on: the stream route stops the busy stream and its
// result comes back to the window as "resultmark"; the cloud route finishes the cloud stream
// task, whose result comes back the same way. Nothing goes to the engine host.
class ListenRouteTest : public ListenItemTest {
 protected:
  void SetUp() override {
    ListenItemTest::SetUp();
    ASSERT_TRUE(server_.Start());
    route_test::UseLoopbackStream(server_.port());
    config_.Update([&](ProgramConfig& c) { c.dataFolder = (dir_ + "/data").c_str(); });
    AddPaper("L1");
    // A recording long enough that only the stop button ends it while the clock runs freely.
    AddSection(1, "read_word", {{"action.record", 600, "r1"}, {"wait", 9}});
    StartEngineWindow();
    services_.scores.cloud = &cloud_;
  }
  void TearDown() override {
    CloseWindow();
    lgr::LogoutStreamScore();
    cloud_.Uninit();
    EXPECT_TRUE(cloud_.Handler().WaitLoopEnded());
    cloud_.Tasks().ResetForTest();
    scoreRoute_.SetStreamScoreOn(false);
    scoreRoute_.SetStreamEngineOn(false);
    server_.Stop();
    livegrade::SetStreamSettings(livegrade::StreamSettings{});
    ListenItemTest::TearDown();
  }
  // Pumps with the clock running freely until pred holds (at most 60 s of real time).
  template <class P>
  bool PumpRunning(P pred) {
    bool ok = false;
    WithClockRunning(
        [&] {
          const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
          while (!(ok = pred()) && std::chrono::steady_clock::now() < end) {
            Pump();
            usleep(2000);
          }
        },
        30000);
    return ok;
  }
  bool GotResultMark() const {
    for (const std::string& text : wnd_->copies) {
      if (text.find("resultmark") != std::string::npos &&
          text.find(wnd_->CurrentTaskId().GetString()) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  // The reply of the current task stored as a result: its attempt logged, its score row (module
  // "Listen") and its upload row.
  void ExpectStored() {
    EXPECT_GE(CBaseOpr::getFirstFieldAsInt("select count(*) from MarkLog"), 1);
    EXPECT_EQ(CBaseOpr::getFirstFieldAsInt("select count(*) from HistoryScore where ItemID = 11"), 1);
    EXPECT_EQ(CBaseOpr::getFirstFieldAsInt("select count(*) from RecDataForUpload"), 1);
    EXPECT_EQ(wnd_->ResultCount(), 1);
  }

  streamserver::FakeStreamServer server_;
  fakevcs::FakeVcs sdk_;  // outlives the cloud task loop
  // The test's cloud route facade over the rows of the window's services (none: an empty set),
  // which the window reaches through its score services.
  CAICloudEngine cloud_{ResourceRows::Of(services_)};
};

TEST_F(ListenRouteTest, BusyStreamIsStoppedAndItsResultReachesTheWindow) {
  streamserver::FinalResult final;
  final.score = 4.0f;
  final.xml = "<?xml version=\"1.0\"?><xml_result><read_word version=\"7.1\"><rec_paper><read_word "
              "total_score=\"4\"/></rec_paper></read_word></xml_result>";
  server_.SetFinalResult(final);
  // The item's ppr file: without it the stream start is refused.
  const CString ppr = AppPaths::GetPprPath(config_.Get().dataFolder, "L1", 11, services_.tables);
  const std::string pprPath = win::ResolvePath(ppr.str());
  std::filesystem::create_directories(std::filesystem::path(pprPath).parent_path());
  std::ofstream(pprPath, std::ios::binary) << "paper";
  scoreRoute_.SetStreamScoreOn(true);
  scoreRoute_.SetStreamEngineOn(true);
  ASSERT_EQ(lgr::LoginStreamScore(true, "u1", "6.5", "mac", false), 1);
  ASSERT_NE(OpenListen(), nullptr);
  ASSERT_EQ(wnd_->CurrentStep().PlayType, "action.record");
  auto audioSent = [this] {
    std::size_t audio = 0;
    for (const auto& f : server_.Frames()) audio += f.body.size();
    return audio;
  };
  ASSERT_TRUE(PumpRunning([&] { return lgr::IsStreamScoreBusy() && audioSent() > 3200; }))
      << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
  Click("RecordStopBtn");
  ASSERT_TRUE(PumpRunning([this] { return GotResultMark(); }))
      << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
  EXPECT_EQ(Log().find("Send task to engine(online file)"), std::string::npos);
  EXPECT_TRUE(Domarks().empty());
  ExpectStored();
}

TEST_F(ListenRouteTest, CloudStreamTaskIsFinishedAndItsResultReachesTheWindow) {
  sdk_.Install();
  sdk_.SetResultXml(R"(<?xml version="1.0"?><xml_result><read_word version="7.1"><rec_paper>)"
                    R"(<read_word total_score="4.5"></read_word></rec_paper></read_word></xml_result>)");
  scoreRoute_.SetStreamScoreOn(true);
  scoreRoute_.SetStreamEngineOn(false);
  // The recording's cloud resource: the item's key "<entity>_<order>" in the paper's resources.
  ASSERT_EQ(CBaseOpr::execSql("update Item set PublishID = 'E5_2' where ItemID = 11"), 1);
  ASSERT_EQ(CBaseOpr::execSql("update ItemCtrl set PublishID = 'E5_2'"), 2);  // both steps
  ASSERT_EQ(CBaseOpr::execSql("insert into PPRRes values('', 'E5', 2, 'RES-E5', 'read_word')"), 1);
  cloud_.Init(0);
  ASSERT_TRUE(cloud_.Handler().IsLoggedIn());
  ASSERT_NE(OpenListen("H3"), nullptr);
  ASSERT_EQ(wnd_->CurrentStep().PlayType, "action.record");
  ASSERT_TRUE(PumpRunning([this] { return sdk_.Audio("session-1").size() >= 3200; }))
      << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
  EXPECT_EQ(sdk_.Count("SessionEnd"), 0) << "the stream stays open while recording";
  Click("RecordStopBtn");
  ASSERT_TRUE(PumpRunning([this] { return GotResultMark(); }))
      << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
  ASSERT_EQ(sdk_.Calls("SessionBegin").size(), 1u);
  EXPECT_NE(sdk_.Calls("SessionBegin")[0].text.find("res_id=RES-E5"), std::string::npos);
  EXPECT_EQ(sdk_.Count("SessionEnd"), 1);
  EXPECT_EQ(cloud_.Tasks().ContextOf(wnd_->CurrentTaskId()), "H3") << "the homework filed under the task id";
  EXPECT_TRUE(Domarks().empty());
}

// The stream idle (its start refused: the item has no ppr file): the recording is scored as a
// file by the online scoring service, whose result comes back to the window as "resultmark".
TEST_F(ListenRouteTest, IdleStreamScoresTheRecordingAsAFile) {
  // The service side of the online file route: the signed web service, the object store on TLS
  // behind its policy address, and the scoring service's poll host.
  fake::HttpServer web;
  ASSERT_TRUE(web.Start());
  fake::SignedService service(web);
  CConfigTable::SetValueNow("System", "EnvType", "1");
  config_.requestBase.Set(service.BaseUrl().c_str());
  static const NetworkTest up([] { return true; });  // the network test the window's services carry
  services_.requests.network = &up;
  ResourceRow account;
  account.ID = "item-1";
  account.Account = "20001";
  resourceRows_.SetCurrentUserInfo(account);
  services_.requests.sendRequest = servertest::SignedSendOf(services_.requests);
  services_.scores.requests = services_.requests;  // the file scoring's "audio/mark"
  fake::HttpServer storeServer;
  storeServer.UseTls({"localhost"});
  ASSERT_TRUE(storeServer.Start());
  fake::ObjectStore store(storeServer);
  store.RequireCredentials("id-1", "store-secret");
  HttpClient::SetCaFile(storeServer.CertificateFile());
  const CString policyAddress(web.Url("/oss/config").c_str());
  config_.Update([&policyAddress](ProgramConfig& c) {
    c.ossName = policyAddress;
    c.hosts.objectStoreDomain = "localhost";
  });
  services_.requests.config = &config_;
  services_.scores.requests = services_.requests;  // the upload's object-store address
  const std::string policy = store.PolicyJson("rec/", "https://localhost:" + std::to_string(storeServer.Port()) + "/oss");
  web.AddRoute("GET", "/oss/config", [policy](const fake::Request&) { return fake::Reply::Json(200, policy); });
  store.Script({fake::Reply::Json(200, R"({"upload_file_id":"U7","cdn":"http://cdn.test/r/a.wav.ogg"})")});
  fake::OnlineScoreService online(service, web);
  const CString poll = online.PollHost().c_str();  // the run's poll hosts, the fake service's
  config_.Update([&poll](ProgramConfig& c) { c.hosts.onlineScorePollTestHost = c.hosts.onlineScorePollHost = poll; });
  online.ScriptPolls({R"({"code":1,"data":""})", fake::OnlineScoreService::FinishedReply(0, 4.03, "")});

  scoreRoute_.SetStreamScoreOn(true);
  scoreRoute_.SetStreamEngineOn(true);
  ASSERT_EQ(lgr::LoginStreamScore(true, "u1", "6.5", "mac", false), 1);
  ASSERT_NE(OpenListen(), nullptr);
  ASSERT_EQ(wnd_->CurrentStep().PlayType, "action.record");
  ASSERT_TRUE(WaitForMicContent(32000));
  Click("RecordStopBtn");
  const bool got = PumpRunning([this] { return GotResultMark(); });
  const std::string log = Log();
  EXPECT_TRUE(WaitScoringJobs());
  config_.Update([](ProgramConfig& c) {
    c.ossName.Empty();
    c.hosts.objectStoreDomain = kDefaultObjectStoreDomain;
  });
  HttpClient::SetCaFile("");
  ASSERT_TRUE(got) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
  EXPECT_NE(log.find("Send task to engine(online file)"), std::string::npos);
  ASSERT_EQ(online.Marks().size(), 1u);
  EXPECT_EQ(online.Marks()[0].Param("practice"), "1");  // the engine host's type
  EXPECT_TRUE(Domarks().empty());
  ExpectStored();
  storeServer.Stop();
  web.Stop();
}

// The second-format listening papers of the fixture, imported as a download leaves them (the
// packages from a file host of the test, read and stored by the download manager).
class ListenV2Test : public ListenItemTest {
 protected:
  void SetUp() override {
    ListenItemTest::SetUp();
    config_.Update([&](ProgramConfig& c) { c.dataFolder = (dir_ + "/data").c_str(); });
    media_.mp3 = espeak_fixture::read_bytes(espeak_fixture::list_dir("listen_paper") / "listen_material.mp3");
    media_.mp4 = espeak_fixture::read_bytes(espeak_fixture::list_dir("listen_paper") / "listen_video.mp4");
    ASSERT_FALSE(media_.mp3.empty() || media_.mp4.empty()) << "the listening material was not encoded";
  }
  void TearDown() override {
    CloseWindow();
    GetPaperDownloadMgr().ClearAcquiredPapers();
    ListenItemTest::TearDown();
  }
  void Import(const paperfix::V2Paper& paper, const char* pubNo) {
    ResourceDetailRow row;
    row.ResID = "res1";
    row.PaperPubNo = pubNo;
    row.PaperName = "V2 listening";
    row.Type = "5";
    row.Column = "Unit 1";
    ASSERT_TRUE(import_.Import(paper, row, config_)) << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
  }
  int ItemIdOf(const char* publishId) {
    return CBaseOpr::getFirstFieldAsInt(
        (std::string("select ItemID from Item where PublishID = '") + publishId + "'").c_str());
  }
  paperfix::ListenMedia media_;
  v2test::ServedImport import_;
};

// With its steps file: the choice item shows the steps' item view and, without material of its
// own, none of the step controls; the spoken item's synchronised video runs under its recording
// ("录音中"); the other spoken item plays its MP3 material to the end before its recording.
TEST_F(ListenV2Test, PaperWithItsStepsFilePlaysItemViewsVideoAndAudio) {
  ASSERT_NO_FATAL_FAILURE(Import(paperfix::ListenPaperV2(media_), "7401"));
  ASSERT_NE(OpenListen("0", false, "7401"), nullptr);
  ASSERT_EQ(wnd_->ItemCount(), 3);
  EXPECT_EQ(wnd_->Section(1)->Category, "choose");
  EXPECT_EQ(wnd_->Section(2)->Category, "topic");
  EXPECT_EQ(wnd_->Section(3)->Tasks.size(), 1u);
  EXPECT_TRUE(wnd_->Ran("setData({\"title\":\"Where is Tom going?\"}")) << (wnd_->scripts.empty() ? "" : wnd_->scripts[0]);
  bool itemView = false;
  for (const std::string& url : wnd_->loads) itemView |= url.find("pc-listen.html") != std::string::npos;
  EXPECT_TRUE(itemView);
  EXPECT_FALSE(Shown("btnReplayMedia"));
  EXPECT_TRUE(Shown("NextItemBtn"));

  // The video goes on under the recording.
  SelectNode("TreeChild_2");
  ASSERT_TRUE(PumpUntil([this] {
    WithClockMoving([this] { harness_->Advance(100); });
    return wnd_->CurrentStep().PlayType == "action.record";
  }));
  EXPECT_EQ(Text("StatusTxt"), "录音中");
  EXPECT_TRUE(Shown("VedioPlayer"));
  const CString ppr = wnd_->Section(2)->Tasks.begin()->second->pprPath;
  EXPECT_EQ(testutil::ReadText(win::ResolvePath(ppr.str())), "ppr of LT1") << ppr.GetString();

  // The MP3 question plays to its end; the recording counts down.
  SelectNode("TreeChild_3");
  ASSERT_TRUE(PumpUntil([this] { return wnd_->CurrentStep().PlayType == "action.record"; }))
      << "the MP3 material did not play to its end: " << wnd_->CurrentStep().PlayType.GetString();
  EXPECT_EQ(Text("StatusTxt"), "请回答 00:03");
}

// Without a steps file the items are read from their rows with their stored scores; a read_word
// item records 5 s, a read_sentence item 20 s; a read item shows its content's listen view and
// plays its MP3 material before the pause for the recording.
TEST_F(ListenV2Test, PaperWithoutStepsFileReadsItsRowsWithTheirScores) {
  ASSERT_NO_FATAL_FAILURE(Import(paperfix::ListenPaperV2Plain(media_), "7402"));
  ASSERT_FALSE(GetPaperDownloadMgr().GetReader("7402")->HasCtrlSteps());
  const int sentence = ItemIdOf("LS1_1");
  ASSERT_NE(sentence, 0);
  CBaseOpr::execSql(("insert into historyscore(PaperID, SecID, ItemID, Score, MaxScore) select PaperID, SecID, "
                     "ItemID, 3.5, 5 from Item where ItemID = " + std::to_string(sentence))
                        .c_str());
  ASSERT_NE(OpenListen("0", false, "7402"), nullptr);
  ASSERT_EQ(wnd_->ItemCount(), 2);
  EXPECT_DOUBLE_EQ(wnd_->Section(1)->PointScore, -1);
  EXPECT_DOUBLE_EQ(wnd_->Section(2)->PointScore, 3.5);
  EXPECT_EQ(wnd_->CurrentIndex(), 1);  // the first unscored item
  for (int n : {1, 2}) {
    ItemCursor* steps = wnd_->Steps(n);
    ASSERT_EQ(steps->Count(), 4) << n;
    steps->SeekLast();
    EXPECT_EQ(steps->GetCurrent().PlayType, "action.record") << n;
    EXPECT_EQ(steps->GetCurrent().PlayTime, n == 1 ? 5 : 20);
  }
  SelectNode("TreeChild_1");
  bool listenView = false;
  for (const std::string& s : wnd_->scripts) listenView |= s.find("\"content\":\"weekend\"") != std::string::npos;
  EXPECT_TRUE(listenView);
  ASSERT_TRUE(PumpUntil([this] { return Shown("btnStartRecord"); })) << wnd_->CurrentStep().PlayType.GetString();
  Click("btnStartRecord");
  EXPECT_EQ(Text("StatusTxt"), "点击提交录音 00:05");
  // The recording is named after its item ("<real id>_<time>.wav"), as every recording of a
  // paper is.
  const PracticeItemInfo* item = wnd_->Section(1);
  ASSERT_EQ(item->Tasks.size(), 1u);
  const std::string file = item->Tasks.begin()->second->recordFile.str();
  EXPECT_EQ(file.rfind(item->ItemPubID.str() + "_", 0), 0u) << file;
  EXPECT_FALSE(item->ItemPubID.IsEmpty());
}

// The listening paper of the fixture imported; its read item played from the tree: the page, the
// espeak-ng material to its end, the pause for the recording, the recording of the fake
// microphone's espeak-ng answer through MicTap, and the "domark" at the scripted engine host.
TEST_F(ListenItemTest, ImportedPaperPlaysAReadItemToTheScriptedHost) {
  const std::vector<espeak_fixture::recording> speech = espeak_fixture::read_list("listen_paper");
  ASSERT_EQ(speech.size(), 2u) << "the espeak-ng list listen_paper was not made";
  ASSERT_TRUE(paperfix::Write(paperfix::ListenPaperV1("7301"), dir_ + "/pkg", dir_ + "/data"));
  config_.Update([&](ProgramConfig& c) { c.dataFolder = (dir_ + "/data").c_str(); });
  ASSERT_EQ(CPaperUtil::ImportAPaper((dir_ + "/data").c_str(), (dir_ + "/pkg").c_str(), "Paper", "L1", "L2", ""), 0)
      << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
  ASSERT_TRUE(paperfix::WriteListenPaperFiles(dir_ + "/Paper/7301", speech[0].wav));
  const std::string answer = dir_ + "/answer.wav";
  std::ofstream(answer, std::ios::binary) << speech[1].wav;
  winmm::FakeDevice mic;
  mic.wavPath = answer;
  mic.holdAfterContent = true;
  winmm::UseFakeDevice(mic);
  testutil::ScratchDir records("/tmp/vek-listen-marks-XXXXXX");
  const DWORD pid = itemtest::StartScriptedHost(records.path(), "0\t4.0\n");
  ASSERT_NE(pid, 0u);

  ASSERT_NE(OpenListen("0", false, "7301"), nullptr);
  ASSERT_EQ(wnd_->ItemCount(), 7);  // four choices, two read items, one spoken section
  EXPECT_EQ(wnd_->Section(7)->Tasks.size(), 3u);
  SelectNode("TreeChild_5");
  ASSERT_EQ(wnd_->Section(5)->ItemPubID, "R_1");
  // The page goes on at once; the material ends by itself on libVLC's dummy output.
  ASSERT_TRUE(PumpUntil([this] { return Shown("btnStartRecord"); }))
      << "stays on " << wnd_->CurrentStep().PlayType.GetString();
  bool pageLoaded = false;
  for (const std::string& url : wnd_->loads) pageLoaded |= url.find("\\7301\\R_1\\view\\view.html") != std::string::npos;
  EXPECT_TRUE(pageLoaded);
  Click("btnStartRecord");
  ASSERT_EQ(wnd_->CurrentStep().PlayType, "action.record");
  EXPECT_EQ(Text("StatusTxt"), "请朗读 00:03");
  ASSERT_TRUE(WaitForMicContent(speech[1].wav.size() - 44));
  for (int i = 0; i < 4; ++i) Second();
  // The host keeps what it got as "<name>.<pid>.copydata.<n>".
  std::string domark;
  ASSERT_TRUE(PumpUntil([&] {
    for (const auto& entry : std::filesystem::directory_iterator(records.path())) {
      if (entry.path().filename().string().find(".copydata.") == std::string::npos) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (text.find("domark") != std::string::npos) domark = text;
    }
    return !domark.empty();
  }));
  // The host's "resultmark" is stored: the attempt, the score row, the upload row.
  EXPECT_TRUE(PumpUntil([] {
    return CBaseOpr::getFirstFieldAsInt("select count(*) from HistoryScore where ItemID in (select ItemID from Item "
                                        "where PublishID = 'R_1')") == 1;
  })) << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
  EXPECT_EQ(CBaseOpr::getFirstFieldAsInt("select count(*) from MarkLog"), 1);
  EXPECT_EQ(CBaseOpr::getFirstFieldAsInt("select count(*) from RecDataForUpload"), 1);
  itemtest::StopScriptedHost(pid);
  cJSON* task = cJSON_Parse(domark.c_str());
  ASSERT_NE(task, nullptr) << domark;
  EXPECT_STREQ(cJSON_GetObjectItem(task, "id")->valuestring, wnd_->CurrentTaskId().GetString());
  EXPECT_EQ(cJSON_GetObjectItem(task, "receiver"), nullptr);
  const cJSON* content = cJSON_GetObjectItem(task, "content");
  ASSERT_NE(content, nullptr);
  EXPECT_STREQ(cJSON_GetObjectItem(content, "category")->valuestring, "read_sentence");
  const std::string wav = cJSON_GetObjectItem(content, "wavefile")->valuestring;
  cJSON_Delete(task);
  std::uintmax_t recorded = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/userdata/record")) {
    if (entry.path().filename().string().rfind("R_1_", 0) == 0) recorded = std::filesystem::file_size(entry.path());
  }
  // The whole answer but the last part of a capture buffer (a tenth of a second), which the quiet
  // microphone never fills.
  EXPECT_GE(recorded + 3200, speech[1].wav.size()) << wav;
}

// Outside the simulation modes the opening asks the wrongbook which of the paper's entities are not
// open mistakes (on the pool); the list comes back as the window's candidates. The simulation
// modes ask nothing.
TEST_F(ListenItemTest, OpeningAsksTheWrongbookForThePapersEntities) {
  itemtest::WrongbookService wrongbook(R"({"entity":[{"id":"I11","is_mistake":1},{"id":"I12","is_mistake":0}]})");
  wrongbook.Fill(services_.requests);
  AddPaper("L1");
  AddSection(1);
  for (int n = 1; n <= 2; ++n) AddItem(1, n, "choose", {{"view.html", 0, "c.html"}}, 1);
  ASSERT_NE(OpenListen(), nullptr);
  EXPECT_TRUE(PumpUntil([&] { return !wnd_->m_wrongbook.Candidates().empty(); }));
  EXPECT_EQ(wnd_->m_wrongbook.Candidates(), std::vector<CString>{"I12"});
  ASSERT_EQ(wrongbook.Checks(), 1);
  EXPECT_EQ(wrongbook.LastEntities(), R"([{"id":"I11"},{"id":"I12"}])") << "the paper's entities";
  CloseWindow();
  ASSERT_NE(OpenListen("0", true), nullptr);
  Pump();
  EXPECT_EQ(wrongbook.Checks(), 1) << "the simulation modes ask nothing";
  CloseWindow();
}

}  // namespace listen_item_frame_test
