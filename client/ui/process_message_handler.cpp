#include "client/ui/process_message_handler.h"

#include <functional>

#include "client/core/item_window_kind_record.h"
#include "client/core/main_window_record.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/module_window.h"
#include "client/core/window_messages.h"
#include "platform/win/process.h"
#include "platform/win/window.h"

namespace {

constexpr char kClassroom[] = "-听说课堂";
constexpr char kLoginClass[] = "NorvLoginWnd";
constexpr int kLoginLookups = 5;
constexpr DWORD kAdClickDelayMs = 100;

using Handler = void (CProcessMessageHandler::*)(CefRefPtr<CefListValue>, int);

struct Row {
  const char* name;
  Handler handler;  // null: bound in pages, no action
  int command;
};

using H = CProcessMessageHandler;
const Row kRows[] = {
    {"PlayRecord", &H::OnRecordCommand, 1},
    {"PauseRecord", &H::OnRecordCommand, 2},
    {"StopRecord", &H::OnRecordCommand, 3},
    {"PlayWord", &H::OnWordCommand, 1},
    {"PauseWord", &H::OnWordCommand, 2},
    {"StopWord", &H::OnWordCommand, 2},
    {"ReturnChoose", &H::OnAnswerReturned, 1},
    {"returnPcBlank", &H::OnAnswerReturned, 2},
    {"kttb_ReturnChoose", &H::OnAnswerReturned, 3},
    {"kttb_returnPcBlank", &H::OnAnswerReturned, 4},
    {"ck_ReturnChoose", &H::OnAnswerReturned, 5},
    {"UserSummit", &H::OnUserSubmit, 0},
    {"SymbolPaperClicked", &H::OnSymbolPaperClicked, 0},
    {"OnChanllengeClicked", &H::OnSymbolStudyCommand, 1},
    {"OnClickRecord", &H::OnSymbolStudyCommand, 2},
    {"OnClickStop", &H::OnSymbolStudyCommand, 3},
    {"OnClickReplay", &H::OnSymbolStudyCommand, 4},
    {"OnClickLastEffort", &H::OnSymbolStudyCommand, 5},
    {"OnStopAudio", &H::OnSymbolStudyCommand, 6},
    {"PlayAnswerVideo", &H::OnPlayAnswerVideo, 0},
    {"PCreg", &H::OnPcReg, 0},
    {"help", &H::OnHelp, 0},
    {"JoinClass", &H::OnJoinClass, 0},
    {"JumpToForecast", &H::OnJumpToForecast, 1},
    {"JumpToStudy", &H::OnJumpToStudy, 2},
    {"JumpToRank", &H::OnJumpToRank, 3},
    {"showPrivacy", &H::OnShowPrivacy, 0},
    {"classPen", &H::OnClassPen, 0},
    {"classRecord", &H::OnClassRecord, 0},
    {"classPage", &H::OnClassPage, 0},
    {"classStopRecord", &H::OnClassStopRecord, 0},
    {"closeResult", &H::OnCloseResult, 0},
    {"quitFull", &H::OnQuitFull, 0},
    {"classReturn", &H::OnClassReturn, 0},
    {"classNext", &H::OnClassNext, 0},
    {"EduExtLogin", &H::OnEduExtLogin, 0},
    {"UploadAdClickInfo", &H::OnUploadAdClickInfo, 0},
    {"CloseFrame", &H::OnCloseFrame, 0},
    {"avBegin", nullptr, 0},
    {"avEnd", nullptr, 0},
    {"avError", nullptr, 0},
    {"jkRequestMethod", nullptr, 0},
};

// The main window the record names while it is a window; null without a record.
HWND LiveMainWindow(const MainWindowRecord* record) {
  HWND main = record != nullptr ? record->Get() : nullptr;
  return main && IsWindow(main) ? main : nullptr;
}

std::string ArgText(const CefRefPtr<CefListValue>& args, size_t index) {
  return args ? args->GetString(index).ToString() : std::string();
}

// Hands the first argument to target as the text payload the message table names for the
// message (posted, or sent); freed when no window takes it. Nothing at all happens when the page
// passed no argument.
template <UINT Message>
void DeliverText(const CefRefPtr<CefListValue>& args, const std::function<HWND()>& find, LPARAM lParam,
                 bool send = false) {
  if (!args || args->GetSize() == 0) return;
  const std::string text = ArgText(args, 0);
  HWND target = find();
  if (send)
    msgpayload::SendText<Message>(target, text, lParam);
  else
    msgpayload::PostText<Message>(target, text, lParam);
}

// Hands one argument to target as the message's text payload, posted.
template <UINT Message>
void DeliverArg(const CefRefPtr<CefListValue>& args, size_t index, HWND target) {
  msgpayload::PostText<Message>(target, ArgText(args, index), 0);
}

void PostPlain(HWND target, UINT message, WPARAM wParam = 0) {
  if (target) PostMessage(target, message, wParam, 0);
}

HWND Classroom() { return FindOwnFrameBySuffix(kClassroom); }
HWND WriteItemWindow() { return FindOwnFrameBySuffix("-读写同步-练习页"); }

}  // namespace

