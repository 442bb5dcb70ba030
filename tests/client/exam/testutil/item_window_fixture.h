#pragma once
// Test fixture of the item window base: a copy of the built database in a scratch program folder
// (its "Skin" the source skin), the manual clock, a window titled as the main window and one
// titled "CLoadingScoreWnd" that record what is posted to them (freeing heap payloads as the
// real receivers do), a recording window factory, the message box recorded, and a test-derived
// item window that supplies the tree.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "client/core/window_openers_front.h"
#include "client/core/homework_time.h"
#include "client/core/main_wnd_records.h"
#include "client/core/media_player.h"
#include "client/core/product_texts.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/exam/audio_control_wnd.h"
#include "client/exam/common_frame_wnd.h"
#include "client/exam/volume_ctrl_wnd.h"
#include "platform/dui/harness.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "platform/win/process.h"
#include "platform/win/window.h"
#include "platform/winmm/fake_device.h"

namespace itemtest {

// What a recorder window got: the message, its parameters and a copy of a heap payload.
struct Got {
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::string text;        // a heap CString payload
  MainWndMsgParam request; // a heap request payload
};

// The factory: the frame openers by name, with configured answers.
class Factory : public RecordingOpeners {
 public:
  std::vector<std::string> pages;
  int multiPractiseTips = -1;
  bool openHomework = false;
  // Runs while a question is up (a modal question's loop goes on dispatching under it).
  std::function<void()> whileQuestionUp;
  int ShowConfirm(HWND owner, const std::string& text, const std::string& ok, const std::string& cancel, int layout,
                  int a, int b) override {
    const int answer = RecordingOpeners::ShowConfirm(owner, text, ok, cancel, layout, a, b);
    if (whileQuestionUp) whileQuestionUp();
    return answer;
  }
  bool OpenPage(const std::string& opener, PageCall& call) override {
    std::string entry = opener;
    for (const std::string& t : call.texts) entry += ":" + t;
    for (int n : call.numbers) entry += ":" + std::to_string(n);
    pages.push_back(entry);
    if (opener == "ShowHomeworkMultiPractiseTips") call.result = multiPractiseTips;
    if (opener == "OpenHomeworkById") call.result = openHomework ? 1 : 0;
    if (opener == "ShowHomeworkFail") call.result = 0;
    return true;
  }
  void ShowPlayer(HWND, const std::string& media) override { calls.push_back({"ShowPlayer", media}); }
  DuiLib::CWindowWnd* ShowWrongbookFixResp(HWND, int flag) override {
    calls.push_back({"ShowWrongbookFixResp", "", flag});
    return nullptr;
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (const Call& c : calls) n += c.name == name ? 1 : 0;
    return n;
  }
};

// The test-derived item window: `itemCount` items (item i has number i and no score), the
// derived slots bound from the base layout, and records of the derived operations.
class TestItemWnd : public CCommonFrameWnd {
 public:
  TestItemWnd(CHomeworkTime& homeworkTime, RunState& run, const WindowOpeners& openers, const JobServices& services = JobServices())
      : CCommonFrameWnd(services, homeworkTime, run, openers) {
    UseStrategy(*rules_);
    SetEngineReset([this] { ++engineResets; });
  }
  int itemCount = 3;
  // The rules of the kind given (the defaults of the kind; Other until set).
  void SetKind(WindowKind kind) {
    rules_ = std::make_unique<ItemWindowStrategy>(kind);
    UseStrategy(*rules_);
  }
  std::vector<std::string> calls;
  int engineResets = 0;

  using CCommonFrameWnd::m_bars;
  using CCommonFrameWnd::m_open;
  using CCommonFrameWnd::m_popups;
  using CCommonFrameWnd::m_run;
  using CCommonFrameWnd::m_scores;
  using CCommonFrameWnd::m_sel;
  using CCommonFrameWnd::m_wrongbook;
  using CCommonFrameWnd::m_wait;
  using CCommonFrameWnd::OnControlWindowEvent;

