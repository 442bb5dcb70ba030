// The follow-reading practice page on the manual clock, on a copy of the built database with the
// test texts (a three-sentence dialogue and essay with their espeak-ng model recordings as MP3),
// the page's sounds as short wav files, libVLC on its dummy outputs, the engine host played by a
// test window that records each "domark" (the test answers it), and the recorder and the
// completion recorded.
#include "client/practice/follow/follow_item_frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "client/core/program_config.h"
#include "client/core/window_openers_front.h"
#include "client/core/homework_time.h"
#include "client/core/main_wnd_records.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/user_tables.h"
#include "tests/client/exam/testutil/scripted_host.h"
#include "tests/client/practice/follow/testutil/follow_frames.h"
#include "tests/client/practice/follow/testutil/follow_texts.h"
#include "tests/client/scoring/testutil/scoring_fixture.h"
#include "client/ui/frame_makers.h"
#include "tests/evalhost/testutil/peer.h"
#include "platform/dui/harness.h"
#include "platform/win/copydata.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

TEST(FollowItemComment, FileByPercentageAndWeakestDimension) {
  struct Case {
    double p, accuracy, integrity, fluency;
    const char* file;
  } cases[] = {
      {100, 5, 5, 5, "des4.mp3"}, {95, 5, 5, 5, "des4.mp3"},   {94.99, 5, 5, 5, "des3.mp3"}, {90, 5, 5, 5, "des3.mp3"},
      {80, 1, 2, 3, "des2.mp3"},  {79.9, 1, 2, 3, "des6.mp3"}, {50, 3, 2, 4, "des8.mp3"},    {50, 3, 4, 2, "des7.mp3"},
      {50, 3, 3, 3, "des6.mp3"},  // equal: accuracy first
      {50, 4, 3, 3, "des8.mp3"},  // integrity before fluency
      {0, 1, 1, 1, "des1.mp3"},   {100.5, 5, 5, 5, "des1.mp3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CFollowItemFrameWnd::CommentFile(c.p, c.accuracy, c.integrity, c.fluency), c.file) << c.p;
  }
}

class TestFollowPage : public CFollowItemFrameWnd {
 public:
  TestFollowPage(FollowItemRequest request, const JobServices& services, CHomeworkTime& homeworkTime,
                 const WindowOpeners& openers)
      : CFollowItemFrameWnd(std::move(request), services, homeworkTime, openers), openers(openers) {}
  using CFollowItemFrameWnd::Handler;
  std::vector<std::string> recordings;
  int completed = 0;
  bool realCompletion = false;
  int uploadWaitCode = 0;  // how the homework upload wait ends the loading window
  const WindowOpeners openers;  // the openers the page was handed: its loading window's
  std::vector<int> promptsEndedAtRecording;  // prompts played to their end when each recording began
  void Click(const char* name) {
    DuiLib::TNotifyUI msg;
    msg.sType = "click";
    msg.pSender = PaintManager().FindControl(name);
    ASSERT_NE(msg.pSender, nullptr) << name;
    Notify(msg);
  }
  bool Visible(const char* name) {
    DuiLib::CControlUI* c = PaintManager().FindControl(name);
    return c != nullptr && c->IsVisible();
  }
  std::string TextOf(const char* name) {
    DuiLib::CControlUI* c = PaintManager().FindControl(name);
    return c != nullptr ? std::string(c->GetText().GetData()) : std::string();
  }

 protected:
  void StartUploadWait(const CString&, int) override { openers.CloseLoading(uploadWaitCode); }
  bool StartRecorder(const CString& path) override {
    recordings.push_back(path.str());
    int ended = 0;
    for (const auto& o : OpenedMedia()) ended += o.path.ends_with("startrecord.mp3") && o.ended ? 1 : 0;
    promptsEndedAtRecording.push_back(ended);
    return true;
  }
  void StopRecorder() override {}
  void CompleteText() override {
    ++completed;
    if (realCompletion) CFollowItemFrameWnd::CompleteText();
  }
};

class FollowPageTest : public DbFixture {
 protected:
  void SetUp() override {
    scoring_test::PrivateRuntime();
    // The test's engine host lives in the private runtime folder, where no other process sends.
    engine_ = std::make_unique<evalhost_test::Peer>("RidiruVI");
    DbFixture::SetUp();
    DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    harness_ = std::make_unique<DuiLib::CUiHarness>();
    CMediaPlayer::SetInstanceArgumentsForTest({"--aout=adummy", "--vout=vdummy", "--no-video", "--quiet"});
    CMessageWindow::Instance();
    mainFn_ = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_PAPER_ROW_REFRESH) {
        char* copy = reinterpret_cast<char*>(w);
        posted_.push_back("1140 " + std::string(copy != nullptr ? copy : ""));
        delete[] copy;
        return 0;
      }
      if (m == WM_OPEN_FOLLOW_RESULT) {
        auto* r = reinterpret_cast<MainWndMsgParam*>(w);
        posted_.push_back("1207 " + r->id.str());
        delete r;
        delete reinterpret_cast<MainWndMsgExtra*>(l);
        return 0;
      }
      if (m == WM_OPEN_FOLLOW_STUDY || m == WM_OPEN_TEXT_LIST) {
        auto* r = reinterpret_cast<MainWndMsgParam*>(w);
        posted_.push_back(std::to_string(m) + " " + r->id.str() + " " + r->name.str() +
                          (r->closeCurrent ? " close" : ""));
        delete r;
        return 0;
      }
      if (m >= 1000 && m < 2000) posted_.push_back(std::to_string(m));
      return DefWindowProc(h, m, w, l);
    };
    main_ = wintest::MakeWindow(&mainFn_);
    mainWindow_.Set(main_);
    services_.scores.route = &scoreRoute_;
    services_.tables.homeworkScoreTables = &homeworkTables_;  // the run's switch (the database fixture's)
    config_.Update([this](ProgramConfig& c) { c.dataFolder = (dir_ + "/Data").c_str(); });
    services_.requests.config = &config_;  // the run's configuration (its data folder), as the start-up hands it
    services_.scores.requests.config = &config_;
    win::CreateDirectories(dir_ + "/Data/common/material");
    win::CreateDirectories(dir_ + "/userdata/xml");
    win::CreateDirectories(dir_ + "/userdata/record");
    for (const char* sound : {"startrecord.mp3", "correct.wav", "error.wav", "des1.mp3", "des2.mp3", "des3.mp3",
                              "des4.mp3", "des6.mp3", "des7.mp3", "des8.mp3"}) {
      win::WriteFileBytes(dir_ + "/Data/common/material/" + sound, itemtest::SilentWav(150));
    }
    for (followtest::InstalledFollowText* text : {&dialogue_, &essay_}) {
      *text = followtest::InstallFollowText(text == &dialogue_ ? paperfix::FollowDialogue() : paperfix::FollowEssay(),
                                            dir_ + "/Data");
      ASSERT_TRUE(text->ok) << "the build's espeak-ng list \"follow\" is missing";
      for (const std::string& sql : text->sql) Exec(sql);
    }
  }
  void TearDown() override {
    EXPECT_TRUE(frames_.Settled());
    if (page_ != nullptr && ::IsWindow(page_->GetHWND())) ::DestroyWindow(page_->GetHWND());
    harness_->PumpUntilIdle();
    DestroyWindow(main_);
    harness_->PumpUntilIdle();
    harness_.reset();
    DbFixture::TearDown();
  }
  void Open(const char* mode, bool realCompletion = false, const char* textId = "7102",
            const std::function<void(FollowItemRequest&)>& tweak = nullptr, int uploadWaitCode = 0) {
    CConfigTable::SetValueNow("User", "FollowType", mode);
    FollowItemRequest r;
    r.textId = textId;
    r.homeworkId = "0";
    r.requestText = "req";
    if (tweak) tweak(r);
    page_ = new TestFollowPage(r, services_, homeworkTime_, openers_);
    page_->realCompletion = realCompletion;
    page_->uploadWaitCode = uploadWaitCode;
    ASSERT_NE(page_->Create(nullptr, CFollowItemFrameWnd::WindowTitle().GetString(), WS_POPUP | WS_VISIBLE, 0, 0, 0,
                            1000, 680),
              nullptr);
    harness_->PumpUntilIdle();
  }
  void Close() {
    if (page_ != nullptr && ::IsWindow(page_->GetHWND())) ::DestroyWindow(page_->GetHWND());
    page_ = nullptr;
    harness_->PumpUntilIdle();
  }
  std::vector<std::string> Posted() {
    harness_->PumpUntilIdle();
    return posted_;
  }
  // Moves the clock in small steps (libVLC plays in real time) until pred holds; bounded.
  bool Until(const std::function<bool()>& pred) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > until) return false;
      harness_->Advance(10, 10);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // Answers the latest "domark" with the engine score.
  void Answer(const char* fs) {
    const evalhost_test::Received& r = engine_->received.back();
    const std::string reply = R"({"id":")" + r["id"] +
                              R"(","sender":"RidiruVI","task":"resultmark","content":{"msgcode":"0","category":"read_sentence","resultxml":"","resultfs":")" +
                              fs + R"(","wav_url":"","xml_url":""}})";
    win::SendCopyDataText(page_->GetHWND(), reply);
  }
  // Runs a sentence: segment, recording to its limit, the answer.
  bool Sentence(std::size_t n, const char* fs) {
    if (!Until([&] { return engine_->received.size() == n; })) return false;
    Answer(fs);
    return true;
  }
  int Played(const std::string& name) const {
    int count = 0;
    for (const auto& o : page_->OpenedMedia()) count += o.path.ends_with(name) ? 1 : 0;
    return count;
  }

  // The run's homework use-time keeper the pages are handed (it outlives them).
  CHomeworkTime homeworkTime_;
  std::unique_ptr<DuiLib::CUiHarness> harness_;
  followtest::FollowFrames frames_;
  // The run's main window's handle the pages read through their openers.
  MainWindowRecord mainWindow_;
  // The openers the pages are handed, over the recorder and the main window's record.
  WindowOpeners openers_{&frames_, &mainWindow_};
  TestFollowPage* page_ = nullptr;
  std::unique_ptr<evalhost_test::Peer> engine_;
  wintest::Handler mainFn_;
  HWND main_ = nullptr;
  std::vector<std::string> posted_;
  // The run's route record (its score-while-recording switch) the page's services point at.
  ScoreRouteRecord scoreRoute_;
  // The run's configuration a test points the page's request services at (its client settings).
  ProgramConfigRecord config_;
  JobServices services_;
  followtest::InstalledFollowText dialogue_;
  followtest::InstalledFollowText essay_;
};

