// The student-information frame and the name request, against the fake service on loopback
// with a copy of the shipped database; their jobs run on real threads the fixture joins.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "client/account/account_job.h"
#include "client/account/chg_student_info_frame.h"
#include "tests/client/frame/testutil/frame_test_support.h"
#include "tests/client/account/testutil/login_fixture.h"
#include "client/account/upgrade_stu_info_frame.h"
#include "client/db/resource_tables.h"

using namespace DuiLib;
using logintest::LoginFixture;

namespace {

class StudentInfoTest : public LoginFixture {
 protected:
  void SetUp() override {
    LoginFixture::SetUp();
    row_.ID = "41";
    row_.ResID = "res41";
    row_.StudentName = "李雷";
    row_.StudentNo = "007";
    row_.FamilyPhone = "13800000001";
    ASSERT_EQ(CResourceListTable::insertRow(row_), 1);
    session_.SetToken("tok-stu");
  }
  void TearDown() override {
    if (::IsWindow(window_)) ::DestroyWindow(window_);
    JoinJobs();
    ui_.PumpUntilIdle();
    LoginFixture::TearDown();
  }
  // The frames' launcher: each job on a thread of its own, which the fixture joins.
  account_job::Launcher OwnThreads() {
    return [this](std::function<void()> job) {
      std::lock_guard<std::mutex> lock(threadsLock_);
      threads_.emplace_back(std::move(job));
    };
  }
  void JoinJobs() {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(threadsLock_);
      threads.swap(threads_);
    }
    for (std::thread& t : threads) t.join();
  }
  // The frames' request services: the fixture's signed request with its session.
  JobServices::Requests Requests() const {
    JobServices::Requests requests = services_.requests;
    requests.session = &session_;
    return requests;
  }
  // The count query's reply (first) and the change's (after it).
  void ScriptChange(std::vector<fake::ServiceReply> replies) { service_->Script("m/student/change-info", replies); }

