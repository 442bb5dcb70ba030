// The Me page against the fake service: the first notification, the profile and class block,
// education accounts, the count-down and the e-mail sub-pages, the partner account (also after
// the page was replaced), the name, password and phone changes and the head picture.
#include "client/mainframe/me_wnd_controller.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "client/core/app_paths.h"
#include "client/core/client_settings.h"
#include "client/core/reference_lists.h"
#include "client/core/value_scrambler.h"
#include "client/db/resource_rows.h"
#include "tests/client/mainframe/testutil/me_page_fixture.h"
#include "tests/client/server/testutil/tls_store.h"
#include "client/server/user_account.h"
#include "platform/win/file_dialog.h"
#include "tests/platform/win/testutil/scratch.h"

using namespace DuiLib;
using fake::ServiceReply;

namespace {

// Opens the Me page inside the real main window, plays the user through control events and scripts
// the fake service's replies. Results are read from the controls, from the recorded warnings and
// loading calls, and from the session and the user table. Account and resource data are stored
// before the page is opened, since a page shows what it finds at that moment. Replies are likewise
// scripted before the event that sends the request. Time moves only through the fixture's Advance
// where page timers matter.
class MePageTest : public mainframetest::MePageFixture {
 protected:
  // The chooser set by a test captures that test's local variables and must not outlive it.
  void TearDown() override {
    SetOpenFileChooser(nullptr);
    MePageFixture::TearDown();
  }
  // Message 1129 shows the Me page; the tests use entry 0 for the bare page, 2 for the profile, 3
  // for the e-mail binding and 4 for the phone change. The result is null when another page is
  // current.
  CMeWndController* Open(int entry) {
    Send(1129, 0, entry);
    auto* me = dynamic_cast<CMeWndController*>(frame_->Pages().Current());
    EXPECT_NE(me, nullptr);
    return me;
  }
  // Delivers one count-down step directly, without the window's timer.
  void Tick(CMeWndController* me) {
    TNotifyUI tick;
    tick.sType = "RequestCodeTimer";
    me->Notify(CString(), 0, tick);
  }
  // A missing control counts as disabled.
  bool Enabled(const char* name) { return Find(frame_, name) != nullptr && Find(frame_, name)->IsEnabled(); }
};

TEST_F(MePageTest, FirstInitMeWndOnlyInitialisesAndAFailedInitRetries) {
  // Without the page's controls the notification is dropped with the warning, and tried again.
  {
    CMeWndController early(&frame_->PaintManager(), &services_, MainOpeners(), mainFeeds_->controllers, session_,
                          &config_, mainMakers_);
    TNotifyUI init;
    init.sType = "InitMeWnd";
    early.Notify(CString(), 0, init);
    EXPECT_FALSE(early.IsInitialised());
    EXPECT_TRUE(Warned("初始化页面失败, 请重试"));
  }
  CMeWndController* me = Open(0);
  ASSERT_NE(me, nullptr);
  EXPECT_FALSE(me->IsInitialised()) << "nothing reached the controller yet";
  TNotifyUI init;
  init.sType = "InitMeWnd";
  // Opening alone does not initialise the page, so the test sends the notification itself, with
  // the page's own frame as sender.
  init.pSender = Find(frame_, "Me_MainFrame");
  me->Notify(CString(), 0, init);
  EXPECT_TRUE(me->IsInitialised());
  EXPECT_TRUE(Visible(frame_, "Me_MainTabCtrlLayout"));
  EXPECT_EQ(Text("Me_MyInfoNameEdit"), "") << "the profile is shown only on its selection";
  EXPECT_EQ(Text("LbPeriod"), "初中");
  EXPECT_EQ(Text("Me_MyInfoModifyEmail"), "马上绑定");
  EXPECT_FALSE(Visible(frame_, "Me_LyCanChangeName"));
}

// The page the main window makes is alive in the registry of the window's own feeds record (the
// run's, handed to the window), not in any other run's, and is marked gone when the window drops it.
TEST_F(MePageTest, ThePageLivesInTheRegistryItsWindowWasHanded) {
  CMeWndController* me = Open(0);
  ASSERT_NE(me, nullptr);
  // Copied while the page is alive: SetController(nullptr) below drops it, and the pointer may not
  // be used after that.
  const CString name = me->ControllerName();
  EXPECT_TRUE(mainFeeds_->controllers.IsActive(name));
  EXPECT_FALSE(CControllerMgr().IsActive(name)) << "another run's registry knows nothing of it";
  frame_->Pages().SetController(nullptr);
  EXPECT_FALSE(mainFeeds_->controllers.IsActive(name));
}

// A student whose period and grade are in the reference lists: the page's initialisation selects
// them, and those selections come back through the main window's routing while the page is
// still initialising. The page initialises once (it used to start again from each, without end).
TEST_F(MePageTest, TheInitialisationsOwnSelectionsDoNotStartItAgain) {
  // The list is read from this file, so it must be written before GetPeriodInfo; the account's ids
  // 2 and 8 then point at 初中 and 初二.
  testutil::WriteText(dir_ + "/config/grade_period_id.json",
                      R"([{"id":2,"name":"初中","grade":[{"id":7,"name":"初一"},{"id":8,"name":"初二"}]}])");
  ASSERT_TRUE(lists_.GetPeriodInfo());
  UserRow user = session_.Account();
  user.School_year_id = 2;
  user.Grade_id = 8;
  session_.SetAccount(user);
  CMeWndController* me = Open(0);
  ASSERT_NE(me, nullptr);
  TNotifyUI init;
  init.sType = "InitMeWnd";
  init.pSender = Find(frame_, "Me_MainFrame");
  me->Notify(CString(), 0, init);
  // Lets the queued selection notifications come back through the window before the state is
  // judged.
  ui_.PumpUntilIdle();
  EXPECT_TRUE(me->IsInitialised());
  EXPECT_FALSE(Warned("初始化页面失败, 请重试"));
  auto* grade = static_cast<CComboUI*>(Find(frame_, "Me_ComGrade")->GetInterface("Combo"));
  ASSERT_NE(grade, nullptr);
  // The grades keep the order of the file: id 7 is index 0 and id 8 is index 1.
  EXPECT_EQ(grade->GetCurSel(), 1) << "初二";
}

TEST_F(MePageTest, ProfileShowsTheAccountAndTheClass) {
  resource_.StudentNo = "";
  resource_.FamilyPhone = "";
  // Stored before Open, because the profile is filled when it is shown; the two emptied fields
  // appear as 未填写.
  resourceRows_.SetCurrentUserInfo(resource_);
  Open(2);
  EXPECT_EQ(Text("Me_LblTitle"), "我的资料");
  EXPECT_NE(Text("Me_Profile"), Text("Me_LblTitle")) << "the breadcrumb names the page once";
  EXPECT_EQ(Text("Me_MyInfoNameEdit"), "李明");
  EXPECT_EQ(Text("Me_MyInfoAccount"), "登录账号：" + std::string(CUserUtil::MaskPhone(user_.Account).GetString()));
  // Page 0 of this tab holds the class, page 1 is shown to a student without one.
  EXPECT_EQ(Page("TabLyClassInfo"), 0);
  EXPECT_EQ(Text("LbClassName"), "三年二班");
  EXPECT_EQ(Text("LbTeacher"), "王芳老师");
  EXPECT_EQ(std::string(Find(frame_, "LbTeacher")->GetToolTip()), "王芳老师");
  EXPECT_EQ(Text("LbStudyNo"), "未填写");
  EXPECT_EQ(Text("LbParentPhone"), "未填写");
  EXPECT_TRUE(Visible(frame_, "Me_MyInfoChangeClass"));
  // The district window's choice lands on the Me page's area button.
  frame_->OnDistrictSelected("32", "3201", "江苏省", "南京市");
  EXPECT_EQ(Text("Me_BtnArea"), "江苏省/南京市");
}

// The profile is taller than the main window's page: its body scrolls down to the sign-out.
TEST_F(MePageTest, TheProfileScrollsDownToItsSignOut) {
  Open(2);
  // Sizes and the scroll range are known only after the pending layout has run.
  ui_.PumpUntilIdle();
  auto* body = static_cast<CContainerUI*>(Find(frame_, "Me_MainFrame_2")->GetInterface("Container"));
  ASSERT_NE(body, nullptr);
  CControlUI* signOut = Find(frame_, "Me_MyInfoLogout");
  ASSERT_NE(signOut, nullptr);
  const RECT view = body->GetPos();
  ASSERT_GT(view.bottom, view.top);
  ASSERT_GT(body->GetScrollRange().cy, 0) << "the profile does not fit: the body scrolls";
  // The range is the largest scroll position, so this goes to the very end of the body.
  body->SetScrollPos(SIZE{0, body->GetScrollRange().cy});
  ui_.PumpUntilIdle();
  // Read after the scroll and a further pump, since scrolling moves the children; the button must
  // then lie inside the rectangle of the body.
  const RECT button = signOut->GetPos();
  EXPECT_GE(button.top, view.top);
  EXPECT_LE(button.bottom, view.bottom) << "the sign-out is within reach at the bottom of the scroll";
}

TEST_F(MePageTest, NoClassNoNameAndAnUnknownPeriod) {
  const struct {
    const char* classId;
    int level;
    int classPage;
    const char* period;
  } cases[] = {{"0", 4, 1, ""}, {"", 2, 1, "小学"}, {"C9", 3, 0, "高中"}};
  // An empty name is replaced on the page by 无名同学, whatever the class.
  user_.Name = "";
  session_.SetAccount(user_);
  for (const auto& c : cases) {
    resource_.ClassID = c.classId;
    resource_.SchoolLevel = c.level;
    resourceRows_.SetCurrentUserInfo(resource_);
    Open(2);
    EXPECT_EQ(Page("TabLyClassInfo"), c.classPage) << c.classId;
    EXPECT_EQ(Text("LbPeriod"), c.period) << c.level;
    EXPECT_EQ(Text("Me_MyInfoNameEdit"), "无名同学");
  }
}

TEST_F(MePageTest, EducationAccountsHideTheBlocksAndShowTheirId) {
  // User type 101 marks an education account, for which the lower half of the profile and the
  // class change are hidden.
  user_.UserType = 101;
  session_.SetAccount(user_);
  Open(2);
  for (const char* name : {"Me_Profile_Space_1", "Me_Profile_Space_2", "Me_Profile_Lower_Half", "Me_MyInfoUnRegister"}) {
    EXPECT_FALSE(Visible(frame_, name)) << name;
  }
  EXPECT_FALSE(Visible(frame_, "LyEduID")) << "no id: the id line stays hidden";
  EXPECT_FALSE(Visible(frame_, "LyJKInfo"));
  EXPECT_FALSE(Visible(frame_, "Me_MyInfoChangeClass"));

  user_.partner_user_id = "E-77";
  session_.SetAccount(user_);
  // The page has to be shown again to pick up the id, which brings its line into view.
  Open(2);
  EXPECT_TRUE(Visible(frame_, "LyEduID"));
  EXPECT_EQ(Text("LblEduID"), "E-77");
}

TEST_F(MePageTest, CodeCountDownRunsSixtyTicksAndLeavingThePageResetsIt) {
  service_->Script("code/send", {ServiceReply::Ok("{}")});
  CMeWndController* me = Open(3);
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(Page("Me_MyInfoLayout"), 1) << "entry 3 opens the e-mail binding";
  Type("Me_NewEmail", "kid@vek.cn");
  Fire("Me_RequestEmailCode");
  ASSERT_EQ(service_->CallCount("code/send"), 1);
  const fake::ServiceCall call = service_->Calls("code/send").front();
  const std::vector<std::string> names = call.ParamNames();
  // The list must hold five names before the range of the first five is built; further parameters
  // may follow, but the order of these is fixed.
  ASSERT_GE(names.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
            (std::vector<std::string>{"sn", "email", "phone", "class_id", "use"}));
  EXPECT_EQ(call.Param("email"), "kid@vek.cn");
  EXPECT_EQ(call.Param("use"), "5");
  EXPECT_EQ(Text("Me_RequestEmailCode"), "60 s");
  EXPECT_FALSE(Enabled("Me_RequestEmailCode"));
  EXPECT_NE(Text("Me_EmailTip").find("{a show_email_tip}"), std::string::npos);
  // Sixty ticks lead from 59 s down to 0 s, and the button is still disabled at 0. Only the tick
  // after the loop restores it and empties the tip.
  for (int expected = 59; expected >= 0; --expected) {
    Tick(me);
    ASSERT_EQ(Text("Me_RequestEmailCode"), std::to_string(expected) + " s");
    ASSERT_FALSE(Enabled("Me_RequestEmailCode"));
  }
  Tick(me);
  EXPECT_EQ(Text("Me_RequestEmailCode"), "重新获取");
  EXPECT_TRUE(Enabled("Me_RequestEmailCode"));
  EXPECT_EQ(Text("Me_EmailTip"), "");

  Fire("Me_RequestEmailCode");
  EXPECT_EQ(Text("Me_RequestEmailCode"), "60 s");
  // This time the step comes from the real timer message: one second of the test clock is one
  // tick.
  ui_.Advance(1000);
  EXPECT_EQ(Text("Me_RequestEmailCode"), "59 s") << "the main window's timer 1041 ticks the count";
  Fire("Me_EmailReturnButton");
  // KillTimer returns FALSE when no such timer exists, so the page must have removed it already.
  EXPECT_FALSE(::KillTimer(main_, 1041)) << "leaving the page stopped the timer";
  EXPECT_EQ(Page("Me_MyInfoLayout"), 0);
  // Leaving resets both request buttons, the phone one included, though only the e-mail count was
  // running.
  for (const char* button : {"Me_RequestEmailCode", "Me_RequestPhoneCode"}) {
    EXPECT_EQ(Text(button), "获取验证码") << button;
    EXPECT_TRUE(Enabled(button)) << button;
  }
  EXPECT_EQ(Text("Me_NewEmail"), "");
}

TEST_F(MePageTest, EmailCodeRepliesAndRefusals) {
  user_.Mail = "old@vek.cn";
  session_.SetAccount(user_);
  Open(3);
  EXPECT_EQ(Text("Me_MyInfoEmail"), "安全邮箱：old@vek.cn");
  EXPECT_EQ(Text("Me_MyInfoModifyEmail"), "修改邮箱");
  // Both addresses are refused on the page itself, the second because it equals the account's
  // current mail, so no request has been counted afterwards.
  for (const auto& [address, tip] : std::vector<std::pair<const char*, const char*>>{
           {"not-an-address", "请输入正确的邮箱地址"}, {"old@vek.cn", "该邮箱已被绑定"}}) {
    Type("Me_NewEmail", address);
    Fire("Me_RequestEmailCode");
    EXPECT_EQ(Text("Me_EmailTip"), tip);
  }
  EXPECT_EQ(service_->CallCount("code/send"), 0);
  // Four codes have a text of their own; 500 stands for the rest, which are shown as a network
  // error.
  const struct {
    int code;
    const char* tip;
  } replies[] = {{20002, "请输入正确的邮箱地址"},
                 {60002, "获取验证码太频繁"},
                 {60005, "注册验证码发送已达今日限制"},
                 {30004, "该邮箱已被用户绑定"},
                 {500, "网络异常, 请重试"}};
  Type("Me_NewEmail", "new@vek.cn");
  for (const auto& r : replies) {
    service_->Script("code/send", {ServiceReply::Error(r.code, "x")});
    Fire("Me_RequestEmailCode");
    EXPECT_EQ(Text("Me_EmailTip"), r.tip) << r.code;
    // A failed request starts no count-down, which also lets the next round of the loop press the
    // button again.
    EXPECT_TRUE(Enabled("Me_RequestEmailCode"));
  }
}

TEST_F(MePageTest, EmailAddressForm) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {{"kid@vek.cn", true},       {"a.b-c_d@mail.com.cn", true}, {"kid@vek.c", false},
               {"kid@VEK.cn", false},      {"kid@vek.CN", false},         {"kid@@vek.cn", false},
               {" kid@vek.cn", false},     {"kid@vek.cn.", false},        {"", false}};
  for (const auto& c : cases) EXPECT_EQ(CMeWndController::IsEmailAddress(c.text), c.valid) << c.text;
}