TEST_F(FollowPageTest, TheMakerTakesTheOpenersValues) {
  // The maker keeps the services by reference: none, for the rest of the program.
  static const JobServices kNoServices;
  FrameMakers makers;
  CFollowItemFrameWnd::RegisterMaker(makers, kNoServices, homeworkTime_, openers_);
  const MadeFrame made = makers.Make(
      "CFollowItemFrameWnd", FrameArgs::Of(CString("7001"), CString("HW1"), CString("req"), CString("back"), true, true, 1));
  auto* page = dynamic_cast<CFollowItemFrameWnd*>(made.window);
  ASSERT_NE(page, nullptr);
  EXPECT_STREQ(page->GetWindowClassName(), "FollowItemFrameWnd");
  EXPECT_EQ(page->Request().textId, "7001");
  EXPECT_EQ(page->Request().homeworkId, "HW1");
  EXPECT_EQ(page->Request().requestText, "req");
  EXPECT_EQ(page->Request().returnTitle, "back");
  EXPECT_TRUE(page->Request().correction);
  EXPECT_TRUE(page->Request().extended);
  EXPECT_EQ(page->Request().correctionKind, 1);
  delete page;
}

TEST_F(FollowPageTest, ModeValuesOfTheConfigRow) {
  struct Case {
    const char* stored;
    int mode;
  } cases[] = {{"1", 1}, {"2", 2}, {"7", 1}, {"", 1}, {"2x", 1}};
  for (const Case& c : cases) {
    CConfigTable::SetValueNow("User", "FollowType", c.stored);
    EXPECT_EQ(CFollowItemFrameWnd::ReadMode(), c.mode) << c.stored;
  }
  Exec("delete from Config where Entry='FollowType'");
  EXPECT_EQ(CFollowItemFrameWnd::ReadMode(), 1);
  EXPECT_TRUE(CConfigTable::Exists("User", "FollowType"));  // created
}

