// A read-write exam loaded behind the program's real loading window against the fake writing
// routes: the structure's failure, the score detail by module type and the open request reaching
// the main window's row (shell windows of the exam), the compositions' information, the shared
// data, and a job that outlasts the loading window (on the manual clock).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/frame/shell_frame.h"
#include "client/app/frame_factory.h"
#include "client/app/install_services.h"
#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/main_wnd_records.h"
#include "client/core/product_texts.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/essay_table.h"
#include "client/db/resource_tables.h"
#include "client/mainframe/page_frame_openers.h"
#include "client/practice/Write/write_shared_data.h"
#include "client/practice/Write/write_util.h"
#include "tests/client/practice/Write/testutil/write_window_fixture.h"
#include "platform/dui/harness.h"
#include "tools/fakeservice/write_routes.h"

[[maybe_unused]] static ::testing::Environment* const kIsolated =
    ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);

namespace {

using fake::ServiceReply;

class WriteExamLoaderTest : public writetest::WriteWindowFixture {
 protected:
  void SetUp() override {
    WriteWindowFixture::SetUp();
    // The exam's row of RW_Struct, as the set list stores it.
    RWStructRow exam;
    exam.ExamID = "x1";
    exam.Type = "10";
    exam.Name = "期中读写";
    exam.DifficultyRate = 0.7;
    CReadWriteTable::saveStructRow(exam);
    for (const char* frameClass : {"CWriteHomePageFrame", "CWriteSelectFrame"}) {
      FrameMaker shell = CShellFrame::Maker({std::string(frameClass) + "Probe", "", false});
      context_.frameMakers.Register(frameClass, [this, shell, frameClass](const FrameArgs& args) {
        opened_.push_back(frameClass + std::string(args.size() > 0 ? " " + args.Get<CString>(0).str() : ""));
        return shell(args);
      });
    }
  }
  void TearDown() override {
    for (const char* probe : {"CWriteHomePageFrameProbe", "CWriteSelectFrameProbe"}) {
      while (HWND w = ::FindWindow(probe, nullptr)) ::DestroyWindow(w);
    }
    WriteWindowFixture::TearDown();
  }
  // An exam of one combination with one item, and optionally one composition.
  static std::string Struct(bool composition) {
    std::string body = R"({"combination":[{"id":"c1","name":"阅读","question":[{"id":"q1","type":3,"info":[
        {"order":1,"answer":"went","point":2}]}]}])";
    if (composition) body += R"(,"composition":[{"id":"e7","name":"My Day","total_point":20}])";
    return body + "}";
  }
  static std::string Detail() {
    return R"({"point":8,"avg_point":0.8,"total_point":10,"complete":50,
        "score":[{"combination_id":"c1","question_id":"q1","order":1,"answer":"[{\"value\":\"now\"}]","real_score":0}],
        "last_complete":{"complete":100,"point":9,"avg_point":0.9,
          "score":[{"combination_id":"c1","question_id":"q1","order":1,"answer":"[{\"value\":\"last\"}]","real_score":2}]}})";
  }

  std::vector<std::string> opened_;
};

TEST_F(WriteExamLoaderTest, StructureFailureShowsTheErrorAndOpensNothing) {
  ServiceReply refused;
  refused.code = 5001;
  refused.body = "{}";
  routes_->Script("m/exam/struct", {refused});
  WriteUtil::LoadWriteExam(context_.openers, "10", "x1", "ignored", "page", context_.services.requests, context_.writeShared);
  EXPECT_EQ(frames_.shown, std::vector<std::string>{"info 网络错误，请重试! 确定 over-main"});
  EXPECT_EQ(routes_->CallCount("m/exam/get-score-detail"), 0);
  Pump();
  EXPECT_TRUE(main_->got.empty());
  EXPECT_EQ(CFrameFactory::LoadingWindow(), nullptr);
}

