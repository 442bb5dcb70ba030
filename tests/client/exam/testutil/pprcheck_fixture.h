#pragma once
// Fixture of the paper check mode's tests: a program folder with the shipped database and both
// test recordings under "load", the fake service as the service, the manual clock with the kit's
// harness, the window factory recorded (the batch test opener too), message boxes recorded, the
// program's start-up steps that would reach other machines left out, and the engine host
// program "EvalHost" of the folder being the dummy companion, scripted by DUMMY_MARKS.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/app/app_context.h"
#include "client/app/install_services.h"
#include "client/app/vek_global_thread.h"
#include "client/core/client_config.h"
#include "client/core/companion_programs.h"
#include "client/core/engine_choice.h"
#include "client/core/window_openers_front.h"
#include "client/core/job_services.h"
#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "client/db/user_tables.h"
#include "client/exam/pprcheck_frame.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/exam/testutil/scripted_host.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "platform/dui/button.h"
#include "platform/dui/harness.h"
#include "platform/win/copydata.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/own_processes.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/win/window.h"

namespace pprtest {

namespace fs = std::filesystem;

class Frames : public RecordingOpeners {
 public:
  std::vector<std::pair<std::string, bool>> engineTests;
  bool OpenEngineTest(const std::string& file, bool autoStart) override {
    engineTests.emplace_back(file, autoStart);
    return true;
  }
};

class PPRCheckFixture : public NetFixture {
 protected:
  // The run's application context of the test (the makers and services keep it).
  AppContext context_;
  void SetUp() override {
    NetFixture::SetUp();
    fs::create_directory_symlink(VEK_SOURCE_DIR "/data/Skin", dir_ + "/Skin");
    DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    harness_ = std::make_unique<DuiLib::CUiHarness>();
    CMessageWindow::Instance();
    ::SetMessageBoxPresenter([this](HWND, const std::string& text, const std::string&, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
    CompanionPrograms::SetProcessFilterForTest(
        [folder = dir_ + "/"](DWORD, const std::string& exePath) { return exePath.rfind(folder, 0) == 0; });
    context_.startupSteps.loginStreamScore = [](bool, const std::string&, const std::string&, const std::string&,
                                                bool) { return 0; };
    InstallJobServices(context_);
    UserRow user;
    user.Account = "13800000077";
    user.Token = "tok-ppr";
    context_.session.SetAccount(user);
    fs::create_directories(dir_ + "/load");
    for (const char* name : {"/load/test.wav", "/load/test_2.wav"}) std::ofstream(dir_ + name) << itemtest::SilentWav(50);
  }
  void TearDown() override {
    if (hwnd_ != nullptr && ::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    frame_ = nullptr;
    hwnd_ = nullptr;
    // A run still on its worker sees the window gone at its next wait.
    for (int i = 0; i < 300; ++i) {
      harness_->Advance(100, 50);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Only what this test program started from its scratch folder, each by its id.
    testutil::EndOwnProcessesIn(dir_);
    harness_->PumpUntilIdle();
    ::SetMessageBoxPresenter(nullptr);
    CompanionPrograms::SetProcessFilterForTest(nullptr);
    context_.scoreRoute.SetStreamEngineOn(false);
    harness_.reset();
    NetFixture::TearDown();
  }

  CPPRCheckFrame* Open() {
    frame_ = new CPPRCheckFrame(WindowOpeners(&frames_), context_.services.requests, &context_.hostWatch,
                                &context_.paperStates, nullptr);
    hwnd_ = frame_->Create(nullptr, "PPRCheck", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 409);
    if (hwnd_ == nullptr) frame_ = nullptr;
    harness_->PumpUntilIdle();
    return frame_;
  }
  // Destroys the window (the frame deletes itself).
  void Close() {
    if (hwnd_ != nullptr && ::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    frame_ = nullptr;
    hwnd_ = nullptr;
    harness_->PumpUntilIdle();
  }
  HWND Hwnd() const { return hwnd_; }
  DuiLib::CControlUI* Control(const char* name) { return frame_->PaintManager().FindControl(name); }
  std::string Text(const char* name) {
    DuiLib::CControlUI* c = Control(name);
    return c ? std::string(c->GetText().GetData()) : std::string();
  }
  // The engine host program of the folder: the dummy companion answering "domark" with the
  // lines (see scripted_host.h); it inherits the environment when the run starts it.
  void StageScriptedEvalHost(const std::string& marks) {
    // A running engine host keeps its program: the one copy serves every run of a test.
    if (!fs::exists(dir_ + "/EvalHost")) fs::copy_file(std::string(VEK_TEST_BIN_DIR) + "/dummycompanion", dir_ + "/EvalHost");
    std::ofstream(dir_ + "/marks.txt") << marks;
    env_.clear();
    env_.push_back(std::make_unique<testutil::ScopedEnv>("DUMMY_MARKS", dir_ + "/marks.txt"));
    env_.push_back(std::make_unique<testutil::ScopedEnv>("DUMMY_LIFETIME_MS", "120000"));
    env_.push_back(std::make_unique<testutil::ScopedEnv>("DUMMY_RECORD_DIR", dir_));
  }
  // Types the list, picks the recording and presses "check".
  void StartRun(const std::string& list, bool firstRecording = true) {
    Control("paperlist")->SetText(list.c_str());
    auto* first = static_cast<DuiLib::COptionUI*>(Control("audio_1"));
    auto* second = static_cast<DuiLib::COptionUI*>(Control("audio_2"));
    (firstRecording ? first : second)->Selected(true);
    Control("check")->SetEnabled(true);  // off after a run that ended with nothing to check again
    ASSERT_TRUE(harness_->Click(frame_->PaintManager(), "check"));
  }
  // Moves the manual clock in small steps with a little real time for the worker, the engine
  // host and the fake service, until pred holds (bounded); false when it never did.
  bool RunUntil(const std::function<bool()>& pred, int rounds = 6000, std::uint64_t stepMs = 20) {
    for (int i = 0; i < rounds; ++i) {
      harness_->PumpUntilIdle();
      if (pred()) return true;
      harness_->Advance(stepMs, stepMs);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    harness_->PumpUntilIdle();
    return pred();
  }
  std::string Answer(const std::string& id, int msgcode, const std::string& resultxml = "",
                     const std::string& task = "resultmark") {
    std::string xml;
    for (char c : resultxml) {
      if (c == '"' || c == '\\') xml += '\\';
      xml += c;
    }
    return "{\"id\":\"" + id + "\",\"sender\":\"RidiruVI\",\"task\":\"" + task +
           "\",\"content\":{\"resultxml\":\"" + xml + "\",\"resultfs\":\"3.5\",\"msgcode\":\"" +
           std::to_string(msgcode) + "\",\"msgstr\":\"m\"}}";
  }
  LRESULT Deliver(const std::string& text) { return win::SendCopyDataText(Hwnd(), text); }

  std::unique_ptr<DuiLib::CUiHarness> harness_;
  Frames frames_;
  std::vector<std::string> boxes_;
  CPPRCheckFrame* frame_ = nullptr;
  HWND hwnd_ = nullptr;
  std::vector<std::unique_ptr<testutil::ScopedEnv>> env_;
};

}  // namespace pprtest