TEST_F(FollowPageTest, SpeedModeRunsEverySentenceWithItsSegmentToTheCompletion) {
  Open("2");
  ASSERT_EQ(page_->Sentences().size(), 3u);
  EXPECT_EQ(page_->TextKind(), 0);  // the resource row's kind: a dialogue
  for (std::size_t n = 1; n <= 3; ++n) ASSERT_TRUE(Sentence(n, "4")) << n;
  ASSERT_TRUE(Until([&] { return page_->completed == 1; }));
  EXPECT_EQ(page_->recordings.size(), 3u);  // the other role's sentence is recorded too
  // Every model segment of the model recording, with its begin and stop time as the rows give
  // them, played to its stop time.
  std::vector<std::pair<std::int64_t, std::int64_t>> segments, expected;
  for (const auto& o : page_->OpenedMedia()) {
    if (o.begin >= 0) {
      EXPECT_TRUE(o.path.ends_with("\\7102\\material\\dialogue.mp3")) << o.path;
      segments.emplace_back(o.begin, o.stop);
    }
  }
  for (const auto& [begin, end] : dialogue_.track.times) {
    expected.emplace_back(static_cast<std::int64_t>(static_cast<float>(begin) * 1000),
                          static_cast<std::int64_t>(static_cast<float>(end) * 1000));
  }
  EXPECT_EQ(segments, expected);
  // The player's positions read back: from the begin on, stopped at the stop time.
  for (const auto& o : page_->OpenedMedia()) {
    if (o.begin < 0) continue;
    EXPECT_GE(o.first, o.begin - 100) << o.begin;
    EXPECT_LT(o.first, o.stop) << o.begin;
    EXPECT_GE(o.reached, o.stop) << o.begin;
    EXPECT_LT(o.reached, o.stop + 1500) << o.begin;
  }

  for (const auto& s : page_->Sentences()) EXPECT_DOUBLE_EQ(s->Score.Score, 1.6);
  EXPECT_EQ(Played("correct.wav"), 3);
  EXPECT_EQ(Played("des2.mp3"), 0);  // no comment in speed mode
}

