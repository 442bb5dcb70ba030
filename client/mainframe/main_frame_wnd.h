#pragma once
// CMainFrameWnd: the client's main window after log-in ("NorvVekMainWndForPC", built from
// "Layout\Main.xml"). It owns the one page controller, takes every custom message of the client
// through one table (HandleMessage, main_frame_messages.cpp), answers the engine host and the
// telemetry relay over WM_COPYDATA (main_frame_companions.cpp) and drains the upload queue on
// two worker threads (UploadLoops, upload_loops.h). It notes its handle in the run's record through
// its openers (WindowOpeners::NoteMainWindow).
//
// The rows of the module pages, the homework, the title bar and the page frames are members named
// after what they do (main_frame_seams.cpp and the files it names). What other features feed the
// window and the services its parts, pages and jobs use are the run's (MainFrameFeeds, with the
// registry of the window's living page controllers, and JobServices), handed over at
// construction; they outlive the window.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "client/frame/frame_skeleton.h"
#include "client/core/district_select_callback.h"
#include "client/core/forced_end.h"
#include "client/core/job_services.h"
#include "client/core/program_config.h"
#include "client/core/run_state.h"
#include "client/core/signed_in_session.h"
#include "client/core/thread_pool.h"
#include "client/core/timer_config_record.h"
#include "client/core/window_messages.h"
#include "client/core/window_openers_front.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/hover_popups.h"
#include "client/mainframe/identity_page.h"
#include "client/mainframe/kept_window.h"
#include "client/mainframe/local_import.h"
#include "client/mainframe/main_frame_feeds.h"
#include "client/mainframe/main_adverts.h"
#include "client/mainframe/page_router.h"
#include "client/mainframe/startup_watchers.h"
#include "client/mainframe/telemetry_relay.h"
#include "client/mainframe/title_bar.h"
#include "client/mainframe/upload_loops.h"
#include "client/mainframe/wnd_controller.h"
#include "client/mainframe/wrongbook_badges.h"

class CHomeworkTime;
class FrameMakers;
class ControllerMakers;
class CHomepageHandler;
class CStudyInfoHandler;
class CMainHandler;
struct MSG_Detail;
struct PageJumpRequest;

class CMainFrameWnd : public FrameSkeleton, public CDistrictSelectCallBack {
 public:
  CMainFrameWnd(MainFrameFeeds& feeds, const JobServices& services, const WindowOpeners& openers,
                const ProgramConfigRecord& config, CHomeworkTime& homeworkTime, RunState& run,
                const TimerConfigRecord& timers, SignedInSessionRecord& session, FrameMakers& makers,
                ControllerMakers& controllerMakers);
  ~CMainFrameWnd() override;

