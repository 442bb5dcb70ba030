#include "client/popups/network_listener.h"


#include "client/core/log.h"
#include "client/core/window_messages.h"
#include "platform/http/http_client.h"
#include "client/server/net_check.h"
#include "platform/win/clock.h"
#include "platform/win/file.h"
#include "platform/win/job_executor.h"
#include "platform/win/process.h"

#include <unistd.h>
#include <cstdlib>

using namespace DuiLib;

namespace {

CWndNetworkListener* g_current = nullptr;  // UI thread only

// Sleeps ms of the platform clock, in short steps so that a stop is seen soon after its sleep.
void SleepFor(unsigned ms) { ::Sleep(ms); }

}  // namespace

CWndNetworkListener::CWndNetworkListener(const WindowOpeners& openers, const ProgramConfigRecord& config)
    : m_run(std::make_shared<Run>()), m_openers(openers), m_config(config) {
  // A new listener is the current one; an older one's thread keeps its own stop token.
  g_current = this;
  CNetCheck::listenerNetworkLost.store(false);
}

CWndNetworkListener::~CWndNetworkListener() {
  if (g_current == this) g_current = nullptr;
  m_run->stop.store(true);
}

LPCTSTR CWndNetworkListener::GetWindowClassName() const { return kNetworkListenerClass; }

CWndNetworkListener* CWndNetworkListener::Current() { return g_current; }

const std::vector<std::string>& CWndNetworkListener::ClientClasses() const {
  static const std::vector<std::string> classes = {"ButtonUI"};
  return classes;
}

void CWndNetworkListener::OnClick(TNotifyUI& msg) {
  if (msg.pSender != nullptr && msg.pSender->GetName() == "BtnOK") Close(1);
}

LRESULT CWndNetworkListener::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled) {
  if (uMsg != WM_NETWORK_LOST) {
    bHandled = FALSE;
    return 0;
  }
  bHandled = TRUE;
  OnNetworkLost();
  return 0;
}

namespace {
struct OwnerSearch {
  HWND self;
  DWORD thread;
  HWND found = nullptr;
};
BOOL FindOwner(HWND w, LPARAM data) {
  auto* search = reinterpret_cast<OwnerSearch*>(data);
  if (w != search->self && ::IsWindowVisible(w) && ::GetParent(w) == nullptr &&
      ::GetWindowThreadProcessId(w, nullptr) == search->thread)
    search->found = w;
  return TRUE;
}
}  // namespace

void CWndNetworkListener::OnNetworkLost() {
  // While the tip is shown, a second loss changes nothing.
  if (m_tipShown || ::IsWindowVisible(m_hWnd)) return;
  m_tipShown = true;
  // The last visible top-level window of this thread is the tip's owner.
  OwnerSearch search{m_hWnd, ::GetCurrentThreadId()};
  ::EnumWindows(&FindOwner, reinterpret_cast<LPARAM>(&search));
  HWND owner = search.found;
  if (owner != nullptr) {
    RECT o{}, self{};
    ::GetWindowRect(owner, &o);
    ::GetWindowRect(m_hWnd, &self);
    const int w = self.right - self.left, h = self.bottom - self.top;
    ::SetWindowPos(m_hWnd, nullptr, o.left + ((o.right - o.left) - w) / 2, o.top + ((o.bottom - o.top) - h) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER);
  }
  std::shared_ptr<Run> run = m_run;
  const WindowOpeners openers = m_openers;
  const ProgramConfigRecord& config = m_config;
  ShowModal();  // ends with "BtnOK"; the window (and this object) may be gone afterwards
  run->acknowledged.store(true);
  const int result = openers.ShowLoading(owner, 0, 0);
  if (result == 0) {
    openers.Shutdown(true);
  } else {
    StartNetworkListener(openers, config);
  }
}

bool ProbeNetworkHosts(const std::vector<std::string>& hosts) {
  for (const std::string& host : hosts) {
    char name[] = "/tmp/vek-probe-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) continue;
    ::close(fd);
    HttpClient downloader;
    downloader.SetConnectTimeout(5);
    downloader.SetTimeout(10);
    const bool ok = downloader.DownloadFile(host, name, false);
    const auto size = win::FileSize(name);
    win::RemoveFile(name);
    if (ok && size && *size > 0) return true;
  }
  VEK_LOG(LOG_ERROR, "[NetworkListener] ERROR!");
  return false;
}

void StartNetworkDetection(HWND listener, std::shared_ptr<CWndNetworkListener::Run> run,
                           const NetworkListenerSettings& settings, const WindowOpeners& openers) {
  win::JobExecutor::Program().Run([listener, run, settings, openers] {
    const std::vector<std::string>& hosts = settings.hosts;
    int budget = settings.failureBudget;
    for (;;) {
      if (run->stop.load()) return;
      if (ProbeNetworkHosts(hosts)) {
        SleepFor(settings.intervalMs);
        continue;
      }
      if (run->stop.load()) return;
      // Failures count over the whole run, not only consecutive ones.
      if (--budget <= 0) break;
      SleepFor(settings.failurePauseMs);
    }
    ::PostMessage(listener, WM_NETWORK_LOST, 0, 0);
    // The wait for the acknowledgement ends on this listener's stop token too.
    while (!run->acknowledged.load()) {
      if (run->stop.load()) return;
      SleepFor(settings.ackPollMs);
    }
    run->acknowledged.store(false);
    openers.CloseLoading(ProbeNetworkHosts(hosts) ? 1 : 0);
  });
}

bool StartNetworkListener(const WindowOpeners& openers, const ProgramConfigRecord& config) {
  if (config.clientSettings.Get().pc_detect_network != 1) {
    VEK_LOG(LOG_INFO, "Disable Network Detect");
    return false;
  }
  VEK_LOG(LOG_INFO, "Enable Network Detect");
  auto* listener = new CWndNetworkListener(openers, config);
  // A pop-up window, visible, clipping siblings and children, with a dialog frame; top-most.
  constexpr DWORD kPopupStyle = 0x96C80000;
  HWND hwnd = listener->Create(nullptr, "提示", kPopupStyle, WS_EX_TOPMOST, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT);
  if (hwnd == nullptr) return false;
  listener->CenterWindow();
  listener->ShowWindow(false, false);
  StartNetworkDetection(hwnd, listener->GetRun(), config.Get().networkListener, openers);
  return true;
}

void StopNetworkListener() {
  if (CWndNetworkListener* listener = CWndNetworkListener::Current()) listener->Close(1);
}

LRESULT CWndNetworkListener::OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  return SizingBorderOrCaptionHit(uMsg, wParam, lParam, bHandled);
}
