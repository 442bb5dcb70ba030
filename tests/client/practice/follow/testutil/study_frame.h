#pragma once
// The study page of the tests: a copy of the built database with the test texts
// (tools/paperfixture/follow_fixture.h: essay "7101", dialogue "7102", their espeak-ng model
// recordings as MP3), libVLC on its dummy outputs, the window factory recorded and the recorder
// stood in for. StudyFrameFixture<Base> runs on DbFixture, or on NetFixture where the page talks
// to the fake service.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "client/core/program_config.h"
#include "client/core/engine_choice.h"
#include "client/core/homework_time.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "client/db/resource_rows.h"
#include "client/practice/follow/follow_frame.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/practice/follow/testutil/awaited_loading.h"
#include "tests/client/practice/follow/testutil/follow_texts.h"
#include "tests/client/scoring/testutil/scoring_fixture.h"
#include "client/ui/own_controls.h"
#include "platform/dui/harness.h"
#include "platform/win/file.h"

namespace followtest {

class StudyFrame : public CFollowFrameWnd {
 public:
  using CFollowFrameWnd::CFollowFrameWnd;
  std::vector<std::string> started;
  int stopped = 0;
  bool realRecorder = false;  // MicTap through the page's own recorder

  DuiLib::CControlUI* Control(const char* name) { return PaintManager().FindControl(name); }
  std::string TextOf(const char* name) {
    DuiLib::CControlUI* c = Control(name);
    return c != nullptr ? std::string(c->GetText().GetData()) : std::string();
  }
  void Send(const char* type, DuiLib::CControlUI* sender) {
    DuiLib::TNotifyUI msg;
    msg.sType = type;
    msg.pSender = sender;
    ASSERT_NE(sender, nullptr) << type;
    Notify(msg);
  }
  void Click(const char* name) { Send("click", Control(name)); }
  // The row control of a sentence.
  DuiLib::CControlUI* RowControl(int id, const char* name) {
    const auto& items = Practise().Items();
    const auto it = items.find(id);
    if (it == items.end() || it->second->item == nullptr) return nullptr;
    return PaintManager().FindSubControlByName(it->second->item, name);
  }
  void ClickRow(int id, const char* name) { Send("click", RowControl(id, name)); }
  int RecordTab(int id) { return Practise().Items().at(id)->tabRecord->GetCurSel(); }
  DuiLib::CTabLayoutUI* FindTabLayoutForTest(const char* name) { return FindTabLayout(name); }

 protected:
  bool StartRecorder(const CString& path) override {
    started.push_back(path.str());
    return realRecorder ? CFollowFrameWnd::StartRecorder(path) : true;
  }
  void StopRecorder() override {
    ++stopped;
    if (realRecorder) CFollowFrameWnd::StopRecorder();
  }
};

// The recorded window factory; with awaitJob the loading window waits (bounded, real time) for
// the CloseLoading of the pool job it stands in front of and answers its code (a loading window
// runs a message loop of its own: duringLoading is what comes in through it).
class StudyFrames : public RecordingOpeners {
 public:
  bool awaitJob = false;
  std::vector<int> confirms;  // the confirm box's answers, in order (then confirmResult)

  std::function<void()> duringLoading;  // what the student does while the loading window shows, once

