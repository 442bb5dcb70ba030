// The Me page's editing operations: the click table, the display name, the head picture (the
// controller's own pool job), the password, the phone, the safe e-mail, the student-information
// and account-closure dialogs, the logout and the partner account.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <regex>
#include <sys/stat.h>

#include <cjson/cJSON.h>

#include "client/core/app_paths.h"
#include "client/core/window_openers_front.h"
#include "client/core/item_text.h"
#include "client/core/json_value.h"
#include "client/core/log.h"
#include "client/core/main_window_timers.h"
#include "client/core/message_window.h"
#include "client/core/request_param.h"
#include "client/core/update_user_info_thread.h"
#include "client/core/value_scrambler.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/user_tables.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/me_wnd_controller.h"
#include "client/server/download_file.h"
#include "client/server/net_check.h"
#include "client/server/user_account.h"
#include "client/ui/frame_makers.h"
#include "platform/base/mutex.h"
#include "platform/win/file.h"
#include "platform/win/file_dialog.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

namespace {

// Starting value of a reply code and the result when Send itself fails. No switch or comparison
// names it, so it ends in the "网络异常" text like any other unlisted code.
constexpr int kNoReply = -9999;

// Takes its argument by value, so the trimming works on a copy and the caller's string keeps its
// blanks.
CString Trimmed(CString text) {
  text.Trim();
  return text;
}

// The head picture's file name carries the account: only letters and digits make a path.
bool IsPlainAccount(const CString& account) {
  // An empty account would pass the loop below without one character being looked at, so it is
  // refused first.
  if (account.IsEmpty()) return false;
  for (int i = 0; i < account.GetLength(); ++i) {
    // The cast matters: a byte above 127 would reach isalnum as a negative value where char is
    // signed, which is undefined. Backslashes, dots and colons all fail here, so "a1\b" is refused
    // at its third character.
    if (!std::isalnum(static_cast<unsigned char>(account[i]))) return false;
  }
  return true;
}

// The length test comes first, so a text shorter than the tail is refused at once. "photo.PNG"
// ends in ".png" here, while "png" does not.
bool EndsWithNoCase(const CString& text, const char* tail) {
  const int n = static_cast<int>(std::strlen(tail));
  return text.GetLength() >= n && text.Right(n).CompareNoCase(tail) == 0;
}

// A frame of the run's registry, created as a pop-up of the main window and run modally; none
// without a registry.
void RunModalFrame(const FrameMakers* makers, const char* frameClass, HWND owner, const FrameArgs& args) {
  if (makers == nullptr) return;
  // The made frame stays in this local until ShowModal returns, so whatever it holds lasts for the
  // whole modal run.
  MadeFrame made = makers->Make(frameClass, args);
  if (made.window == nullptr) return;
  if (made.window->Create(owner, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0) == nullptr) return;
  made.window->CenterWindow();
  made.window->ShowModal();
}

}  // namespace

