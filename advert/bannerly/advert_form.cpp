#include "advert/bannerly/advert_form.h"

#include <algorithm>
#include <ctime>

#include "advert/bannerly/bannerly_log.h"
#include "advert/bannerly/url_check.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_policy.h"
#include "platform/win/clock.h"
#include "platform/win/geometry.h"

namespace {

constexpr char kTitle[] = "VEKBannerly";
constexpr char kClickFunction[] = "bannerlyClick";
constexpr int kStrip = 29;
constexpr int kFrame = 2;

// The strip, the close button and the frame around the browser view (green, RGB 0,207,105).
constexpr char kLayout[] = R"(<Window size="280,220" mininfo="280,220" maxinfo="280,220">
  <VerticalLayout bkcolor="#FF00CF69">
    <HorizontalLayout height="29">
      <Label name="logo" width="64" text="Vek" textcolor="#FFFFFFFF" align="center"/>
      <Control name="imgposition"/>
      <Button name="btnpClose" width="25" height="25" padding="3,2,4,2" text="×" textcolor="#FFFFFFFF"
              hottextcolor="#FFE0FFE0" align="center"/>
    </HorizontalLayout>
    <Control name="page" padding="2,0,2,2" bkcolor="#FFFFFFFF"/>
  </VerticalLayout>
</Window>)";

std::string LocalTime() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

// The click hook: one capturing listener for the whole document.
constexpr char kHookScript[] =
    "document.documentElement.style.overflow='hidden';"
    "if(!window.__bannerlyHooked){window.__bannerlyHooked=true;"
    "document.addEventListener('click',function(e){e.preventDefault();bannerlyClick();},true);}";

// The page side: the one native function the click hook calls.
class ClickHandler : public CefV8Handler {
 public:
  bool Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList&, CefRefPtr<CefV8Value>&,
               CefString&) override {
    if (CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext()) {
      if (CefRefPtr<CefBrowser> browser = context->GetBrowser()) {
        browser->SendProcessMessage(PID_BROWSER, CefProcessMessage::Create(name));
      }
    }
    return true;
  }
  IMPLEMENT_REFCOUNTING(ClickHandler);
};

class PageSide : public CefApp, public CefRenderProcessHandler {
 public:
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
  void OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context> context) override {
    if (CefRefPtr<CefV8Value> global = context ? context->GetGlobal() : nullptr) {
      global->SetValue(kClickFunction, CefV8Value::CreateFunction(kClickFunction, new ClickHandler),
                       V8_PROPERTY_ATTRIBUTE_NONE);
    }
  }
  IMPLEMENT_REFCOUNTING(PageSide);
};

}  // namespace

// The browser view's handlers (on the engine's thread): what the window needs goes to it as
// posted messages.
class AdvertBrowserClient : public CefClient,
                            public CefLifeSpanHandler,
                            public CefLoadHandler,
                            public CefContextMenuHandler {
 public:
  explicit AdvertBrowserClient(HWND form) : form_(form) {}
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override { return this; }

  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override {
    {
      vek::MutexLock g(lock_);
      browser_ = browser;
    }
    PostMessage(form_, CAdvertForm::kBrowserReady, 0, 0);
  }
  void OnBeforeClose(CefRefPtr<CefBrowser>) override {
    vek::MutexLock g(lock_);
    browser_ = nullptr;
  }
  bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString&, const CefString&,
                     cef_window_open_disposition_t, bool, const CefPopupFeatures&, CefWindowInfo&, CefRefPtr<CefClient>&,
                     CefBrowserSettings&, bool*) override {
    return true;  // no pop-ups: the advert's link opens through its click
  }
  void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int) override {
    if (!frame || !frame->IsMain()) return;
    {
      vek::MutexLock g(lock_);
      loadedUrl_ = frame->GetURL().ToString();
    }
    PostMessage(form_, CAdvertForm::kPageLoaded, 0, 0);
  }
  void OnBeforeContextMenu(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefContextMenuParams>,
                           CefRefPtr<CefMenuModel> model) override {
    if (model) model->Clear();
  }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefProcessId, CefRefPtr<CefProcessMessage> message) override {
    if (message && message->GetName().ToString() == kClickFunction) PostMessage(form_, CAdvertForm::kPageClicked, 0, 0);
    return true;
  }

  CefRefPtr<CefBrowser> Browser() {
    vek::MutexLock g(lock_);
    return browser_;
  }
  std::string LoadedUrl() {
    vek::MutexLock g(lock_);
    return loadedUrl_;
  }

 private:
  HWND form_;
  vek::Mutex lock_;
  CefRefPtr<CefBrowser> browser_ GUARDED_BY(lock_);
  std::string loadedUrl_ GUARDED_BY(lock_);
  IMPLEMENT_REFCOUNTING(AdvertBrowserClient);
};

