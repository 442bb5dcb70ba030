// The login window's partner login of the education clouds, its start-up job and the score-rule
// self-test.
#include <gtest/gtest.h>

#include "tests/client/account/testutil/login_fixture.h"
#include "client/account/user_info_file.h"
#include "client/core/client_config.h"
#include "client/core/log.h"
#include "client/core/score_adjust.h"
#include "client/core/window_messages.h"
#include "client/ui/process_message_handler.h"

using namespace DuiLib;
using logintest::LoginFixture;

namespace {

// Tests call Open first, then play the partner sign-in through the two helpers below. The sign-in
// data is posted by the test itself, in place of a web page.
class LoginEduTest : public LoginFixture {
 protected:
  // The choice page, a region's web login window, and the page's sign-in data.
  void SignInAtRegion(int region) {
    // The order matters: the login window ignores sign-in data unless the web login window it
    // opened still exists, so that window is opened and checked before the data is posted.
    frame_->ShowEduChoicePage();
    ui_.PumpUntilIdle();
    ASSERT_EQ(frame_->CurrentTab(), 10);
    frame_->OpenEduCloudLogin(region);
    ASSERT_TRUE(::IsWindow(frames_.webLogin));
    PostLoginData();
  }
  void PostLoginData() {
    // The message carries just the pointer, and the login window receives it when the pump below
    // delivers the message. The helper does not touch the object after posting it.
    auto* param = new EduExtLoginParam;
    param->first = "uid-7";
    param->second = "zt-login";
    param->third = "suc-token";
    ::PostMessage(hwnd_, WM_LOGIN_EDU_DATA, reinterpret_cast<WPARAM>(param), 0);
    ui_.PumpUntilIdle();
  }
};

TEST_F(LoginEduTest, StartupSettingsDecideTheEducationButtons) {
  struct Case {
    const char* settings;
    // The two settings act independently: button is the entry on the login page, firstRegion the
    // region's button on the choice page. In the first case the entry is hidden while the region's
    // button still shows. The third case gives the values as numbers instead of texts, and both
    // forms count as on.
    bool button, firstRegion;
  } cases[] = {
      {R"({"mobile_login_education":"0","mobile_login_education_vz":"1"})", false, true},
      {R"({"mobile_login_education":"1","mobile_login_education_vz":"0"})", true, false},
      {R"({"mobile_login_education":1,"mobile_login_education_vz":1})", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    service_->Script("system/config", {fake::ServiceReply::Ok(c.settings)});
    // Drops the settings kept from the previous case, so the buttons can only follow this case's
    // reply.
    config_.systemSettings.Set("");
    Open();
    // The buttons are checked after the start-up jobs, since these fetch the settings.
    RunStartupJobs();
    EXPECT_EQ(Visible("BtnLoginEduExt"), c.button);
    // The spacer beside the button must come and go with it.
    EXPECT_EQ(Visible("LblSpace_0"), c.button);
    // The choice page is still reached by the link.
    FollowLink("login_frame", "reg_link", 1);
    EXPECT_EQ(frame_->CurrentTab(), 10);
    EXPECT_TRUE(frame_->EduFlow());
    EXPECT_EQ(Visible("login_edu_vz"), c.firstRegion);
    EXPECT_FALSE(Visible("login_edu_kq"));  // hidden whatever the settings say
    ::DestroyWindow(hwnd_);
    // The old window is gone and its messages are handled before the next case opens its own.
    ui_.PumpUntilIdle();
  }
}

TEST_F(LoginEduTest, SuccessStoresThePartnerAccountWithoutPasswordOrListFiles) {
  // This reply carries just the token; the phone number, which becomes the account, and the user
  // type come from "user/info" afterwards.
  service_->Script("user/login-zt", {fake::ServiceReply::Ok(R"({"token":"acc-1","expire":3600})")});
  service_->Script("user/info", {fake::ServiceReply::Ok(R"({"raw_phone":"13900002222","name":"小刚","user_type":7})")});
  // Set before the window opens and signs in. The "|" inside the id must reach the service
  // unchanged.
  facts_.Update([](MachineFacts& f) { f.deviceId = "e5f6|a7b8"; });
  Open();
  SignInAtRegion(0);
  // Accepting the data closes the web login window.
  EXPECT_FALSE(::IsWindow(frames_.webLogin));
  EXPECT_EQ(frames_.Count("ShowLoading"), 1);
  auto calls = service_->Calls("user/login-zt");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Param("user_id"), "uid-7");
  EXPECT_EQ(calls[0].Param("login"), "zt-login");
  EXPECT_EQ(calls[0].Param("suc_user_token"), "suc-token");
  EXPECT_EQ(calls[0].Param("device_code"), "e5f6|a7b8") << "the run's device id, copied into the sign-in's job";

  UserRow active = session_.Account();
  EXPECT_EQ(active.Account, "13900002222");
  EXPECT_EQ(active.AutoLogin, 1);
  EXPECT_TRUE(active.Password.IsEmpty());
  EXPECT_EQ(session_.Token(), "acc-1");
  EXPECT_EQ(active.UserType, 7);
  EXPECT_TRUE(session_.Get().special) << "an education-platform account is a special one";
  UserRow stored = CUserTable::getUser("13900002222");
  EXPECT_EQ(stored.AutoLogin, 1);
  EXPECT_TRUE(stored.Password.IsEmpty());
  CString activeAccount;
  // The account is remembered as the active user in the configuration table, although the list
  // files checked below are not written.
  CConfigTable::GetValue("System", "ActiveUser", activeAccount);
  EXPECT_EQ(activeAccount, "13900002222");
  EXPECT_FALSE(win::PathExists(CUserInfoFile::UserInfoPath(config_.Get().dataFolder).GetString()));
  EXPECT_FALSE(win::PathExists(CUserInfoFile::ConfigInfoPath(config_.Get().dataFolder).GetString()));
  EXPECT_EQ(frames_.Count("OpenStartup"), 1);
}

TEST_F(LoginEduTest, InvalidPhoneGoesFromTheRiskPageToItsOwnPageNamedByRegion) {
  struct Case {
    // The region decides both the name in the page's text and the user type kept in the session.
    int region;
    const char* regionName;
  } cases[] = {{0, "智慧教育云平台"}, {1, "区域教育云平台"}};
  // Code 30093 leads to the risk page, tab 2. The body still carries the partner's identity and a
  // masked phone number.
  service_->Script("user/login-zt",
                   {fake::ServiceReply{30093, std::string("bad phone"),
                                       std::string(R"({"raw_phone":"139****0000","login":"zt-9","user_id":42})")}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.region);
    Open();
    SignInAtRegion(c.region);
    ASSERT_EQ(frame_->CurrentTab(), 2);
    // Region 0 gives user type 7 and region 1 gives 101, although the service's reply is the same
    // for both.
    EXPECT_EQ(session_.Account().UserType, c.region == 1 ? 101 : 7);
    ClickIn("risk_frame", "validate_phone");
    // For a partner account with an invalid phone, the validation button leads to tab 9 and not to
    // sending a code, which the call count below confirms.
    EXPECT_EQ(frame_->CurrentTab(), 9);
    EXPECT_EQ(std::string(Control("invalid_phone")->GetText()), "139****0000");
    const std::string text = Control("TxtEduExtInvalidPhone")->GetText();
    EXPECT_NE(text.find(c.regionName), std::string::npos) << text;
    // The region's name must have replaced the placeholder in the text.
    EXPECT_EQ(text.find("%s"), std::string::npos);
    EXPECT_EQ(service_->CallCount("code/send-user-exist"), 0);
    ::DestroyWindow(hwnd_);
    ui_.PumpUntilIdle();
  }
}

TEST_F(LoginEduTest, RebindCodesSendThePartnerIdentity) {
  // Code 30014 makes the login window go on to "user/rebind-code" by itself, with the identity
  // from this body.
  service_->Script("user/login-zt",
                   {fake::ServiceReply{30014, std::string("rebind"),
                                       std::string(R"({"raw_phone":"13900003333","login":"zt-9","user_id":42})")}});
  service_->Script("user/rebind-code", {fake::ServiceReply::Ok(R"({"token":"tok-r"})")});
  Open();
  SignInAtRegion(0);
  auto rebind = service_->Calls("user/rebind-code");
  ASSERT_EQ(rebind.size(), 1u);
  EXPECT_EQ(rebind[0].Param("login"), "zt-9");
  // The number 42 of the reply is sent on as the text "42".
  EXPECT_EQ(rebind[0].Param("user_id"), "42");
  // A partner account is identified by login and user_id, so neither a phone nor a password may be
  // in the request.
  EXPECT_FALSE(rebind[0].HasParam("phone"));
  EXPECT_FALSE(rebind[0].HasParam("password"));
  // The account is the raw_phone of the refused sign-in's body, and the login then completes as
  // usual.
  EXPECT_EQ(session_.Account().Account, "13900003333");
  EXPECT_EQ(frames_.Count("OpenStartup"), 1);
}

TEST_F(LoginEduTest, OtherCodesAndServiceTextsAreToasts) {
  struct Case {
    int code;
    // The service sends the same text in each case. 30090 and 30091 show it as it is, while 50001
    // is replaced by the general network text with the code in brackets.
    const char* toast;
  } cases[] = {{30090, "账号已停用"}, {30091, "账号已停用"}, {50001, "网络异常, 请重试(50001)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    service_->Script("user/login-zt", {fake::ServiceReply::Error(c.code, "账号已停用")});
    Open();
    SignInAtRegion(0);
    EXPECT_EQ(frames_.LastText("ShowWarning"), c.toast);
    // A failed sign-in leaves the user on the choice page, ready to try again.
    EXPECT_EQ(frame_->CurrentTab(), 10);
    ::DestroyWindow(hwnd_);
    ui_.PumpUntilIdle();
  }
}

TEST_F(LoginEduTest, SignInDataWithoutItsWebLoginWindowChangesNothing) {
  // With a stored account in place, sign-in data that was wrongly accepted would show as a changed
  // account.
  StoreActiveUser("13800001111", "secret1", 1, 1);
  Open();
  // No web login window was opened.
  PostLoginData();
  EXPECT_EQ(session_.Account().Account, "13800001111");
  EXPECT_EQ(service_->CallCount("user/login-zt"), 0);

  // The window this login window opened is gone.
  frame_->ShowEduChoicePage();
  frame_->OpenEduCloudLogin(0);
  ::DestroyWindow(frames_.webLogin);
  // The pump lets the destruction finish before the data arrives, so this is the case of a window
  // that was opened and is gone, unlike the first half where none was opened.
  ui_.PumpUntilIdle();
  PostLoginData();
  EXPECT_EQ(session_.Account().Account, "13800001111");
  EXPECT_EQ(service_->CallCount("user/login-zt"), 0);
  // The refusal leaves a log line, but the token from the message must not appear in it.
  EXPECT_NE(Log().find("EduExtLogin data ignored"), std::string::npos);
  EXPECT_EQ(Log().find("suc-token"), std::string::npos);
}

TEST_F(LoginEduTest, SignInAddressesFollowRegionAndEnvironment) {
  struct Case {
    int region;
    bool test;
    const char* start;
    // Whether the address carries "customConfig=". The test address of region 1 is the one case
    // with another start and without that part.
    bool pageQuery;
  } cases[] = {
      {0, false, "https://sso.eduyun-platform.cn/sso/login?nextpage=", true},
      {0, true, "https://sso-test.eduyun-platform.cn/sso/login?nextpage=", true},
      {1, false, "https://sso.eduyun-platform.cn/sso/login?nextpage=", true},
      {1, true, "https://login-proxy-test.kq-edu.cn/proxy?source=vekstudyPC&destAppId=vekstudyPC", false},
  };
  // One login window serves all cases, so the address must be worked out from the region and the
  // current configuration at each call, not kept from when the window opened.
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.region) + (c.test ? " test" : ""));
    config_.Update([&c](ProgramConfig& v) { v.testVersion = c.test; });
    frame_->OpenEduCloudLogin(c.region);
    const std::string address = frames_.LastText("OpenEduExtLogin");
    // rfind with position 0 can match only at the beginning, so this checks how the address
    // starts.
    EXPECT_EQ(address.rfind(c.start, 0), 0u) << address;
    EXPECT_EQ(address.find("customConfig=") != std::string::npos, c.pageQuery) << address;
    EXPECT_TRUE(frame_->EduFlow());
    ::DestroyWindow(frames_.webLogin);
  }
  // The two regions return to different pages.
  config_.Update([](ProgramConfig& v) { v.testVersion = false; });
  frame_->OpenEduCloudLogin(0);
  const std::string first = frames_.LastText("OpenEduExtLogin");
  ::DestroyWindow(frames_.webLogin);
  frame_->OpenEduCloudLogin(1);
  // In production both regions share the same start up to "nextpage=", so a difference has to come
  // from what follows it.
  EXPECT_NE(first, frames_.LastText("OpenEduExtLogin"));
}