std::string CProcessMessageHandler::ItemWindowKind() const {
  return itemWindowKind_ != nullptr ? itemWindowKind_->Kind() : std::string();
}
HWND CProcessMessageHandler::ModuleWindow() const { return FindCurrentModuleWindow(ItemWindowKind(), false); }
HWND CProcessMessageHandler::AnswerWindow() const { return FindCurrentModuleWindow(ItemWindowKind(), true); }
HWND CProcessMessageHandler::MainWindow() const { return LiveMainWindow(mainWindow_); }

const std::vector<std::string>& BridgeNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const Row& row : kRows) n.push_back(row.name);
    return n;
  }();
  return names;
}

void CProcessMessageHandler::OnProcessMessageReceived(CefRefPtr<CefProcessMessage> message) {
  if (!message) return;
  const std::string name = message->GetName().ToString();
  for (const Row& row : kRows) {
    if (name != row.name) continue;
    if (row.handler) (this->*row.handler)(message->GetArgumentList(), row.command);
    return;
  }
}

void CProcessMessageHandler::OnRecordCommand(CefRefPtr<CefListValue> args, int command) {
  DeliverText<WM_RECORD_COMMAND>(args, [this] { return MainWindow(); }, command);
}

void CProcessMessageHandler::OnWordCommand(CefRefPtr<CefListValue> args, int command) {
  DeliverText<WM_WORD_SOUND>(args, [this] { return ModuleWindow(); }, command);
}

void CProcessMessageHandler::OnAnswerReturned(CefRefPtr<CefListValue> args, int command) {
  DeliverText<WM_CHOICE_ANSWER>(args, [this] { return AnswerWindow(); }, command, true);
}

void CProcessMessageHandler::OnUserSubmit(CefRefPtr<CefListValue>, int) {
  if (ItemWindowKind() != "Listen") return;
  if (HWND target = FindOwnFrameBySuffix("-听说同步")) SendMessage(target, WM_USER_SUBMIT, 0, 0);
}

void CProcessMessageHandler::OnSymbolPaperClicked(CefRefPtr<CefListValue> args, int) {
  DeliverText<WM_SYMBOL_PAPER>(args, [this] { return MainWindow(); }, 0);
}

void CProcessMessageHandler::OnSymbolStudyCommand(CefRefPtr<CefListValue>, int command) {
  if (ItemWindowKind() != "Symbol") return;
  if (HWND target = FindOwnFrameBySuffix("-音标练习-学习页"))
    SendMessage(target, WM_SYMBOL_STUDY_COMMAND, static_cast<WPARAM>(command), 0);
}

void CProcessMessageHandler::OnPlayAnswerVideo(CefRefPtr<CefListValue> args, int) {
  DeliverText<WM_ANSWER_VIDEO>(args, [this] { return ModuleWindow(); }, 0);
}

void CProcessMessageHandler::OnPcReg(CefRefPtr<CefListValue> args, int) {
  DeliverText<WM_PC_REG>(args, &WriteItemWindow, 0);
}