TEST_F(WriteExamLoaderTest, ModuleTypeTenKeepsTheLastAttemptAndOpensTheSelection) {
  routes_->Script("m/exam/struct", {ServiceReply::Ok(Struct(false))});
  routes_->Script("m/exam/get-score-detail", {ServiceReply::Ok(Detail())});
  WriteUtil::LoadWriteExam(context_.openers, "10", "x1", "", "the page", context_.services.requests, context_.writeShared);
  EXPECT_TRUE(frames_.shown.empty());
  ASSERT_TRUE(PumpUntil([&] { return !main_->got.empty(); }));
  EXPECT_EQ(main_->got, std::vector<std::string>{"1252 first origin=the page"});
  EXPECT_EQ(opened_, std::vector<std::string>{"CWriteSelectFrame the page"}) << "the main window's row was reached";
  EXPECT_EQ(routes_->Calls("m/exam/struct").back().Param("exam_id"), "[x1]");
  // The last complete attempt's answers went to RW_Result_Sub, the current ones to RW_Result.
  EXPECT_EQ(Text("select Input from RW_Result_Sub where QuesID='q1'"), R"([{"value":"last"}])");
  EXPECT_EQ(Text("select Input from RW_Result where QuesID='q1'"), R"([{"value":"now"}])");
  EXPECT_EQ(routes_->CallCount("m/composition/info"), 0) << "no compositions, no information requests";
  // The shared data describes the exam.
  auto shared = context_.writeShared.Current(false);
  EXPECT_EQ(shared->homeworkId, "x1");
  EXPECT_EQ(shared->name, "期中读写");
  EXPECT_DOUBLE_EQ(shared->difficulty, 0.7);
  EXPECT_DOUBLE_EQ(shared->point, 8);
  EXPECT_DOUBLE_EQ(shared->pointOrNone, 9);
  EXPECT_DOUBLE_EQ(shared->averageOrNone, 0.9);
  EXPECT_DOUBLE_EQ(shared->totalPoint, 10);
  EXPECT_DOUBLE_EQ(shared->completion, 50);
}

TEST_F(WriteExamLoaderTest, OtherModuleTypesTakeThePlainDetailAndOpenTheHomePage) {
  for (const char* type : {"3", ""}) {
    main_->got.clear();
    opened_.clear();
    routes_->Script("m/exam/struct", {ServiceReply::Ok(Struct(true))});
    routes_->Script("m/exam/get-score-detail", {ServiceReply::Ok(Detail())});
    const int infoCalls = routes_->CallCount("m/composition/info");
    WriteUtil::LoadWriteExam(context_.openers, type, "x1", "", "home", context_.services.requests, context_.writeShared);
    ASSERT_TRUE(PumpUntil([&] { return !main_->got.empty(); })) << type;
    EXPECT_EQ(main_->got, std::vector<std::string>{"1227 first origin=home"}) << type;
    EXPECT_EQ(opened_, std::vector<std::string>{"CWriteHomePageFrame"}) << type;
    HWND home = ::FindWindow("CWriteHomePageFrameProbe", nullptr);
    ASSERT_NE(home, nullptr);
    char title[128] = {};
    ::GetWindowText(home, title, sizeof title);
    EXPECT_EQ(std::string(title), std::string(ProductTexts::Name().GetString()) + "-读写同步-首页");
    ::DestroyWindow(home);
    EXPECT_EQ(Text("select Input from RW_Result_Sub where QuesID='q1'"), "") << "the plain detail has no last attempt";
    EXPECT_EQ(Text("select Input from RW_Result where QuesID='q1'"), R"([{"value":"now"}])");
    ASSERT_EQ(routes_->CallCount("m/composition/info"), infoCalls + 1) << type;
    EXPECT_EQ(routes_->Calls("m/composition/info").back().Param("composition_id"), "e7");
  }
  EXPECT_TRUE(frames_.shown.empty());
}

// The loading window's own limit on the manual clock.
class WriteExamLoaderClockTest : public WriteExamLoaderTest {
 protected:
  DuiLib::CUiHarness ui_;
};

TEST_F(WriteExamLoaderClockTest, AJobThatOutlastsTheLoadingWindowOpensNothing) {
  // The structure's reply is held until the load has returned: the loading window gives up
  // first, and the job ends only after its caller has the answer (a reply held for a fixed time
  // could end first on a loaded machine, and then sleep in its closing rounds on a clock no one
  // moves any more).
  std::atomic<bool> returned{false};
  service_->AddRoute("m/exam/struct", [&](const fake::ServiceCall&) {
    for (int i = 0; i < 10000 && !returned.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return ServiceReply::Ok(Struct(false));
  });
  routes_->Script("m/exam/get-score-detail", {ServiceReply::Ok(Detail())});
  std::thread clock([&] {
    for (int i = 0; i < 2000 && CFrameFactory::LoadingWindow() == nullptr; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ui_.Clock().Advance(60000);
  });
  WriteUtil::LoadWriteExam(context_.openers, "10", "x1", "", "late", context_.services.requests, context_.writeShared);
  returned = true;
  clock.join();
  EXPECT_EQ(frames_.shown, std::vector<std::string>{"info 网络错误，请重试! 确定 over-main"});
  // The job ends after the window gave up: logged, nothing opened, no loading window closed.
  ASSERT_TRUE(PumpUntil([&] { return Log().find("loaded after the loading window closed") != std::string::npos; }))
      << Log();
  EXPECT_EQ(routes_->CallCount("m/exam/get-score-detail"), 1);
  Pump();
  EXPECT_TRUE(main_->got.empty());
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(context_.writeShared.Current(false)->homeworkId, "") << "the shared data was not replaced";
}

}  // namespace
