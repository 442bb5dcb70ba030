#pragma once
// Test helpers of the engine host: a private program folder with the scripted engine interface
// in its engine home, the caller's and the sender's windows recording what the host sends them
// (testutil/peer.h), the host's settings and engine binding of the test's own, and the host window in the test's own thread on the manual clock.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "evalhost/eval_host_dlg.h"
#include "evalhost/engine_func.h"
#include "evalhost/host_settings.h"
#include "tests/evalhost/testutil/peer.h"
#include "dailylog/write_log.h"
#include "platform/win/clock.h"
#include "platform/win/copydata.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tests/platform/win/testutil/fn_window.h"

namespace evalhost_test {

namespace fs = std::filesystem;

// The scripted engine interface (tools/fake_pexapi) as the host loaded it.
class FakeEngine {
 public:
  explicit FakeEngine(const std::string& path) : handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    EXPECT_NE(handle_, nullptr) << ::dlerror();
    reset();
  }
  template <class R, class... A>
  R call(const char* name, A... args) {
    auto* fn = reinterpret_cast<R (*)(A...)>(handle_ ? ::dlsym(handle_, name) : nullptr);
    if (!fn) {
      ADD_FAILURE() << "no " << name;
      if constexpr (std::is_void_v<R>) {
        return;
      } else {
        return R{};
      }
    }
    return fn(args...);
  }
  ~FakeEngine() {
    if (handle_) ::dlclose(handle_);
  }
  void reset() { call<void>("fake_pxe_reset"); }
  void code(const char* name, int c) { call<void>("fake_pxe_set_code", name, c); }
  void throws(const char* name) { call<void>("fake_pxe_set_throw", name); }
  void hold(const char* name, int ms) { call<void>("fake_pxe_set_hold", name, ms); }
  void finish(int delayMs, int status = 2) { call<void>("fake_pxe_set_finish", delayMs, status); }
  void result(float score, int exception) { call<void>("fake_pxe_set_result", score, exception); }
  void xml(const char* text) { call<void>("fake_pxe_set_xml", text); }
  void about(const char* text) { call<void>("fake_pxe_set_about", text); }
  void about_of(const char* key, const char* text) { call<void>("fake_pxe_set_about_of", key, text); }
  int live() { return call<int>("fake_pxe_live_instances"); }
  bool wait_calls(int n, int timeoutMs = 10000) { return call<int>("fake_pxe_wait_calls", n, timeoutMs) != 0; }
  std::vector<std::string> calls() {
    std::vector<std::string> out;
    const int n = call<int>("fake_pxe_call_count");
    for (int i = 0; i < n; ++i) {
      char line[512];
      call<int>("fake_pxe_call_at", i, line, static_cast<int>(sizeof line));
      out.push_back(line);
    }
    return out;
  }
  // The calls whose line starts with the export's name.
  std::vector<std::string> calls_of(const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& c : calls())
      if (c.rfind(name + " ", 0) == 0 || c == name) out.push_back(c);
    return out;
  }
  // Waits until a call starting with the text was made.
  bool wait_for(const std::string& prefix, int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
      for (const std::string& c : calls())
        if (c.rfind(prefix, 0) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  void* handle_;
};

// Which engine library the program folder's engine home holds.
enum class EngineLib { Full, Partial, None };

class HostFixture : public ::testing::Test {
 protected:
  explicit HostFixture(EngineLib lib = EngineLib::Full) : lib_(lib) {}

  void SetUp() override {
    fs::create_directories(dir_.path() + "/runtime");
    fs::permissions(dir_.path() + "/runtime", fs::perms::owner_all);
    fs::create_directories(bin_);
    fs::create_directories(logFolder_);
    if (lib_ != EngineLib::None) {
      fs::copy_file(lib_ == EngineLib::Full ? FAKE_PEXAPI_PATH : FAKE_PEXAPI_PARTIAL_PATH, bin_ + "/libPexapi.so");
      engine_ = std::make_unique<FakeEngine>(bin_ + "/libPexapi.so");
    }
    settings_ = HostSettings(program_);
    binding_ = std::make_unique<EngineFunc>();
    daily_log::SetLogFolder(program_ + "\\Log\\VERar");
    daily_log::ResetLogForTest();
    win::SetClock(&clock_);
    caller_ = std::make_unique<Peer>("TestEngine");
    sender_ = std::make_unique<Peer>("VekMain");
  }

  void TearDown() override {
    dlg_.reset();
    binding_.reset();
    engine_.reset();
    sender_.reset();
    caller_.reset();
    wintest::Pump();
    win::SetClock(nullptr);
    daily_log::SetLogFolder("");
    daily_log::SetConsoleShown(false);
  }

  void StartHost() {
    dlg_ = std::make_unique<CEvalHostDlg>(settings_, *binding_);
    ASSERT_NE(dlg_->Create(), nullptr);
  }
  HWND host() const { return dlg_->GetSafeHwnd(); }

  // Sends a request to the host as a client does.
  void Send(const std::string& json) { win::SendCopyDataText(host(), json); }

  // A "domark" over the test's paper and recording (made on first use).
  std::string Domark(const std::string& id, const std::string& cancancel = "1", const std::string& region = "") {
    return Request(id, "domark", MarkContent(Paper(), Wave(), "read_sentence", region), cancancel);
  }

  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.path() + "/" + name;
    testutil::WriteText(path, bytes);
    return path;
  }
  std::string Paper() { return File("paper.ppr", "PPR-" + std::string(37, 'p')); }
  std::string Wave() { return File("answer.wav", "RIFF" + std::string(96, 'w')); }

  // Waits (real time, bounded) until the host has queued n result replies.
  bool WaitForQueued(std::size_t n, int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; waited += 5) {
      if (dlg_->Replies().Size() >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // One tick of the reply timer.
  void Tick() {
    clock_.Advance(CEvalHostDlg::kReplyPeriodMs);
    wintest::Pump();
  }
  // Waits for the next result and sends it.
  void NextResult() {
    ASSERT_TRUE(WaitForQueued(1));
    Tick();
  }
  // Waits until the host's workers have ended.
  bool WaitForWorkers(int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; waited += 5) {
      if (dlg_->Tasks().Empty() && engine_->live() == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::vector<Received> Results() const { return sender_->of("resultmark"); }

  // Waits until the log holds the line. A worker writes its last line after it has left the task
  // list and released its instance, so a finished run is not yet a finished log.
  bool WaitForLog(const std::string& line, int timeoutMs = 10000) const {
    for (int waited = 0; waited < timeoutMs; waited += 5) {
      if (Log().find(line) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // Everything the host logged.
  std::string Log() const {
    std::string all;
    for (const auto& e : fs::directory_iterator(logFolder_)) all += testutil::ReadText(e.path().string());
    return all;
  }

  testutil::ScratchDir dir_{"/tmp/vek-evalhost-XXXXXX"};
  testutil::ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.path() + "/runtime"};
  const std::string program_ = dir_.path() + "/prog";
  const std::string bin_ = program_ + "/engine/PEXA65_EN_Study_LMT/bin";
  const std::string logFolder_ = program_ + "/Log/VERar";
  EngineLib lib_;
  win::ManualClock clock_;
  std::unique_ptr<FakeEngine> engine_;
  std::unique_ptr<Peer> caller_;
  std::unique_ptr<Peer> sender_;
  // The host's settings and its engine binding, as the program hands them to its window.
  HostSettings settings_;
  std::unique_ptr<EngineFunc> binding_;
  std::unique_ptr<CEvalHostDlg> dlg_;
};

}  // namespace evalhost_test