// Dispatches on the suffix of the control's name; the partner button alone is matched by its full
// name. The two code requests and the password change are not preceded by the network check: when
// their request fails, they say so in the tip of their own sub-page.
void CMeWndController::OnClick(const CString& suffix, TNotifyUI& msg) {
  const CString fullName = msg.pSender != nullptr ? CString(msg.pSender->GetName()) : CString();
  // A lambda, so the check and its tip run only in the branches that call it. Logging out,
  // returning to the profile and cancelling therefore work offline without a warning.
  auto online = [openers = m_openers, network = m_services.requests.network] {
    return CNetCheck::CheckNetworkWithTip(openers, network);
  };
  if (suffix == "MyInfoMyHead") {
    if (online()) PickHeadImage();
  } else if (suffix.Find("EditMyName") >= 0 || suffix.Find("BtnUpdateStudyNo") >= 0 ||
             suffix.Find("BtnUpdateParentPhone") >= 0) {
    // Reached by substring and not by equality, so a suffix with further text around one of these
    // three names opens the dialog too.
    OpenStudentInfo();
  } else if (suffix == "MyInfoNameEditBtn") {
    if (online() && m_nameEdit != nullptr) FocusNameEdit();
  } else if (suffix == "MyInfoEditPassword") {
    if (online()) ShowSubPage(4);
  } else if (suffix == "MyInfoLogout") {
    m_openers.Logout();
  } else if (suffix == "MyInfoModifyEmail") {
    if (online()) ShowSubPage(1);
  } else if (suffix == "MyInfoChangePhone") {
    if (online()) OpenPhoneChange();
  } else if (suffix == "EmailConfirmButton") {
    if (online()) BindEmail();
  } else if (suffix == "PhoneConfirmButton") {
    if (online()) ChangePhone();
  } else if (suffix == "EmailReturnButton" || suffix == "PhoneReturnButton" || suffix == "PwdCancelButton") {
    ShowSubPage(0);
  } else if (suffix == "RequestEmailCode") {
    RequestEmailCode();
  } else if (suffix == "RequestPhoneCode") {
    RequestPhoneCode();
  } else if (suffix == "EmailTipReturnButton") {
    ShowEmailHelp(false);
  } else if (suffix == "MyInfoEdit") {
    BeginNameEdit();
  } else if (suffix == "MyInfoSave") {
    SaveName();
  } else if (suffix == "PwdOKButton") {
    ChangePassword();
  } else if (suffix == "MyInfoUnRegister") {
    OpenUnRegister();
  } else if (fullName == "Me_MyInfoJKAction") {
    OnPartnerAccountAction();
  }
}

// ---- display name ------------------------------------------------------------------------------

void CMeWndController::BeginNameEdit() {
  // The remaining count comes from the session's row. SaveName lowers it after an accepted change,
  // so the next click here sees the new figure.
  const int left = m_session.Account().can_change_name;
  HWND main = m_pPaintManager != nullptr ? m_pPaintManager->GetPaintWindow() : nullptr;
  if (left <= 0) {
    m_openers.ShowWarning(main, 0, "修改姓名机会已经用完, 无法修改姓名", 3000, 0, 100);
    return;
  }
  // Item 1 of the switch is the editing face and item 0 the plain one; EndNameEdit selects 0
  // again.
  if (m_infoSwitch != nullptr) m_infoSwitch->SelectItem(1);
  if (m_nameEdit != nullptr) {
    m_nameEdit->SetReadOnly(false);
    m_nameEdit->SetFixedWidth(200);
    m_nameEdit->SetAttribute("bkcolor", "#ffffffff");
  }
  if (CControlUI* edit = Find("LyEdit")) edit->SetFixedWidth(200);
  // The logout button gives way to the line with the remaining changes while the name is edited.
  // EndNameEdit swaps the two back, so a control hidden here must be shown there.
  if (CControlUI* logout = Find("Me_MyInfoLogout")) logout->SetVisible(false);
  if (CControlUI* ly = Find("Me_LyCanChangeName")) ly->SetVisible(true);
  CString text;
  text.Format("当前还可以修改%d次姓名", left);
  SetText("Me_CanChangeName", text);
}

void CMeWndController::FocusNameEdit() {
  if (m_nameEdit == nullptr) return;
  m_nameEdit->SetReadOnly(false);
  m_nameEdit->SetFocus();
}

// Counterpart of BeginNameEdit. SaveName calls it when the name is unchanged and after a
// successful change; on a refusal or a failure the editor stays open with the typed text.
void CMeWndController::EndNameEdit() {
  if (m_infoSwitch != nullptr) m_infoSwitch->SelectItem(0);
  if (m_nameEdit != nullptr) {
    m_nameEdit->SetReadOnly(true);
    m_nameEdit->SetFixedWidth(200);
  }
  if (CControlUI* logout = Find("Me_MyInfoLogout")) logout->SetVisible(true);
  if (CControlUI* ly = Find("Me_LyCanChangeName")) ly->SetVisible(false);
}