  int ShowLoading(HWND h, int a, int b) override {
    RecordingOpeners::ShowLoading(h, a, b);
    if (duringLoading) std::exchange(duringLoading, nullptr)();
    if (!awaitJob) return loadingResult;
    return loading_.Wait(std::chrono::seconds(20));
  }
  int CloseLoading(int code) override {
    if (awaitJob) {
      loading_.Close(code);
      return 0;
    }
    return RecordingOpeners::CloseLoading(code);
  }
  int ShowConfirm(HWND h, const std::string& text, const std::string& b1, const std::string& b2, int l, int v1,
                  int v2) override {
    RecordingOpeners::ShowConfirm(h, text, b1, b2, l, v1, v2);
    if (confirms.empty()) return confirmResult;
    const int r = confirms.front();
    confirms.erase(confirms.begin());
    return r;
  }
  int downloadResult = 0;  // the download window's answer
  std::function<int(HWND owner, const std::string& paper)> download;  // set: the download window itself
  int ShowDownload(HWND owner, const std::string& paper) override {
    calls.push_back({"ShowDownload", paper});
    return download ? download(owner, paper) : downloadResult;
  }
  bool openHomework = false;  // OpenHomeworkById's answer
  // The page and homework openers: the opener's name and first text; every answer 0.
  bool OpenPage(const std::string& opener, PageCall& call) override {
    calls.push_back({opener, call.texts.empty() ? std::string() : call.texts.front()});
    call.result = opener == "OpenHomeworkById" && openHomework ? 1 : 0;
    return true;
  }
  // The small frames (the note, the rank ...): the opener's name and its texts joined by "|".
  int ShowSimple(const std::string& opener, HWND, const std::vector<std::string>& texts, const std::vector<int>&,
                 const std::shared_ptr<void>&, DuiLib::CWindowWnd**, HWND*) override {
    std::string joined;
    for (const std::string& t : texts) joined += (joined.empty() ? "" : "|") + t;
    calls.push_back({opener, joined});
    return 0;
  }
  DuiLib::CWindowWnd* ShowWrongbookFixResp(HWND, int flag) override {
    calls.push_back({"ShowWrongbookFixResp", "", flag});
    return nullptr;
  }