TEST_F(LoginEduTest, PartnerReplyFieldsAreTextsAndMissingOnesEmpty) {
  // user_id is a number here and must come back as the text "42".
  CLoginFrame::PartnerReply r = CLoginFrame::ParsePartnerReply(R"({"raw_phone":"139","login":"zt","user_id":42})");
  EXPECT_EQ(r.rawPhone, "139");
  EXPECT_EQ(r.login, "zt");
  EXPECT_EQ(r.userId, "42");
  // Empty text, text that is not JSON, an array in place of an object, and an object without the
  // expected names all give three empty fields rather than an error.
  for (const char* body : {"", "not json", "[1,2]", R"({"other":1})"}) {
    CLoginFrame::PartnerReply empty = CLoginFrame::ParsePartnerReply(body);
    EXPECT_TRUE(empty.rawPhone.IsEmpty() && empty.login.IsEmpty() && empty.userId.IsEmpty()) << body;
  }
}

// ---- score-rule self-test ------------------------------------------------------------------------

// Rules standing in for the item player's: the score plus the length of the first key, and the
// colour value the score itself.
JobServices::Scores ScriptedRules() {
  JobServices::Scores scores;
  scores.adjustScore = [](const CString& key1, const CString&, const CString&, double score) {
    return score + key1.GetLength();
  };
  scores.wordColorValue = [](const CString&, double score) { return score; };
  return scores;
}

