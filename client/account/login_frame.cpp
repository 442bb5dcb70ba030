// CLoginFrame: the window, its routing, the login page, the login request and the stored account.
#include "client/account/login_frame.h"

#include <cjson/cJSON.h>

#include <regex>

#include "client/core/app_paths.h"
#include "client/core/program_config.h"
#include "client/core/data_folder.h"
#include "client/core/file_util.h"
#include "client/core/forced_end.h"
#include "client/core/window_openers_front.h"
#include "client/core/json_value.h"
#include "client/core/local_files.h"
#include "client/core/log.h"
#include "client/core/machine_info.h"
#include "client/core/message_window.h"
#include "client/core/release_res_thread.h"
#include "client/core/request_param.h"
#include "client/core/service_texts_record.h"
#include "client/core/value_scrambler.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/user_tables.h"
#include "client/server/net_check.h"
#include "client/server/srv_interface.h"
#include "client/server/tips_records.h"
#include "platform/crypt/protect.h"
#include "platform/win/file.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

namespace {

constexpr char kNetworkError[] = "网络异常, 请重试";

// A job of the client's thread pool made for one run.
class LoginJob : public ThreadRequest {
 public:
  explicit LoginJob(std::function<void()> fn) : fn_(std::move(fn)) {}
  int Execute() override {
    fn_();
    // The pool thread lives on: give back the crypto library's state of this thread.
    secret::ReleaseThreadState();
    delete this;
    return 0;
  }

 private:
  std::function<void()> fn_;
};

void RunOnPool(std::function<void()> fn) {
  auto* job = new LoginJob(fn);
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    delete job;
    win::JobExecutor::Program().Run([fn = std::move(fn)] {
      fn();
      secret::ReleaseThreadState();
    });
  }
}

bool IsPhoneNumber(const CString& text) {
  static const std::regex kPhone("[0-9]{11}");
  return std::regex_match(text.GetString(), kPhone);
}

// Restores the arrow cursor when the click's handling ends, whichever way it ends.
struct WaitCursor {
  WaitCursor() { ::SetCursor(::LoadCursor(nullptr, IDC_WAIT)); }
  ~WaitCursor() { ::SetCursor(::LoadCursor(nullptr, IDC_ARROW)); }
};

}  // namespace

void CLoginFrame::LaunchWorker(std::function<void()> job, bool startup) const {
  if (startup && startupLauncher_) {
    startupLauncher_(std::move(job));
  } else {
    RunOnPool(std::move(job));
  }
}

