// The class page against the fake service: key kinds and refusals, the class look-up with its
// reply codes, choosing a class (selection, own class, lock), the student's name, the join and
// change with their loading windows, and the return to the page it came from.
#include "client/db/resource_rows.h"
#include "client/mainframe/teacher_wnd_controller.h"

#include <gtest/gtest.h>

#include "client/db/resource_tables.h"
#include "client/mainframe/me_wnd_controller.h"
#include "tests/client/mainframe/testutil/me_page_fixture.h"

using namespace DuiLib;
using fake::ServiceReply;

namespace {

constexpr const char* kTwoClasses =
    R"({"teacher":{"school":"实验中学","cover":"","name":"王芳","id":"t1"},)"
    R"("class":[{"name":"一班","id":"41","class_number":"C41"},{"name":"二班","id":"42","class_number":"C12"}]})";
constexpr const char* kOneClass =
    R"({"teacher":{"school":"实验中学","cover":"","name":"王芳"},"class":[{"name":"一班","id":"41","class_number":"C41"}]})";

class ClassPageTest : public mainframetest::MePageFixture {
 protected:
  void SetUp() override {
    MePageFixture::SetUp();
    CResourceListTable::insertRow(resource_);
  }
  CTeacherWndController* Open(const char* returnPage, bool change) {
    frame_->Pages().OpenTeacherPage("7001", returnPage, change);
    ui_.PumpUntilIdle();
    auto* page = dynamic_cast<CTeacherWndController*>(frame_->Pages().Current());
    EXPECT_NE(page, nullptr);
    return page;
  }
  void LookUp(const char* key, const char* body) {
    service_->Script("m/class/list", {ServiceReply::Ok(body)});
    Type("Teacher_AddTeacherNameEdit", key);
    Fire("Teacher_CheckTeacherButton");
  }
  CComboUI* List() { return static_cast<CComboUI*>(Find(frame_, "Teacher_ClassList")->GetInterface("Combo")); }
  // Waits until every job of the loading window has ended.
  void WaitForJobs(size_t closes) {
    ASSERT_TRUE(PumpUntil([&] { return loading_.CloseCodes().size() >= closes; }));
  }
};

TEST_F(ClassPageTest, KeyKindsAndForms) {
  using Key = CTeacherWndController::Key;
  const struct {
    const char* key;
    Key kind;
    bool valid;
  } cases[] = {{"C12", Key::ClassNumber, true},     {"c12", Key::ClassNumber, true},
               {"9001", Key::TeacherNumber, true},  {"13800000000", Key::TeacherPhone, true},
               {"C 12", Key::ClassNumber, false},   {"C-12", Key::ClassNumber, false},
               {"张老师", Key::TeacherPhone, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(CTeacherWndController::KeyKind(c.key), c.kind) << c.key;
    EXPECT_EQ(CTeacherWndController::IsClassKey(c.key), c.valid) << c.key;
  }
}

TEST_F(ClassPageTest, LookUpRefusesBeforeAnyRequestAndSendsTheKeyByKind) {
  Open("Homework", false);
  EXPECT_EQ(Text("Teacher_Title"), "加入班级");
  EXPECT_EQ(Text("Teacher_UserName"), "李明");
  for (const auto& [key, warning] : std::vector<std::pair<const char*, const char*>>{
           {"  ", "请先输入班级ID或老师手机号码"}, {"C 12", "班级ID不符合格式"}, {"C-12", "班级ID不符合格式"}}) {
    Type("Teacher_AddTeacherNameEdit", key);
    Fire("Teacher_CheckTeacherButton");
    EXPECT_TRUE(Warned(warning)) << key;
  }
  EXPECT_EQ(service_->CallCount("m/class/list"), 0);

  const struct {
    const char* key;
    const char* field;
  } kinds[] = {{"C12", "class_number"}, {"9001", "teacher_number"}, {"13800000000", "teacher_phone"}};
  for (const auto& k : kinds) {
    LookUp(k.key, kOneClass);
    const fake::ServiceCall call = service_->Calls("m/class/list").back();
    const std::vector<std::string> names = call.ParamNames();
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"sn", k.field, "parent_account_id", "token"}));
    EXPECT_EQ(call.Param(k.field), k.key);
    EXPECT_EQ(call.Param("parent_account_id"), "7001");
  }
}