TEST_F(FollowPageTest, SmartModeEightyPercentIsCorrectWithoutASecondAttempt) {
  ASSERT_TRUE(followtest::WriteFollowSpokenSounds(dir_ + "/Data"));  // the spoken prompt and comments
  Open("1");
  ASSERT_TRUE(Sentence(1, "4"));  // 80 %
  ASSERT_TRUE(Until([&] { return page_->CurrentIndex() == 1; }));
  EXPECT_EQ(Played("correct.wav"), 1);
  EXPECT_EQ(Played("error.wav"), 0);
  EXPECT_EQ(Played("des2.mp3"), 1);
  EXPECT_EQ(engine_->received.size(), 1u);
  // Below 80 %: the wrong sound, the accuracy comment (all dimensions 0), one more attempt.
  ASSERT_TRUE(Sentence(2, "3.9"));
  ASSERT_TRUE(Sentence(3, "1"));  // the second attempt of the same sentence
  EXPECT_NE(engine_->received[1]["id"], engine_->received[2]["id"]);  // the same task, a new id
  ASSERT_TRUE(Until([&] { return page_->CurrentIndex() == 2; }));
  EXPECT_EQ(Played("error.wav"), 2);
  EXPECT_EQ(Played("des6.mp3"), 1);  // the second attempt has no comment
}

// The score badge rounds the sentence's percentage as the result page and the lists show it:
// 4.53 of 5 is 90.6 %, shown 91 (not 90).
TEST_F(FollowPageTest, TheScoreBadgeRoundsTheSentencesPercentage) {
  Open("2");
  ASSERT_TRUE(Sentence(1, "4.53"));
  ASSERT_NE(page_->Handler(), nullptr);
  DuiLib::CTextUI* shown = page_->Handler()->ScorePopup().ScoreText();
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(Until([&] { return !std::string(shown->GetText()).empty(); }));
  EXPECT_EQ(std::string(shown->GetText()), "91");
}