TEST_F(MePageTest, BindingTheEmailSavesItAndReturns) {
  Open(3);
  Type("Me_NewEmail", "new@vek.cn");
  // The address is filled in but the code is not, so the page asks for it and sends nothing.
  Fire("Me_EmailConfirmButton");
  EXPECT_EQ(Text("Me_EmailTip"), "请输入验证码");
  EXPECT_EQ(service_->CallCount("user/bind-email"), 0);
  Type("Me_NewEmailCode", "1234");
  service_->Script("user/bind-email", {ServiceReply::Error(60001, "x")});
  Fire("Me_EmailConfirmButton");
  EXPECT_EQ(Text("Me_EmailTip"), "验证码错误");
  // A wrong code keeps the binding page open, and the next attempt uses the texts still in the
  // fields.
  EXPECT_EQ(Page("Me_MyInfoLayout"), 1);

  service_->Script("user/bind-email", {ServiceReply::Ok("{}")});
  Fire("Me_EmailConfirmButton");
  // The last call is the successful one; the refused attempt was recorded before it.
  const fake::ServiceCall call = service_->Calls("user/bind-email").back();
  const std::vector<std::string> names = call.ParamNames();
  ASSERT_GE(names.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
            (std::vector<std::string>{"sn", "email", "code", "system", "token"}));
  EXPECT_EQ(call.Param("system"), "4");
  EXPECT_EQ(call.Param("token"), "tok-1");
  EXPECT_EQ(Page("Me_MyInfoLayout"), 0);
  EXPECT_EQ(Text("Me_MyInfoEmail"), "安全邮箱：new@vek.cn");
  EXPECT_EQ(Text("Me_MyInfoModifyEmail"), "修改邮箱");
  EXPECT_TRUE(Warned("安全邮箱绑定成功"));
  // The new address is also written to the local user table, not only shown.
  EXPECT_EQ(CUserTable::getUser(user_.Account).Mail, "new@vek.cn");
}

