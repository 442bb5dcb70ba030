#pragma once
// IWindowOpeners: the window factory behind the window openers (WindowOpeners,
// client/core/window_openers_front.h), the
// one implementation of which is client/app's CFrameFactory. The page and homework openers
// reach it through one entry named by the opener, with their values in a PageCall.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace DuiLib {
class CWindowWnd;
class CControlUI;
}  // namespace DuiLib

struct MainWndMsgParam;

// What a page or homework opener of WindowOpeners hands the window factory (by the opener's name)
// and what the factory answers: the frame, the window handle and the opener's number (a result
// code, or 1 and 0 for true and false). The request is the caller's and lives for the call.
struct PageCall {
  HWND owner = nullptr;
  const MainWndMsgParam* request = nullptr;
  std::vector<std::string> texts;
  std::vector<int> numbers;  // numbers and flags, in the opener's order
  DuiLib::CControlUI* anchor = nullptr;
  DuiLib::CWindowWnd** windowOut = nullptr;  // the caller's, written by the opener itself
  DuiLib::CWindowWnd* frame = nullptr;
  HWND window = nullptr;
  int result = -1;
  // The run's main window, filled by the factory for the openers that place their window on it.
  HWND mainWindow = nullptr;
};

class IWindowOpeners {
 public:
  virtual ~IWindowOpeners() = default;
  // Loading window: ShowLoading runs it modally and answers the code it was closed with.
  virtual int ShowLoading(HWND owner, int showDelayMs, int timeoutMs) = 0;
  virtual int CloseLoading(int code) = 0;
  virtual int ShowLoadingWithText(HWND, int, int, const std::string&) { return -1; }
  // The loading window of one caller: `created` learns its handle before the modal loop runs,
  // so that caller's worker can close exactly that window.
  virtual int ShowLoadingFor(HWND owner, const std::function<void(HWND)>& created) {
    (void)created;
    return ShowLoading(owner, 0, 0);
  }
  virtual void PostCloseLoading(int) {}
  // The loading window that is open now, or null.
  virtual HWND OpenLoadingWindow() { return nullptr; }
  virtual HWND GetActiveOwnerWindow() { return nullptr; }
  // Small frames of the core's services.
  virtual void CloseTransLayoutFrame() = 0;
  virtual int ShowScoreBestTips(HWND parent, int tipValue, double score, bool better) = 0;
  virtual void ShowWarning(HWND parent, int kind, const std::string& text, int displayMs, int width, int height) = 0;
  virtual void ShowTranslationGuide(HWND parent) = 0;
  virtual int ShowConfirm(HWND, const std::string&, const std::string&, const std::string&, int, int, int) { return 0; }
  // The info box; padding (may be null) is the message's text padding.
  virtual DuiLib::CWindowWnd* ShowInfo(HWND, const std::string&, const RECT*, const std::string&, int, int, int, bool,
                                       bool) {
    return nullptr;
  }
  virtual int ShowDownload(HWND, const std::string&) { return -1; }
  virtual DuiLib::CWindowWnd* ShowDownloadModeless(HWND, const std::string&) { return nullptr; }
  virtual void ShowListenSelect(const std::string&, const std::string&) {}
  virtual void ShowDisclaimer(HWND, const std::string&, int) {}
  virtual bool AskRetryDownload(HWND, const std::string&) { return false; }
  virtual int ShowImportProgress(const std::vector<std::string>&, HWND*) { return -1; }
  virtual int ShowImportFailList(const std::vector<std::string>&) { return -1; }
  virtual std::string AskResumePractice(const std::string&, int& mode, const std::string&) {
    mode = 3;
    return "no";
  }
  virtual HWND ShowMeInfo(HWND, DuiLib::CControlUI*) { return nullptr; }
  virtual void ShowWebViewFontConfig(HWND, DuiLib::CControlUI*) {}
  virtual DuiLib::CWindowWnd* ShowWrongbookTip(HWND, const RECT&) { return nullptr; }
  virtual DuiLib::CWindowWnd* ShowWrongbookFixResp(HWND, int) { return nullptr; }
  virtual HWND OpenTransLayout(HWND) { return nullptr; }
  virtual void ShowPlayer(HWND, const std::string&) {}
  // The small frames without logic of their own, by frame class name (see WindowOpeners).
  virtual int ShowSimple(const std::string&, HWND, const std::vector<std::string>&, const std::vector<int>&,
                         const std::shared_ptr<void>&, DuiLib::CWindowWnd** frame, HWND* window) {
    (void)frame;
    (void)window;
    return -1;
  }
  // The page and homework openers, by the opener's name (window_openers_front_pages.cpp); false when the
  // opener is unknown, leaving the call's answers as they were.
  virtual bool OpenPage(const std::string& opener, PageCall& call) {
    (void)opener;
    (void)call;
    return false;
  }
  // Application windows.
  virtual DuiLib::CWindowWnd* OpenStartup() { return nullptr; }
  virtual void OpenLogin(int, const std::string&) {}
  virtual HWND OpenMainFrame() { return nullptr; }
  virtual void OpenPaperCheck() {}
  virtual bool OpenEngineTest(const std::string&, bool) { return true; }
  // Shutdown (ends the process) and logout.
  virtual void Shutdown(bool) {}
  virtual int Logout() { return 0; }
  // An outside page (an http or https address WebLinks::OpenWebLink checked) in the user's
  // browser: the desktop's opener (DesktopBrowser::Open, client/core/desktop_browser.h) unless the factory has its own.
  // True when it was handed over.
  virtual bool OpenWebPage(const std::string& url);
};
