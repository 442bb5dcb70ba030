/*
 * Shows the progress of a paper's download and then unpacks or imports it, with the window's close
 * code as the result. InitWindow decides whether to watch a transfer running elsewhere, start one,
 * only unpack, or close at once. Transfers report through WM_PAPER_PROGRESS and WM_PAPER_DONE,
 * which lead to OnProgress and OnDone, and a successful end goes on to UnpackAndClose unless the
 * paper was acquired elsewhere. The outside work goes through the functions in
 * DownloadPaperChecks, which tests can replace. Frame fields are changed on the UI thread;
 * background jobs post their changes there.
 */
#include "client/dialogs/download_frame.h"

#include <algorithm>

#include "client/core/app_paths.h"
#include "client/core/download_file_thread.h"
#include "client/core/message_window.h"
#include "client/core/paper_downloads.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_tables.h"
#include "client/paper/paper_util.h"
#include "client/server/curl_ex.h"
#include "client/server/download_file.h"
#include "client/server/package_check.h"
#include "platform/base/mutex.h"
#include "platform/win/file.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

namespace {

vek::Mutex g_checksLock;
// Points to the test's own object, which must therefore stay alive until SetForTest is called with
// null.
const DownloadPaperChecks* g_testChecks GUARDED_BY(g_checksLock) = nullptr;

}  // namespace

// Each function captures copies of what it needs, because it may run on a job's thread after the
// caller's objects have gone out of scope. A test set is returned as a copy, so a frame keeps the
// functions it was built with even if the set is changed later.
DownloadPaperChecks DownloadPaperChecks::Defaults(const JobServices& services, const WindowOpeners& openers) {
  {
    vek::MutexLock lock(g_checksLock);
    if (g_testChecks != nullptr) return *g_testChecks;
  }
  DownloadPaperChecks c;
  c.inFlight = [downloads = services.papers.downloads](const CString& pubNo) {
    // Without a download registry no paper counts as being in flight.
    return downloads != nullptr && downloads->IsPaperDownloading(pubNo);
  };
  c.needsDownload = [accounts = services.accounts](const CString& pubNo) {
    // The package check answers 0 for a valid package, so non-zero means that it has to be
    // fetched.
    return PaperPackages::IsPaperPackageValid(pubNo, accounts.CurrentResource()) != 0;
  };
  c.needsUnpack = [config = services.requests.config](const CString& pubNo) {
    // Here too 0 is the positive answer, already unpacked; non-zero asks for unpacking.
    return PaperPackages::IsPaperUnpacked(ProgramConfigRecord::DataFolder(config), pubNo) != 0;
  };
  c.unpack = [openers, jobs = services.papers.importJobs, config = services.requests.config](HWND window,
                                                                                             const CString& pubNo) {
    return PaperPackages::ImportPaper(window, ProgramConfigRecord::DataFolder(config), pubNo, true, openers, jobs);
  };
  c.importFollow = [events = services.requests.events, config = services.requests.config](HWND window,
                                                                                          const CString& pubNo) {
    return CPaperUtil::ImportFollowPaper(window, ProgramConfigRecord::DataFolder(config), pubNo, events);
  };
  c.startDownload = [services](const CString& url, const CString& path, const CString& pubNo, HWND window) {
    auto* job = new CDownloadFileThread(url, path, nullptr, window, services);
    // The job is fully set up before it goes to the pool, since it may start running as soon as it
    // is posted.
    job->SetCancellable(true);
    job->SetPaperPubNo(pubNo);
    VekGlobal::GetThreadPool().PostRequest(job);
  };
  c.downloadFollowPackage = [openers, events = services.requests.events, requests = services.requests,
                             downloads = services.papers.downloads](const CString& url, const CString& path,
                                                                    const CString& pubNo) {
    // Returns the outcome directly to the calling thread, which is why StartFollowDownload calls
    // it from a job and not from the UI thread.
    return CDownLoadFile::DownloadFile(url, path, pubNo, 0, true, requests.Transfer(), openers.MainWindow(), events,
                                       downloads);
  };
  return c;
}

void DownloadPaperChecks::SetForTest(const DownloadPaperChecks* checks) {
  vek::MutexLock lock(g_checksLock);
  g_testChecks = checks;
}