// Checks the text, sends the change as a pool job, waits in the loading window and only then
// writes the new name to the session and the User table. A failure at any step leaves both as they
// were.
void CMeWndController::SaveName() {
  if (m_nameEdit == nullptr) return;
  HWND main = m_pPaintManager->GetPaintWindow();
  const CString text(m_nameEdit->GetText());
  if (!ItemText::ContainsNonDigit(text)) {
    m_openers.ShowWarning(main, 0, "请输入真实姓名", 3000, 0, 100);
    m_nameEdit->SetFocus();
    return;
  }
  UserRow user = m_session.Account();
  // An empty or unchanged name just closes the editor: no request goes out and no change is used
  // up.
  if (text.IsEmpty() || text == user.Name) {
    EndNameEdit();
    FitNameWidth();
    return;
  }
  // The request gets its own copy, so the cleared CoverID never reaches the row that is kept.
  UserRow change = user;
  change.CoverID = "";  // no "cover_id" with a name change
  change.Name = text;
  auto* job = new CUpdateUserInfoThread(change, m_services.accounts, m_openers);
  // A job the pool refuses still belongs to this method and is deleted here. Once it is accepted,
  // this method does not touch the pointer again.
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    delete job;
    m_openers.ShowWarning(main, 0, "修改失败", 3000, 0, 100);
    return;
  }
  // The loading window returns the code it was closed with. Only 0 counts as success and lets the
  // name be stored below.
  if (m_openers.ShowLoading(main, 0, 0) != 0) {
    m_openers.ShowWarning(main, 0, "修改失败", 3000, 0, 100);
    return;
  }
  // The row is read afresh after the wait. Saving the copy taken before it would undo whatever
  // else changed in the session in the meantime.
  user = m_session.Account();
  user.Name = text;
  // Keeps the local count in step with the accepted change and never below zero: 3 becomes 2, and
  // 0 stays 0.
  user.can_change_name = std::max(0, user.can_change_name - 1);
  // Session and table are written before WM_ACCOUNT_CHANGED is posted, so its handler already
  // finds the new name.
  m_session.SetAccount(user);
  CUserTable::saveUser(user);
  ::PostMessage(main, WM_ACCOUNT_CHANGED, 0, 0);
  EndNameEdit();
  FitNameWidth();
}

// ---- head picture ------------------------------------------------------------------------------

bool CMeWndController::IsHeadPictureFile(const CString& path) {
  // Only the name's ending is judged, not the picture data. The stat below then refuses a missing
  // file and a directory that happens to be called "x.png".
  if (!EndsWithNoCase(path, ".png") && !EndsWithNoCase(path, ".bmp")) return false;
  struct stat info {};
  return ::stat(path.GetString(), &info) == 0 && S_ISREG(info.st_mode);
}

// UI-thread half of the head change: picks and checks a file, leaves its path in the locked job
// fields and queues the page itself. Execute does the rest on a pool thread and closes the loading
// window opened at the end.
void CMeWndController::PickHeadImage() {
  if (Find("Me_MyInfoMyHead") == nullptr) return;
  HWND main = m_pPaintManager->GetPaintWindow();
  ::EnableWindow(main, FALSE);
  OpenFileRequest request;
  request.owner = main;
  request.filterName = "PNG(*.png)|BMP(*.bmp)";
  request.pattern = "*.png;*.bmp";
  request.defaultExt = "PNG(*.png)";
  std::vector<std::string> chosen;
  // The outcome is kept in a variable instead of returning at once, because the main window must
  // be enabled again after a cancelled dialog as well.
  const bool picked = GetOpenFileName(request, chosen) && !chosen.empty();
  ::EnableWindow(main, TRUE);
  if (!picked) return;
  const CString path = Trimmed(CString(chosen.front().c_str()));
  if (path.IsEmpty()) return;
  if (!IsHeadPictureFile(path)) {
    VEK_LOG(LOG_ERROR, "the chosen head picture is not a png or bmp file");
    m_openers.ShowWarning(main, 0, "头像更新失败，请重试", 3000, 0, 100);
    return;
  }
  {
    // The braces end the lock before the job is posted, so a pool thread that starts at once does
    // not have to wait for this method.
    vek::MutexLock lock(m_jobLock);
    m_jobCommand = "UpdateHead";
    m_pickedFile = path;
    m_jobMain = main;
  }
  // Raised before the post: if it came afterwards, the pool could already hold the page while the
  // flag still said otherwise.
  m_jobPosted.store(true);
  if (!VekGlobal::GetThreadPool().PostRequest(this)) return;
  m_openers.ShowLoading(main, 0, 0);
}