TEST_F(ClassPageTest, ReplyCodesKeepStepZero) {
  Open("Homework", false);
  const struct {
    ServiceReply reply;
    const char* warning;
  } cases[] = {{ServiceReply::Error(80001, "没有找到老师"), "没有找到老师"}};
  for (const auto& c : cases) {
    service_->Script("m/class/list", {c.reply});
    Type("Teacher_AddTeacherNameEdit", "C12");
    Fire("Teacher_CheckTeacherButton");
    EXPECT_TRUE(Warned(c.warning));
    EXPECT_EQ(Page("Teacher_AddTeacherLayout"), 0);
  }
  auto* page = dynamic_cast<CTeacherWndController*>(frame_->Pages().Current());
  CString school, teacher, cover, message;
  std::vector<CString> entries;
  service_->Script("m/class/list", {ServiceReply::Ok(R"({"teacher":{"name":"王芳"},"class":[]})")});
  EXPECT_EQ(page->QueryClassList("C12", school, teacher, cover, entries, message), 80004);
  service_->Script("m/class/list",
                   {ServiceReply::Ok(R"({"class":[{"name":"一班","id":"41","class_number":"C41"},{"name":"二班"}]})")});
  EXPECT_EQ(page->QueryClassList("C12", school, teacher, cover, entries, message), -8888);
  EXPECT_TRUE(entries.empty());
  service_->Script("m/class/list", {ServiceReply::Ok(R"({"teacher":{"name":"王芳"}})")});
  EXPECT_EQ(page->QueryClassList("C12", school, teacher, cover, entries, message), 0);
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(teacher, "王芳");
}

TEST_F(ClassPageTest, ChoosingAClass) {
  Open("Homework", true);
  EXPECT_EQ(Text("Teacher_Title"), "更改班级");
  LookUp("C41", kTwoClasses);
  EXPECT_EQ(Page("Teacher_AddTeacherLayout"), 1);
  EXPECT_EQ(Text("Teacher_Title"), "确认班级");
  EXPECT_EQ(Text("Teacher_TeacherName"), "王芳");
  EXPECT_EQ(std::string(Find(frame_, "Teacher_SchoolName")->GetToolTip()), "实验中学");
  ASSERT_EQ(List()->GetCount(), 2);
  EXPECT_EQ(List()->GetCurSel(), -1) << "two classes: none chosen for the student";
  Fire("Teacher_AddTeacherBtn");
  EXPECT_TRUE(Warned("请选择班级"));

  List()->SelectItem(1);  // class number C12: the student's own class
  Fire("Teacher_AddTeacherBtn");
  EXPECT_TRUE(Warned("不能更改为原班级"));
  EXPECT_EQ(service_->CallCount("m/class/check-lock"), 0);

  List()->SelectItem(0);
  service_->Script("m/class/check-lock", {ServiceReply::Ok(R"({"locked":1})")});
  Fire("Teacher_AddTeacherBtn");
  EXPECT_TRUE(Warned("班级已被老师设为无法加入"));
  EXPECT_EQ(Page("Teacher_AddTeacherLayout"), 1);
  const fake::ServiceCall lock = service_->Calls("m/class/check-lock").back();
  EXPECT_EQ(lock.Param("id"), "41");
  EXPECT_EQ(lock.Param("version"), "1");

  service_->Script("m/class/check-lock", {ServiceReply::Ok(R"({"locked":0})")});
  Fire("Teacher_AddTeacherBtn");
  EXPECT_EQ(Page("Teacher_AddTeacherLayout"), 2);
  EXPECT_EQ(Text("Teacher_Title"), "补充个人信息");
  Fire("Teacher_JoinClassReutrnBtn");
  EXPECT_EQ(Page("Teacher_AddTeacherLayout"), 1);
  Fire("Teacher_CancelTeacherBtn");
  EXPECT_EQ(Page("Teacher_AddTeacherLayout"), 0);
}