CDownloadFrame::CDownloadFrame(const CString& pubNo, const JobServices& services, const WindowOpeners& openers)
    : m_openers(openers), m_pubNo(pubNo), m_checks(DownloadPaperChecks::Defaults(services, openers)) {
  // Clears the percentage left by an earlier download, so that this window does not begin with it.
  DownloadState::lastPercent.store(0);
}

CDownloadFrame::~CDownloadFrame() {
  HWND self = m_window;
  // Cleared only if the shared handle is still this window's; a newer download window that has
  // registered itself keeps its entry. The local copy is needed because a failed exchange
  // overwrites the expected value.
  if (self != nullptr) DownloadState::downloadWindow.compare_exchange_strong(self, nullptr);
  DownloadState::lastPercent.store(0);
}

const std::vector<std::string>& CDownloadFrame::ClientClasses() const {
  // Text controls are part of the caption here.
  static const std::vector<std::string> kClasses = {"ButtonUI", "OptionUI"};
  // The list is static because a reference to it is returned.
  return kClasses;
}

// Each of count packages gets an equal share of the bar. With count 2, done 1 and percent 50 the
// share is 50, giving 50 + 25 = 75. Integer division can leave a remainder: three finished
// packages of 33 give 99. Without a count, the percentage itself is used, capped at 100.
int CDownloadFrame::OverallPercent(int count, int done, int percent) {
  if (count <= 0) return std::min(percent, 100);
  const int share = 100 / count;
  return std::min(share * done + percent * share / 100, 100);
}

void CDownloadFrame::InitWindow() {
  // Kept separately for the destructor, because the window may already be destroyed and m_hWnd
  // reset by then.
  m_window = m_hWnd;
  if (m_pubNo.IsEmpty()) return;
  m_message = m_pm.FindControl("message");
  CControlUI* progress = m_pm.FindControl("progress");
  m_progress = progress != nullptr ? static_cast<CProgressUI*>(progress->GetInterface("Progress")) : nullptr;
  // Type "9" marks a follow paper, which consists of two packages and has its own import.
  m_follow = CResourceDetailTable::getPaperType(m_pubNo) == "9";
  // A paper fetched elsewhere right now: this window only shows that download's progress.
  if (m_checks.inFlight(m_pubNo)) return;
  ResourceDetailRow row;
  CResourceDetailTable::getRowByPubNo(m_pubNo, &row, "", false, "");
  // A version-2 paper is fetched and imported by the acquisition that opened this window: the
  // window shows that work's progress and closes with its end.
  m_acquired = row.NewStruct == 1 && !m_follow && (!row.Structs.IsEmpty() || !row.Struct.IsEmpty());
  if (m_acquired) return;
  if (m_checks.needsDownload(m_pubNo)) {
    if (m_follow) {
      StartFollowDownload();
      return;
    }
    const CString link = CResourceDetailTable::getLinkByPubNo("", m_pubNo);
    if (link.IsEmpty()) {
      // Without a link there is nothing to fetch, so the opener gets -1 as for a failed download.
      Close(static_cast<UINT>(-1));
      return;
    }
    m_checks.startDownload(link, AppPaths::GetPaperZipPath(m_pubNo), m_pubNo, m_hWnd);
    return;
  }
  // The package is there but not unpacked. A timer starts the work, so InitWindow returns before
  // the unpacking occupies the UI thread. A paper already unpacked closes with 0 at once.
  if (m_checks.needsUnpack(m_pubNo)) {
    ::SetTimer(m_hWnd, kUnpackTimer, kUnpackDelayMs, nullptr);
  } else {
    Close(0);
  }
}