  DuiLib::LPCTSTR GetWindowClassName() const override { return kMainWindowClass; }
  UINT GetClassStyle() const override { return DuiLib::CS_DBLCLKS; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  // Notifications by type (main_frame_notify.cpp): clicks of the window's own controls, page
  // notifications routed to the current controller by name prefix.
  void Notify(DuiLib::TNotifyUI& msg) override;
  // "windowinit": the account, the identity page, the district window (kept hidden).
  void OnWindowInit(DuiLib::TNotifyUI& msg) override;
  void OnClick(DuiLib::TNotifyUI& msg) override;
  // The page of the option whose selection changed (main_frame_select.cpp).
  void OnSelectChanged(DuiLib::TNotifyUI& msg) override;
  // True when handled; may replace the current controller.
  bool RouteNotify(DuiLib::TNotifyUI& msg);
  // The work-item router (the homework feature fills it): true lets the click reach the page.
  bool RouteWorkItemClick(DuiLib::TNotifyUI& msg);
  // Whether the module resource check accepts the prefix as a module.
  bool CheckResource(const CString& prefix) const;
  // Module entries (module_entries.cpp): the click on a "work_module" entry and the tab code of
  // a module text.
  void OnWorkModuleClick(DuiLib::TNotifyUI& msg);
  static void GetModuleTabCode(const CString& text, CString& code, bool writeFlag);
  // The module structure from the service under the loading window; false after the warning.
  bool RefreshModuleStructure(const CString& resId, const CString& typeCode);
  // The work item a notification points at (work_item_opener.cpp); frees the record.
  void OpenWorkItem(MSG_Detail* detail);
  // The homework sub-tab that message 1215 asks the new homework controller to open.
  int PendingHomeworkTab() const { return m_pendingHomeworkTab; }
  // The message window opened from the main window (its handle, or null).
  void SetMessageWindow(HWND hwnd) { m_messageWnd = hwnd; }
  // ---- identity and district (main_frame_identity.cpp) ---------------------------------------
  // The chooser's report: on the Me page only "BtnStartToLearn" is enabled; otherwise the
  // active user's district and names change and the labels follow.
  void OnDistrictSelected(const CString& provinceId, const CString& cityId, const CString& provinceName,
                          const CString& cityName) override;
  void OnDistrictSelected(const CString& provinceId, const CString& cityId) override;
  // "LyMain", then the start-up continuation (posted when the district confirmation succeeds).
  void ShowStartLayout();
  // The identity and district pages, and which of the three layouts shows.
  IdentityPage& Identity() { return m_identity; }

  // ---- start-up continuation (main_frame_startup.cpp) --------------------------------------
  // Hides "Track" and "MessageLayout" when both exist.
  void HideTrackAndMessage();
  // The home tab: the study centre option "OpStudyCenter"; nullptr when the layout has none.
  DuiLib::COptionUI* HomeOption();
  // ---- start-up notices (main_frame_notices.cpp) --------------------------------------------------
  // The privacy policy window when the service's version is newer than the account's stored
  // one; true when the student may go on (the accepted version is stored), false otherwise.
  bool CheckPrivacyVersion();
  // The real-name notice once per student: true when it was shown and acknowledged.
  bool ShowRealNameNotice();

  // ---- exit (main_frame_exit.cpp) ------------------------------------------------------------
  // With ask, the question first (false: the student stayed). Then the page, the timers and
  // the upload loops stop, the release runs and the window closes.
  bool ExitApplication(bool ask);

  // ---- page switching (main_frame_switch.cpp) ----------------------------------------------------
  LRESULT OnOpenMessageWindow(UINT, WPARAM, LPARAM, BOOL&);
  // 1228: the return refreshes (PageRouter::RunReturnRefreshes), then, unless a frame was shown
  // again, the main window forward and the page's frames closed; 0 without a current controller.
  LRESULT OnReturnToMain(WPARAM wParam, LPARAM lParam);
  // 1256: the homework home page frame (the request is deleted); 0 without a request.
  LRESULT OpenHomeworkHomePage(PageJumpRequest* request);

  // ---- used by other parts ---------------------------------------------------------------------
  // The title bar: its controls, the drop-down menu and the badges.
  TitleBar& Title() { return m_titleBar; }
  // The telemetry relay's side: its busy flag and the record in flight.
  TelemetryRelay& Relay() { return m_relay; }
  // WM_COPYDATA from the engine host or the telemetry relay: always 0.
  LRESULT OnCopyData(WPARAM wParam, LPARAM lParam);
  // The upload loops, their flag and the pending count.
  UploadLoops& Uploads() { return m_uploads; }
  // Clears the keep-uploading flag (the exit sequence) and wakes the loops from their pauses.
  void StopUploading() { m_uploads.StopUploading(); }

  // The page controller, the page container and the navigation option of the page now shown.
  PageRouter& Pages() { return m_pages; }
  // The name of the work item clicked last (its row is repainted by 1140).
  void RememberClickedItem(const CString& name) { m_text = name; }
  int PendingUploads() const { return m_uploads.Pending(); }


 protected:
  const char* LayoutFile() const override { return "Layout\\Main.xml"; }
  void InitWindow() override;
  LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
  // The main window's timers (main_frame_timers.cpp): 0, not handled.
  LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

 private:
  using Handler = LRESULT (CMainFrameWnd::*)(UINT, WPARAM, LPARAM, BOOL&);
  static const Handler* CustomTable();

  void CheckIdentityAndDistrict();
  // 1030 with the telemetry-log interval (armed first at window initialisation).
  void ArmTelemetryTimer();
  // The district window under the sender (when it exists and is hidden).
  void ShowDistrictWindow(DuiLib::CControlUI* sender);
  // "IdCloseBtn": log out and restart into the log-in window, or the failure warning.
  void LogoutFromIdentity();
  // The homework tab: the list (else the counts) from the service under the loading window,
  // then the page that fits.
  void SelectHomeworkPage(DuiLib::TNotifyUI& msg);
  // 1037: the start-up notices; 1058: the network check.
  void RunStartupNotices();
  void CheckNetwork();
  void SetVersionLabel();
  LRESULT StandardMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled, bool& routed);

