// CLoginFrame: the education clouds' partner login, the start-up job and the score-rule
// self-test.
#include <cjson/cJSON.h>

#include <atomic>
#include <cstdlib>

#include "client/account/login_frame.h"
#include "client/account/login_text.h"
#include "client/core/app_paths.h"
#include "client/core/base64_text.h"
#include "client/core/client_config.h"
#include "client/core/program_config.h"
#include "client/core/file_util.h"
#include "client/core/window_openers_front.h"
#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/user_tables.h"
#include "client/server/srv_interface.h"
#include "client/server/user_account.h"
#include "client/ui/process_message_handler.h"
#include "platform/win/clock.h"

using namespace DuiLib;

namespace {

// The source the self-test's log lines name.
constexpr char kSelfTestSource[] = "Login\\LoginFrame.cpp";

// Text that does not begin with a number yields 0 through atoi, so callers that test for 1 treat
// an empty or unreadable setting as switched off.
int SettingInt(const ProgramConfigRecord* config, const char* key) {
  CString value;
  ClientConfig::GetJsonConfigValue(config, key, value);
  return atoi(value.GetString());
}

// Empty fields are kept, so positions never shift: "a,,c,3" still gives four parts with an empty
// second one, and the callers' checks on the part count hold.
std::vector<CString> SplitAtComma(const CString& text) {
  std::vector<CString> parts;
  CStringUtil::SplitByCharKeepEmpty(text, ',', parts);
  return parts;
}

// The entries of a section of the program folder's test.ini as name and value (a value holding
// "=" is joined again).
std::vector<std::pair<CString, CString>> TestIniSection(const char* section) {
  std::vector<std::pair<CString, CString>> entries;
  const CString path = AppPaths::GetAppDirectory() + "\\test.ini";
  for (const std::vector<CString>& line : CFileUtil::ReadIniSection(path, section)) {
    if (line.size() < 2) continue;
    CString value = line[1];
    // The pieces after the first "=" are put back together: a line read as "a", "b", "c" becomes
    // name "a" with value "b=c".
    for (std::size_t i = 2; i < line.size(); ++i) value += "=" + line[i];
    entries.emplace_back(line[0], value);
  }
  return entries;
}

// One INFO line of the self-test, written on the UI thread in the order of the entries.
void PostSelfTestLine(const CString& line) {
  // The line is captured by value because the caller's string is gone by the time the task runs.
  // The log threshold is tested then, on the UI thread.
  CMessageWindow::Post(nullptr, [line] {
    if (LOG_INFO >= g_vekLogThreshold) VekLogWrite(LOG_INFO, kSelfTestSource, __LINE__, "%s", line.GetString());
  });
}

// The partner login's result, written by the worker before it closes the loading window.
struct PartnerResult {
  // Stays -1 until a reply is written, which leads to the default branch of OnEduLoginData.
  int code = -1;
  CString token;
  int expire = 0;
  CString msg;
  CString body;
  // Set after all the other fields. A reader that sees true can therefore read the plain fields,
  // which have no lock of their own.
  std::atomic<bool> done{false};
};

}  // namespace

// ---- pages -----------------------------------------------------------------------------------

CString CLoginFrame::RegionName() const {
  const LoginPageSettings settings = config_.Get().loginPages;
  // Type 7 picks the first name and any other type the second. OnEduLoginData stores 7 or 101 in
  // the session before it shows a partner page, so the account must not be replaced in between.
  return session_.Account().UserType == 7 ? settings.regionName[0].c_str() : settings.regionName[1].c_str();
}

void CLoginFrame::ShowEduChoicePage() {
  if (tab_ == nullptr) return;
  SetVisible(chooseLayout_, false);
  // OnEduLoginData drops partner data unless this flag is set.
  eduFlow_ = true;
  SetVisible("ext_return_login", true);
  SelectTab(10);
}

