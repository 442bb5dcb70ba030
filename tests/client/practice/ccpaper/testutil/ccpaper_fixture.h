#pragma once
// Test-only: the grade-and-unit pages on a copy of the built database with the fake service
// serving the catalogue fixture (tools/fakeservice/ccpaper_routes.h), the window kit's harness,
// a recorded window factory whose loading window waits for the job that closes it (handed to the
// pages, none installed), and the main
// window stood in for (tests/client/practice/follow/testutil/page_sink.h). The store is emptied before
// and after each test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/core/cc_paper_items.h"
#include "client/core/program_config.h"
#include "client/core/main_window_record.h"
#include "client/core/window_openers_front.h"
#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/practice/follow/testutil/awaited_loading.h"
#include "tests/client/practice/follow/testutil/page_sink.h"
#include "tests/client/scoring/testutil/scoring_fixture.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "platform/dui/harness.h"
#include "tools/fakeservice/ccpaper_routes.h"

namespace cctest {

class CcFrames : public RecordingOpeners {
 public:
  std::string resumeAnswer = "no";
  int resumeKind = 3;

  int ShowLoading(HWND h, int a, int b) override {
    RecordingOpeners::ShowLoading(h, a, b);
    return loading_.Wait(std::chrono::seconds(20));
  }
  int CloseLoading(int code) override {
    loading_.Close(code);
    return 0;
  }
  std::string AskResumePractice(const std::string& paper, int& mode, const std::string&) override {
    calls.push_back({"AskResumePractice", paper});
    mode = resumeKind;
    return resumeAnswer;
  }
  std::string LastWarning() const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      if (it->name == "ShowWarning") return it->text;
    }
    return std::string();
  }

 private:
  followtest::AwaitedLoading loading_;
};

class CcPaperFixture : public NetFixture {
 protected:
  void SetUp() override {
    scoring_test::PrivateRuntime();  // no engine host of another test program answers here
    NetFixture::SetUp();
    DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    harness_ = std::make_unique<DuiLib::CUiHarness>();
    CMessageWindow::Instance();
    session_.SetToken("tok-cc");
    serviceConfig_.Update([this](ProgramConfig& c) { c.dataFolder = (dir_ + "/Data").c_str(); });
    ResourceRow active;
    active.ID = "item1";
    active.ResID = "R1";
    active.ParentID = "P1";
    resourceRows_.SetCurrentUserInfo(active);  // the rows the request services carry
    requests_.ccPaper = &ccPaper_;             // and the test's grade-and-unit practice data
    catalogue_ = fake::CcPaperFixture();
    sink_ = followtest::PageSink::Open(mainWindow_);
  }
  void TearDown() override {
    sink_->Close();
    harness_->PumpUntilIdle();
    harness_.reset();
    NetFixture::TearDown();
  }
  void ServeCatalogue() { fake::AddCcPaperRoutes(*service_, catalogue_); }
  // Pumps the UI thread until pred holds (bounded, real time: the workers talk to the service).
  bool Until(const std::function<bool()>& pred) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > until) return false;
      harness_->PumpUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  std::vector<UINT> Posted() {
    harness_->PumpUntilIdle();
    return sink_->Messages();
  }
  int Calls(const std::string& name) const {
    int n = 0;
    for (const auto& c : frames_.calls) n += c.name == name ? 1 : 0;
    return n;
  }

  std::unique_ptr<DuiLib::CUiHarness> harness_;
  CcFrames frames_;
  MainWindowRecord mainWindow_;  // the pages' main window: the sink while a case runs
  fake::CcPaperCatalogue catalogue_;
  CcPaperItemList ccPaper_;  // the run's grade-and-unit practice data of the test
  followtest::PageSink* sink_ = nullptr;
};

}  // namespace cctest