void CLoginFrame::RegisterMaker(FrameMakers& makers, const JobServices& services, RunState& run,
                                SignedInSessionRecord& session,
                               const WindowOpeners& openers,
                               const MachineFactsRecord& facts, const ProgramConfigRecord& config,
                               SignInReturnOrigins& signInOrigins, JobLauncher startupLauncher) {
  makers.Register("CLoginFrame", [&services, &run, &session, &openers, &facts, &config, &signInOrigins,
                                  startupLauncher = std::move(startupLauncher)](const FrameArgs& args) {
    auto* frame = new CLoginFrame(services, run, session, openers, facts, config, signInOrigins, startupLauncher);
    frame->SetStartMessage(args.Get<int>(0), args.Get<CString>(1));
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

// ---- construction ----------------------------------------------------------------------------

CLoginFrame::CLoginFrame(const JobServices& services, RunState& run, SignedInSessionRecord& session,
                         const WindowOpeners& openers,
                         const MachineFactsRecord& facts, const ProgramConfigRecord& config,
                         SignInReturnOrigins& signInOrigins, JobLauncher startupLauncher)
    : services_(services), run_(run), session_(session), openers_(openers), facts_(facts), config_(config),
      signInOrigins_(signInOrigins), startupLauncher_(std::move(startupLauncher)) {
  userInfoFile_.ImportUserInfo(config_.Get().dataFolder);
  userInfoFile_.ImportConfigInfo(config_.Get().dataFolder);
  session_.SetAccount(CUserTable::getActiveUser());
  TipsRecords::GetTipsFromServer(services_.requests, "zh_cn");
}

CLoginFrame::~CLoginFrame() = default;

void CLoginFrame::SetStartMessage(int show, const CString& message) {
  showStartMessage_ = show;
  startMessage_ = message;
}

// ---- helpers over the controls ---------------------------------------------------------------

CControlUI* CLoginFrame::Find(const char* name) { return m_pm.FindControl(name); }

CControlUI* CLoginFrame::FindInPage(const char* name) {
  return cur_.page != nullptr ? m_pm.FindSubControlByName(cur_.page, name) : nullptr;
}

int CLoginFrame::CurrentTab() { return tab_ != nullptr ? tab_->GetCurSel() : -1; }

void CLoginFrame::SelectTab(int index) {
  if (tab_ != nullptr) tab_->SelectItem(index);
}

void CLoginFrame::SetVisible(CControlUI* control, bool visible) {
  if (control != nullptr) control->SetVisible(visible);
}

void CLoginFrame::SetVisible(const char* name, bool visible) { SetVisible(Find(name), visible); }

void CLoginFrame::ShowInfo(const CString& text, bool html) {
  if (cur_.info == nullptr) return;
  if (auto* label = static_cast<CLabelUI*>(cur_.info->GetInterface("Label"))) {
    if (std::string(cur_.info->GetClass()) != "TextUI") label->SetShowHtml(html);
  }
  cur_.info->SetText(text.GetString());
}

void CLoginFrame::FocusControl(CControlUI* control) {
  if (control != nullptr) control->SetFocus();
}

CString CLoginFrame::TextOf(CControlUI* control) {
  return control != nullptr ? CString(control->GetText().c_str()) : CString();
}

void CLoginFrame::SetOption(COptionUI* option, bool selected) {
  if (option != nullptr && option->IsSelected() != selected) option->Selected(selected, false);
}

void CLoginFrame::SetHeadImage(const CString& image) {
  if (CControlUI* head = Find("login_head")) head->SetBkImage(image.GetString());
}

// ---- messages --------------------------------------------------------------------------------

LRESULT CLoginFrame::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  LONG_PTR style = ::GetWindowLongPtr(m_hWnd, GWL_STYLE);
  ::SetWindowLongPtr(m_hWnd, GWL_STYLE, style | WS_THICKFRAME);
  return FrameSkeleton::OnCreate(uMsg, wParam, lParam, bHandled);
}

LRESULT CLoginFrame::OnClose(UINT uMsg, WPARAM wParam, LPARAM, BOOL& bHandled) {
  // A close that is not the window's own hand-over (Close(1) after a sign-in) leaves the program
  // without a window: it ends the message loop like the close button.
  if (uMsg == WM_CLOSE && wParam == 0) quitOnDestroy_ = true;
  if (uMsg == WM_DESTROY) {
    ::KillTimer(m_hWnd, kCodeCountdownTimer);
    if (quitOnDestroy_) ::PostQuitMessage(0);
  }
  bHandled = FALSE;
  return 0;
}

LRESULT CLoginFrame::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  if (wParam == kCodeCountdownTimer) {
    OnCountdownTick();
    bHandled = TRUE;
    return 0;
  }
  bHandled = FALSE;
  return 0;
}

LRESULT CLoginFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_LOGIN_EDU_DATA) {
    OnEduLoginData(wParam);
    return 0;
  }
  if (uMsg == WM_LOGIN_EDU_BUTTONS) {
    OnEduButtons(lParam);
    return 0;
  }
  bHandled = FALSE;
  return 0;
}

void CLoginFrame::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_KILLFOCUS) {
    OnKillFocus(msg);
  } else if (msg.sType == DUI_MSGTYPE_RETURN) {
    if (mode_ == kModeLogin && cur_.password != nullptr && cur_.password->IsFocused()) DoLogin();
  } else if (msg.sType == DUI_MSGTYPE_LINK) {
    if (msg.pSender == nullptr || std::string(msg.pSender->GetClass()) != "TextUI") return;
    CDuiString* link = static_cast<CTextUI*>(msg.pSender)->GetLinkContent(static_cast<int>(msg.wParam));
    if (link != nullptr) OnLinkText(msg, CString(link->c_str()));
  } else {
    FrameSkeleton::Notify(msg);
  }
}

void CLoginFrame::OnLink(TNotifyUI&) {}

void CLoginFrame::OnLinkText(TNotifyUI& msg, const CString& link) {
  if (link == "jump_to_reg") {
    ShowRegisterAfterPrivacy();
  } else if (link == "jump_to_login") {
    UserRow fresh;
    fresh.Account = msg.pSender->GetUserData().c_str();
    session_.SetAccount(fresh);
    ShowLoginPage();
  } else if (link == "find_pwd" || link == "forget_passwd") {
    ShowResetPage();
  } else if (link == "show_email_tip") {
    ToggleEmailTip();
  } else if (link == "jump_to_login_edu_ext") {
    ShowEduChoicePage();
  } else if (link == "jump_to_get_code") {
    OpenPhoneHelpPage();
  }
}