void CDownloadFrame::StartFollowDownload() {
  // Must be set before the first progress message, since OnProgress divides the bar by it.
  m_count = 2;
  CString pprUrl, paperUrl, pprZip, paperZip;
  // Fills both links and both target paths. Files left at those paths are deleted before the job
  // starts, so each package is fetched anew.
  CResourceDetailTable::GetFollowPPRAndPaperUrl(m_pubNo, pprUrl, paperUrl, pprZip, paperZip);
  ::DeleteFile(pprZip.GetString());
  ::DeleteFile(paperZip.GetString());
  const HWND self = m_hWnd;
  const CString pubNo = m_pubNo;
  // Copied out of the frame so that the job does not read m_checks from its own thread.
  auto download = m_checks.downloadFollowPackage;
  // The task keeps its own copies; it reaches the frame only through the UI thread, guarded by
  // the frame's window.
  win::JobExecutor::Program().Run([this, self, pubNo, download, pprUrl, paperUrl, pprZip, paperZip] {
    bool ok = download(pprUrl, pprZip, pubNo);
    if (ok) {
      // The increment runs on the UI thread, the same one on which OnProgress reads m_done, so the
      // field needs no lock.
      CMessageWindow::Post(self, [this] { ++m_done; });
      // Drops the first package's final percentage before the second one begins. The second is not
      // tried when the first has failed.
      DownloadState::lastPercent.store(0);
      ok = download(paperUrl, paperZip, pubNo);
      if (ok) CMessageWindow::Post(self, [this] { ++m_done; });
    }
    // Posted after the steps, so they have run when the end arrives.
    CMessageWindow::Post(self, [self, ok] { ::PostMessage(self, WM_PAPER_DONE, 0, ok ? 0 : -1); });
  });
}

void CDownloadFrame::OnProgress(int percent) {
  // A zero would only set back what is already shown.
  if (percent == 0) return;
  // A follow package reports its own percentage: 40 in the second of two packages is shown as 50 +
  // 20 = 70.
  if (m_follow) percent = OverallPercent(m_count, m_done, percent);
  CString text;
  text.Format("资源包正在下载中(%d%%)...", percent);
  if (m_message != nullptr) m_message->SetText(text.GetString());
  if (m_progress != nullptr) m_progress->SetValue(percent);
}

void CDownloadFrame::OnDone(int result) {
  // Any failure or cancellation closes the window with its own code, and the paper keeps its "new"
  // mark.
  if (result != 0) {
    Close(static_cast<UINT>(result));
    return;
  }
  CResourceDetailTable::clearPaperNew(m_pubNo);
  // The acquisition that opened the window does the import itself, so unpacking here would repeat
  // it.
  if (m_acquired) {
    Close(0);
    return;
  }
  UnpackAndClose();
}

void CDownloadFrame::UnpackAndClose() {
  if (m_message != nullptr) m_message->SetText("正在解压...");
  if (m_progress != nullptr) m_progress->SetValue(100);
  // Hidden because nothing in OnClick can stop an unpacking; its cancel flag concerns a running
  // transfer.
  if (CControlUI* close = m_pm.FindControl("close")) close->SetVisible(false);
  int result = 0;
  if (m_follow) {
    const HWND self = m_hWnd;
    const CString pubNo = m_pubNo;
    auto import = m_checks.importFollow;
    // The follow import runs off the UI thread while the loading window is shown. The job hands
    // its result to CloseLoading, and the close code is taken from ShowLoading. The captures are
    // copies, so the job does not touch the frame.
    win::JobExecutor::Program().Run(
        [self, pubNo, import, openers = m_openers] { openers.CloseLoading(import(self, pubNo)); });
    result = m_openers.ShowLoading(m_hWnd, -1, 0);
  } else {
    // Called directly on the UI thread, so the window closes only after it has returned.
    result = m_checks.unpack(m_hWnd, m_pubNo);
  }
  Close(static_cast<UINT>(result));
}

LRESULT CDownloadFrame::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  // The timer is killed before the work starts, which makes it fire once; otherwise it could tick
  // again and unpack the paper a second time.
  if (wParam == kUnpackTimer) {
    ::KillTimer(m_hWnd, kUnpackTimer);
    UnpackAndClose();
  }
  return 0;
}

// Both messages carry their value in lParam: a percentage, or a result where 0 is success. Other
// messages are marked unhandled so that the base window deals with them.
LRESULT CDownloadFrame::HandleCustomMessage(UINT uMsg, WPARAM, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_PAPER_PROGRESS) {
    OnProgress(static_cast<int>(lParam));
    return 0;
  }
  if (uMsg == WM_PAPER_DONE) {
    OnDone(static_cast<int>(lParam));
    return 0;
  }
  bHandled = FALSE;
  return 0;
}

void CDownloadFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr || msg.pSender->GetName() != "close") return;
  // The running transfer stops at its next step; the stoppable job then reports 1.
  if (DownloadState::inProgress.load()) DownloadState::cancel.store(true);
  // Does not wait for the transfer to stop. The code 1 matches what a cancelled job reports, so
  // both ways of ending look the same to the opener.
  Close(1);
}