TEST_F(FollowPageTest, ModeToggleAppliesFromTheNextSentence) {
  Open("2");
  ::PostMessage(page_->GetHWND(), WM_FOLLOW_TOGGLE_MODE, 0, 0);
  harness_->PumpUntilIdle();
  EXPECT_EQ(page_->Mode(), 1);
  EXPECT_EQ(frames_.LastWarning(), "智能模式切换成功,下一句生效");
  ASSERT_TRUE(Sentence(1, "5"));
  ASSERT_TRUE(Until([&] { return page_->CurrentIndex() == 1; }));
  EXPECT_EQ(Played("des4.mp3"), 0);  // the running sentence stayed in speed mode
  ASSERT_TRUE(Sentence(2, "5"));
  ASSERT_TRUE(Until([&] { return page_->CurrentIndex() == 2; }));
  EXPECT_EQ(Played("des4.mp3"), 1);
}

// The scripted engine host (its own process, found by its title) scores the text through
// "domark" and WM_COPYDATA; the completion stores the rows and logs.
TEST_F(FollowPageTest, ScriptedEngineHostScoresTheTextEndToEnd) {
  engine_.reset();
  testutil::ScratchDir records("/tmp/vek-follow-hostXXXXXX");
  const DWORD pid = itemtest::StartScriptedHost(records.path(), "0\t4\n28676\t1\n0\t5\n");
  ASSERT_NE(pid, 0u);
  config_.clientSettings.Update([](ClientSettingValues& v) { v.pc_accept_reject_score = 2.5; });
  services_.requests.config = &config_;
  Open("2", true, "7101");
  EXPECT_EQ(page_->TextKind(), 1);  // the essay
  const bool done = Until([&] { return page_->completed == 1; });
  itemtest::StopScriptedHost(pid);
  ASSERT_TRUE(done);
  EXPECT_TRUE(page_->Finished());
  EXPECT_EQ(Int("select count(*) from HistoryScore where PaperID=71"), 3);
  EXPECT_EQ(Text("select group_concat(Score, ' ') from (select Score from HistoryScore order by ItemID)"), "1.6 0.0 2.0");
  EXPECT_EQ(Text("select group_concat(ResultStatus, ' ') from (select ResultStatus from MarkLog order by LogID)"),
            "1 -1 1");
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 3);
}


TEST_F(FollowPageTest, TitleIsTheTextsNameOrTheKindOfPracticeOfAGroupsText) {
  Open("2", false, "7101");
  EXPECT_EQ(page_->TextOf("LbTitle"), "Unit 1 My School");
  Close();
  Exec("update ResourceDetail set ParentID='G7' where PaperPubNo='7102'");  // one of a group's papers
  Open("2");
  EXPECT_EQ(page_->TextOf("LbTitle"), "逐句跟读");
}