TEST_F(MePageTest, EmailHelpFillsTheCompanyMailAsText) {
  // The percent sign in the address checks that it is inserted as plain text: used as a format it
  // would ask for an argument of its own.
  config_.clientSettings.Update([](ClientSettingValues& v) { v.company_mail = "help%d@vek.cn"; });
  Open(3);
  Find(frame_, "Me_EmailWarning")->SetUserData("mail %s now");
  auto* me = dynamic_cast<CMeWndController*>(frame_->Pages().Current());
  me->ShowEmailHelp(true);
  EXPECT_EQ(Text("Me_EmailWarning"), "mail help%d@vek.cn now");
  EXPECT_EQ(Page("Me_MyInfoLayout"), 2);
  Fire("Me_EmailTipReturnButton");
  EXPECT_EQ(Page("Me_MyInfoLayout"), 1);
  // The tip's link opens the same text in an information box.
  Type("Me_EmailTip", "{c #333333}邮件已发送， {/c}{a show_email_tip}没收到邮件？{/a}");
  // A click on the link inside the tip arrives as a "link" event, not as a button click.
  Fire("Me_EmailTip", "link");
  ASSERT_FALSE(loading_.calls.empty());
  EXPECT_EQ(loading_.calls.back(), "ShowInfo mail help%d@vek.cn now 我知道了 modal");
}