// Runs the self-test on a test.ini in the program folder and judges it by the log lines it leaves.
class ScoreSelfTest : public LoginFixture {
 protected:
  void SetUp() override {
    LoginFixture::SetUp();
    // The log threshold is global, and one test raises it. It is saved here and put back in
    // TearDown, or later tests would run with the changed value.
    threshold_ = g_vekLogThreshold;
  }
  void TearDown() override {
    SetLogLevel(threshold_);
    LoginFixture::TearDown();
  }
  int threshold_ = 0;
  const JobServices::Scores rules_ = ScriptedRules();
  // Counts the log entries that name the login window's source file. The count adds up over a
  // test, because the log is not emptied between runs.
  int Lines() { return Count(Log(), "Login\\LoginFrame.cpp"); }
  // Both parts run each time; a part whose section is missing from test.ini writes nothing.
  void RunSelfTest() {
    CLoginFrame::TestScoreAdjust(rules_);
    CLoginFrame::TestColorAdjust(rules_);
    ui_.PumpUntilIdle();
  }
};

// Covers two cases in turn: no test.ini at all, then one whose only section belongs to neither
// part.
TEST_F(ScoreSelfTest, NoTestIniOrNoSectionsWriteNothing) {
  RunSelfTest();
  EXPECT_EQ(Lines(), 0);
  ASSERT_TRUE(win::WriteFileBytes(dir_ + "/test.ini", "[test]\nversion=1.2\n"));
  RunSelfTest();
  EXPECT_EQ(Lines(), 0);
}