void CLoginFrame::ShowEduNoPhonePage() {
  if (tab_ == nullptr) return;
  SetVisible(chooseLayout_, false);
  SelectTab(8);
  if (CControlUI* text = Find("TxtEduExtNoPhone")) {
    // Filled from the stored template, not from the label's current text: after the first fill the
    // label no longer holds "%s", and a second visit could not put in another region's name.
    text->SetText(FillTextTemplate(eduNoPhoneTemplate_, RegionName()).GetString());
  }
}

void CLoginFrame::ShowEduInvalidPhonePage(const CString& phone) {
  if (tab_ == nullptr) return;
  SetVisible(chooseLayout_, false);
  SelectTab(9);
  if (CControlUI* shown = Find("invalid_phone")) shown->SetText(phone.GetString());
  if (CControlUI* text = Find("TxtEduExtInvalidPhone")) {
    text->SetText(FillTextTemplate(eduInvalidPhoneTemplate_, RegionName()).GetString());
  }
}

void CLoginFrame::OnEduButtons(LPARAM value) {
  CControlUI* button = Find("BtnLoginEduExt");
  if (button != nullptr) {
    // Only the value 1 shows the button and its spacer; 0 or any other number hides both.
    button->SetVisible(value == 1);
    SetVisible("LblSpace_0", value == 1);
  }
  CControlUI* first = Find("login_edu_vz");
  CControlUI* second = Find("login_edu_kq");
  if (first != nullptr && second != nullptr) {
    first->SetVisible(firstRegionEnabled_->load());
    second->SetVisible(false);
  }
}

void CLoginFrame::OpenEduCloudLogin(int region) {
  eduFlow_ = true;
  // Everything except 1 becomes 0, which keeps the value a valid index into the two next-page
  // entries and lets OnEduLoginData choose between two account types.
  eduRegion_ = region == 1 ? 1 : 0;
  // This local must live until the end of the method, since s and the query lambda refer into it.
  const ProgramConfig config = config_.Get();
  const LoginPageSettings& s = config.loginPages;
  const bool test = config.testVersion;
  auto query = [&s](int r) {
    // Base64 comes first and URL encoding second, because Base64 text may contain "+", "/" and
    // "=", which have their own meaning in a query string.
    return "?nextpage=" + CStringUtil::UrlEncode(Base64Text::Base64EncodeString(s.eduNextPage[r].c_str()), false) +
           "&customConfig=" + CStringUtil::UrlEncode(Base64Text::Base64EncodeString(s.eduCustomConfig.c_str()), false);
  };
  CString address;
  if (eduRegion_ == 0) {
    address = CString((test ? s.eduLoginTest : s.eduLoginProduction).c_str()) + query(0);
  } else if (test) {
    // Only region 1 under the test switch takes this path: it goes to the proxy address with the
    // same id as source and destination, and without the next-page query. Region 1 otherwise uses
    // the production login with query(1).
    address = CString(s.eduRegion1Proxy.c_str()) + "?source=" + s.eduProxyAppId.c_str() + "&destAppId=" +
              s.eduProxyAppId.c_str();
  } else {
    address = CString(s.eduLoginProduction.c_str()) + query(1);
  }
  // Only the return pages may hand the sign-in back, and only from the web login window.
  signInOrigins_.Set({s.eduNextPage[0], s.eduNextPage[1]});
  // The handle is kept because OnEduLoginData accepts data only while this window exists, and
  // closes it once the data has arrived.
  webLoginWnd_ = openers_.OpenEduExtLogin(m_hWnd, "第三方账号登录", address.GetString());
}

// ---- the partner's sign-in data ------------------------------------------------------------------

CLoginFrame::PartnerReply CLoginFrame::ParsePartnerReply(const CString& body) {
  PartnerReply reply;
  if (body.IsEmpty()) return reply;
  cJSON* json = cJSON_Parse(body.GetString());
  if (json == nullptr) return reply;
  // Valid JSON that is not an object, such as an array, leaves all three texts empty, just like an
  // empty or unparsable body.
  if (cJSON_IsObject(json)) {
    reply.rawPhone = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(json, "raw_phone"));
    reply.login = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(json, "login"));
    reply.userId = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(json, "user_id"));
  }
  // Frees the whole tree with the items looked up above, so the reply has to hold its own texts by
  // now.
  cJSON_Delete(json);
  return reply;
}