  void Init() override {
    m_slots.nextBtn = Find("NextItemBtn");
    m_slots.prevBtn = Find("PrevItemBtn");
    m_slots.scoreLoadingGif = Find("ScoreLoadingGif");
    FrameInit();
  }
  void BuildItemTree() override {
    calls.push_back("BuildItemTree");
    for (int i = 1; i <= itemCount; ++i) {
      auto* item = new PracticeItemInfo;
      item->Number = i;
      item->ItemID = i;
      item->PaperID = 1;
      item->SecID = i;
      item->FullScore = 10;
      m_sel.items.push_back(item);
    }
    m_sel.count = static_cast<int>(m_sel.items.size());
  }
  void SelectTreeItem() override { calls.push_back("SelectTreeItem"); }
  void RefreshSelectionStatus() override { FrameRefreshSelection(); }
  void ShowResult(int mode) override {
    calls.push_back("ShowResult(" + std::to_string(mode) + ")");
    FrameShowResult(mode);
  }
  void RestartPractice() override { calls.push_back("RestartPractice"); }
  void PlayMaterialAudio(int action) override { calls.push_back("PlayMaterialAudio(" + std::to_string(action) + ")"); }
  void PlayRecording(int action) override { calls.push_back("PlayRecording(" + std::to_string(action) + ")"); }
  // User messages that reach the window and that the base leaves to default processing.
  std::vector<UINT> unhandled;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override {
    const LRESULT result = CCommonFrameWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    if (!bHandled && uMsg >= WM_USER) unhandled.push_back(uMsg);
    return result;
  }
  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call ? 1 : 0;
    return n;
  }

 private:
  std::unique_ptr<ItemWindowStrategy> rules_ = std::make_unique<ItemWindowStrategy>();
};

