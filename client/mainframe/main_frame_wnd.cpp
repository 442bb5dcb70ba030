// The main window: creation, window initialisation, the standard messages it takes itself, the
// layouts and teardown.
#include "client/core/data_folder.h"
#include "client/core/forced_end.h"
#include "client/core/main_thread.h"
#include "client/core/window_messages.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/server/user_account.h"
#include "client/ui/control_display.h"
#include "client/popups/network_listener.h"

#include "client/core/log.h"
#include "client/core/main_window_timers.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "client/db/user_tables.h"
#include "client/mainframe/homepage_handler.h"
#include "client/mainframe/main_handler.h"
#include "client/mainframe/page_controllers.h"
#include "client/ui/dialog_builder_callback.h"

using namespace DuiLib;


namespace {


}  // namespace

CMainFrameWnd::CMainFrameWnd(MainFrameFeeds& feeds, const JobServices& services, const WindowOpeners& openers,
                             const ProgramConfigRecord& config, CHomeworkTime& homeworkTime, RunState& run,
                             const TimerConfigRecord& timers, SignedInSessionRecord& session, FrameMakers& makers,
                             ControllerMakers& controllerMakers)
    : m_feeds(feeds), m_services(services), m_openers(openers), m_config(config), m_homeworkTime(homeworkTime),
      m_run(run), m_timers(timers), m_session(session), m_makers(makers), m_controllerMakers(controllerMakers),
      m_mainHandler(std::make_shared<CMainHandler>(nullptr, openers, services)) {
  // The requests and texts posted to this window are freed through the message table when the
  // window goes before its queue runs.
  msgpayload::InstallDrain();
}

CMainFrameWnd::~CMainFrameWnd() {
  m_watchers.Stop();
  m_pages.SetController(nullptr);
  // The menu's window normally went with this window's (it is owned); one still there is
  // destroyed, and its final message deletes the object.
  m_titleBar.CloseMenu();
  if (CWindowWnd* district = m_district.Get()) district->Close(0);
  m_district.Forget();
  StopNetworkListener();
  m_uploads.Stop();
  m_homepageHandler.reset();
  m_studyInfoHandler.reset();
  m_mainHandler.reset();
}

void CMainFrameWnd::InitWindow() {
  // 1. The window handle for the work-item router.
  if (m_mainHandler) m_mainHandler->SetMainWindow(m_hWnd);
  // 2. Controls of the title bar and the account.
  m_titleBar.Bind();
  m_pages.Bind(m_hWnd);
  m_identity.Bind(m_hWnd);
  m_wrongbookBadges.Bind(m_pm);
  // 3.
  ::PostMessage(m_hWnd, WM_EXAMINE_BUTTON, 0, 0);
  // 4.
  m_titleBar.ShowNickName(false);
  // 5.
  m_adverts.Bind();
  // 6.
  SetVersionLabel();
  // 7.
  m_openers.NoteMainWindow(m_hWnd);
  // 8.
  MainThread::StartMainTimers(m_hWnd);
  ::SetTimer(m_hWnd, main_timers::kMarkLog, static_cast<UINT>(m_timers.Get().markLogInterval), nullptr);
  // The telemetry timer only re-arms itself: its first run is armed here.
  ArmTelemetryTimer();
  // 9. The network listener, while the service's settings switch detection on.
  StartNetworkListener(m_openers, m_config);
  // 10.
  m_uploads.Post();
  // 11.
  ::SetTimer(m_hWnd, main_timers::kPendingUploads, 1000, nullptr);
  ::SetTimer(m_hWnd, main_timers::kDropTopMost, 100, nullptr);
  // 12.
  CDialogBuilderCallbackEx callback;
  if (auto* identity = static_cast<CContainerUI*>(m_pm.FindControl("LyIdentity"))) {
    CDialogBuilder builder;
    if (CControlUI* built = builder.Create("Layout\\Identity.xml", nullptr, &callback, &m_pm, identity)) {
      identity->Add(built);
    }
  }
  if (CControlUI* periods = m_pm.FindControl("lyPeriodSelect")) periods->SetVisible(false);
  m_identity.Build();
  if (auto* district = static_cast<CContainerUI*>(m_pm.FindControl("LyDistrictSelect"))) {
    CDialogBuilder builder;
    if (CControlUI* built = builder.Create("Layout\\DistrictSelect.xml", nullptr, &callback, &m_pm, district)) {
      district->Add(built);
    }
  }
  // 13.
  m_identity.BindNextButton();
  m_titleBar.BindReturnToId();
  // 14.
  m_titleBar.RefreshMail();
  // 15. The home page handler keeps the home page and its data for the window's life, the study
  // information handler (made by its feature) the study information pages'.
  m_homepageHandler = std::make_shared<CHomepageHandler>(m_services.requests, ResourceRows::Of(m_services));
  if (m_feeds.makeStudyInfoHandler) m_studyInfoHandler = m_feeds.makeStudyInfoHandler();
  LinkPageControllers(m_makers, m_controllerMakers, m_services, m_feeds.study, m_openers);
  // 16.
  CheckIdentityAndDistrict();
  // 17.
  ::SetTimer(m_hWnd, main_timers::kStartupNotices, 100, nullptr);
}

void CMainFrameWnd::SetVersionLabel() {
  CControlUI* label = m_pm.FindControl("Main_NewVersion");
  if (label == nullptr) return;
  const std::string version = m_config.Get().version;
  if (version.empty()) {
    label->SetText("");
    return;
  }
  CString suffix;
  int envType = 3;
  try {
    envType = GetEnvType();
  } catch (...) {
    VEK_LOG(LOG_ERROR, "EnvType not read: the version label has no suffix");
  }
  if (envType != 3) {
    const CString testVersion = DataFolder::GetTestIniValue("test", "version");
    if (envType == 1) suffix.Format("(测试V%s)", testVersion.GetString());
    if (envType == 2) suffix.Format("(灰度V%s)", testVersion.GetString());
  }
  CString text;
  text.Format("Vek中学V%s版%s", version.c_str(), suffix.GetString());
  label->SetText(text.GetString());
}

void CMainFrameWnd::CheckIdentityAndDistrict() {
  const UserRow user = m_session.Account();
  CString value;
  try {
    CConfigTable::GetValue(user.Account, "IdentityAndDistrict", value);
  } catch (...) {
    VEK_LOG(LOG_ERROR, "IdentityAndDistrict not read");
  }
  if (value == "1") {
    m_identity.ShowLayout(1);
    return;
  }
  if (user.SchoolYearName != "初中" && user.SchoolYearName != "高中") return;
  if (user.Province_id == 0 || user.City_id == 0) {
    m_titleBar.ShowReturnToIdButton(false);
    m_identity.ShowLayout(2);
  }
}

LRESULT CMainFrameWnd::OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  // The main window keeps its rectangle: no region. The page controller sees the new size.
  if (m_pages.Current() != nullptr && !::IsIconic(m_hWnd)) {
    BOOL controllerHandled = FALSE;
    m_pages.Current()->HandleMessage(uMsg, wParam, lParam, controllerHandled);
  }
  bHandled = FALSE;
  return 0;
}

LRESULT CMainFrameWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  bHandled = TRUE;
  if (wParam != SC_CLOSE) return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  // Closed by the system menu or Alt+F4: no confirmation, the program ends at once.
  ControlDisplay::BringRunningWindowToFront();
  CMessageWindow::Post(m_hWnd, [] { ForcedEnd::ForceCloseProgram(); });
  return 0;
}