int CMeWndController::Execute() {
  // Tests and sets the flag in one step, so of two runs that overlap only one goes on; the other
  // returns 0 without reading the job fields.
  if (m_jobBusy.exchange(true)) return 0;
  CString command, file;
  HWND main = nullptr;
  {
    // Copies the fields out and lets go of the lock before the upload. Held through the network
    // calls, it would block the UI thread at its next pick.
    vek::MutexLock lock(m_jobLock);
    command = m_jobCommand;
    file = m_pickedFile;
    main = m_jobMain;
  }
  bool done = false;
  if (command == "UpdateHead" && !file.IsEmpty()) {
    // The order counts: the local copy is made only once the upload and the profile change have
    // gone through, so a rejected picture does not replace the local one.
    done = UploadMyHeadPic(file) == 0 && SaveHeadToLocal(file) == 0;
  }
  if (done) {
    ::PostMessage(main, WM_ACCOUNT_CHANGED, 0, 0);
  } else {
    // Windows are made on the UI thread; the task does not touch the controller.
    CMessageWindow::Post(nullptr, [main, openers = m_openers] { openers.ShowWarning(main, 0, "头像更新失败，请重试", 3000, 0, 100); });
  }
  m_jobBusy.store(false);
  m_openers.CloseLoading(0);
  return 1;
}

// Two requests in a row: the upload returns a file id and an address, and the profile change then
// sends both. Returns 0 when both succeed and -1 otherwise, with the session and the table
// untouched.
int CMeWndController::UploadMyHeadPic(const CString& file) {
  CString reply;
  const CString ossName = m_config != nullptr ? m_config->Get().ossName : CString();
  if (!CDownLoadFile::UploadFile(file, reply, ossName, m_config)) return -1;
  if (reply.IsEmpty()) {
    VEK_LOG(LOG_ERROR, "UploadMyHeadPic.RetMsg Is null");
    return -1;
  }
  cJSON* json = cJSON_Parse(reply.GetString());
  if (json == nullptr) {
    VEK_LOG(LOG_ERROR, "UploadToALiYunRT ResponseStr json parse error, json = %s ", reply.GetString());
    return -1;
  }
  // Both values are taken out as strings before cJSON_Delete, which frees the whole tree together
  // with the items looked up here.
  const CString fileId = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(json, "upload_file_id"));
  const CString cdn = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(json, "cdn"));
  cJSON_Delete(json);
  UserRow change = m_session.Account();
  change.CoverID = fileId;
  change.Cover = cdn;
  if (CUserUtil::ChangeInfo(m_services.requests, change) != 0) return -1;
  // Starts from the session's row again and sets only the address, so the new file id goes out
  // with the request but is not put into the kept row.
  UserRow user = m_session.Account();
  user.Cover = cdn;
  m_session.SetAccount(user);
  CUserTable::saveUser(user);
  return 0;
}