class ItemWindowFixture : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    std::filesystem::create_directory_symlink(VEK_SOURCE_DIR "/data/Skin", dir_ + "/Skin");
    DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    harness_ = std::make_unique<DuiLib::CUiHarness>();
    // No sound device in tests: libVLC's dummy outputs.
    CMediaPlayer::SetInstanceArgumentsForTest({"--aout=adummy", "--vout=vdummy", "--no-video", "--quiet"});
    // The windows, and the helpers of other folders they call (the recordings' check, the
    // homework's best-score tip, the translation guide), are handed openers_: nothing is installed.
    ::SetMessageBoxPresenter([this](HWND, const std::string& text, const std::string&, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
    mainFn_ = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT { return Record(mainGot_, h, m, w, l); };
    loadingFn_ = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT { return Record(loadingGot_, h, m, w, l); };
    main_ = wintest::MakeWindow(&mainFn_, ProductTexts::Name().GetString(), nullptr, WS_VISIBLE);
    loading_ = wintest::MakeWindow(&loadingFn_, "CLoadingScoreWnd", nullptr, 0);
    mainWindow_.Set(main_);
  }
  void TearDown() override {
    for (HWND w : {wnd_ != nullptr ? wnd_->GetHWND() : nullptr}) {
      if (w != nullptr && ::IsWindow(w)) ::DestroyWindow(w);
    }
    harness_->PumpUntilIdle();
    // Jobs on the pool wait on the manual clock: let them finish before it goes.
    for (int i = 0; i < 30; ++i) {
      harness_->Advance(100, 50);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    mainWindow_.Set(nullptr);
    ::DestroyWindow(main_);
    ::DestroyWindow(loading_);
    harness_->PumpUntilIdle();
    ::SetMessageBoxPresenter(nullptr);
    harness_.reset();
    DbFixture::TearDown();
  }

  // Creates the window (1000 x 700 at 100, 50) after configure set it up.
  TestItemWnd* Open(const std::function<void(TestItemWnd&)>& configure = nullptr) {
    wnd_ = new TestItemWnd(homeworkTime_, run_, openers_);
    ItemWindowOpening open = wnd_->Opening();
    open.pubNo = "P100";
    open.paperName = "Unit 1\nReading";
    wnd_->SetOpening(open);
    if (configure) configure(*wnd_);
    HWND hwnd = wnd_->Create(nullptr, "Vek-test-item", WS_POPUP | WS_VISIBLE, 0, 100, 50, 1000, 700);
    if (hwnd == nullptr) wnd_ = nullptr;
    harness_->PumpUntilIdle();
    return wnd_;
  }
  DuiLib::CControlUI* Control(const char* name) { return wnd_->PaintManager().FindControl(name); }
  std::vector<Got> MainGot(UINT msg) const { return Filter(mainGot_, msg); }
  std::vector<Got> LoadingGot(UINT msg) const { return Filter(loadingGot_, msg); }
  static std::vector<Got> Filter(const std::vector<Got>& all, UINT msg) {
    std::vector<Got> out;
    for (const Got& g : all) {
      if (g.msg == msg) out.push_back(g);
    }
    return out;
  }
  // Handles the waiting messages. A message may stop a recording (a timed recording's end, a
  // video's end), whose stop sleeps on the manual clock: the clock moves while it sleeps.
  void Pump() {
    WithClockMoving([this] { harness_->PumpUntilIdle(); });
  }
  // Pumps until pred holds; tasks of other threads (the UI task window's delayed tasks poll the
  // manual clock) need a little real time, and a loaded machine much more. False when it never
  // held (bounded: 90 s of real time; a score from the scripted host, another process, took over
  // 30 s on a loaded machine).
  bool PumpUntil(const std::function<bool()>& pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    bool held = false;
    WithClockMoving([&] {
      do {
        harness_->PumpUntilIdle();
        if (pred()) {
          held = true;
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      } while (std::chrono::steady_clock::now() < end);
    });
    return held;
  }
  // Runs fn on this thread while another thread moves the manual clock on, 10 ms at a time, but
  // only while this thread sleeps on it (the recorder's stop waits half a second there): the
  // window's timers see exactly the time fn's own sleeps take, however slow the machine.
  // Within another such call, fn just runs: its thread already moves the clock.
  void WithClockMoving(const std::function<void()>& fn) {
    if (clockMoving_) {
      fn();
      return;
    }
    const DWORD self = ::GetCurrentThreadId();
    std::atomic<bool> done{false};
    std::thread pusher([&] {
      while (!done.load()) {
        if (harness_->Clock().IsSleeping(self)) {
          harness_->Clock().Advance(10);
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
    });
    clockMoving_ = true;
    fn();
    clockMoving_ = false;
    done = true;
    pusher.join();
  }
  // Waits (bounded: 30 s of real time) until the fake microphone has delivered its whole content
  // (contentBytes each) to every recording opened so far: a recording stopped afterwards holds
  // exactly that content, however slowly the capture thread ran.
  static bool WaitForMicContent(std::uint64_t contentBytes) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      const winmm::FakeStats stats = winmm::GetFakeStats();
      if (stats.bytesDelivered >= static_cast<std::uint64_t>(stats.opens) * contentBytes) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // The run's homework use-time keeper the windows are handed (it outlives them).
  CHomeworkTime homeworkTime_;
  // The run's shared flags the windows are handed (the wrongbook's count their refresh job sets, the
  // homework review flag); each test's run starts with all of them clear.
  RunState run_;
  std::unique_ptr<DuiLib::CUiHarness> harness_;
  Factory factory_;
  // The run's main window's record (main_ while the test runs).
  MainWindowRecord mainWindow_;
  // The openers the windows are handed, over the recording factory and the record.
  WindowOpeners openers_{&factory_, &mainWindow_};
  std::vector<std::string> boxes_;
  std::vector<Got> mainGot_;
  std::vector<Got> loadingGot_;
  HWND main_ = nullptr;
  HWND loading_ = nullptr;
  TestItemWnd* wnd_ = nullptr;

 private:
  bool clockMoving_ = false;  // within WithClockMoving (the test's thread alone reads it)

  static LRESULT Record(std::vector<Got>& into, HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m < WM_USER) return ::DefWindowProc(h, m, w, l);
    Got got{m, w, l};
    switch (m) {
      case WM_WRONGBOOK_TEXT: case WM_SYMBOL_TEXT:
        got.text = reinterpret_cast<CString*>(w)->GetString();
        delete reinterpret_cast<CString*>(w);
        break;
      case WM_PAPER_ROW_REFRESH:
        if (l == kPaperRowKeyMark) {
          got.text = reinterpret_cast<CString*>(w)->GetString();
          delete reinterpret_cast<CString*>(w);
        } else if (w != 0) {
          got.text = reinterpret_cast<const char*>(w);
          delete[] reinterpret_cast<char*>(w);
        }
        break;
      case WM_OPEN_FOLLOW_STUDY: case WM_OPEN_LISTEN_LIST: case WM_OPEN_PRACTICE_LIST: case WM_OPEN_TEXT_LIST:
      case WM_OPEN_ZXXL_DETAIL: case WM_OPEN_SYMBOL_NAVI: case WM_OPEN_SYMBOL_LEARN: case WM_OPEN_SYMBOL_ITEM:
        got.request = *reinterpret_cast<MainWndMsgParam*>(w);
        delete reinterpret_cast<MainWndMsgParam*>(w);
        break;
      case WM_SYMBOL_PAPER:
        got.text = reinterpret_cast<const char*>(w);
        delete[] reinterpret_cast<char*>(w);
        break;
      default:
        break;
    }
    into.push_back(got);
    return 0;
  }
  wintest::Handler mainFn_;
  wintest::Handler loadingFn_;
};

}  // namespace itemtest