void CLoginFrame::OnClick(TNotifyUI& msg) {
  WaitCursor cursor;
  const std::string name = msg.pSender->GetName();
  if (name == "CloseBtn") {
    CloseProgram();
  } else if (name == "login") {
    eduFlow_ = false;
    DoLogin();
  } else if (name == "get_code") {
    OnGetCode();
  } else if (name == "return_login" || name == "ext_return_login" || name == "cancel_login" ||
             name == "cancel_rebind") {
    ShowLoginPage();
  } else if (name == "find_pwd") {
    eduFlow_ = false;
    ShowResetPage();
  } else if (name == "return_email") {
    ToggleEmailTip();
  } else if (name == "register") {
    eduFlow_ = false;
    OnSubmitRegister();
  } else if (name == "validate_phone" || name == "validate_mail") {
    OnValidateChannel(name == "validate_phone");
  } else if (name == "risk_send_code") {
    OnSubmitRiskCode();
  } else if (name == "auto_login") {
    // The click comes before the option toggles: this is the state from before it.
    if (autoLogin_ != nullptr && savePwd_ != nullptr && !autoLogin_->IsSelected()) savePwd_->Selected(true);
  } else if (name == "save_pwd") {
    if (autoLogin_ != nullptr && savePwd_ != nullptr && autoLogin_->IsSelected() && savePwd_->IsSelected()) {
      autoLogin_->Selected(false);
    }
  } else if (name == "go_varify") {
    OnGoVerify();
  } else if (name == "login_edu_vz" || name == "login_edu_kq") {
    OpenEduCloudLogin(name == "login_edu_vz" ? 0 : 1);
  } else if (name == "return_ext_edu_login") {
    ShowLoginPage();
    ShowEduChoicePage();
  } else if (name == "BtnLoginEduExt") {
    ShowEduChoicePage();
  }
}

void CLoginFrame::OnSelectChanged(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (sender == nullptr) return;
  if (sender == autoLogin_) {
    UserRow row = session_.Account();
    row.AutoLogin = autoLogin_->IsSelected() ? 1 : 0;
    session_.SetAccount(row);
  } else if (sender == savePwd_) {
    UserRow row = session_.Account();
    row.SavePwd = savePwd_->IsSelected() ? 1 : 0;
    session_.SetAccount(row);
  } else if ((sender == opLogin_ || sender == opRegister_) && opLogin_ != nullptr && opRegister_ != nullptr) {
    if (!opLogin_->IsSelected()) {
      opLogin_->SetAttribute("font", "261");
      opRegister_->SetAttribute("font", "262");
      ShowRegisterAfterPrivacy();
    } else {
      opLogin_->SetAttribute("font", "262");
      opRegister_->SetAttribute("font", "261");
      ShowLoginPage();
    }
  }
}

// ---- start -----------------------------------------------------------------------------------

void CLoginFrame::InitWindow() { InitControls(); }

void CLoginFrame::InitControls() {
  // To the front for a moment, so the window is not hidden behind the desktop's other windows.
  HWND hwnd = m_hWnd;
  CMessageWindow::Post(hwnd, [hwnd] {
    ::SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  });
  CMessageWindow::PostDelayed(hwnd, 500, [hwnd] {
    ::SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  });

  tab_ = FindTabLayout("TabCtrlLayout");
  autoLogin_ = static_cast<COptionUI*>(Find("auto_login") ? Find("auto_login")->GetInterface("Option") : nullptr);
  savePwd_ = static_cast<COptionUI*>(Find("save_pwd") ? Find("save_pwd")->GetInterface("Option") : nullptr);
  registerBtn_ = Find("register");
  findPwd_ = Find("find_pwd");
  emailTip_ = Find("email_warning");
  title_ = Find("title");
  opLogin_ = static_cast<COptionUI*>(Find("OpLogin") ? Find("OpLogin")->GetInterface("Option") : nullptr);
  opRegister_ = static_cast<COptionUI*>(Find("OpRegister") ? Find("OpRegister")->GetInterface("Option") : nullptr);
  chooseLayout_ = Find("LyChoose");
  // The texts that take an outside value are kept as the layout has them.
  emailTipTemplate_ = TextOf(emailTip_);
  eduNoPhoneTemplate_ = TextOf(Find("TxtEduExtNoPhone"));
  eduInvalidPhoneTemplate_ = TextOf(Find("TxtEduExtInvalidPhone"));

  deviceName_ = MachineInfo::GetComputerName();

  mode_ = kModeLogin;
  ShowLoginPage();
  StartStartupJob();
}

