#pragma once
// CMainHandler: decides what a click on a work item of a module page needs before the page
// controller may open it (acquire a new-structure paper, make an older paper ready, synchronise
// its scores). The main window creates it and lends it to the controllers that need it.
#include <functional>
#include <memory>

#include "client/core/choose_scores.h"
#include "client/core/window_openers_front.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

namespace DuiLib {
struct TNotifyUI;
}

class CMainHandler {
 public:
  // What the router asks of the rest of the client; the defaults are the real operations, a
  // test replaces any of them.
  struct Operations {
    // CPaperDownloadMgr::Acquire in mode 1: true when the manager accepted the paper.
    std::function<bool(HWND owner, const CString& paperId, const CString& homeworkId)> acquire;
    // WindowOpeners::AskRetryDownload: false when the paper cannot be opened.
    std::function<bool(HWND owner, const CString& paperId)> ensurePaperReady;
    // ChooseScores::SyncScore: 0 on success.
    std::function<int(HWND owner, const CString& paperId, const CString& homeworkId)> syncScore;
  };
  // The real operations, the score synchronisation with the run's services (kept by reference:
  // the main window's, which outlive its handler).
  static Operations RealOperations(const WindowOpeners& openers, const JobServices& services);

  CMainHandler(HWND mainWindow, const WindowOpeners& openers, const JobServices& services);
  // The operations not set are the real ones.
  CMainHandler(HWND mainWindow, Operations ops, const WindowOpeners& openers, const JobServices& services);

  // False: the click is finished (dealt with, or refused after the student was told why).
  // True: the page controller receives the click next.
  bool OnWorkItemClick(const CString& paperId, const CString& module, const CString& homeworkId);
  // True when a row of the paper's textbook unit (under the resource resId) has a unit name.
  static bool IsInNamedUnit(const CString& paperId, const CString& resId);

  HWND MainWindow() const { return m_mainWnd; }
  // The main window makes the router before its window exists and hands the handle over at
  // window initialisation.
  void SetMainWindow(HWND mainWindow) { m_mainWnd = mainWindow; }

 private:
  bool ReadyAndSync(const CString& paperId, const CString& module, const CString& homeworkId);

  HWND m_mainWnd = nullptr;
  Operations m_ops;
  // The main window's openers (a copy), whose record's page rectangle a work-item click notes.
  const WindowOpeners m_openers;
  // The run's account services (kept by reference, as the operations keep the services), whose
  // study context's current resource the unit lookup reads.
  const JobServices::Accounts& m_accounts;
  const JobServices::Tables& m_tables;  // the run's score tables in use: a work item's are the ordinary ones
};

// The main window's side of a work-item click (the clicked row gives the arguments): false for a
// sender without a parent, else the router's answer.
bool RouteWorkItemToHandler(CMainHandler& handler, DuiLib::TNotifyUI& msg);
