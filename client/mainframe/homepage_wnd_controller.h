#pragma once
// CHomepageWndController: the home tab while it is shown. The page and its data live in the
// shared CHomepageHandler; the controller asks for a load, fills the page when the data arrives
// (web pages, recommended papers or classroom-paper columns, module entries, study information,
// the "Track" option through 1241) and handles the page's clicks.
#include <memory>

#include <string>

#include "client/core/cc_paper_items.h"
#include "client/core/program_config.h"
#include "client/core/signed_in_session.h"
#include "client/core/window_openers_front.h"
#include "client/core/message_window.h"
#include "client/mainframe/wnd_controller.h"

class ControllerMakers;

class CHomepageHandler;
class CCefBrowserUI;
class ResourceRows;
class CurrentStudyPlan;

class CHomepageWndController : public CWndController, public CTaskVirtualWin {
 public:
  // The run's configuration (its test switch; null: the production pages) and its signed-in
  // session (whose token the web pages are given; null: none) outlive the page, and so do the
  // run's resource rows (the active item's resource and family) and its grade-and-unit practice data;
  // the study plan's entry shows the open homework of the plan the run's record gives (null: no plan).
  CHomepageWndController(DuiLib::CPaintManagerUI* paintManager, std::shared_ptr<CHomepageHandler> handler,
                         const WindowOpeners& openers, const ProgramConfigRecord* config,
                         const SignedInSessionRecord* session, const ResourceRows& rows,
                         const CcPaperItemList& ccPaper, const CurrentStudyPlan* currentStudyPlan = nullptr);
  ~CHomepageWndController() override;

  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  void OnHomeDataLoaded(bool loaded, bool unchanged);
  void OnClick(const CString& suffix, int number, DuiLib::TNotifyUI& msg);

  // The banner script for the handler's adverts: every text a JSON string literal; a local cover
  // as a file address, a remote one as its own http(s) address, any other cover left out.
  CString BannerScript() const;
  // The forecast and growth page addresses with the account's token and the active item of the
  // rows (query values percent-encoded).
  static CString ForecastUrl(const CString& page, bool testVersion, const std::string& token, const ResourceRows& rows);
  static CString GrowthUrl(const CString& page, bool testVersion, const std::string& token, const ResourceRows& rows);
  // Rebuilds the recommended module entries (message 1305 of the main window).
  void BuildModuleEntries();

 private:
  // The main window's window openers.
  const WindowOpeners m_openers;
  const ProgramConfigRecord* m_config;
  const SignedInSessionRecord* m_session;
  const ResourceRows& m_rows;
  // The run's grade-and-unit practice data, whose columns the papers area shows.
  const CcPaperItemList& m_ccPaperList;
  const CurrentStudyPlan* m_currentStudyPlan;
  std::string Token() const { return m_session != nullptr ? m_session->Token() : std::string(); }
  bool TestVersion() const { return m_config != nullptr && m_config->Get().testVersion; }
  void LoadWebPages();
  void FillPapers();
  void BuildCcPaperColumns();
  void BuildStudyInfo();
  void SelectBrowser(const char* tab, const char* browser);

  std::shared_ptr<CHomepageHandler> m_homeHandler;
  DuiLib::CContainerUI* m_sortList = nullptr;
  DuiLib::CContainerUI* m_mainLayout = nullptr;
  DuiLib::CContainerUI* m_columnGroup = nullptr;
  DuiLib::CControlUI* m_rankingList = nullptr;
  DuiLib::CControlUI* m_rightLayout = nullptr;
  DuiLib::CControlUI* m_ccPaper = nullptr;
  CCefBrowserUI* m_banner = nullptr;
  CCefBrowserUI* m_growth = nullptr;
  CCefBrowserUI* m_forecast = nullptr;
};

void RegisterHomepageController(ControllerMakers& makers);