TEST_F(MePageTest, PartnerAccountShownWhileThePageLives) {
  // Showing the profile asks for the binding, so the reply has to be waiting before Open.
  service_->Script("g/user/jkpt-info", {ServiceReply::Ok(R"({"bind":1,"jkpt_id":"JK-5"})")});
  Open(2);
  // The reply comes in on another thread; pumping keeps the window's messages moving while the
  // test waits.
  ASSERT_TRUE(PumpUntil([&] { return mainSession_->PartnerBindFlag() == 1; }));
  // The reply's thread stores the binding, then arms the 100 ms timer: give it the moment between.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ui_.PumpUntilIdle();
  // At 90 ms the old text must still stand; the 20 ms added below make 110 and pass the 100 ms
  // timer.
  ui_.Advance(90);
  EXPECT_EQ(Text("Me_MyInfoJKAction"), "绑定账号") << "shown 100 ms after the reply";
  ui_.Advance(20);
  EXPECT_TRUE(PumpUntil([&] { return Text("Me_MyInfoJKAction") == "解除绑定"; }));
  EXPECT_EQ(Text("Me_MyInfoJKAccount"), "教考账号：JK-5");
}

TEST_F(MePageTest, PartnerReplyAfterThePageWasReplacedChangesNothing) {
  ServiceReply slow = ServiceReply::Ok(R"({"bind":1,"jkpt_id":"JK-5"})");
  // The delay leaves time to drop the controller before the reply arrives.
  slow.delayMs = 300;
  service_->Script("g/user/jkpt-info", {slow});
  Open(2);
  frame_->Pages().SetController(nullptr);  // the page's controls stay; the controller is gone
  // The binding belongs to the main session and is stored even though the page has gone.
  ASSERT_TRUE(PumpUntil([&] { return mainSession_->PartnerBindFlag() == 1; }));
  // Twice the 100 ms after which a living page would have shown the account.
  ui_.Advance(200);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ui_.PumpUntilIdle();
  EXPECT_EQ(Text("Me_MyInfoJKAction"), "绑定账号");
}