void CLoginFrame::OnWindowInit(TNotifyUI&) {
  ::ShowWindow(m_hWnd, SW_HIDE);
  CString title, text;
  ServiceTextsRecord none;  // no texts handed: no announcement to show
  ServiceTextsRecord& texts = services_.requests.texts != nullptr ? *services_.requests.texts : none;
  texts.GetAnnouncementTexts(true, title, text);
  if (!title.IsEmpty() && !text.IsEmpty()) {
    openers_.ShowAnnouncement(false, title.GetString(), text.GetString(), m_hWnd);
    texts.SetAnnouncementTexts(true, "", "");
    ForcedEnd::ForceCloseProgram();
  }
  texts.GetAnnouncementTexts(false, title, text);
  if (!title.IsEmpty() && !text.IsEmpty()) {
    openers_.ShowAnnouncement(true, title.GetString(), text.GetString(), m_hWnd);
    texts.SetAnnouncementTexts(false, "", "");
  }
  ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
}

void CLoginFrame::EnsureServerAddress() {
  config_.requestBase.Set(CSrvInterface::GetServerName(&config_));
  serverAddressLoaded_->store(true);
}

// ---- login page ------------------------------------------------------------------------------

void CLoginFrame::ShowLoginPage() {
  SetVisible(chooseLayout_, true);
  eduFlow_ = false;
  SetVisible("ext_return_login", false);
  SelectTab(0);
  SetVisible(findPwd_, true);
  mode_ = kModeLogin;
  BindPage("login_frame");
  if (showStartMessage_ != 0) {
    ShowInfo(startMessage_);
    startMessage_.Empty();
    showStartMessage_ = 0;
  }
  ShowVersionLabel();
  FocusControl(Find("login"));
}

void CLoginFrame::BindPage(const char* pageName) {
  StopCountdown();
  cur_ = PageControls{};
  cur_.page = Find(pageName);
  cur_.account = FindInPage("phone");
  cur_.realName = FindInPage("real_name");
  cur_.password = FindInPage("password");
  cur_.code = FindInPage("code");
  cur_.info = FindInPage("info");
  cur_.getCode = FindInPage("get_code");
  if (cur_.account != nullptr) cur_.account->SetText("");
  if (cur_.password != nullptr) {
    cur_.password->SetText("");
    const char* prompt = mode_ == kModeRegister ? "请输入密码 (不少于6位)"
                         : mode_ == kModeReset  ? "请输入新密码 (不少于6位)"
                         : mode_ == kModeLogin  ? "请输入密码"
                                                : nullptr;
    if (prompt != nullptr) cur_.password->SetAttribute("prompttext", prompt);
  }
  if (cur_.code != nullptr) cur_.code->SetText("");
  if (cur_.info != nullptr) cur_.info->SetText("");
  if (cur_.getCode != nullptr) {
    cur_.getCode->SetEnabled(true);
    cur_.getCode->SetAttribute("bordercolor", "#FF00CF6B");
    cur_.getCode->SetText("获取验证码");
  }
  SetHeadImage("Login/Icon_Head.png");

  if (mode_ != kModeLogin) return;
  UserRow user = session_.Account();
  if (!user.Account.IsEmpty() && IsPhoneNumber(user.Account)) {
    if (cur_.account != nullptr) cur_.account->SetText(user.Account.GetString());
    if (user.SavePwd == 1 && cur_.password != nullptr) {
      cur_.password->SetText(ValueScrambler::UnscrambleValue(user.Password).GetString());
    }
    SetOption(autoLogin_, user.AutoLogin == 1);
    SetOption(savePwd_, user.SavePwd == 1);
    CString head = AppPaths::GetHeadImagePath(user.Account);
    if (LocalFiles::FileExists(head)) {
      if (LocalFiles::GetFileSize(head) > 0) {
        SetHeadImage(head);
      } else {
        ::DeleteFile(head.GetString());
      }
    }
  } else {
    SetOption(autoLogin_, false);
    SetOption(savePwd_, false);
  }
}