void CLoginFrame::OnEduLoginData(WPARAM wParam) {
  // The message hands over ownership of a heap object; each path from here deletes it.
  auto* param = reinterpret_cast<EduExtLoginParam*>(wParam);
  // Sign-in data counts only from the web login window this window opened, while the partner
  // login runs; anything else is dropped without touching the account.
  if (webLoginWnd_ == nullptr || !::IsWindow(webLoginWnd_) || !eduFlow_) {
    delete param;
    VEK_LOG(LOG_WARNING, "EduExtLogin data ignored: no partner login in progress");
    return;
  }
  session_.SetAccount(UserRow());
  if (param == nullptr) return;
  ::SendMessage(webLoginWnd_, WM_CLOSE, 0, 0);
  // Copied out before the delete, as the worker still needs the three texts afterwards.
  const CString userId = param->first;
  const CString login = param->second;
  const CString token = param->third;
  delete param;
  UserRow cleared = session_.Account();
  // Region 0 gives 7 and region 1 gives 101, the value RegionName later reads to name the cloud.
  cleared.UserType = eduRegion_ == 1 ? 101 : 7;
  session_.SetAccount(cleared);

  // Shared by this method and the worker, because the loading window can close early and the
  // worker then writes its result after this method has returned.
  auto result = std::make_shared<PartnerResult>();
  // The job captures copies and not the frame, so it can finish after the window is gone.
  LaunchWorker(
      [result, userId, login, token, openers = openers_, deviceId = facts_.Get().deviceId,
       requests = services_.requests] {
        CString accessToken, msg, body;
        int expire = 0;
        int code = CUserUtil::LoginByPartner(requests, userId, login, token, accessToken, expire, msg, body, deviceId);
        result->code = code;
        result->token = accessToken;
        result->expire = expire;
        result->msg = msg;
        result->body = body;
        result->done.store(true);
        ::Sleep(500);
        // Closing the loading window is what lets ShowLoading return below, so the result must be
        // complete and marked done before this call.
        openers.CloseLoading(0);
      },
      false);
  // Taken before the loading window opens, since the frame can be destroyed while that window is
  // up. The token is tested before any member is touched again.
  auto alive = m_pm.AliveToken();
  openers_.ShowLoading(m_hWnd, 0, 0);
  if (!*alive) return;
  // A loading window that closed on its own before the job ended counts as no reply.
  const int code = result->done.load() ? result->code : -1;

  auto takePartnerReply = [this, &result] {
    PartnerReply reply = ParsePartnerReply(result->body);
    verifyAccount_ = reply.rawPhone;
    // A partner sign-in has no password here, so one left from an earlier attempt must not reach
    // the verification pages.
    verifyPassword_.Empty();
    partnerLogin_ = reply.login;
    partnerUserId_ = reply.userId;
    deviceLimit_ = config_.clientSettings.Get().pc_device_number;
  };
  switch (code) {
    case 0: {
      UserRow row = CUserUtil::GetUserInfo(services_.requests, result->token);
      if (!*alive) return;
      row.AutoLogin = 1;
      session_.SetAccount(row);
      session_.SetSpecial(IsSpecialUserType(row.UserType));
      CUserTable::saveUser(UserRow(row));
      CConfigTable::SetValueNow("System", "ActiveUser", row.Account);
      // Comes last because it closes the login window; the session, the user table and the active
      // user are already stored.
      FinishSignIn();
      return;
    }
    case 30090:
    case 30091:
      openers_.ShowWarning(m_hWnd, 0, result->msg.GetString(), 3000, 0, 100);
      return;
    case 30008:
    case 30011:
    case 30093:
      takePartnerReply();
      // Set before the page is shown, so the page's code finds the reply that led to it.
      lastLoginCode_ = code;
      ShowRiskPage();
      return;
    case 30014:
    case 30015:
    case 30092:
      takePartnerReply();
      lastLoginCode_ = code;
      // The account passed is the partner's user id, not the phone number from the reply, together
      // with an empty password and "0" as the code.
      RebindCode(userId, "", "0");
      return;
    case 30010:
      takePartnerReply();
      ShowDeviceLimitPage();
      return;
    default: {
      ParsePartnerReply(result->body);
      CString text;
      // The code is shown to the user: a loading window that closed before the reply came produces
      // "(-1)".
      text.Format("网络异常, 请重试(%d)", code);
      openers_.ShowWarning(m_hWnd, 0, text.GetString(), 3000, 0, 100);
      return;
    }
  }
}