// With a homework the count-down comes before the first sentence, outside the use time: the
// homework's timing ends before it (its use time stored) and starts again after it.
TEST_F(FollowPageTest, HomeworkCountDownComesFirstOutsideTheUseTime) {
  struct Case {
    int practise, complete;
    int skipChecks;  // 0: the count-down names the reading requirement
  } cases[] = {{3, 0, 0}, {3, 1, 1}, {1, 0, 1}};
  std::vector<std::string> ends;
  homeworkTime_.SetEndSink([&](const CString& id, bool reset, bool lastUse, bool final) {
    ends.push_back(id.str() + (reset ? " reset" : "") + (lastUse ? " last" : "") + (final ? " final" : ""));
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.practise * 10 + c.complete);
    Exec("delete from homeworklist");
    Exec("insert into homeworklist (HomeworkID, PractiseCount, CompleteCount, FirstColumnID) values ('HW1', " +
         std::to_string(c.practise) + ", " + std::to_string(c.complete) + ", '9')");
    ends.clear();
    const std::size_t pagesBefore = frames_.Pages().size();
    std::size_t mediaThen = 99;
    bool useTimeThen = true;
    std::vector<std::string> endsThen;
    frames_.onPage = [&](const std::string& name) {
      if (name != "ShowCountDown") return;
      mediaThen = page_->OpenedMedia().size();
      useTimeThen = page_->Visible("UseTime");
      endsThen = ends;
    };
    Open("2", false, "7102", [](FollowItemRequest& r) { r.homeworkId = "HW1"; });
    ASSERT_TRUE(Until([&] { return !page_->OpenedMedia().empty(); }));
    frames_.onPage = nullptr;
    std::vector<std::string> countDowns;
    const std::vector<std::string> pages = frames_.Pages();
    for (std::size_t i = pagesBefore; i < pages.size(); ++i) {
      if (pages[i].starts_with("ShowCountDown")) countDowns.push_back(pages[i]);
    }
    EXPECT_EQ(countDowns, (std::vector<std::string>{"ShowCountDown:HW1::" + std::to_string(c.skipChecks) + ":3:0"}));
    EXPECT_EQ(mediaThen, 0u);  // before the first segment
    EXPECT_FALSE(useTimeThen);
    EXPECT_EQ(endsThen, (std::vector<std::string>{"HW1 reset final"}));
    EXPECT_EQ(homeworkTime_.TimedHomework(), "HW1");  // timed again
    EXPECT_TRUE(page_->Visible("UseTime"));
    Close();
  }
  // Free practice has no count-down.
  Open("2");
  int countDowns = 0;
  for (const std::string& p : frames_.Pages()) countDowns += p.starts_with("ShowCountDown") ? 1 : 0;
  EXPECT_EQ(countDowns, 3);
}

// The homework's count-down is modal: a page closed under it (its window destroyed while the
// count-down runs) starts nothing afterwards and its homework is not timed again.
TEST_F(FollowPageTest, APageClosedUnderItsCountDownStartsNothing) {
  Exec("delete from homeworklist");
  Exec("insert into homeworklist (HomeworkID, PractiseCount, CompleteCount, FirstColumnID) values ('HW1', 1, 0, '9')");
  bool closed = false;
  frames_.onPage = [&](const std::string& name) {
    if (name != "ShowCountDown" || page_ == nullptr) return;
    ::DestroyWindow(page_->GetHWND());
    page_ = nullptr;
    closed = true;
  };
  Open("2", false, "7102", [](FollowItemRequest& r) { r.homeworkId = "HW1"; });
  frames_.onPage = nullptr;
  ASSERT_TRUE(closed);
  harness_->Advance(2000, 100);
  harness_->PumpUntilIdle();
  EXPECT_TRUE(engine_->received.empty());
  EXPECT_TRUE(homeworkTime_.TimedHomework().IsEmpty());
}