TEST_F(MePageTest, PartnerAccountBindsThroughTheReportAndUnbindsAfterConfirming) {
  // No binding has been reported yet, so the button leads to the report page and no loading window
  // is shown.
  Open(2);
  Fire("Me_MyInfoJKAction");
  EXPECT_TRUE(loading_.Has("ShowJKReport")) << "not bound: the report page";
  EXPECT_EQ(loading_.Shown(), 0);

  service_->Script("g/user/jkpt-info", {ServiceReply::Ok(R"({"bind":1,"jkpt_id":"JK-5"})")});
  Open(2);
  ASSERT_TRUE(PumpUntil([&] { return mainSession_->PartnerBindFlag() == 1; }));
  // The answer the recorded confirmation gives: 0 declines and 1 agrees, and only the latter sends
  // the request.
  loading_.confirmAnswer = 0;
  Fire("Me_MyInfoJKAction");
  EXPECT_EQ(service_->CallCount("g/user/unbind"), 0) << "not confirmed";
  loading_.confirmAnswer = 1;
  service_->Script("g/user/unbind", {ServiceReply::Error(500, "x")});
  Fire("Me_MyInfoJKAction");
  EXPECT_TRUE(Warned("解绑失败"));
  // A failed request leaves the binding as it was, so the same button can try again.
  EXPECT_EQ(mainSession_->PartnerBindFlag(), 1);
  service_->Script("g/user/unbind", {ServiceReply::Ok("{}")});
  Fire("Me_MyInfoJKAction");
  EXPECT_TRUE(Warned("解绑成功"));
  EXPECT_EQ(mainSession_->PartnerBindFlag(), 0);
  EXPECT_EQ(Text("Me_MyInfoJKAction"), "绑定账号");
  EXPECT_EQ(Text("Me_MyInfoJKAccount"), "教考账号：未绑定");
  // One code for each request that was sent, the failure and then the success; the declined
  // confirmation adds none.
  EXPECT_EQ(loading_.CloseCodes(), (std::vector<int>{500, 0}));
}