void CLoginFrame::OnKillFocus(TNotifyUI& msg) {
  if (msg.pSender == nullptr || msg.pSender->GetName() != "phone" || mode_ != kModeLogin) return;
  UserRow row = CUserTable::getUser(TextOf(msg.pSender));
  if (row.Account.IsEmpty()) {
    SetHeadImage("Login\\Icon_Head.png");
    if (cur_.password != nullptr) cur_.password->SetText("");
    SetOption(autoLogin_, false);
    SetOption(savePwd_, false);
    return;
  }
  CString head;
  head.Format("%s\\Temp\\MyHead_%s.png", AppPaths::GetAppDirectory().GetString(), row.Account.GetString());
  SetHeadImage(LocalFiles::FileExists(head) ? head : CString("Login\\Icon_Head.png"));
  if (row.SavePwd == 1) {
    SetOption(savePwd_, true);
    if (!row.Password.IsEmpty() && cur_.password != nullptr) {
      cur_.password->SetText(ValueScrambler::UnscrambleValue(row.Password).GetString());
    }
  } else {
    SetOption(savePwd_, false);
  }
  SetOption(autoLogin_, row.AutoLogin == 1);
}

void CLoginFrame::DoLogin() {
  if (cur_.account == nullptr || cur_.password == nullptr || cur_.info == nullptr) return;
  CString account = TextOf(cur_.account);
  CString password = TextOf(cur_.password);
  account.Trim();
  password.Trim();
  if (account.IsEmpty()) {
    ShowInfo("请输入手机号");
    return;
  }
  if (password.IsEmpty()) {
    ShowInfo("请输入密码");
    return;
  }
  if (!IsPhoneNumber(account)) {
    ShowInfo("请输入正确的手机号");
    return;
  }
  RequestLogin(account, password);
}

void CLoginFrame::RequestLogin(const CString& account, const CString& password) {
  if (!serverAddressLoaded_->load()) EnsureServerAddress();
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "phone", account);
  AddRequestParam(params, "password", password);
  AddRequestParam(params, "device_code", facts_.Get().deviceId);
  AddRequestParam(params, "device_name", deviceName_);
  AddRequestParam(params, "version", "3");
  AddRequestParam(params, "local_ip", CNetCheck::LocalIpText());
  CString body, msg;
  int code = -1;
  // The frame may be gone when the reply's loading loop ends (the window closed meanwhile).
  auto alive = m_pm.AliveToken();
  bool replied = services_.requests.Send("user/login", params, body, code, msg);
  if (!*alive) return;
  if (!replied) {
    ShowInfo(kNetworkError);
    return;
  }
  OnLoginReply(account, password, body, msg, code);
}

void CLoginFrame::OnLoginReply(const CString& account, const CString& password, const CString& body,
                               const CString& msg, int code) {
  switch (code) {
    case 0: {
      cJSON* json = cJSON_Parse(body.GetString());
      if (json == nullptr) {
        ShowInfo(kNetworkError);
        return;
      }
      cJSON_Delete(json);
      SaveLoginUser(account, password, body);
      FinishSignIn();
      return;
    }
    case 30006:
    case 20003:
      ShowInfo("{c #000000}手机号或密码错误,请重新输入或者{/c}{a forget_passwd}{c #E70012}<u>重置密码</u>{/c}{/a}",
               true);
      return;
    case 30001:
      ShowInfo("{c #E70012}该手机号未注册{/c}", true);
      return;
    case 30008:
    case 30011:
    case 30014:
    case 30015:
      StartDeviceVerification(account, password, code);
      return;
    case 30010:
      deviceLimit_ = config_.clientSettings.Get().pc_device_number;
      ShowDeviceLimitPage();
      return;
    default:
      ShowInfo(msg);
      return;
  }
}

void CLoginFrame::StartDeviceVerification(const CString& account, const CString& password, int code) {
  verifyAccount_ = account;
  verifyPassword_ = password;
  deviceLimit_ = config_.clientSettings.Get().pc_device_number;
  lastLoginCode_ = code;
  UserRow row = session_.Account();
  QueryAccountEmail(account, password, row.Mail);
  session_.SetAccount(row);
  if (deviceLimit_ != 0) {
    ShowDeviceRebindPage();
  } else if (code == 30008 || code == 30011) {
    ShowRiskPage();
  } else {
    RebindCode(verifyAccount_, verifyPassword_, "0");
  }
}