int CMeWndController::SaveHeadToLocal(const CString& file) {
  // Must come before the path is built, since the account becomes part of the file name. A
  // separator in it could lead the copy into another directory.
  if (!IsPlainAccount(m_session.Account().Account)) {
    VEK_LOG(LOG_ERROR, "SaveHeadToLocal Failed ");
    return -1;
  }
  const CString target = AppPaths::GetHeadImagePath(m_session.Account().Account);
  const int slash = target.ReverseFind('\\');
  // Creates the last directory level only. The result is ignored because the call also fails when
  // the directory exists; if it is really missing, CopyFile below fails and reports it.
  if (slash > 0) ::CreateDirectory(target.Left(slash).GetString(), nullptr);
  // FALSE lets the copy overwrite an existing file, so a second head change replaces the first.
  if (!::CopyFile(file.GetString(), target.GetString(), FALSE)) {
    VEK_LOG(LOG_ERROR, "SaveHeadToLocal Failed ");
    return -1;
  }
  VEK_LOG(LOG_INFO, "SaveHeadToLocal Success ");
  if (!::PathFileExists(target.GetString())) {
    VEK_LOG(LOG_ERROR, "SaveHeadToLocal PicFile can not found ");
    return -1;
  }
  return 0;
}

// ---- password ----------------------------------------------------------------------------------

void CMeWndController::ChangePassword() {
  CControlUI* oldEdit = Find("Me_OldPwd");
  CControlUI* newEdit = Find("Me_NewPwd");
  CControlUI* info = Find("Me_PwdInfo");
  if (oldEdit == nullptr || newEdit == nullptr || info == nullptr) return;
  const CString oldPassword = Trimmed(CString(oldEdit->GetText()));
  // The length counts after trimming, so six characters are the least: "abc12 " shrinks to five
  // and is refused without a request. The new password follows the same rule.
  if (oldPassword.GetLength() <= 5) {
    oldEdit->SetFocus();
    info->SetText("请输入正确的原密码");
    return;
  }
  const CString newPassword = Trimmed(CString(newEdit->GetText()));
  if (newPassword.GetLength() <= 5) {
    newEdit->SetFocus();
    info->SetText("新密码少于6位");
    return;
  }
  const int code = CUserUtil::ChangePassword(m_services.requests, oldPassword, newPassword);
  // The one code with a text of its own, the same as for a too short old password. Every other
  // nonzero code is shown by number.
  if (code == 30006) {
    info->SetText("请输入正确的原密码");
    return;
  }
  if (code != 0) {
    CString text;
    text.Format("网络异常, 请重试 (errcode: %d)", code);
    info->SetText(text.GetString());
    return;
  }
  m_openers.ShowWarning(m_pPaintManager->GetPaintWindow(), 1, "成功修改密码", 2000, 250, 100);
  oldEdit->SetText("");
  newEdit->SetText("");
  info->SetText("");
  ShowSubPage(0);
  // Only the scrambled form is kept (the User table protects it again at rest).
  UserRow user = m_session.Account();
  // Uses the same trimmed text that was sent, so the kept form belongs to the password the service
  // accepted.
  user.Password = ValueScrambler::ScrambleValue(newPassword);
  m_session.SetAccount(user);
  CUserTable::saveUser(user);
}

// ---- phone -------------------------------------------------------------------------------------

void CMeWndController::OpenPhoneChange() {
  HWND main = m_pPaintManager->GetPaintWindow();
  const UserRow user = m_session.Account();
  // Nonzero means a change is still allowed. The student then has to confirm the once-a-year rule
  // before the phone sub-page opens; any answer but 1 leaves the page as it is.
  if (user.can_change_phone != 0) {
    if (m_openers.ShowConfirm(main, "{p 5}{g 1}一年只能更换一次手机号,\n请谨慎操作!{/g}{/p}", "更换手机号", "取消", 0, 1,
                               0) == 1) {
      ShowSubPage(3);
    }
    return;
  }
  CString text = "{p 5}一年只能更换一次手机号, 您在\n";
  text += user.last_change_phone;
  text += " 换了原手机号\n";
  // The former number is shown masked, never in full.
  text += CUserUtil::MaskPhone(user.old_phone);
  text += ", 自更换日期开始需等待\n365天后才能再次更换{/p}";
  m_openers.ShowInfo(main, text.GetString(), "我知道了", -1, 200, 0, true, true);
}