TEST_F(MePageTest, NameEditing) {
  // With no changes left the button only warns, and the tab stays on page 0, its state outside
  // editing.
  user_.can_change_name = 0;
  session_.SetAccount(user_);
  Open(2);
  Fire("Me_MyInfoEdit");
  EXPECT_TRUE(Warned("修改姓名机会已经用完, 无法修改姓名"));
  EXPECT_EQ(Page("TabInfoBtnSwitch"), 0);

  user_.can_change_name = 2;
  session_.SetAccount(user_);
  // Pressed without showing the page again: the allowance is taken from the session at the click.
  Fire("Me_MyInfoEdit");
  EXPECT_EQ(Page("TabInfoBtnSwitch"), 1);
  EXPECT_EQ(Text("Me_CanChangeName"), "当前还可以修改2次姓名");
  EXPECT_FALSE(Visible(frame_, "Me_MyInfoLogout"));
  // Neither digits alone nor digits with a blank pass as a name, and the editing stays open after
  // each.
  for (const char* refused : {"123", "12 34"}) {
    Type("Me_MyInfoNameEdit", refused);
    Fire("Me_MyInfoSave");
    EXPECT_TRUE(Warned("请输入真实姓名")) << refused;
  }
  Type("Me_MyInfoNameEdit", "李明");
  Fire("Me_MyInfoSave");
  EXPECT_EQ(Page("TabInfoBtnSwitch"), 0) << "the same name ends the editing";
  EXPECT_EQ(service_->CallCount("user/change-info"), 0);

  Fire("Me_MyInfoEdit");
  Type("Me_MyInfoNameEdit", "李小明");
  service_->Script("user/change-info", {ServiceReply::Error(500, "x")});
  Fire("Me_MyInfoSave");
  EXPECT_TRUE(Warned("修改失败"));
  EXPECT_EQ(Page("TabInfoBtnSwitch"), 1) << "a failed save keeps the editing";
  // A change is used up only by a successful save, so the 2 is still there.
  EXPECT_EQ(session_.Account().can_change_name, 2);

  service_->Script("user/change-info", {ServiceReply::Ok("{}")});
  Fire("Me_MyInfoSave");
  const fake::ServiceCall call = service_->Calls("user/change-info").back();
  EXPECT_EQ(call.Param("name"), "李小明");
  // A change of name sends no picture id, so the two kinds of change stay apart in the same
  // request.
  EXPECT_FALSE(call.HasParam("cover_id"));
  EXPECT_EQ(session_.Account().Name, "李小明");
  // The successful save takes one from the allowance, 2 to 1, and the new name reaches the session
  // as well as the user table.
  EXPECT_EQ(session_.Account().can_change_name, 1);
  EXPECT_EQ(CUserTable::getUser(user_.Account).Name, "李小明");
  EXPECT_EQ(Page("TabInfoBtnSwitch"), 0);
  EXPECT_TRUE(Visible(frame_, "Me_MyInfoLogout"));
}

