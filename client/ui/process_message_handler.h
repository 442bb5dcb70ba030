#pragma once
// The browser side of the page bridge: a page's call of a bridge function arrives here as a
// process message named like the function and becomes a window message posted or sent to the
// frame that acts on it. Frames are found by their fixed titles (product title + suffix), the
// module window by the kind of the run's item window open now, the login window by its class. Text arguments
// travel as heap payloads that the receiver frees; when no window takes a payload it is freed
// here at once.
#include <string>
#include <vector>

#include "client/core/main_wnd_records.h"  // EduExtLoginParam
#include "platform/cef/cef_values.h"
#include "platform/mfc/cstring.h"

// The names of the bridge functions, in the one table the dispatcher uses; the page side binds
// exactly these.
const std::vector<std::string>& BridgeNames();

class ItemWindowKindRecord;
class MainWindowRecord;

class CProcessMessageHandler : public virtual CefBase {
 public:
  // The run's item-window kind (the module window of the word, answer and video calls, and whether
  // the listening submit and the symbol learning commands are handed on); without one no call goes
  // to a module window. The run's main window's record (the window the record and recording
  // commands, the symbol paper, the page jumps and the advert clicks go to); without one none of
  // them goes anywhere.
  explicit CProcessMessageHandler(const ItemWindowKindRecord* itemWindowKind = nullptr,
                                  const MainWindowRecord* mainWindow = nullptr)
      : itemWindowKind_(itemWindowKind), mainWindow_(mainWindow) {}

  // UI thread. A name outside the table, or of the rows without action, does nothing.
  virtual void OnProcessMessageReceived(CefRefPtr<CefProcessMessage> message);

  // One handler per row family; args is the call's argument list, command the row's number.
  void OnRecordCommand(CefRefPtr<CefListValue> args, int command);
  void OnWordCommand(CefRefPtr<CefListValue> args, int command);
  void OnAnswerReturned(CefRefPtr<CefListValue> args, int command);
  void OnUserSubmit(CefRefPtr<CefListValue> args, int command);
  void OnSymbolPaperClicked(CefRefPtr<CefListValue> args, int command);
  void OnSymbolStudyCommand(CefRefPtr<CefListValue> args, int command);
  void OnPlayAnswerVideo(CefRefPtr<CefListValue> args, int command);
  void OnPcReg(CefRefPtr<CefListValue> args, int command);
  void OnHelp(CefRefPtr<CefListValue> args, int command);
  void OnJoinClass(CefRefPtr<CefListValue> args, int command);
  void OnJumpToForecast(CefRefPtr<CefListValue> args, int command);
  void OnJumpToStudy(CefRefPtr<CefListValue> args, int command);
  void OnJumpToRank(CefRefPtr<CefListValue> args, int command);
  void OnShowPrivacy(CefRefPtr<CefListValue> args, int command);
  void OnClassPen(CefRefPtr<CefListValue> args, int command);
  void OnClassRecord(CefRefPtr<CefListValue> args, int command);
  void OnClassPage(CefRefPtr<CefListValue> args, int command);
  void OnClassStopRecord(CefRefPtr<CefListValue> args, int command);
  void OnCloseResult(CefRefPtr<CefListValue> args, int command);
  void OnQuitFull(CefRefPtr<CefListValue> args, int command);
  void OnClassNext(CefRefPtr<CefListValue> args, int command);
  void OnClassReturn(CefRefPtr<CefListValue> args, int command);
  void OnEduExtLogin(CefRefPtr<CefListValue> args, int command);
  void OnUploadAdClickInfo(CefRefPtr<CefListValue> args, int command);
  void OnCloseFrame(CefRefPtr<CefListValue> args, int command);

 private:
  std::string ItemWindowKind() const;
  HWND ModuleWindow() const;
  HWND AnswerWindow() const;
  // The run's main window while it is a window.
  HWND MainWindow() const;

  const ItemWindowKindRecord* const itemWindowKind_;
  const MainWindowRecord* const mainWindow_;
  IMPLEMENT_REFCOUNTING(CProcessMessageHandler);
};