void CProcessMessageHandler::OnHelp(CefRefPtr<CefListValue>, int) { PostPlain(MainWindow(), WM_PREDICTION_HELP); }
void CProcessMessageHandler::OnJoinClass(CefRefPtr<CefListValue>, int) { PostPlain(MainWindow(), WM_JOIN_CLASS); }
void CProcessMessageHandler::OnJumpToForecast(CefRefPtr<CefListValue>, int command) {
  PostPlain(MainWindow(), WM_JUMP_TO_FORECAST, static_cast<WPARAM>(command));
}
void CProcessMessageHandler::OnJumpToStudy(CefRefPtr<CefListValue>, int command) {
  PostPlain(MainWindow(), WM_JUMP_TO_FORECAST, static_cast<WPARAM>(command));
}
void CProcessMessageHandler::OnJumpToRank(CefRefPtr<CefListValue>, int command) {
  PostPlain(MainWindow(), WM_JUMP_TO_FORECAST, static_cast<WPARAM>(command));
}
void CProcessMessageHandler::OnShowPrivacy(CefRefPtr<CefListValue>, int) {
  PostPlain(FindOwnFrameBySuffix("-隐私政策"), WM_SHOW_PRIVACY);
}
void CProcessMessageHandler::OnClassPen(CefRefPtr<CefListValue>, int) { PostPlain(Classroom(), WM_CLASS_PEN); }
void CProcessMessageHandler::OnClassRecord(CefRefPtr<CefListValue> args, int) {
  DeliverArg<WM_CLASS_RECORD>(args, 0, Classroom());
}
void CProcessMessageHandler::OnClassPage(CefRefPtr<CefListValue> args, int) {
  DeliverArg<WM_CLASS_PAGE>(args, 0, Classroom());
}
void CProcessMessageHandler::OnClassStopRecord(CefRefPtr<CefListValue> args, int) {
  DeliverArg<WM_CLASS_STOP_RECORD>(args, 1, Classroom());
}
void CProcessMessageHandler::OnCloseResult(CefRefPtr<CefListValue>, int) {
  PostPlain(FindOwnFrameBySuffix("-听说课堂-练习结果"), WM_CLASS_CLOSE_RESULT);
}
void CProcessMessageHandler::OnQuitFull(CefRefPtr<CefListValue>, int) { PostPlain(Classroom(), WM_CLASS_QUIT_FULL); }
void CProcessMessageHandler::OnClassNext(CefRefPtr<CefListValue>, int) { PostPlain(Classroom(), WM_CLASS_NEXT); }
void CProcessMessageHandler::OnClassReturn(CefRefPtr<CefListValue>, int) { PostPlain(Classroom(), WM_CLASS_RETURN); }

void CProcessMessageHandler::OnEduExtLogin(CefRefPtr<CefListValue> args, int) {
  if (!args || args->GetSize() <= 1) return;
  auto param = std::make_unique<EduExtLoginParam>();
  param->first = ArgText(args, 0);
  param->second = ArgText(args, 1);
  if (args->GetSize() > 2) param->third = ArgText(args, 2);
  HWND login = nullptr;
  for (int i = 0; i < kLoginLookups && !login; ++i) login = FindOwnWindow(kLoginClass, nullptr);
  msgpayload::Post<WM_LOGIN_EDU_DATA>(login, std::move(param));
}

void CProcessMessageHandler::OnUploadAdClickInfo(CefRefPtr<CefListValue> args, int) {
  if (!args || args->GetSize() == 0) return;
  // The record outlives the handler (the run's); the handler may be gone when the delay ends.
  CMessageWindow::PostDelayed(nullptr, kAdClickDelayMs, [text = ArgText(args, 0), record = mainWindow_] {
    msgpayload::PostText<WM_ADVERT_CLICK>(LiveMainWindow(record), text, 0);
  });
}

void CProcessMessageHandler::OnCloseFrame(CefRefPtr<CefListValue>, int) {
  HWND front = GetForegroundWindow();
  if (!front || (mainWindow_ != nullptr && front == mainWindow_->Get())) return;
  // Only a top-level frame of this process: never another program's window, never a child.
  DWORD pid = 0;
  if (GetWindowThreadProcessId(front, &pid) == 0 || pid != GetCurrentProcessId()) return;
  if (GetWindowLongPtr(front, GWL_STYLE) & WS_CHILD) return;
  PostMessage(front, WM_CLOSE, 0, 0);
}