// Reports the first problem only. Emptiness is tested before length, so an empty field asks for
// input instead of complaining about the format. Beyond the 11 characters nothing is checked; a
// number the service rejects comes back as 20003 in RequestPhoneCode.
bool CMeWndController::CheckPhoneInputs() {
  const CString oldPhone = Trimmed(TextOf("Me_OldPhone"));
  const CString newPhone = Trimmed(TextOf("Me_NewPhone"));
  const char* message = nullptr;
  if (oldPhone.IsEmpty()) {
    message = "请输入原手机号";
  } else if (newPhone.IsEmpty()) {
    message = "请输入新手机号";
  } else if (oldPhone.GetLength() != 11) {
    message = "原手机号码格式不对";
  } else if (newPhone.GetLength() != 11) {
    message = "新手机号码格式不对";
  }
  if (message == nullptr) return true;
  SetText("Me_ChgPhoneTip", message);
  return false;
}

bool CMeWndController::CheckPhoneCode() {
  if (!Trimmed(TextOf("Me_NewPhoneCode")).IsEmpty()) return true;
  SetText("Me_ChgPhoneTip", "请输入验证码");
  return false;
}

void CMeWndController::RequestPhoneCode() {
  if (!CheckPhoneInputs()) return;
  // The code goes to the new number, not the old one.
  const int code = SendVerifyCode("", Trimmed(TextOf("Me_NewPhone")), 4);
  if (code == 0) {
    SetText("Me_ChgPhoneTip", "");
    // The count-down starts only after the service accepted the request, so after a refusal the
    // button can be pressed again at once.
    StartCountDown(Find("Me_RequestPhoneCode"));
    return;
  }
  SetText("Me_ChgPhoneTip", code == 20003 ? "手机号格式错误" : code == 60002 ? "获取验证码太频繁" : "网络异常, 请重试");
}

void CMeWndController::ChangePhone() {
  const CString oldPhone = Trimmed(TextOf("Me_OldPhone"));
  const CString newPhone = Trimmed(TextOf("Me_NewPhone"));
  const CString code = Trimmed(TextOf("Me_NewPhoneCode"));
  // The inputs are checked again because they may have been edited since the code was requested.
  // The second check runs only if the first passes, so its tip cannot overwrite the first one.
  if (!CheckPhoneInputs() || !CheckPhoneCode()) return;
  CString message;
  if (CUserUtil::ChangePhone(m_services.requests, oldPhone, newPhone, code, message) != 0) {
    SetText("Me_ChgPhoneTip", message);
    return;
  }
  // The phone number is also the account name, so the new number goes into Account. The row is in
  // the session and the table before the active user is reset and the shutdown begins.
  CodeChangeDone("Me_ChgPhoneTip", "Me_RequestPhoneCode", &UserRow::Account, newPhone);
  m_openers.ShowWarning(m_pPaintManager->GetPaintWindow(), 2, "成功更换手机号! 请重新登录", 3000, 0, 100);
  CUserTable::setActiveUser("");
  m_openers.Shutdown(true);
}

// A change confirmed with a code went through: its tip clears, the count-down stops, its code
// button asks again, and the active user with the new value is kept and stored.
void CMeWndController::CodeChangeDone(const char* tip, const char* codeButton, CString UserRow::*field,
                                      const CString& value) {
  SetText(tip, "");
  StopCountDown();
  // The count-down had disabled this button, so it has to be enabled and given its caption again
  // here.
  if (CControlUI* button = Find(codeButton)) {
    button->SetEnabled(true);
    button->SetText("获取验证码");
  }
  UserRow user = m_session.Account();
  // The pointer to member picks the column to change: Account for a new phone number, Mail for a
  // bound address. The rest of the row is kept.
  user.*field = value;
  m_session.SetAccount(user);
  CUserTable::saveUser(user);
}

