// study_center_bench: the study centre page from "init" to the unit's module list shown, against
// the fake service's catalogue routes on loopback (unit list, unit information, module list, the
// grades' columns; a loopback predicted-score service). Per run a fresh page and controller on
// the real layout, one book stored; the clock stops when the module tiles are in the list.
//
//   study_center_bench [runs]     (default 5; prints each run and the median; goal 1 s)
//
// Run it from a build without sanitizers for the figure of docs/performance.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "client/core/message_window.h"
#include "client/core/run_state.h"
#include "client/core/study_context.h"
#include "client/paper/controller_mgr.h"
#include "client/core/vek_global.h"
#include "client/practice/Write/write_shared_data_holder.h"
#include "client/practice/study/study_center_controller.h"
#include "client/practice/study/study_center_handler.h"
#include "client/server/study_plan.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/practice/study/testutil/study_centre_page.h"
#include "tests/client/practice/study/testutil/study_student.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "platform/dui/harness.h"
#include "tools/fakeservice/http_server.h"

namespace {

using namespace DuiLib;
using fake::ServiceReply;

int g_runs = 5;

class BenchFrames : public RecordingOpeners {
 public:
  int ShowLoading(HWND, int, int) override { return 0; }
  int CloseLoading(int) override { return 0; }
};

class StudyCenterBench : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    SetOwnControlFactory("Cef", [](CPaintManagerUI*) -> CControlUI* { return new CControlUI; });
    SignInStudyStudent(session_, resourceRows_);  // the fixture's session, which its request services carry
    CMessageWindow::Instance();
    ASSERT_TRUE(predict_.Start());
    predict_.AddRoute("POST", "/point-service/account/trail",
                      [](const fake::Request&) { return fake::Reply::Json(200, R"({"code":0,"data":[]})"); });
    const CString predict = predict_.BaseUrl().c_str();  // the run's hosts the request services carry
    serviceConfig_.Update(
        [&predict](ProgramConfig& c) { c.hosts.predictScoreTestHost = c.hosts.predictScoreHost = predict; });
  }
  void TearDown() override {
    predict_.Stop();
    SetOwnControlFactory("Cef", nullptr);
    SignOutStudyStudent(session_, resourceRows_);
    NetFixture::TearDown();
  }
  DuiLib::CUiHarness ui_;
  BenchFrames frames_;
  fake::HttpServer predict_;
};

TEST_F(StudyCenterBench, InitToModuleListShown) {
  std::string units, modules, columns;
  for (int i = 1; i <= 12; ++i) {
    units += std::string(i > 1 ? "," : "") + R"({"unit_id":)" + std::to_string(100 + i) + R"(,"unit_name":"Unit )" +
             std::to_string(i) + R"(","unit_set_complete":50})";
  }
  for (int type : {127, 159, 5, 104, 8, 10}) {
    modules += std::string(modules.empty() ? "" : ",") + R"({"module_id":)" + std::to_string(type) +
               R"(,"module_name":"M","module_set_complete":40,"module_set_infos":[{"set_ids":["s"]}]})";
  }
  for (int id : {1, 88, 12}) {
    columns += std::string(columns.empty() ? "" : ",") + R"({"column_id":)" + std::to_string(id) +
               R"(,"column_name":"C","column_set_complete_count":1,"column_set_count":4})";
  }
  service_->Script("g/set/unit-list", {ServiceReply::Ok(R"({"data":[)" + units + "]}")});
  service_->Script("g/set/unit-info", {ServiceReply::Ok(R"({"data":{"unit_id":101,"unit_set_complete":50}})")});
  service_->Script("g/set/module-list", {ServiceReply::Ok(R"({"data":[)" + modules + "]}")});
  service_->Script("g/set/column-v2", {ServiceReply::Ok(R"({"data":[)" + columns + "]}")});
  service_->Script("m/set/column", {ServiceReply::Ok(R"({"column":[]})")});
  CStudyContext study;  // the run's study context of the bench
  CStudyContext* context = &study;
  BookItem book;
  book.id = 3;
  book.name = "人教版";
  context->AddOrReplaceBook(book);
  for (int id : {7, 8, 9}) {
    GradeItem grade;
    grade.id = id;
    grade.resource_id = ("G" + std::to_string(id)).c_str();
    context->AddGrade(grade);
  }

  std::vector<double> ms;
  CControllerMgr controllers;
  SPCache plans;
  RunState runState;  // the run's shared flags (the wrongbook's count)
  MainWindowRecord mainWindow;  // the run's main window's handle (each run's host)
  JobServices services;  // the page's catalogue requests go to the fake service with the fixture's session
  services.requests = requests_;
  services.accounts.rows = &resourceRows_;  // the fixture's resource rows
  WordListStore words;          // the run's unit word list the word units open into
  WriteSharedData writeShared;  // the run's shared read-write record a read-write set is published in
  for (int run = 0; run < g_runs; ++run) {
    auto* host = new PageHost;
    host->Create(nullptr, "Vek", WS_POPUP, 0, 0, 0, 960, 1400);
    mainWindow.Set(host->GetHWND());
    const auto start = std::chrono::steady_clock::now();
    auto controller = std::make_unique<CStudyCenterController>(&host->pm, controllers, services, plans,
                                                               runState.mistakesToCorrect, study,
                                                               WindowOpeners(&frames_, &mainWindow),
                                                               CWordShareHandler(words, WindowOpeners(&frames_, &mainWindow),
                                                                                 services.requests),
                                                               writeShared);
    host->controller = controller.get();
    TNotifyUI init;
    init.sType = "init";
    init.pSender = host->pm.GetRoot();
    controller->Notify("", 0, init);
    CControlUI* found = host->pm.FindControl("LyTongbuList");
    auto* list = found != nullptr ? static_cast<CContainerUI*>(found->GetInterface("IContainer")) : nullptr;
    ASSERT_NE(list, nullptr);
    const auto giveUp = start + std::chrono::seconds(20);
    while (list->GetCount() == 0 && std::chrono::steady_clock::now() < giveUp) {
      ui_.PumpUntilIdle();
      if (list->GetCount() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(list->GetCount(), 6) << "run " << run << ": the module list never showed";
    std::printf("run %d: %.1f ms\n", run + 1, took);
    ms.push_back(took);
    ASSERT_TRUE(controller->StudyHandler()->WaitIdleForTest(10000));
    host->controller = nullptr;
    controller.reset();
    ::DestroyWindow(host->GetHWND());
    ui_.PumpUntilIdle();
  }
  mainWindow.Set(nullptr);
  std::sort(ms.begin(), ms.end());
  std::printf("median of %d: %.1f ms (goal 1000 ms)\n", g_runs, ms[ms.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) g_runs = std::max(1, std::atoi(argv[1]));
  return RUN_ALL_TESTS();
}