  CChgStudentInfoFrame* OpenChange() {
    auto* frame = new CChgStudentInfoFrame(&row_, WindowOpeners(&frames_), Requests(), OwnThreads());
    pm_ = &frame->PaintManager();
    window_ = frame->Create(nullptr, "", WS_POPUP, 0, 0, 0, 0, 0);
    EXPECT_NE(window_, nullptr);
    frame->ShowWindow(true, true);
    ui_.PumpUntilIdle();
    JoinJobs();
    ui_.PumpUntilIdle();
    ui_.Clock().Advance(20);
    for (int i = 0; i < 50 && !Enabled("EdtFamilPhone"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ui_.PumpUntilIdle();
    }
    return frame;
  }
  CUpgradeStuInfoFrame* OpenUpgrade(const std::string& resId) {
    auto* frame =
        new CUpgradeStuInfoFrame("初二(3)班", "王", resId, WindowOpeners(&frames_), Requests(), session_, OwnThreads());
    pm_ = &frame->PaintManager();
    window_ = frame->Create(nullptr, "更新学生信息框", WS_POPUP, 0, 0, 0, 0, 0);
    EXPECT_NE(window_, nullptr);
    frame->ShowWindow(true, true);
    ui_.PumpUntilIdle();
    return frame;
  }
  CControlUI* C(const char* name) { return pm_->FindControl(name); }
  std::string T(const char* name) { return C(name) != nullptr ? std::string(C(name)->GetText()) : "<missing>"; }
  bool Enabled(const char* name) { return C(name) != nullptr && C(name)->IsEnabled(); }
  void Type(const char* name, const std::string& text) { C(name)->SetText(text.c_str()); }
  // Clicks a button; the change request's job starts a thread that the loading window waits
  // for, so the click itself returns once the loading window ended.
  void Press(const char* name) {
    ASSERT_TRUE(ui_.Click(*pm_, name)) << name;
    ui_.PumpUntilIdle();
    JoinJobs();
    ui_.PumpUntilIdle();
  }
  ResourceRow Stored() {
    ResourceRow out;
    CResourceListTable::getRow(row_.ID, &out);
    return out;
  }

  ResourceRow row_;
  CPaintManagerUI* pm_ = nullptr;
  HWND window_ = nullptr;
  std::mutex threadsLock_;
  std::vector<std::thread> threads_;
};

TEST_F(StudentInfoTest, TheCountQueryShowsTheRemainingNameChanges) {
  struct Case {
    const char* reply;
    const char* tip;
    bool nameEnabled;
  };
  const Case cases[] = {
      {R"({"can_change_student_name":0})", "学生姓名不可修改", false},
      {R"({"can_change_student_name":2})", "（学生姓名还有2次修改机会）", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    ScriptChange({fake::ServiceReply::Ok(c.reply)});
    OpenChange();
    EXPECT_EQ(T("LabTipText"), c.tip);
    EXPECT_EQ(Enabled("EdtStudentName"), c.nameEnabled);
    // The record's values fill the edits, which are enabled shortly after the window shows.
    EXPECT_EQ(T("EdtStudentNo"), "007");
    EXPECT_EQ(T("EdtFamilPhone"), "13800000001");
    EXPECT_TRUE(Enabled("EdtStudentNo"));
    EXPECT_TRUE(Enabled("EdtFamilPhone"));
    ::DestroyWindow(window_);
    ui_.PumpUntilIdle();
  }
  // The query sends what the record holds and no name.
  auto calls = service_->Calls("m/student/change-info");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Param("resource_id"), "res41");
  EXPECT_EQ(calls[0].Param("number"), "007");
  EXPECT_EQ(calls[0].Param("family_phone"), "13800000001");
  EXPECT_EQ(calls[0].Param("token"), "tok-stu");
  EXPECT_FALSE(calls[0].HasParam("name"));
}

TEST_F(StudentInfoTest, AnErrorFromTheCountQueryLeavesTheLayoutAsItIs) {
  ScriptChange({fake::ServiceReply::Error(1001, "no")});
  OpenChange();
  EXPECT_EQ(T("LabTipText"), "");
  EXPECT_FALSE(Enabled("EdtStudentName"));
}

TEST_F(StudentInfoTest, PhoneChecksStopTheConfirmAndFocusClearsTheError) {
  ScriptChange({fake::ServiceReply::Ok(R"({"can_change_student_name":1})")});
  OpenChange();
  struct Case {
    const char* phone;
    const char* error;
  };
  const Case cases[] = {
      {"1380000000", "请输入11位手机号"},
      {"23800000000", "请输入正确的手机号"},
      {"1380000000a", "请输入正确的手机号"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phone);
    Type("EdtFamilPhone", c.phone);
    Press("BtnConfirm");
    EXPECT_EQ(T("LabErrText"), c.error);
    EXPECT_TRUE(::IsWindowVisible(window_));
    pm_->SendNotify(C("EdtStudentNo"), DUI_MSGTYPE_SETFOCUS);
    EXPECT_EQ(T("LabErrText"), "");
  }
  EXPECT_EQ(service_->CallCount("m/student/change-info"), 1);  // the count query only
  EXPECT_EQ(frames_.Count("ShowLoading"), 0);
}

TEST_F(StudentInfoTest, AnUnchangedConfirmClosesWithTheToastAndSendsNothing) {
  ScriptChange({fake::ServiceReply::Ok(R"({"can_change_student_name":1})")});
  OpenChange();
  Press("BtnConfirm");
  EXPECT_FALSE(::IsWindow(window_));
  EXPECT_EQ(frames_.LastText("ShowWarning"), "修改成功");
  EXPECT_EQ(service_->CallCount("m/student/change-info"), 1);
  EXPECT_EQ(frames_.Count("ShowLoading"), 0);
}

TEST_F(StudentInfoTest, AConfirmedChangeReachesRecordAndRowAndAnEmptyPhoneIsLeftOut) {
  ScriptChange({fake::ServiceReply::Ok(R"({"can_change_student_name":1})"),
                fake::ServiceReply::Ok(R"({"can_change_student_name":0})")});
  OpenChange();
  Type("EdtStudentNo", "008");
  Type("EdtFamilPhone", "");
  Press("BtnConfirm");
  auto calls = service_->Calls("m/student/change-info");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].Param("number"), "008");
  EXPECT_FALSE(calls[1].HasParam("family_phone"));
  EXPECT_FALSE(calls[1].HasParam("name"));
  EXPECT_EQ(frames_.Count("ShowLoading"), 1);
  EXPECT_FALSE(::IsWindow(window_));
  EXPECT_EQ(frames_.LastText("ShowWarning"), "修改成功");
  EXPECT_EQ(row_.StudentNo, "008");
  EXPECT_EQ(row_.FamilyPhone, "");
  EXPECT_EQ(Stored().StudentNo, "008");
  EXPECT_EQ(Stored().FamilyPhone, "");
  EXPECT_EQ(Stored().StudentName, "李雷");
}