 private:
  AwaitedLoading loading_;
};

template <class Base>
class StudyFrameFixture : public Base {
 protected:
  void SetUp() override {
    scoring_test::PrivateRuntime();
    Base::SetUp();
    RegisterOwnControls();
    DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    harness_ = std::make_unique<DuiLib::CUiHarness>();
    CMediaPlayer::SetInstanceArgumentsForTest({"--aout=adummy", "--vout=vdummy", "--no-video", "--quiet"});
    CMessageWindow::Instance();
    scoreRoute_.SetStreamScoreOn(false);
    services_.accounts.rows = &resourceRows_;
    services_.requests.rows = &resourceRows_;
    services_.scores.requests.rows = &resourceRows_;  // as the start-up copies the requests in
    // The run's configuration, whose data folder holds the texts (the pages read it through their services).
    config_.Update([this](ProgramConfig& c) { c.dataFolder = (this->dir_ + "/Data").c_str(); });
    services_.requests.config = &config_;
    services_.scores.requests.config = &config_;
    win::CreateDirectories(this->dir_ + "/userdata/xml");
    win::CreateDirectories(this->dir_ + "/userdata/record");
    for (auto* text : {&essay_, &dialogue_}) {
      *text = InstallFollowText(text == &essay_ ? paperfix::FollowEssay() : paperfix::FollowDialogue(),
                                this->dir_ + "/Data");
      ASSERT_TRUE(text->ok) << "the build's espeak-ng list \"follow\" is missing";
      for (const std::string& sql : text->sql) this->Exec(sql);
    }
  }
  void TearDown() override {
    if (frame_ != nullptr && ::IsWindow(frame_->GetHWND())) ::DestroyWindow(frame_->GetHWND());
    harness_->PumpUntilIdle();
    scoreRoute_.SetStreamScoreOn(false);
    harness_.reset();
    Base::TearDown();
  }
  void Open(const char* textId, const char* homeworkId = "0", bool waitForLength = true) {
    MainWndMsgParam r;
    r.id = textId;
    r.name = homeworkId;
    Open(r, waitForLength);
  }
  void Open(const MainWndMsgParam& r, bool waitForLength = true) {
    services_.scores.route = &scoreRoute_;
    services_.tables.homeworkScoreTables = &this->homeworkTables_;  // the run's switch (the database fixture's)
    frame_ = new StudyFrame(r, services_, homeworkTime_, openers_);
    ASSERT_NE(frame_->Create(nullptr, CFollowFrameWnd::WindowTitle().GetString(), WS_POPUP | WS_VISIBLE, 0, 0, 0,
                             1000, 680),
              nullptr);
    if (waitForLength) ASSERT_TRUE(Until([&] { return frame_->LengthKnown(); }));
  }
  void Close() {
    ::DestroyWindow(frame_->GetHWND());
    harness_->PumpUntilIdle();
    frame_ = nullptr;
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
  int Calls(const std::string& name) const {
    int n = 0;
    for (const auto& c : frames_.calls) n += c.name == name ? 1 : 0;
    return n;
  }
  std::string Last(const std::string& name) const {
    for (auto it = frames_.calls.rbegin(); it != frames_.calls.rend(); ++it) {
      if (it->name == name) return it->text;
    }
    return std::string();
  }
  std::string LastWarning() const { return Last("ShowWarning"); }
  // The reply of the engine for a task.
  static std::string Reply(const CString& id, const char* task, const char* fs, const char* code = "0",
                           const char* wavUrl = "") {
    return std::string(R"({"id":")") + id.str() + R"(","sender":"RidiruVI","task":")" + task +
           R"(","content":{"msgcode":")" + code + R"(","resultxml":"","resultfs":")" + fs + R"(","wav_url":")" +
           wavUrl + R"(","xml_url":""}})";
  }
  // The each-sentence view with its rows (built 200 ms after the switch).
  void EachView() {
    frame_->Click("OpEach");
    ASSERT_TRUE(Until([&] { return !frame_->Practise().Items().empty(); }));
  }
  int FirstId() const { return frame_->Practise().Items().begin()->first; }
  int SecondId() const { return std::next(frame_->Practise().Items().begin())->first; }
  // Records a sentence and lets its count-down end: the recording is handed to scoring.
  TaskResourcePtr RecordToEnd(int id) {
    frame_->ClickRow(id, "BtnRecord_Practise");
    harness_->PumpUntilIdle();
    const auto& item = frame_->Practise().Items().at(id);
    harness_->Advance(static_cast<std::uint64_t>(CFollowPractiseHandler::CountDownSteps(item->BeginTime,
                                                                                        item->EndTime)) * 20 + 20,
                      10);
    harness_->PumpUntilIdle();
    return frame_->Practise().Tasks().at(id);
  }
  // Every sentence recorded and answered with the engine score.
  void ScoreEveryRow(const char* fs) {
    for (const auto& [id, item] : frame_->Practise().Items()) {
      const TaskResourcePtr task = RecordToEnd(id);
      ASSERT_EQ(frame_->OnCopyData(Reply(task->id, "resultmark", fs).c_str()), 1);
    }
  }
  // The item's rows in the score table in use (the homework's while the run's switch is on).
  int StoredRows(int itemId) const {
    const CString table = EngineChoice::GetHistoryScoreTable("", Base::homeworkTables_.load());
    return Base::Int("select count(*) from " + table.str() + " where ItemID=" + std::to_string(itemId));
  }

  // The run's homework use-time keeper the pages are handed (it outlives them).
  CHomeworkTime homeworkTime_;
  // The run's stream engine switch the frame reads through its score services (nothing else filled).
  ScoreRouteRecord scoreRoute_;
  ProgramConfigRecord config_;
  JobServices services_;
  // The run's resource rows (their active item the fixture's session's), which the services
  // carry.
  SignedInSessionRecord rowsSession_;
  ResourceRows resourceRows_{&rowsSession_};
  std::unique_ptr<DuiLib::CUiHarness> harness_;
  StudyFrames frames_;
  // The run's main window's handle the pages read through their openers (none unless a test sets it).
  MainWindowRecord mainWindow_;
  // The openers the pages are handed, over the recorder and the main window's record.
  WindowOpeners openers_{&frames_, &mainWindow_};
  StudyFrame* frame_ = nullptr;
  InstalledFollowText essay_;
  InstalledFollowText dialogue_;
};

}  // namespace followtest