// ---- safe e-mail -------------------------------------------------------------------------------

bool CMeWndController::IsEmailAddress(const CString& text) {
  static const std::regex pattern(R"(([0-9A-Za-z\-_\.]+)@([0-9a-z]+\.[a-z]{2,3}(\.[a-z]{2})?))",
                                  std::regex::ECMAScript);
  return std::regex_match(std::string(text.GetString()), pattern);
}

// Callers fill either the address or the phone and leave the other empty. The result is the
// service's code, or kNoReply when Send fails.
int CMeWndController::SendVerifyCode(const CString& email, const CString& phone, int purpose) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "email", email);
  AddRequestParam(params, "phone", phone);
  // Derived from the purpose: a phone change (4) sends 4, an account closure (7) sends 2, and an
  // e-mail binding (5) sends 0.
  AddRequestParam(params, "class_id", purpose == 4 ? 4 : purpose == 7 ? 2 : 0);
  AddRequestParam(params, "use", purpose);
  CString body, message;
  int code = kNoReply;
  if (!m_services.requests.Send("code/send", params, body, code, message)) return kNoReply;
  return code;
}

int CMeWndController::RequestBindEmail(const CString& email, const CString& verifyCode) {
  std::vector<CString> params;
  AddRequestParam(params, "sn", "test");
  AddRequestParam(params, "email", email);
  AddRequestParam(params, "code", verifyCode);
  AddRequestParam(params, "system", "4");
  AddRequestParam(params, "token", m_session.Token().c_str());
  CString body, message;
  int code = kNoReply;
  if (!m_services.requests.Send("user/bind-email", params, body, code, message)) return kNoReply;
  return code;
}

// Used for the code request and again for the binding, since the address field can change between
// the two. It writes the tip itself, so callers simply return on false.
bool CMeWndController::NewEmailAccepted(const CString& address) const {
  if (!IsEmailAddress(address)) {
    SetText("Me_EmailTip", "请输入正确的邮箱地址");
    return false;
  }
  if (address == m_session.Account().Mail) {
    SetText("Me_EmailTip", "该邮箱已被绑定");
    return false;
  }
  return true;
}

void CMeWndController::RequestEmailCode() {
  // Not trimmed, unlike the phone fields: a blank before or after the address fails the pattern
  // and brings the format tip.
  const CString address(TextOf("Me_NewEmail"));
  if (!NewEmailAccepted(address)) return;
  const int code = SendVerifyCode(address, "", 5);
  const char* text = nullptr;
  switch (code) {
    case 0:
      SetText("Me_EmailTip", "{c #333333}邮件已发送， {/c}{a show_email_tip}没收到邮件？{/a}");
      StartCountDown(Find("Me_RequestEmailCode"));
      return;
    case 20002: text = "请输入正确的邮箱地址"; break;
    case 60002: text = "获取验证码太频繁"; break;
    case 60005: text = "注册验证码发送已达今日限制"; break;
    case 30004: text = "该邮箱已被用户绑定"; break;
    // Also takes kNoReply, so a request that failed to go through reads as a network problem.
    default: text = "网络异常, 请重试"; break;
  }
  SetText("Me_EmailTip", text);
}