TEST_F(StudentInfoTest, ARefusedChangeKeepsTheFrameOpenWithTheTypedValues) {
  ScriptChange({fake::ServiceReply::Ok(R"({"can_change_student_name":1})"), fake::ServiceReply::Error(1002, "no")});
  OpenChange();
  Type("EdtStudentNo", "009");
  Type("EdtFamilPhone", "13900000002");
  Press("BtnConfirm");
  EXPECT_TRUE(::IsWindow(window_));
  EXPECT_TRUE(::IsWindowVisible(window_));
  EXPECT_EQ(T("LabErrText"), "修改失败");
  EXPECT_EQ(T("EdtStudentNo"), "009");
  EXPECT_EQ(T("EdtFamilPhone"), "13900000002");
  EXPECT_EQ(row_.StudentNo, "007");
  EXPECT_EQ(Stored().StudentNo, "007");
  EXPECT_EQ(frames_.Count("ShowWarning"), 0);
}

TEST_F(StudentInfoTest, TheModalResultIs1AfterAConfirmAnd2AfterBtnClose) {
  ScriptChange({fake::ServiceReply::Ok(R"({"can_change_student_name":1})")});
  for (const auto& [button, result] : {std::pair<const char*, UINT>{"BtnConfirm", 1u}, {"BtnClose", 2u}}) {
    auto* frame = OpenChange();
    pm_->LayoutNow();
    frametest::PostClick(*pm_, button);
    EXPECT_EQ(frame->ShowModal(), result) << button;
  }
}

TEST_F(StudentInfoTest, ACountArrivingAfterTheFrameClosedIsDropped) {
  ScriptChange({fake::ServiceReply::Ok(R"({"can_change_student_name":3})")});
  // Hold the query's job until the window is gone.
  std::function<void()> held;
  auto* frame = new CChgStudentInfoFrame(&row_, WindowOpeners(&frames_), Requests(),
                                         [&](std::function<void()> job) { held = std::move(job); });
  window_ = frame->Create(nullptr, "", WS_POPUP, 0, 0, 0, 0, 0);
  ui_.PumpUntilIdle();
  ::DestroyWindow(window_);
  ui_.PumpUntilIdle();
  ASSERT_TRUE(held);
  held();
  ui_.PumpUntilIdle();  // the posted task is skipped: the frame is gone (ASan would tell)
  EXPECT_EQ(service_->CallCount("m/student/change-info"), 1);
}

TEST_F(StudentInfoTest, TheNameRequestNeedsANameAndSendsOnlyWhatWasTyped) {
  service_->Script("m/student/change-info", {fake::ServiceReply::Ok("{}")});
  service_->Script("m/ecard/list", {fake::ServiceReply::Ok(R"({"data":[]})")});
  session_.SetResourceItemId("41");
  auto* upgrade = OpenUpgrade("res41");
  EXPECT_NE(T("info").find("王老师将你加入到初二(3)班,"), std::string::npos);
  Press("confirm");
  EXPECT_EQ(frames_.LastText("ShowWarning"), "请输入姓名");
  EXPECT_TRUE(::IsWindow(window_));
  EXPECT_EQ(service_->CallCount("m/student/change-info"), 0);

  Type("name", "韩梅梅");
  pm_->LayoutNow();
  frametest::PostClick(*pm_, "confirm");
  EXPECT_EQ(static_cast<int>(upgrade->ShowModal()), 0);
  JoinJobs();
  auto calls = service_->Calls("m/student/change-info");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Param("name"), "韩梅梅");
  EXPECT_EQ(calls[0].Param("resource_id"), "res41");
  EXPECT_FALSE(calls[0].HasParam("number"));
  EXPECT_FALSE(calls[0].HasParam("family_phone"));
  // Success reloads the resource list before the loading window ends; the list no longer has
  // the session's active item, which the reload clears.
  EXPECT_EQ(service_->CallCount("m/ecard/list"), 1);
  EXPECT_EQ(session_.ResourceItemId(), "");
  EXPECT_FALSE(::IsWindow(window_));
}

TEST_F(StudentInfoTest, AFailedNameRequestClosesWithMinus1AndReloadsNothing) {
  service_->Script("m/student/change-info", {fake::ServiceReply::Error(1003, "no")});
  auto* frame = OpenUpgrade("res41");
  Type("name", "韩梅梅");
  Type("number", "12");
  pm_->LayoutNow();
  frametest::PostClick(*pm_, "confirm");
  EXPECT_EQ(static_cast<int>(frame->ShowModal()), -1);
  JoinJobs();
  auto calls = service_->Calls("m/student/change-info");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Param("number"), "12");
  EXPECT_EQ(service_->CallCount("m/ecard/list"), 0);
  EXPECT_FALSE(::IsWindow(window_));
}

}  // namespace
