/*
 * Turns a notification of the "Track" option into a child window with a browser page. Notify takes
 * the kind attached to the option, OpenWeb empties the page container and creates the window, and
 * the window's InitWindow builds the address from the account and its resource row and loads it.
 * The controller keeps the last window's pointer and handle as a pair. The help and teacher
 * requests run apart from this path.
 */
#include "client/mainframe/prediction_controller.h"

#include "client/core/client_config.h"
#include "client/core/program_config.h"
#include "client/core/log.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/core/web_host.h"
#include "client/core/web_links.h"
#include "client/core/window_messages.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/page_router.h"
#include "client/mainframe/page_area.h"
#include "client/server/net_check.h"
#include "client/ui/cef_browser_ui.h"

using namespace DuiLib;

namespace {

constexpr int kPredictionPageKind = 8;
constexpr int kWebLeft = 180;
constexpr int kWebTop = 33;

CString Q(const CString& text) { return CStringUtil::UrlEncode(text, false); }

CString CommonPage(const CString& dataFolder, const char* name) {
  CString folder = dataFolder;
  folder.Replace("\\", "/");
  return "file://" + folder + "/common/" + name;
}

}  // namespace

// ---- the web window ----------------------------------------------------------------------------

CString CPredictionWeb::PageUrl(int kind, bool testVersion, const CString& dataFolder, const UserRow& account,
                                const ResourceRows& rows) {
  const std::optional<ResourceRow> record = rows.FindUserInfo(account.CurResItemID);
  if (!record) return CString();
  const char* page = kind == 2 ? "pc-score-study.html" : kind == 3 ? "pc-score-rank.html" : "pc-v5-grow.html";
  CString accountId, resource;
  // The score pages are identified by the row's ID and a second lookup with it, the forecast by
  // the row's own Account and ResID.
  if (kind == 2 || kind == 3) {
    // The current account, its resource id, and the class id of its record.
    accountId = record->ID;
    resource = rows.GetResourceIdOf(record->ID);
  } else {
    accountId = record->Account;
    resource = record->ResID;
  }
  const bool test = testVersion;
  // Goes last in the query, so it starts with "&" and stays unencoded. On the test service kind 3
  // gets "&test=1&god=1" and kind 1 only "&test=1".
  const char* suffix = !test ? "" : (kind == 2 || kind == 3) ? "&test=1&god=1" : "&test=1";
  CString url;
  // The encoded temporaries live until this whole statement ends, so their GetString pointers stay
  // valid during Format.
  url.Format("%s?token=%s&account_id=%s&resource_id=%s&class_id=%s%s", CommonPage(dataFolder, page).GetString(),
             Q(account.Token.GetString()).GetString(), Q(accountId).GetString(), Q(resource).GetString(),
             Q(record->ClassID).GetString(), suffix);
  return url;
}

void CPredictionWeb::InitWindow() { LoadTrackPage(); }

void CPredictionWeb::LoadTrackPage() {
  const CString url = PageUrl(m_kind, m_test, ProgramConfigRecord::DataFolder(m_config), m_session.Account(), m_rows);
  if (url.IsEmpty()) {
    VEK_LOG(LOG_ERROR, "LoadTrackPage: no current resource record");
    return;
  }
  CControlUI* control = m_pm.FindControl("cef");
  auto* browser = control != nullptr ? static_cast<CCefBrowserUI*>(control->GetInterface("CefBrowser")) : nullptr;
  if (browser != nullptr) browser->LoadUrl(url);
  CString check;
  // Without a stored value the string stays empty, and only exactly "1" starts the probe.
  ClientConfig::GetJsonConfigValue(m_config, "check_network", check);
  if (check == "1") {
    const bool reached = CNetCheck::ProbeCdn(m_hosts);
    if (CControlUI* notice = m_pm.FindControl("Ly_BadNetworkRemind")) notice->SetVisible(!reached);
  }
}

// ---- the controller --------------------------------------------------------------------------------

CPredictionController::CPredictionController(CPaintManagerUI* paintManager, const ProgramConfigRecord* config,
                                             const SignedInSessionRecord& session, const ResourceRows& rows)
    : m_config(config), m_session(session), m_rows(rows) {
  m_pPaintManager = paintManager;
  m_pageKind = kPredictionPageKind;
}

CPredictionController::~CPredictionController() {
  // The handle is tested, not the pointer, because the window may already be gone. A controller
  // that never opened one has a null handle and skips the call.
  if (::IsWindow(m_webHwnd)) m_web->Close(1);
}

// Both filters come before TakeOptionValue, which detaches the value, so an unrelated notification
// cannot use it up. With 3 attached the rank page opens; a later click with nothing attached falls
// back to 1.
void CPredictionController::Notify(const CString&, int, TNotifyUI& msg) {
  if (msg.pSender == nullptr || CString(msg.pSender->GetName()) != "Track") return;
  if (msg.sType != "click" && msg.sType != "selectchanged") return;
  OpenWeb(PageRouter::TakeOptionValue(msg.pSender, 1));
}

void CPredictionController::OpenWeb(int kind) {
  if (m_pPaintManager == nullptr) return;
  if (auto* sort = static_cast<CContainerUI*>(m_pPaintManager->FindControl("SortOption"))) {
    if (sort->GetInterface("Container") != nullptr) sort->RemoveAll();
  }
  // The web window covers the page area, below the title bar and its tabs (in a layout without a
  // page container, right of the 180-wide side bar and below the 33-high caption).
  const RECT area = MainPageArea(m_pPaintManager, kWebLeft, kWebTop);
  HWND main = m_pPaintManager->GetPaintWindow();
  auto* web = new CPredictionWeb(kind, m_config, m_session, m_rows);
  // Created hidden and with no size, then placed and shown below, so it first appears at its final
  // position.
  HWND hwnd = web->Create(main, "PredictionWeb", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, 0);
  if (hwnd == nullptr) {
    delete web;
    return;
  }
  // Stored only after creation succeeded, so the destructor never meets the object deleted above.
  m_web = web;
  m_webHwnd = hwnd;
  ::SetWindowPos(hwnd, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top, SWP_NOZORDER);
  ::ShowWindow(hwnd, SW_SHOW);
  ::SetFocus(hwnd);
}

CString CPredictionController::HelpPageUrl(const ProgramConfig& config) {
  return ServiceWebBase(config) + "/home/help.html";
}

void CPredictionController::OpenHelpPage() {
  const ProgramConfig config = m_config != nullptr ? m_config->Get() : ProgramConfig();
  const CString url = HelpPageUrl(config);
  const CString lower = CString(url).MakeLower();
  if (lower.Find("http://") != 0 && lower.Find("https://") != 0) {
    VEK_LOG(LOG_WARNING, "the help page is not a web address: not opened");
    return;
  }
  WebLinks::OpenWebLink(url, config, FrameOpeners());
}

void CPredictionController::RequestTeacherPage() {
  // Posted, not sent: this call returns before the main window handles the message.
  if (HWND main = m_pPaintManager != nullptr ? m_pPaintManager->GetPaintWindow() : FrameOpeners().MainWindow()) {
    ::PostMessage(main, WM_OPEN_TEACHER_PAGE, 0, 0);
  }
}

void RegisterPredictionController(ControllerMakers& makers) {
  makers.Register<CPredictionController>(
      "CPredictionController", [](const ControllerInputs& in) {
        // The session is bound to a reference and must exist, while the configuration stays a
        // pointer and may be null.
        return in.session != nullptr
                   ? new CPredictionController(in.paintManager, in.config, *in.session, ResourceRows::Of(in.services))
                   : nullptr;
      });
}