  // ---- own rows of the table (main_frame_messages.cpp, main_frame_handlers.cpp) ---------------
  LRESULT OnRecorderEvent(UINT, WPARAM, LPARAM, BOOL&);       // 1125
  LRESULT OnNothing(UINT, WPARAM, LPARAM, BOOL&);             // 1132
  LRESULT OnRefreshHomeworkTabs(UINT, WPARAM, LPARAM, BOOL&);  // 1133
  LRESULT OnAccountChanged(UINT, WPARAM, LPARAM, BOOL&);      // 1136
  LRESULT OnRecordCommand(UINT, WPARAM, LPARAM, BOOL&);       // 1137
  LRESULT OnShowMain(UINT, WPARAM, LPARAM, BOOL&);            // 1142
  LRESULT OnHomeworkDotShow(UINT, WPARAM, LPARAM, BOOL&);     // 1144
  LRESULT OnMarkLogHandled(UINT, WPARAM, LPARAM, BOOL&);      // 1148
  LRESULT OnHomeworkBadge(UINT, WPARAM, LPARAM, BOOL&);       // 1154
  LRESULT OnExamineButton(UINT, WPARAM, LPARAM, BOOL&);       // 1159
  LRESULT OnUpdateDot(UINT, WPARAM, LPARAM, BOOL&);           // 1161
  LRESULT OnIconAdvert(UINT, WPARAM, LPARAM, BOOL&);          // 1163
  LRESULT OnLogoAdvert(UINT, WPARAM, LPARAM, BOOL&);          // 1164
  LRESULT OnRecUploadFlags(UINT, WPARAM, LPARAM, BOOL&);      // 1165
  LRESULT OnSubmitQuestion(UINT, WPARAM, LPARAM, BOOL&);      // 1178
  LRESULT OnOpenListenSelect(UINT, WPARAM, LPARAM, BOOL&);    // 1182
  LRESULT OnSymbolPaper(UINT, WPARAM, LPARAM, BOOL&);         // 1185
  LRESULT OnUploadStatus(UINT, WPARAM, LPARAM, BOOL&);        // 1221
  LRESULT OnAccountResources(UINT, WPARAM, LPARAM, BOOL&);    // 1233
  LRESULT OnJumpToForecast(UINT, WPARAM, LPARAM, BOOL&);      // 1244
  LRESULT OnReturnButton(UINT, WPARAM, LPARAM, BOOL&);        // 1246
  LRESULT OnMessageDot(UINT, WPARAM, LPARAM, BOOL&);          // 1248
  LRESULT OnMessageLayout(UINT, WPARAM, LPARAM, BOOL&);       // 1249
  LRESULT OnHomeworkExpired(UINT, WPARAM, LPARAM, BOOL&);     // 1266
  LRESULT OnCompleteProfile(UINT, WPARAM, LPARAM, BOOL&);     // 1285
  LRESULT OnLoginExpired(UINT, WPARAM, LPARAM, BOOL&);        // 1292
  LRESULT OnAdvertClick(UINT, WPARAM, LPARAM, BOOL&);         // 1302

  // ---- rows of the module pages, homework, title bar and page frames (main_frame_seams.cpp) ---
  LRESULT OnForwardToController(UINT, WPARAM, LPARAM, BOOL&);   // page frames (controller base)
  LRESULT OnOpenModuleWork(UINT, WPARAM, LPARAM, BOOL&);        // 1177 (opening a module work)
  LRESULT OnOpenHomeworkTab(UINT, WPARAM, LPARAM, BOOL&);       // 1215 (work-item opener)
  LRESULT OnOpenMessageHomework(UINT, WPARAM, LPARAM, BOOL&);   // 1250 (work-item opener)
  LRESULT OnRebuildModuleEntries(UINT, WPARAM, LPARAM, BOOL&);  // 1305 (home page)
  LRESULT OnPageSwitch(UINT, WPARAM, LPARAM, BOOL&);     // 1129, 1150, 1155, 1228, 1237, 1256, 1286
  LRESULT OnTitleBarItems(UINT, WPARAM, LPARAM, BOOL&);  // 1240, 1241, 1251, 1268
  LRESULT OnPredictionPage(UINT, WPARAM, LPARAM, BOOL&);        // 1242, 1243
  LRESULT OnPaperRows(UINT, WPARAM, LPARAM, BOOL&);             // 1140, 1157, 1158
  LRESULT OnLocalImport(UINT, WPARAM, LPARAM, BOOL&);           // 1212, 1213
  // Paper rows (main_frame_paper_rows.cpp).
  LRESULT OnPaperDownloadProgress(UINT, WPARAM, LPARAM, BOOL&);  // 1157
  LRESULT OnPaperDownloadFailed(UINT, WPARAM, LPARAM, BOOL&);    // 1158
  LRESULT OnResourceRow(UINT, WPARAM, LPARAM, BOOL&);            // 1140
  LRESULT OnModuleControllerText(UINT, WPARAM, LPARAM, BOOL&);  // 1195, 1255, 1287
  LRESULT OnModuleControllerRecord(UINT, WPARAM, LPARAM, BOOL&);  // 1199, 1200
  LRESULT OnModuleControllerRefresh(UINT, WPARAM, LPARAM, BOOL&);  // 1270, 1272