// ---- start-up job ----------------------------------------------------------------------------------

void CLoginFrame::StartStartupJob() {
  HWND hwnd = m_hWnd;
  CLoginFrame* self = this;
  auto loaded = serverAddressLoaded_;
  auto firstRegion = firstRegionEnabled_;
  // The run's services and configuration, which outlive the frame.
  const JobServices* services = &services_;
  const ProgramConfigRecord* config = &config_;
  // The job touches the frame only through tasks guarded by its window: the frame lives as long
  // as its window does.
  LaunchWorker(
      [hwnd, self, loaded, firstRegion, services, config] {
        // The server name is stored before the loaded flag is raised, so whoever sees the flag set
        // finds the address in place.
        config->requestBase.Set(CSrvInterface::GetServerName(config));
        loaded->store(true);
        // The refresh runs before the SettingInt calls; the other way round, the buttons would
        // follow the old settings.
        ClientConfig::GetSystemConfig(*services);
        const int education = SettingInt(config, "mobile_login_education");
        // Stored before the message is posted, so that OnEduButtons reads the new value.
        firstRegion->store(SettingInt(config, "mobile_login_education_vz") == 1);
        ::PostMessage(hwnd, WM_LOGIN_EDU_BUTTONS, 0, education);
        const int entrance = SettingInt(config, "pc_show_change_phone_entrance");
        CMessageWindow::Post(hwnd, [self, entrance] { self->ApplyChangePhoneEntrance(entrance); });
        TestScoreAdjust(services->scores);
        TestColorAdjust(services->scores);
      },
      true);
}

// ---- score-rule self-test ----------------------------------------------------------------------------

void CLoginFrame::TestScoreAdjust(const JobServices::Scores& scores) {
  for (const auto& [name, value] : TestIniSection("test_score_adjust")) {
    if (name.IsEmpty() || value.IsEmpty()) continue;
    std::vector<CString> parts = SplitAtComma(value);
    // Exactly three texts and a score are needed: "a,b,c,3.5" is tested, while "a,b,c,3,5" splits
    // into five parts and is skipped without a log line.
    if (parts.size() != 4) continue;
    const double score = atof(parts[3].GetString());
    const double result = scores.AdjustedScore(parts[0], parts[1], parts[2], score);
    CString line;
    line.Format("test_score_adjust, %s,%s -> %.6lf", name.GetString(), value.GetString(), result);
    PostSelfTestLine(line);
  }
}

const char* CLoginFrame::ColorClass(double value) {
  const double scaled = value * 20;
  // Both limits are strict: 4.0 scales to 80 and is still "middle", 4.1 gives 82 and "good", and
  // 3.0 gives 60 and "bad".
  return scaled > 80 ? "good" : scaled > 60 ? "middle" : "bad";
}

void CLoginFrame::TestColorAdjust(const JobServices::Scores& scores) {
  for (const auto& [name, value] : TestIniSection("test_color_adjust")) {
    if (name.IsEmpty() || value.IsEmpty()) continue;
    std::vector<CString> parts = SplitAtComma(value);
    if (parts.size() != 2) continue;
    const double point = atof(parts[1].GetString());
    // Without a colour rule the point itself is classified, so "word,4.5" scales to 90 and logs
    // "good".
    const double colour = scores.wordColorValue ? scores.wordColorValue(parts[0], point) : point;
    CString line;
    line.Format("test_color_adjust, %s -> %s", value.GetString(), ColorClass(colour));
    PostSelfTestLine(line);
  }
}