bool CLoginFrame::ReadLoginReply(const CString& body, UserRow& row, bool* hasUserType) {
  cJSON* json = cJSON_Parse(body.GetString());
  if (json == nullptr) return false;
  auto item = [json](const char* name) { return cJSON_GetObjectItemCaseSensitive(json, name); };
  auto number = [&item](const char* name, int& field) {
    if (item(name) != nullptr) field = jsonvalue::ToInt(item(name));
  };
  auto text = [&item](const char* name, CString& field) {
    if (item(name) != nullptr) field = jsonvalue::ToString(item(name));
  };
  text("token", row.Token);
  row.Cover = jsonvalue::ToString(item("cover"));
  row.Name = jsonvalue::ToString(item("name"));
  row.Mail = jsonvalue::ToString(item("email"));
  number("grade_id", row.Grade_id);
  number("city_id", row.City_id);
  number("province_id", row.Province_id);
  number("school_year_id", row.School_year_id);
  text("grade_name", row.GradeName);
  text("city_name", row.CityName);
  text("province_name", row.ProvinceName);
  text("school_year_name", row.SchoolYearName);
  row.CurResItemID = jsonvalue::ToString(item("recent_account_id"));
  number("user_type", row.UserType);
  if (hasUserType != nullptr) *hasUserType = item("user_type") != nullptr;
  cJSON_Delete(json);
  return true;
}

void CLoginFrame::SaveLoginUser(const CString& account, const CString& password, const CString& body) {
  UserRow row = session_.Account();
  bool hasUserType = false;
  if (ReadLoginReply(body, row, &hasUserType) && hasUserType) {
    session_.SetSpecial(IsSpecialUserType(row.UserType));
  }
  row.Account = account;
  row.Password = ValueScrambler::ScrambleValue(password);
  // What the window's options show is what the student chose (a new account's record starts
  // with both on, while the window shows them off): an untouched box neither keeps the password
  // for the next sign-in nor signs in by itself.
  if (autoLogin_ != nullptr) row.AutoLogin = autoLogin_->IsSelected() ? 1 : 0;
  if (savePwd_ != nullptr) row.SavePwd = savePwd_->IsSelected() ? 1 : 0;
  // The row is the run's session's, so its token is the login token of every request.
  session_.SetAccount(row);
  CConfigTable::SetValueNow("System", "ActiveUser", account);
  CUserTable::saveUser(UserRow(row));
  userInfoFile_.WriteUserInfo(config_.Get().dataFolder);
  userInfoFile_.WriteConfigInfo(config_.Get().dataFolder);
  // The start-up that follows makes this account's item the active one.
  run_.signedIn.store(true);
}

void CLoginFrame::FinishSignIn() {
  openers_.OpenStartup();
  Close(1);
}

void CLoginFrame::ShowVersionLabel() {
  const int env = GetEnvType();
  if (env == 3) return;
  CString version = DataFolder::GetTestIniValue("test", "version");
  CString text;
  if (env == 1) {
    text.Format("(测试V%s)", version.GetString());
  } else if (env == 2) {
    text.Format("(灰度V%s)", version.GetString());
  }
  if (CControlUI* label = Find("LbVersion")) {
    label->SetText(text.GetString());
    label->SetVisible(true);
  }
}

void CLoginFrame::ShowRegisterAfterPrivacy() {
  int result = 0;
  if (CWindowWnd* privacy = openers_.ShowPrivacy(m_hWnd, "PrivacyWnd.xml", 0)) {
    ::ShowWindow(m_hWnd, SW_HIDE);
    privacy->CenterWindow();
    auto alive = m_pm.AliveToken();
    result = static_cast<int>(privacy->ShowModal());
    if (!*alive) return;
    ::ShowWindow(m_hWnd, SW_SHOW);
  }
  if (result == 1) {
    ShowRegisterPage();
  } else if (opLogin_ != nullptr) {
    opLogin_->Selected(true);
  }
}

void CLoginFrame::CloseProgram() {
  quitOnDestroy_ = true;
  // The main window's upload loops never ran: the release must not wait for them.
  run_.scoreUploadEnded.store(true);
  run_.fileUploadEnded.store(true);
  auto alive = m_pm.AliveToken();
  CReleaseResThread::PostAndWait(m_hWnd, openers_, services_.release);
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  if (*alive) Close(1);
}

