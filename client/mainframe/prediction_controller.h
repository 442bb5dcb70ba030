#pragma once
// The "Track" tab: the student's growth forecast, score study and score rank, local pages of the
// data folder's "common" filled by their scripts from the service. CPredictionController is the
// tab's page controller (kind 8); a click or selection of "Track" opens CPredictionWeb, a child
// window over the main window's page area holding the page's browser. The pages ask back for the
// help page (1243) and the teacher page (1242, "JoinClass").
#include "client/core/program_config.h"
#include "client/core/signed_in_session.h"
#include "client/frame/frame_skeleton.h"
#include "client/mainframe/wnd_controller.h"
#include "platform/mfc/cstring.h"

class ControllerMakers;

class ResourceRows;

class CPredictionWeb : public FrameSkeleton {
 public:
  // The kind of page, the run's configuration (its test switch and hosts when the window is made:
  // the test service's pages, the content network the probe asks; its kept service settings, the
  // network-check setting, when the page loads; null: the defaults and no settings), the run's
  // signed-in session (its token and active resource item; outlives the window) and its resource
  // rows (the active item's record; they outlive the window too).
  CPredictionWeb(int kind, const ProgramConfigRecord* config, const SignedInSessionRecord& session,
                 const ResourceRows& rows)
      : CPredictionWeb(kind, config, config != nullptr ? config->Get() : ProgramConfig(), session, rows) {}
  int Kind() const { return m_kind; }
  // The page the window loads: kind 2 the score study, 3 the score rank, any other the growth
  // forecast, for the account's token and active resource item; every query value
  // percent-encoded. Empty without a current resource record.
  static CString PageUrl(int kind, bool testVersion, const CString& dataFolder, const UserRow& account,
                         const ResourceRows& rows);

 protected:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "PredictionWeb"; }
  const char* LayoutFile() const override { return "Layout\\Prediction\\PredictionWeb.xml"; }
  // Loads the page (LoadTrackPage) and, when the service asks for it, shows the bad-network
  // notice after a failed probe of the content network.
  void InitWindow() override;

 private:
  CPredictionWeb(int kind, const ProgramConfigRecord* config, const ProgramConfig& values,
                 const SignedInSessionRecord& session, const ResourceRows& rows)
      : m_kind(kind), m_config(config), m_test(values.testVersion), m_hosts(values.hosts), m_session(session),
        m_rows(rows) {}
  void LoadTrackPage();
  int m_kind;
  const ProgramConfigRecord* m_config;
  bool m_test;
  ServiceHosts m_hosts;
  const SignedInSessionRecord& m_session;
  const ResourceRows& m_rows;
};

class CPredictionController : public CWndController {
 public:
  // The run's configuration (its test switch; null: the production pages) and its signed-in
  // session outlive the page, and so do the run's resource rows (the active item's resource).
  CPredictionController(DuiLib::CPaintManagerUI* paintManager, const ProgramConfigRecord* config,
                        const SignedInSessionRecord& session, const ResourceRows& rows);
  // Closes the web window it opened last.
  ~CPredictionController() override;
  // "click" and "selectchanged" of "Track": the kind attached to the option (1 when none).
  void Notify(const CString& suffix, int number, DuiLib::TNotifyUI& msg) override;
  // A new web window of the kind over the page area (180, 33 to the client area's corner).
  void OpenWeb(int kind);
  // The service's help page in the desktop's browser (only an http or https address).
  void OpenHelpPage();
  // Asks the main window for the teacher page (1155).
  void RequestTeacherPage();
  // "/home/help.html" on the service's web site (of the run's configuration).
  static CString HelpPageUrl(const ProgramConfig& config);

  CPredictionWeb* WebWindow() const { return ::IsWindow(m_webHwnd) ? m_web : nullptr; }

 private:
  CPredictionWeb* m_web = nullptr;  // valid only while m_webHwnd is a window
  HWND m_webHwnd = nullptr;
  const ProgramConfigRecord* m_config;
  const SignedInSessionRecord& m_session;
  const ResourceRows& m_rows;
};

// Registers the controller class with the controller factory (done at start-up).
void RegisterPredictionController(ControllerMakers& makers);