TEST_F(MePageTest, PasswordChange) {
  Open(2);
  Fire("Me_MyInfoEditPassword");
  EXPECT_EQ(Page("Me_MyInfoLayout"), 4);
  // The first two rows are stopped on the page. In the others the service answers: 30006 has a
  // text of its own, any other code such as 77 is added to the general message.
  const struct {
    const char* oldPassword;
    const char* newPassword;
    int reply;  // 1: no request
    const char* info;
  } cases[] = {{"12345", "abcdef", 1, "请输入正确的原密码"},
               {"123456", "abcde", 1, "新密码少于6位"},
               {"123456", "abcdef", 30006, "请输入正确的原密码"},
               {"123456", "abcdef", 77, "网络异常, 请重试 (errcode: 77)"}};
  // Counts the expected requests, 0, 0, 1 and 2 over the four rows, so a request sent for a
  // refused input is noticed at once.
  int sent = 0;
  for (const auto& c : cases) {
    Type("Me_OldPwd", c.oldPassword);
    Type("Me_NewPwd", c.newPassword);
    if (c.reply != 1) {
      service_->Script("user/change-password", {ServiceReply::Error(c.reply, "x")});
      ++sent;
    }
    Fire("Me_PwdOKButton");
    EXPECT_EQ(Text("Me_PwdInfo"), c.info) << c.oldPassword << " " << c.newPassword;
    EXPECT_EQ(service_->CallCount("user/change-password"), sent);
  }
  service_->Script("user/change-password", {ServiceReply::Ok("{}")});
  // Blanks around the old password do not stop the change.
  Type("Me_OldPwd", " 123456 ");
  Type("Me_NewPwd", "abcdef");
  Fire("Me_PwdOKButton");
  EXPECT_TRUE(Warned("成功修改密码"));
  EXPECT_EQ(Page("Me_MyInfoLayout"), 0);
  EXPECT_EQ(Text("Me_OldPwd"), "");
  const CString stored = CUserTable::getUser(user_.Account).Password;
  EXPECT_NE(stored, "abcdef") << "never the plain password";
  // The user table holds the scrambled form, the same that ValueScrambler gives for the new
  // password.
  EXPECT_EQ(stored, ValueScrambler::ScrambleValue("abcdef"));
}

TEST_F(MePageTest, PhoneChange) {
  Open(4);
  EXPECT_EQ(Page("Me_MyInfoLayout"), 3) << "entry 4 confirmed the change";
  EXPECT_EQ(Text("Me_txtOldPhone"), std::string(CUserUtil::MaskPhone(user_.Account).GetString()));
  // The empty fields are reported first by name, then the length: the third row has ten digits in
  // the old number, the fourth twelve in the new one.
  const struct {
    const char* oldPhone;
    const char* newPhone;
    const char* tip;
  } refused[] = {{"", "13900000000", "请输入原手机号"},
                 {"13800000021", "", "请输入新手机号"},
                 {"1380000002", "13900000000", "原手机号码格式不对"},
                 {"13800000021", "139000000001", "新手机号码格式不对"}};
  for (const auto& r : refused) {
    Type("Me_OldPhone", r.oldPhone);
    Type("Me_NewPhone", r.newPhone);
    Fire("Me_RequestPhoneCode");
    EXPECT_EQ(Text("Me_ChgPhoneTip"), r.tip);
  }
  EXPECT_EQ(service_->CallCount("code/send"), 0);
  Type("Me_OldPhone", "13800000021");
  Type("Me_NewPhone", "13900000000");
  for (const auto& [code, tip] : std::vector<std::pair<int, const char*>>{
           {20003, "手机号格式错误"}, {60002, "获取验证码太频繁"}, {42, "网络异常, 请重试"}}) {
    service_->Script("code/send", {ServiceReply::Error(code, "x")});
    Fire("Me_RequestPhoneCode");
    EXPECT_EQ(Text("Me_ChgPhoneTip"), tip);
  }
  // The request for a phone code goes to the same address as the one for an e-mail code and is
  // told apart by its parameters.
  EXPECT_EQ(service_->Calls("code/send").back().Param("class_id"), "4");
  Fire("Me_PhoneConfirmButton");
  EXPECT_EQ(Text("Me_ChgPhoneTip"), "请输入验证码");
  Type("Me_NewPhoneCode", "8866");
  // The tip shows the same text that the service's reply carries.
  service_->Script("user/change-phone", {ServiceReply::Error(30011, "验证码已过期")});
  Fire("Me_PhoneConfirmButton");
  EXPECT_EQ(Text("Me_ChgPhoneTip"), "验证码已过期");

  // An active user is set first, so that the empty one found at the end proves the clearing.
  CUserTable::setActiveUser(user_.Account);
  service_->Script("user/change-phone", {ServiceReply::Ok("{}")});
  Fire("Me_PhoneConfirmButton");
  EXPECT_TRUE(Warned("成功更换手机号! 请重新登录"));
  EXPECT_TRUE(loading_.Has("Shutdown relogin"));
  // The phone number is the account name, so the session goes on under the new number until the
  // login is repeated.
  EXPECT_EQ(session_.Account().Account, "13900000000");
  EXPECT_EQ(CUserTable::getActiveUser().Account, "") << "the active user is cleared";
}