TEST_F(ScoreSelfTest, CasesOfTheWrongShapeAreSkippedAndColoursClassed) {
  ASSERT_TRUE(win::WriteFileBytes(dir_ + "/test.ini",
                                  "[test_score_adjust]\n"
                                  "three=a,b,3.5\n"
                                  "four=abc,b,c,3.5\n"
                                  "five=a,b,c,d,3.5\n"
                                  "[test_color_adjust]\n"
                                  "edge=word,4.0\n"
                                  "low=word,3.0\n"
                                  "high=word,4.5\n"
                                  "one=4.5\n"));
  RunSelfTest();
  const std::string log = Log();
  // One score line and three colour lines. "three" has too few fields, "five" too many, and "one"
  // lacks its word, so these three are skipped.
  EXPECT_EQ(Lines(), 4);
  // The key "abc" has 3 letters, so 3.5 becomes 6.5. The fields are written as they stand in the
  // file, the result with six decimals.
  EXPECT_NE(log.find("test_score_adjust, four,abc,b,c,3.5 -> 6.500000"), std::string::npos);
  EXPECT_EQ(log.find("three,"), std::string::npos);
  EXPECT_EQ(log.find("five,"), std::string::npos);
  // With the colour value equal to the score, 4.0 is classed as middle, 3.0 as bad and 4.5 as
  // good.
  EXPECT_NE(log.find("test_color_adjust, word,4.0 -> middle"), std::string::npos);
  EXPECT_NE(log.find("test_color_adjust, word,3.0 -> bad"), std::string::npos);
  EXPECT_NE(log.find("test_color_adjust, word,4.5 -> good"), std::string::npos);
  // The lines are at INFO: a threshold above it lets none through.
  SetLogLevel(LOG_WARNING);
  RunSelfTest();
  // Still the four lines of the first run; had the second run logged as well, there would be
  // eight.
  EXPECT_EQ(Lines(), 4);
}

}  // namespace