TEST_F(ClassPageTest, JoiningWithOneClassReturnsToTheHomeworkPage) {
  Open("Homework", false);
  LookUp("C41", kOneClass);
  EXPECT_EQ(List()->GetCurSel(), 0) << "a single class is chosen at once";
  service_->Script("m/class/check-lock", {ServiceReply::Ok(R"({"locked":0})")});
  Fire("Teacher_AddTeacherBtn");
  ASSERT_EQ(Page("Teacher_AddTeacherLayout"), 2);
  for (const auto& [name, warning] :
       std::vector<std::pair<const char*, const char*>>{{" ", "你的名字信息不能为空"}, {"2024", "请输入真实姓名"}}) {
    Type("Teacher_UserName", name);
    Fire("Teacher_JoinClassConfirmBtn");
    EXPECT_TRUE(Warned(warning)) << name;
  }
  Type("Teacher_UserName", "李小明");
  Type("Teacher_StudentID", "S-3");
  loading_.confirmAnswer = 0;
  Fire("Teacher_JoinClassConfirmBtn");
  EXPECT_EQ(service_->CallCount("m/class/add"), 0) << "not confirmed";

  loading_.confirmAnswer = 1;
  service_->Script("m/class/add", {ServiceReply::Ok("{}")});
  service_->Script("user/change-info", {ServiceReply::Ok("{}")});
  service_->Script("g/class/list", {ServiceReply::Ok(R"({"classes":[{"id":41}]})")});
  ASSERT_FALSE(mainFeeds_->study.HasClasses());
  Fire("Teacher_JoinClassConfirmBtn");
  WaitForJobs(2);
  // The join's reload of the classes lands in the run's study context the page was handed.
  EXPECT_TRUE(mainFeeds_->study.HasClasses());
  // Both jobs' loading windows closed with 1; the homework page opened next may show its own.
  const std::vector<int> codes = loading_.CloseCodes();
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 2), (std::vector<int>{1, 1}));
  const fake::ServiceCall add = service_->Calls("m/class/add").back();
  EXPECT_EQ(add.Param("account_id"), "7001");
  EXPECT_EQ(add.Param("class_id"), "41");
  EXPECT_EQ(add.Param("number"), "S-3");
  EXPECT_EQ(add.Param("name"), "李小明");
  EXPECT_EQ(add.Param("change_user_name"), "0");
  EXPECT_EQ(service_->Calls("user/change-info").back().Param("name"), "李小明");
  EXPECT_EQ(session_.Account().Name, "李小明");
  const std::optional<ResourceRow> row = resourceRows_.FindUserInfo("7001");
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->ClassID, "41");
  EXPECT_EQ(row->StudentNo, "S-3");
  CControlUI* homework = frame_->PaintManager().FindControl("Homework");
  ASSERT_NE(homework, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return frame_->Pages().CurrentOption() == homework; })) << "1150 opened the homework tab";
}

TEST_F(ClassPageTest, ChangeFailuresAndTheReturnToTheMePage) {
  Open("Me", true);
  LookUp("C41", kOneClass);
  service_->Script("m/class/check-lock", {ServiceReply::Ok(R"({"locked":0})")});
  Fire("Teacher_AddTeacherBtn");
  Type("Teacher_UserName", "李小明");
  service_->Script("m/class/change", {ServiceReply::Error(500, "x")});
  Fire("Teacher_JoinClassConfirmBtn");
  WaitForJobs(1);
  EXPECT_TRUE(Warned("更换班级失败"));
  EXPECT_EQ(Page("Teacher_AddTeacherLayout"), 2) << "a failed change stays";
  EXPECT_EQ(service_->CallCount("user/change-info"), 0);

  // A loading window that runs out (-1) is a failure, whatever the job says later.
  ServiceReply slow = ServiceReply::Ok("{}");
  slow.delayMs = 200;
  service_->Script("m/class/change", {slow});
  loading_.calls.clear();
  loading_.ExpireNext();
  Fire("Teacher_JoinClassConfirmBtn");
  EXPECT_TRUE(Warned("更换班级失败"));
  WaitForJobs(2);
  EXPECT_EQ(loading_.CloseCodes().back(), 1) << "the job itself succeeded, too late";
  loading_.DropLateClose();
  EXPECT_EQ(service_->CallCount("user/change-info"), 0);

  service_->Script("m/class/change", {ServiceReply::Ok("{}")});
  service_->Script("user/change-info", {ServiceReply::Error(500, "x")});
  loading_.calls.clear();
  Fire("Teacher_JoinClassConfirmBtn");
  WaitForJobs(4);
  EXPECT_TRUE(Warned("成功更换班级"));
  EXPECT_TRUE(Warned("更新个人资料失败"));
  EXPECT_TRUE(PumpUntil([&] { return dynamic_cast<CMeWndController*>(frame_->Pages().Current()) != nullptr; }))
      << "1129 opened the Me page";
}

}  // namespace