  // ---- the homework sub-tab (main_frame_select.cpp), the rest of the start-up (main_frame_startup.cpp)
  // The homework controller opens the pending sub-tab (main_frame_select.cpp).
  void SelectHomeworkSubTab();
  // The rest of the start-up on the start page; false when the window was closed meanwhile
  // (during a notice), so the caller must not touch the frame any more.
  bool ContinueStartup();

  // ---- members ---------------------------------------------------------------------------------
  // The run's feeds, services and openers (first: the parts below take them).
  MainFrameFeeds& m_feeds;
  const JobServices& m_services;
  // The window openers of the run (a handle over its window factory).
  const WindowOpeners m_openers;
  // The run's program configuration (the telemetry switch, the mock-exam look, the service's client
  // settings: the customer-service number of the start-up's notice, the privacy version and the
  // real-name switch of the start-up notices).
  const ProgramConfigRecord& m_config;
  // The run's homework use-time keeper (the page router ends a homework's timing on return).
  CHomeworkTime& m_homeworkTime;
  // The run's shared flags: the closing flag its exit sets (the timers, watchers and upload loops
  // read it), the upload loops' ended flags, the item windows' flag the page router reads.
  RunState& m_run;
  // The run's timer periods (the telemetry and mark-log posting, the adverts' rotations).
  const TimerConfigRecord& m_timers;
  // The run's signed-in session (a special account: no class invitation, no phone change); the
  // title bar and the pages read it, the identity, district and Me pages change its row.
  SignedInSessionRecord& m_session;
  // The run's registry of frame makers: the title bar makes its menu from it, the pages their
  // modal frames, and the page links register the message and text list windows in it.
  FrameMakers& m_makers;
  // The run's registry of page controller makers: the pages' controllers are made from it and
  // recognised by it, and the page links register the main window's own pages in it.
  ControllerMakers& m_controllerMakers;
  CString m_text;
  // The title bar and the drop-down menu (owned by the main window, so the menu's window goes
  // with the main window's and deletes the object).
  TitleBar m_titleBar{m_pm, m_session, ResourceRows::Of(m_services), m_makers};
  // Posted once by InitWindow, stopped by the exit sequence and joined by the destructor.
  UploadLoops m_uploads{m_run, m_services.scores, m_openers};
  // The home page's handler and the study information handler (made at window initialisation;
  // the study information one only where its feature installs a maker).
  std::shared_ptr<CHomepageHandler> m_homepageHandler;
  std::shared_ptr<CStudyInfoHandler> m_studyInfoHandler;
  // The identity and district pages, their periods and the one chosen last.
  IdentityPage m_identity{m_pm, m_services, m_openers, m_session};
  // The district window, made hidden at window initialisation (it deletes its object when it is
  // destroyed, with the main window, before this destructor runs).
  KeptWindow m_district;
  // The adverts: their controls, timers and clicks.
  MainAdverts m_adverts{m_pm, m_feeds, m_timers, m_config, m_session, ResourceRows::Of(m_services), m_openers};
  // The wrong-answer book's marks on its tab.
  WrongbookBadges m_wrongbookBadges{m_run.mistakesToCorrect};
  // The import of paper packages from disk.
  LocalImport m_import{m_services, m_openers};
  // "mouseenter" and "mouseleave" of the main layout's hover controls.
  HoverPopups m_hover{m_pm, m_district, m_openers};
  HWND m_messageWnd = nullptr;
  int m_pendingHomeworkTab = 0;
  // The work-item router (CMainHandler): made with the window, given the window handle at window
  // initialisation, lent to the study centre page.
  std::shared_ptr<CMainHandler> m_mainHandler;
  // The page controller and the pages it routes to (the handlers above lent to them).
  PageRouter m_pages{m_pm, {m_homepageHandler, m_studyInfoHandler, m_mainHandler}, m_wrongbookBadges, m_services,
                     m_openers, m_feeds.controllers, m_config, m_feeds.studyPlans, m_feeds.currentStudyPlan, m_homeworkTime,
                     m_feeds.dubs, m_run, m_session, m_feeds.study, m_feeds.adverts, m_makers,
                     m_controllerMakers};
  // The start-up watchers: the engine watchdog and the updater watch, stopped and joined first
  // by the destructor.
  StartupWatchers m_watchers{m_run.closing, m_services.requests.events};
  TelemetryRelay m_relay;
};