TEST_F(MePageTest, PhoneChangeOnceAYear) {
  // No change is allowed any more: entry 4 then shows an information box with the date of the last
  // change and the masked old number, and does not open page 3.
  user_.can_change_phone = 0;
  user_.last_change_phone = "2026-03-01";
  user_.old_phone = "13700000099";
  session_.SetAccount(user_);
  Open(4);
  EXPECT_NE(Page("Me_MyInfoLayout"), 3);
  ASSERT_FALSE(loading_.calls.empty());
  const std::string& info = loading_.calls.back();
  // rfind with position 0 tests only the start of the string.
  EXPECT_EQ(info.rfind("ShowInfo ", 0), 0u);
  EXPECT_NE(info.find("2026-03-01"), std::string::npos);
  EXPECT_NE(info.find(std::string(CUserUtil::MaskPhone("13700000099").GetString())), std::string::npos);
}

TEST_F(MePageTest, HeadPictureChoices) {
  Open(2);
  // Returning false is how the chooser reports a cancel.
  SetOpenFileChooser([](const OpenFileRequest&, std::vector<std::string>&) { return false; });
  Fire("Me_MyInfoMyHead");
  EXPECT_EQ(loading_.Shown(), 0) << "a cancelled chooser queues nothing";
  // The main window must accept input again once the chooser is closed.
  EXPECT_TRUE(::IsWindowEnabled(main_));
  testutil::ScratchDir dir("/tmp/vek_me_XXXXXX");
  const std::string text = dir.path() + "/head.txt";
  // The unnamed stream closes at the end of the statement, so the file is complete before it is
  // chosen.
  std::ofstream(text) << "x";
  SetOpenFileChooser([&](const OpenFileRequest&, std::vector<std::string>& paths) {
    paths = {text};
    return true;
  });
  Fire("Me_MyInfoMyHead");
  EXPECT_EQ(loading_.Shown(), 0) << "only a png or bmp file is taken";
  // The ending alone is not enough: a png that does not exist is refused too.
  EXPECT_TRUE(CMeWndController::IsHeadPictureFile((dir.path() + "/missing.png").c_str()) == false);
}

TEST_F(MePageTest, HeadPictureReachesTheStoreTheProfileAndTheDisk) {
  testutil::TlsObjectStore tls;
  ASSERT_TRUE(tls.Started());
  tls.FillConfig(config_);
  // The upload first fetches this policy from the configured address and then sends the file to
  // the store named in it.
  const std::string policy = tls.Store().PolicyJson("head/", tls.UploadUrl());
  server_.AddRoute("GET", "/oss/config", [policy](const fake::Request&) { return fake::Reply::Json(200, policy); });
  // The store's answer gives two values with separate uses: the file id goes to the service as
  // cover_id, the cdn address becomes the account's Cover.
  tls.Store().Script({fake::Reply::Json(200, R"({"upload_file_id":"f-9","cdn":"https://cdn.vek.cn/h.png"})")});
  // The run's configuration the main window hands its pages carries the store's address.
  config_.Update([this](ProgramConfig& c) { c.ossName = server_.Url("/oss/config").c_str(); });
  service_->Script("user/change-info", {ServiceReply::Ok("{}")});
  testutil::ScratchDir dir("/tmp/vek_me_XXXXXX");
  // The upper-case ending checks that the file type is compared without regard to case.
  const std::string picture = dir.path() + "/Me.PNG";
  std::ofstream(picture, std::ios::binary) << "png bytes";
  SetOpenFileChooser([&](const OpenFileRequest&, std::vector<std::string>& paths) {
    paths = {picture};
    return true;
  });
  Open(2);
  Fire("Me_MyInfoMyHead");
  EXPECT_EQ(loading_.Shown(), 1);
  // A single loading window covers the whole upload, and it closes with 0 for success.
  EXPECT_EQ(loading_.CloseCodes(), std::vector<int>{0});
  EXPECT_EQ(tls.Store().Keys().size(), 1u) << Log();
  ASSERT_EQ(service_->CallCount("user/change-info"), 1);
  EXPECT_EQ(service_->Calls("user/change-info").front().Param("cover_id"), "f-9");
  EXPECT_EQ(session_.Account().Cover, "https://cdn.vek.cn/h.png");
  CString head = AppPaths::GetHeadImagePath(session_.Account().Account);
  // The path may hold backslashes, which the standard stream would not take as separators here.
  head.Replace("\\", "/");
  std::ifstream copied(head.GetString(), std::ios::binary);
  std::stringstream bytes;
  bytes << copied.rdbuf();
  // The copy on disk must hold the same bytes as the chosen file.
  EXPECT_EQ(bytes.str(), "png bytes");
}

}  // namespace