void CMeWndController::BindEmail() {
  const CString address(TextOf("Me_NewEmail"));
  const CString verifyCode(TextOf("Me_NewEmailCode"));
  if (!NewEmailAccepted(address)) return;
  if (verifyCode.IsEmpty()) {
    SetText("Me_EmailTip", "请输入验证码");
    return;
  }
  const int code = RequestBindEmail(address, verifyCode);
  const char* text = nullptr;
  switch (code) {
    // Success leaves the text null, and that alone lets the method go on below.
    case 0: break;
    case 20002: text = "请输入正确的邮箱地址"; break;
    case 60002: text = "注册验证码发送已达今日限制"; break;
    case 30004: text = "该邮箱已被用户绑定"; break;
    case 60001: text = "验证码错误"; break;
    default: text = "网络异常, 请重试"; break;
  }
  if (text != nullptr) {
    SetText("Me_EmailTip", text);
    return;
  }
  // Stores the new address in the session before WM_MAIL_BOUND is posted, so the handler can
  // already read it there.
  CodeChangeDone("Me_EmailTip", "Me_RequestEmailCode", &UserRow::Mail, address);
  // The labels of the information page are set by hand, so they already show the new address when
  // ShowSubPage(0) brings that page back.
  SetText("Me_MyInfoEmail", "安全邮箱：" + address);
  SetText("Me_MyInfoModifyEmail", "修改邮箱");
  HWND main = m_pPaintManager->GetPaintWindow();
  m_openers.ShowWarning(main, 2, "安全邮箱绑定成功", 3000, 228, 72);
  ::PostMessage(main, WM_MAIL_BOUND, 0, 0);
  ShowSubPage(0);
}

// ---- dialogs, logout and the partner account ---------------------------------------------------

void CMeWndController::OpenStudentInfo() {
  // Without a stored row for the current user there is nothing to edit, and the dialog does not
  // open.
  if (!ResourceRows::Of(m_services).FindUserInfo(ResourceRows::Of(m_services).GetCurrentUserInfo().ID)) return;
  // The frame edits the record it is given; it lives for the modal run.
  ResourceRow record = ResourceRows::Of(m_services).GetCurrentUserInfo();
  RunModalFrame(m_makers, "CChgStudentInfoFrame", m_pPaintManager->GetPaintWindow(), FrameArgs::Of(&record));
  // Written back however the dialog ended; if the frame changed nothing, the same values are
  // stored again. This must precede ShowClassInfo, which refreshes the class block.
  ResourceRows::Of(m_services).PutResourceRow(record.ID, record);
  ShowClassInfo();
}

void CMeWndController::OpenUnRegister() {
  RunModalFrame(m_makers, "CMeUnRegisterWnd", m_pPaintManager->GetPaintWindow(), FrameArgs());
}

void CMeWndController::OnPartnerAccountAction() {
  HWND main = m_pPaintManager->GetPaintWindow();
  // Without a binding the button opens the report window instead. The unbinding below is reached
  // only with a nonzero flag.
  if (m_session.PartnerBindFlag() == 0) {
    m_openers.ShowJKReport(main, 0);
    return;
  }
  // Here 0 is the refusal, and any other answer goes on to unbind.
  if (m_openers.ShowConfirm(main, "{g 1}是否解除教考平台账号绑定, 解除后将\n无法查询教考成绩{/g}", "确定", "取消", 0, 1,
                             0) == 0) {
    return;
  }
  // A thread of its own ends the loading window with the reply code; the UI thread waits in it.
  win::JobExecutor::Program().Run(
      [openers = m_openers, requests = m_services.requests] { openers.CloseLoading(CUserUtil::Unbind(requests)); });
  // Returns the code that Unbind gave to CloseLoading, so 0 is success. The thread works on copies
  // of the openers and the request services and needs nothing from the page.
  if (m_openers.ShowLoading(main, 0, 0) != 0) {
    m_openers.ShowWarning(main, 0, "解绑失败", 3000, 0, 100);
    return;
  }
  m_openers.ShowWarning(main, 1, "解绑成功", 3000, 0, 100);
  // Cleared only after the service agreed, and before ShowPartnerAccount, which would otherwise
  // still find the old binding in the session.
  m_session.ClearPartnerBinding();
  ShowPartnerAccount();
}