void InstallAdvertPageSide() { cef::SetPageSideApp(new PageSide); }

CAdvertForm::CAdvertForm() : checkUrl(CheckUrl), openLink(cef::OpenExternally), now(LocalTime) {}

CAdvertForm::~CAdvertForm() = default;


HWND CAdvertForm::Create() {
  RECT work{0, 0, win::kWorkAreaWidth, win::kWorkAreaHeight};
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfo(MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY), &info)) work = info.rcWork;
  // The window starts just below the work area and rolls up into its corner.
  rollTarget_ = RECT{work.right - kWidth, work.bottom - kHeight, work.right, work.bottom};
  HWND hwnd = CWindowWnd::Create(nullptr, kTitle, WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                                 rollTarget_.left, work.bottom, kWidth, kHeight);
  if (!hwnd) return nullptr;
  rollStart_ = std::max<std::uint64_t>(1, win::CurrentClock().NowMs());
  SetTimer(hwnd, kRollInTimer, kRollInStepMs, nullptr);
  client_ = new AdvertBrowserClient(hwnd);
  CefWindowInfo window;
  window.SetAsChild(hwnd, RECT{kFrame, kStrip, kWidth - kFrame, kHeight - kFrame});
  CefBrowserHost::CreateBrowser(window, client_, "about:blank", CefBrowserSettings(), nullptr);
  BANNERLY_INFO("Bannerly_App Show");
  return hwnd;
}

LRESULT CAdvertForm::HandleMessage(UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_CREATE: {
      pm_.Init(m_hWnd);
      DuiLib::CDialogBuilder builder;
      DuiLib::CControlUI* root = builder.Create(kLayout, nullptr, nullptr, &pm_);
      if (!root) return -1;
      pm_.AttachDialog(root);
      pm_.AddNotifier(this);
      return 0;
    }
    case WM_COPYDATA:
      OnAdvertRecord(reinterpret_cast<const COPYDATASTRUCT*>(l));
      return 0;
    case kUrlChecked:
      OnUrlChecked(static_cast<unsigned>(w), l != 0);
      return 0;
    case kLinkChecked:
      OnLinkChecked(l != 0);
      return 0;
    case kBrowserReady:
      if (!pendingUrl_.empty()) ShowAdvert(pendingUrl_);
      return 0;
    case kPageLoaded:
      OnPageLoaded();
      return 0;
    case kPageClicked:
      OnPageClicked();
      return 0;
    case WM_TIMER:
      if (w == kRollInTimer) {
        OnRollInTick();
        return 0;
      }
      break;
    case WM_DESTROY:
      if (client_) {
        if (CefRefPtr<CefBrowser> b = client_->Browser()) b->GetHost()->CloseBrowser(true);
      }
      break;
    default:
      break;
  }
  LRESULT res = 0;
  auto alive = pm_.AliveToken();
  if (pm_.MessageHandler(m, w, l, res)) return res;
  if (!*alive) return 0;
  return CWindowWnd::HandleMessage(m, w, l);
}

void CAdvertForm::OnFinalMessage(HWND) { PostQuitMessage(0); }

