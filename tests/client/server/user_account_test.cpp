// The account requests against the fake service: their parameters in order and their results on
// refusal and without a reply, the account record of "user/info", the login by a URL-protocol
// ticket (with nothing secret in the log), and the per-account settings.
#include "client/core/study_context.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "client/server/user_account.h"

namespace {

using fake::ServiceReply;

// The machine's device id the account requests are given (the run's MachineFacts::deviceId).
constexpr char kDevice[] = "dev-1";

// Fixture for the account requests. It signs in account "A" before each test, so an expectation of
// "tok-active" means the request took its token from the session, and one of another token means
// the caller's own was used. The same "A" begins the keys of the per-account settings.
class AccountTest : public NetFixture {
 protected:
  // The test's run's study context, handed to the requests that read it.
  CStudyContext study_;
  void SetUp() override {
    NetFixture::SetUp();
    UserRow user;
    user.Account = "A";
    user.Token = "tok-active";
    session_.SetAccount(user);  // the session the request services carry
  }
  // Takes back the current resource row that the settings test puts into resourceRows_, before the
  // base fixture ends its own set-up.
  void TearDown() override {
    resourceRows_.ClearCurrentUserInfo();
    NetFixture::TearDown();
  }
  // Gives the newest recorded call of a route. With no call recorded it gives an empty
  // ServiceCall, since back() on an empty vector is undefined; the expectations on it then fail in
  // the ordinary way.
  fake::ServiceCall Last(const std::string& route) {
    auto calls = service_->Calls(route);
    return calls.empty() ? fake::ServiceCall{} : calls.back();
  }
  // Gives the parameter names in the order sent, so comparing the vectors checks order as well as
  // presence. The two defaults are stripped from the end alone: sn, token, system,
  // global_client_version becomes sn, token, while a default sent in the middle would stay and
  // fail the comparison.
  static std::vector<std::string> Names(const fake::ServiceCall& call) {
    std::vector<std::string> names = call.ParamNames();
    // The client's own defaults come last.
    while (!names.empty() && (names.back() == "system" || names.back() == "global_client_version")) names.pop_back();
    return names;
  }
};

TEST_F(AccountTest, ChangeInfoLeavesOutUnsetIdsAndAnEmptyCover) {
  service_->Script("user/change-info", {ServiceReply::Ok("{}")});
  UserRow row;
  row.Name = "小明";
  row.Token = "tok-row";
  // -1 marks an id as unset and keeps it out of the request, while 0 is a value like any other:
  // grade_id is expected among the names below, province_id and school_year_id are not.
  row.Province_id = -1;
  row.City_id = 5;
  row.School_year_id = -1;
  row.Grade_id = 0;
  EXPECT_EQ(CUserUtil::ChangeInfo(requests_, row), 0);
  fake::ServiceCall call = Last("user/change-info");
  EXPECT_EQ(Names(call), (std::vector<std::string>{"sn", "name", "city_id", "grade_id", "token"}));
  EXPECT_EQ(call.Param("name"), "小明");
  EXPECT_EQ(call.Param("city_id"), "5");
  // The row's own token is sent here, not the "tok-active" of the session.
  EXPECT_EQ(call.Param("token"), "tok-row");

  // The same row with its gaps filled: the added parameters appear at their fixed places, cover_id
  // before name and province_id before city_id, not at the end.
  row.CoverID = "c9";
  row.Province_id = 44;
  row.School_year_id = 2;
  CUserUtil::ChangeInfo(requests_, row);
  EXPECT_EQ(Names(Last("user/change-info")), (std::vector<std::string>{"sn", "cover_id", "name", "province_id",
                                                                       "city_id", "school_year_id", "grade_id",
                                                                       "token"}));
}

TEST_F(AccountTest, ResultsOfRefusedAndUnansweredRequests) {
  // Each route refuses with a code of its own, so a result taken from the wrong reply would show.
  service_->Script("user/change-password", {ServiceReply::Error(3001, "wrong")});
  service_->Script("user/logout", {ServiceReply::Error(7, "no")});
  service_->Script("user/change-phone", {ServiceReply::Error(4, "code")});
  service_->Script("user/login-zt", {ServiceReply::Error(6, "zt")});
  // Passwords are trimmed at both ends and keep their inner blanks: "  old pw " is sent as "old
  // pw".
  EXPECT_EQ(CUserUtil::ChangePassword(requests_, "  old pw ", " new pw"), 3001);
  fake::ServiceCall call = Last("user/change-password");
  EXPECT_EQ(Names(call), (std::vector<std::string>{"sn", "old_password", "password", "token"}));
  EXPECT_EQ(call.Param("old_password"), "old pw");
  EXPECT_EQ(call.Param("password"), "new pw");
  EXPECT_EQ(CUserUtil::Logout(requests_), 7);
  EXPECT_EQ(CUserUtil::ChangePhone(requests_, "13800000000", "13900000000", "8866"), 4);
  EXPECT_EQ(Names(Last("user/change-phone")),
            (std::vector<std::string>{"sn", "token", "old_phone", "new_phone", "code", "class_id"}));
  // class_id is not among the arguments handed to ChangePhone; the request adds it.
  EXPECT_EQ(Last("user/change-phone").Param("class_id"), "4");
  // The outputs start with recognisable values. A refusal must leave token at "keep" but put the
  // reply's text into message.
  CString token = "keep", message, body;
  int expire = 3;
  EXPECT_EQ(CUserUtil::LoginByPartner(requests_, "u1", "L", "suc", token, expire, message, body, kDevice), 6);
  EXPECT_EQ(token, "keep");
  EXPECT_EQ(message, "zt");
  EXPECT_EQ(Names(Last("user/login-zt")), (std::vector<std::string>{"sn", "login", "user_id", "device_name",
                                                                    "device_code", "suc_user_token",
                                                                    "suc_device_name", "os_type"}));
  EXPECT_EQ(Last("user/login-zt").Param("os_type"), "windows");
  // Neither password nor code reaches the log.
  std::string log = Log();
  EXPECT_EQ(log.find("old pw"), std::string::npos);
  EXPECT_EQ(log.find("new pw"), std::string::npos);
  EXPECT_EQ(log.find("8866"), std::string::npos);
  // The quotes belong to the search: parameter names such as suc_user_token hold the same three
  // letters, so a bare "suc" could match a name and not the value.
  EXPECT_EQ(log.find("\"suc\""), std::string::npos);

  // No reply at all.
  ProgramConfig closed = serviceConfig_.Get();
  // With the flag at "0" no request is sent, which stands for a service that gives no answer. Set
  // replaces the whole record, so the change is made on a copy that keeps the other settings.
  closed.PostToServer_Flag = "0";
  serviceConfig_.Set(closed);
  // The result for a missing reply differs by function: -8888 here, -9999 for ChangePhone and -1
  // for LoginByPartner. A caller can't test for one common value.
  EXPECT_EQ(CUserUtil::ChangePassword(requests_, "a", "b"), -8888);
  EXPECT_EQ(CUserUtil::ChangeInfo(requests_, UserRow()), -8888);
  EXPECT_EQ(CUserUtil::Logout(requests_), -8888);
  EXPECT_EQ(CUserUtil::ChangePhone(requests_, "1", "2", "3"), -9999);
  EXPECT_EQ(CUserUtil::LoginByPartner(requests_, "u1", "L", "s", token, expire, message, body, kDevice), -1);
  int code = 55;
  message = "kept";
  // Without a reply the ticket login returns an empty token and writes neither output, so code and
  // message keep what the caller put there (55 and "kept").
  EXPECT_EQ(CUserUtil::LoginByTicket(requests_, "T", code, message, kDevice), "");
  EXPECT_EQ(code, 55);
  EXPECT_EQ(message, "kept");
  EXPECT_EQ(CUserUtil::GetUserInfo(requests_, "").Account, "");
}

TEST_F(AccountTest, PartnerLoginAndBinding) {
  // The token comes as a JSON number and must be handed out as the text "12345"; body gets the
  // reply as it was received.
  service_->Script("user/login-zt", {ServiceReply::Ok(R"({"token":12345,"expire":3600})")});
  service_->Script("g/data/zt-behavior", {ServiceReply::Ok("{}")});
  CString token, message, body;
  int expire = 0;
  EXPECT_EQ(CUserUtil::LoginByPartner(requests_, "u1", "L", "suc", token, expire, message, body, kDevice), 0);
  EXPECT_EQ(token, "12345");
  EXPECT_EQ(expire, 3600);
  EXPECT_EQ(body, R"({"token":12345,"expire":3600})");
  // LoginByPartner sends this second request itself after an accepted login; the test makes no
  // separate call for it.
  fake::ServiceCall behavior = Last("g/data/zt-behavior");
  EXPECT_EQ(Names(behavior), (std::vector<std::string>{"sn", "token", "user_id", "device_id", "device_name",
                                                       "os_type", "behavior"}));
  EXPECT_EQ(behavior.Param("behavior"), "login");
  EXPECT_EQ(behavior.Param("device_id"), "dev-1");

  // Two replies are queued, one for each call below: first a binding, then a refusal. The flag
  // arrives as the text "1" and becomes a number, the id arrives as the number 77 and becomes a
  // text.
  service_->Script("g/user/jkpt-info", {ServiceReply::Ok(R"({"bind":"1","jkpt_id":77})"), ServiceReply::Error(2, "x")});
  CUserUtil::GetPartnerBindInfo(requests_, session_);
  EXPECT_EQ(session_.PartnerBindFlag(), 1);
  EXPECT_EQ(session_.PartnerAccountId(), "77");
  CUserUtil::GetPartnerBindInfo(requests_, session_);
  EXPECT_EQ(session_.PartnerBindFlag(), 1) << "a refusal keeps the state";

  service_->Script("g/user/unbind", {ServiceReply::Ok("{}")});
  service_->Script("m/policy/upload-info", {ServiceReply::Ok("{}")});
  // Neither call is given a token, so both take the one of the session.
  CUserUtil::Unbind(requests_);
  CUserUtil::SendPolicyUploadInfo(requests_);
  EXPECT_EQ(Names(Last("g/user/unbind")), (std::vector<std::string>{"sn", "token"}));
  EXPECT_EQ(Last("m/policy/upload-info").Param("token"), "tok-active");
}

TEST_F(AccountTest, UserInfoFillsTheAccountRecord) {
  // The reply mixes numbers and texts on purpose, because the fields differ in what they accept:
  // user_type "2" is read as 2, city_id "3" is not read and gives 0, and partner_user_id 991
  // becomes the text "991".
  service_->Script("user/info", {ServiceReply::Ok(R"({"raw_phone":"13800000021","name":"李雷","cover":"c.png",
      "recent_account_id":"e7","email":"a@b","province_id":44,"city_id":"3","grade_id":7,"grade_name":"初一",
      "can_change_phone":1,"old_phone":"","user_type":"2","partner_user_id":991,"school_year_id":2})")});
  UserRow row = CUserUtil::GetUserInfo(requests_, "tok-given");
  EXPECT_EQ(Last("user/info").Param("token"), "tok-given");
  EXPECT_EQ(row.Account, "13800000021");
  EXPECT_EQ(row.Name, "李雷");
  EXPECT_EQ(row.CurResItemID, "e7");
  EXPECT_EQ(row.Mail, "a@b");
  EXPECT_EQ(row.Province_id, 44);
  EXPECT_EQ(row.City_id, 0) << "a text where a number belongs";
  EXPECT_EQ(row.Grade_id, 7);
  EXPECT_EQ(row.GradeName, "初一");
  EXPECT_EQ(row.can_change_phone, 1);
  EXPECT_EQ(row.UserType, 2);
  EXPECT_EQ(row.partner_user_id, "991");
  // The reply has no can_change_name, so the field is 0.
  EXPECT_EQ(row.can_change_name, 0);
  EXPECT_EQ(row.School_year_id, 2);
  // Token and AutoLogin are not part of the reply: the token is the one the caller gave, and
  // AutoLogin is set to 1 for a record that was read.
  EXPECT_EQ(row.Token, "tok-given");
  EXPECT_EQ(row.AutoLogin, 1);
  std::string log = Log();
  EXPECT_NE(log.find("token:***"), std::string::npos);
  EXPECT_EQ(log.find("tok-given"), std::string::npos);

  // The active token when none is given; a refusal gives a new row.
  service_->Script("user/info", {ServiceReply::Error(20001, "no")});
  EXPECT_EQ(CUserUtil::GetUserInfo(requests_, "").Account, "");
  EXPECT_EQ(Last("user/info").Param("token"), "tok-active");
}

TEST_F(AccountTest, TicketLoginFromTheCommandLine) {
  // No ticket, or "ticket=" with nothing after it: no login.
  for (const char* line : {"VEK:from=web", "\"VEK:ticket=\"", "VEK:", "relogin"}) {
    // The outputs are made anew for each line, so a flag set by one line can't be mistaken for the
    // result of the next.
    bool given = false;
    int code = 0;
    CString message;
    SignedInSessionRecord session;
    CUserUtil::AutoLoginByUrl(requests_, line, given, code, message, session, kDevice);
    EXPECT_FALSE(session.Get().byTicket) << line;
    EXPECT_FALSE(given) << line;
  }
  // None of the four lines leads to a request, yet each still writes both log lines, hence the two
  // counts of 4.
  EXPECT_EQ(service_->CallCount("user/login-by-ticket"), 0);
  EXPECT_EQ(Count(Log(), "autologin param->"), 4);
  EXPECT_EQ(Count(Log(), "sTicket->"), 4);
  // The first ticket wins, the name is matched with its case, and blanks and quotes around the
  // whole line are dropped before the value is cut out.
  EXPECT_EQ(CUserUtil::TicketFromUrl("VEK:a=1&ticket=T2&ticket=T3"), "T2");
  EXPECT_EQ(CUserUtil::TicketFromUrl("VEK:Ticket=T2"), "");
  EXPECT_EQ(CUserUtil::TicketFromUrl("  \"VEK:ticket=T-4\"  "), "T-4");

  // Refused: the reply's code and message come back, nobody is logged in.
  service_->Script("user/login-by-ticket", {ServiceReply::Error(30001, "票据无效")});
  bool given = false;
  int code = 0;
  CString message;
  SignedInSessionRecord session;
  CUserUtil::AutoLoginByUrl(requests_, "VEK:ticket=TK-secret-1&from=web", given, code, message, session, kDevice);
  // given tells that the line held a ticket, not that the login succeeded. With it a caller can
  // tell a refused ticket from a start without one.
  EXPECT_TRUE(given);
  EXPECT_EQ(code, 30001);
  EXPECT_EQ(message, "票据无效");
  EXPECT_FALSE(session.Get().byTicket);
  EXPECT_EQ(service_->CallCount("user/info"), 0);

  // Accepted: the account becomes the stored active user.
  service_->Script("user/login-by-ticket", {ServiceReply::Ok(R"({"token":"tok-ticket-9"})")});
  service_->Script("user/info", {ServiceReply::Ok(R"({"raw_phone":"13900000009","name":"韩梅梅","user_type":101})")});
  // The refused login left given at true and code at 30001. Without the reset the check of given
  // below would pass even if the second call did nothing.
  given = false;
  code = 0;
  CUserUtil::AutoLoginByUrl(requests_, "VEK:ticket=TK-secret-1&from=web", given, code, message, session, kDevice);
  EXPECT_TRUE(given);
  EXPECT_TRUE(session.Get().byTicket);
  EXPECT_TRUE(session.Get().special) << "an education platform's account (user_type 101)";
  fake::ServiceCall login = Last("user/login-by-ticket");
  EXPECT_EQ(Names(login), (std::vector<std::string>{"sn", "ticket", "device_code", "device_name"}));
  EXPECT_EQ(login.Param("ticket"), "TK-secret-1");
  EXPECT_EQ(login.Param("device_code"), "dev-1");
  // The login has two steps: the ticket is exchanged for a token, then the account is read with
  // that new token and not with the session's "tok-active".
  EXPECT_EQ(Last("user/info").Param("token"), "tok-ticket-9");
  EXPECT_EQ(session.AccountName(), "13900000009") << "the session handed";
  EXPECT_EQ(session.Token(), "tok-ticket-9");
  EXPECT_EQ(session_.AccountName(), "A") << "the request services' session is not the one the login writes";
  CString active;
  // The login is stored in two places, the account's name as ActiveUser in the Config table and
  // its row with the token in the user table.
  CConfigTable::GetValue("System", "ActiveUser", active);
  EXPECT_EQ(active, "13900000009");
  EXPECT_EQ(CUserTable::getUser("13900000009").Token, "tok-ticket-9");
  std::string log = Log();
  EXPECT_EQ(log.find("TK-secret-1"), std::string::npos) << "the ticket is never logged";
  EXPECT_EQ(log.find("tok-ticket-9"), std::string::npos);
  // Only the ticket's value is masked; the rest of the line stays readable in the log.
  EXPECT_NE(log.find("autologin param->VEK:ticket=***&from=web"), std::string::npos);
  EXPECT_NE(log.find("sTicket->***"), std::string::npos);
}

TEST_F(AccountTest, DisplayNamePhoneMaskAndSettings) {
  EXPECT_EQ(CUserUtil::GetDisplayName(session_), "无名同学");
  UserRow named = session_.Account();
  named.Name = "Li";
  session_.SetAccount(named);
  EXPECT_EQ(CUserUtil::GetDisplayName(session_), "Li");

  // The mask keeps the first three and the last four characters of the trimmed text, with four
  // stars between. Length is judged after trimming: " 1381234567 " has 12 characters but only 10
  // digits, so it gives an empty text like the unpadded one.
  struct Case {
    const char* phone;
    const char* masked;
  } cases[] = {{"13812345678", "138****5678"}, {"  13812345678  ", "138****5678"}, {"1381234567", ""},
               {" 1381234567 ", ""},          {"+8613812345678", "+86****5678"}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(CUserUtil::MaskPhone(c.phone), c.masked) << c.phone;

  // Each setting is the account's given: another account has its own.
  const std::string account = session_.AccountName();
  // A setting that was never stored reads as 0. The unit is kept under account and book ("A_12"
  // for 12), the current book under the account alone ("A").
  EXPECT_EQ(CUserUtil::GetCurrentUnit(12, account), 0);
  CUserUtil::SetCurrentUnit(12, 5, account);
  CUserUtil::SetCurrentBook(12, account);
  EXPECT_EQ(Text("select Value from Config where Section='current_unit' and Entry='A_12'"), "5");
  EXPECT_EQ(CUserUtil::GetCurrentUnit(12, account), 5);
  EXPECT_EQ(CUserUtil::GetCurrentUnit(13, account), 0);
  EXPECT_EQ(CUserUtil::GetCurrentBook(account), 12);
  EXPECT_EQ(Text("select Value from Config where Section='current_book' and Entry='A'"), "12");
  EXPECT_EQ(CUserUtil::GetCurrentBook("B"), 0);
  EXPECT_EQ(CUserUtil::GetCurrentUnit(12, "B"), 0);

  // The two grade map settings take the ParentID of the current row into their key, giving "A_P9";
  // its ID "e1" does not appear there.
  ResourceRow active;
  active.ID = "e1";
  active.ParentID = "P9";
  resourceRows_.SetCurrentUserInfo(active);
  CUserUtil::SetMnksGradeMapRes("m", account, resourceRows_);
  CUserUtil::SetZxxlGradeMapRes("z", account, resourceRows_);
  // With the other two ids empty, "K2" is the current key. The last column is stored under
  // account, current key and the name given: "A_K2_c".
  study_.SetSelectedResourceIds("", "K2", "");
  CUserUtil::SetZxxlLastColumn("c", "col", study_, account);
  EXPECT_EQ(Text("select Value from Config where Section='mnks_grade_map_res' and Entry='A_P9'"), "m");
  EXPECT_EQ(Text("select Value from Config where Section='zxxl_grade_map_res' and Entry='A_P9'"), "z");
  EXPECT_EQ(Text("select Value from Config where Section='zxxl_last_col' and Entry='A_K2_c'"), "col");
  EXPECT_EQ(CUserUtil::GetMnksGradeMapRes(account, resourceRows_), "m");
  EXPECT_EQ(CUserUtil::GetZxxlGradeMapRes(account, resourceRows_), "z");
  EXPECT_EQ(CUserUtil::GetZxxlLastColumn("c", study_, account), "col");
  EXPECT_EQ(CUserUtil::GetMnksGradeMapRes("B", resourceRows_), "");
  EXPECT_EQ(study_.GetCurrentKey(), "K2");
  study_.SetSelectedResourceIds("", "", "");
}

}  // namespace