TEST_F(FollowPageTest, ExitAsksThenLeavesForThePageItCameFrom) {
  const std::string textList = ProductTexts::PageTitle("-同步课文-列表").str();
  struct Case {
    const char* name;
    const char* homework;
    bool correction;
    std::string returnTitle;
    int answer;         // the confirm box's button
    bool homeworkPage;  // the homework's own page takes it
    std::vector<std::string> posted;
  } cases[] = {
      {"kept", "0", false, "", 0, false, {}},
      {"free practice: the study page", "0", false, "", 1, false, {"1202 7102 0 close"}},
      {"from the text list", "0", false, textList, 1, false, {"1301 7102 0 close"}},
      {"homework: the main page", "HW1", false, "", 1, false, {"1228"}},
      {"homework: its own page", "HW1", false, "", 1, true, {}},
      {"correction", "0", true, "", 1, false, {"1228", "1270"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open("2", false, "7102", [&](FollowItemRequest& r) {
      r.homeworkId = c.homework;
      r.correction = c.correction;
      r.returnTitle = c.returnTitle.c_str();
    });
    homeworkTime_.BeginTiming("HW1", "R1", 5);
    posted_.clear();
    frames_.confirms = {c.answer};
    frames_.openHomework = c.homeworkPage;
    page_->Click("BtnClose");
    EXPECT_EQ(Posted(), c.posted);
    EXPECT_EQ(frames_.LastConfirm(), c.correction ? "{p 10}{g 1}退出将不保存本次订正记录, \n确定退出错题订正?{/g}{/p}"
                                                  : "{g 1}确定退出挑战吗?成绩将不保留{/g}");
    // A confirmed exit lets go of the homework's timing.
    EXPECT_EQ(homeworkTime_.TimedHomework(), c.answer == 1 ? "" : "HW1");
    Close();
  }
}

// A homework whose uploads fail and are given up: the rows stay stored and marked missed, the
// page goes back to the study page at once, no result page.
TEST_F(FollowPageTest, GivenUpHomeworkUploadGoesBackToTheStudyPage) {
  frames_.confirms = {0};  // "取消"
  homeworkTables_ = true;  // as while a homework is practised
  Open("2", true, "7102", [](FollowItemRequest& r) { r.homeworkId = "HW1"; }, -1);
  for (std::size_t n = 1; n <= 3; ++n) ASSERT_TRUE(Sentence(n, "4")) << n;
  ASSERT_TRUE(Until([&] { return page_->completed == 1; }));
  EXPECT_TRUE(page_->Finished());
  EXPECT_EQ(frames_.LastConfirm(), "{g 1}分数上传失败{/g}");
  EXPECT_EQ(Posted(), (std::vector<std::string>{"1202 7102 HW1 close"}));
  EXPECT_EQ(Int("select count(*) from HistoryScore_HW where PaperID=72"), 3);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload where HomeworkID='HW1' and IsMissed=1"), 3);
  // The finished page's exit button does nothing.
  page_->Click("BtnClose");
  EXPECT_EQ(Posted().size(), 1u);
}


// No route answers: the first time-out moves the sentence to the stream route (the online file
// scoring, which has no service here), the second stores 0; later sentences go by the stream
// route at once and give up after its one time-out. The rows in the database show it.
TEST_F(FollowPageTest, NoScoringAnswerStoresZeroAfterTheTimeOuts) {
  Open("2", true, "7101");
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(Until([&] { return page_->CurrentIndex() == n && !page_->Scoring().WaitingTaskId().IsEmpty(); }));
    if (n == 0) {
      EXPECT_FALSE(scoreRoute_.StreamScoreOn());
      harness_->Advance(30000, 1000);
      EXPECT_TRUE(scoreRoute_.StreamScoreOn());
      EXPECT_FALSE(page_->Scoring().WaitingTaskId().IsEmpty());
    }
    harness_->Advance(59000, 1000);
    EXPECT_FALSE(page_->Scoring().WaitingTaskId().IsEmpty());
    harness_->Advance(1000, 1000);
    EXPECT_TRUE(page_->Scoring().WaitingTaskId().IsEmpty());
  }
  ASSERT_TRUE(Until([&] { return page_->completed == 1; }));
  EXPECT_EQ(engine_->received.size(), 1u);  // only the first sentence went to the host
  EXPECT_TRUE(scoreRoute_.StreamScoreOn());        // and stays switched
  EXPECT_EQ(Int("select count(*) from HistoryScore where PaperID=71 and Score=0 and EngineScore=0 and MaxScore=2 "
                "and RecordTime<>''"),
            3);
  EXPECT_EQ(Int("select count(*) from MarkLog"), 0);  // no reply, nothing logged
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 3);
  EXPECT_EQ(Played("error.wav"), 3);
}


// The last sentence ends where its model recording ends: its segment ends with the file, and
// each prompt still plays to its end before the recording begins.
TEST_F(FollowPageTest, ASegmentEndingWithItsFileLeavesThePromptWhole) {
  ASSERT_TRUE(followtest::WriteFollowSpokenSounds(dir_ + "/Data"));
  ASSERT_TRUE(followtest::InstallFollowText(paperfix::FollowDialogue(), dir_ + "/Data", 0).ok);  // no tail
  Open("2");
  for (std::size_t n = 1; n <= 3; ++n) ASSERT_TRUE(Sentence(n, "4")) << n;
  ASSERT_TRUE(Until([&] { return page_->completed == 1; }));
  EXPECT_EQ(page_->promptsEndedAtRecording, (std::vector<int>{1, 2, 3}));
  int prompts = 0;
  for (const auto& o : page_->OpenedMedia()) {
    if (!o.path.ends_with("startrecord.mp3")) continue;
    ++prompts;
    EXPECT_TRUE(o.ended) << prompts;
  }
  EXPECT_EQ(prompts, 3);
}

}  // namespace
