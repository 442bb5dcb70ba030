#pragma once
// CSymbolWndController: the main window's page controller of the phonetic-symbol tab (page kind
// 6, module "Symbol"). "InitWindow" puts the map of the symbol papers (CSymbolMapFrame) into the
// main window's tab area; a paper clicked on the map (1185) is downloaded and unpacked when it
// must be, its scores are synchronised with the service, and the main window is asked for its
// learning page (1188); a closed answer card (1195) refreshes that paper's stars on the map.
#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/mainframe/wnd_controller.h"

class ControllerMakers;

struct MainFrameFeeds;

class CSymbolMapFrame;

class CSymbolWndController : public CWndController {
 public:
  static constexpr int kPageKind = 6;
  // The services are the run's (the score synchronisation of a clicked paper), the openers the
  // main window's (the paper's download, questions and loading window).
  CSymbolWndController(DuiLib::CPaintManagerUI* paintManager, const JobServices& services,
                       const WindowOpeners& openers);
  ~CSymbolWndController() override;
  // Registers the controller class "CSymbolWndController" and the main window's feeds of 1185
  // and 1195.
  // The maker, and the main window's feed of 1185 and 1195 in the run's feeds.
  static void RegisterMaker(ControllerMakers& makers, MainFrameFeeds& feeds);

  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  // The map page as a child of the main window at (180, 40) over the rest of its client area.
  void CreateMapFrame();
  // True when the paper's learning page was asked for (the package present and the scores
  // synchronised); a "test" paper only says it opens later.
  bool OpenSymbolPaper(const CString& publishNo);
  // The paper's scores synchronised with the service under the loading window; a failure says so.
  bool SyncPaperScores(const CString& publishNo);
  void UpdatePaperStar(const CString& publishNo);
  CSymbolMapFrame* MapFrame() const { return m_map; }

 private:
  HWND MainWindow() const;

  const JobServices m_services;
  const WindowOpeners m_openers;
  CSymbolMapFrame* m_map = nullptr;
  HWND m_mapHwnd = nullptr;
};