void CAdvertForm::OnRollInTick() {
  if (rollStart_ == 0) return;
  const std::uint64_t elapsed = win::CurrentClock().NowMs() - rollStart_;
  const int travelled = elapsed >= static_cast<std::uint64_t>(kRollInMs)
                            ? kHeight
                            : static_cast<int>(static_cast<std::uint64_t>(kHeight) * elapsed / kRollInMs);
  SetWindowPos(m_hWnd, nullptr, rollTarget_.left, rollTarget_.bottom - travelled, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (travelled == kHeight) {
    KillTimer(m_hWnd, kRollInTimer);
    rollStart_ = 0;
  }
}

void CAdvertForm::Notify(DuiLib::TNotifyUI& msg) {
  if (msg.sType == "click" && msg.pSender && msg.pSender->GetName() == "btnpClose") {
    CloseForm();
  } else if (msg.sType == "buttondown" && msg.pSender && msg.pSender->GetName() == "imgposition") {
    ReleaseCapture();
    ::PostMessage(m_hWnd, WM_SYSCOMMAND, 61458, 0);  // the strip drags the window
  }
}

void CAdvertForm::OnAdvertRecord(const COPYDATASTRUCT* data) {
  record_.Assign(SplitAdvertRecord(ReadAdvertPayload(data)));
  BANNERLY_DEBUG("AdvertStr = %s", LoggedRecord(record_).c_str());
  tag_ = AdvertIdNumber(record_.AdvertId());
  StartCheck(record_.Url(), kUrlChecked, ++checks_);
  BANNERLY_INFO("app Advert Show");
  SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  SetForegroundWindow(m_hWnd);
  SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CAdvertForm::StartCheck(const std::string& url, UINT message, unsigned number) {
  HWND form = m_hWnd;
  std::function<bool(const std::string&)> check = checkUrl;
  checkJobs_.Run([form, check, url, message, number] {
    const bool answered = check && check(url);
    ::PostMessage(form, message, number, answered ? 1 : 0);
  });
}

void CAdvertForm::OnUrlChecked(unsigned number, bool answered) {
  if (number != checks_) return;  // a later record replaced this one
  if (!answered) {
    BANNERLY_DEBUG("invalid advert url: %s", record_.Url().c_str());
    return;
  }
  ShowAdvert(record_.Url());
}

void CAdvertForm::ShowAdvert(const std::string& url) {
  CefRefPtr<CefBrowser> browser = client_ ? client_->Browser() : nullptr;
  if (!browser) {
    pendingUrl_ = url;
    return;
  }
  pendingUrl_.clear();
  // The advert's page may call the click hook; no other page may.
  cef::BridgeOrigins origins;
  origins.serviceOrigins.push_back(cef::OriginForLog(url));
  cef::SetBridgeOrigins(origins);
  shownUrl_ = url;
  exposurePending_ = true;
  browser->GetMainFrame()->LoadURL(url);
}

void CAdvertForm::OnPageLoaded() {
  if (!client_ || !exposurePending_) return;
  const std::string loaded = client_->LoadedUrl();
  if (loaded.empty() || loaded == "about:blank") return;
  exposurePending_ = false;
  if (CefRefPtr<CefBrowser> browser = client_->Browser()) browser->GetMainFrame()->ExecuteJavaScript(kHookScript, "", 0);
  Report("Event_Advertising", "2:曝光");
  ++exposures_;
}

void CAdvertForm::OnPageClicked() {
  if (clicked_ || shownUrl_.empty()) return;
  clicked_ = true;
  StartCheck(record_.Link(), kLinkChecked, 0);
}

void CAdvertForm::OnLinkChecked(bool answered) {
  if (answered) {
    if (!openLink || !openLink(record_.Link())) BANNERLY_ERROR("the advert link could not be opened");
  } else {
    BANNERLY_DEBUG("invalid advert link: %s", record_.Link().c_str());
  }
  Report("Tarvel.0-Event_Advertising", "1:点击");
  CloseForm();
}

void CAdvertForm::Report(const char* label, const char* action) {
  tlm_.EventLog(record_, "Event_Advertising", label, BuildReport(record_, action, tag_, GetLocalIP(), now()));
}

void CAdvertForm::CloseForm() {
  tlm_.UnInit();
  Close();
}
