// Import of paper packages from disk: the zip files are chosen (1212), handed to the import job
// on the pool, and the job's steps (1213) drive the progress window and the result.
#include <memory>
#include <string>
#include <vector>

#include "client/core/add_local_paper_thread.h"
#include "client/core/frame_util.h"
#include "client/core/log.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/mainframe/main_frame_wnd.h"
#include "platform/win/file_dialog.h"

namespace {

// One import at a time: the paper count it announced and its progress window (UI thread only).
int g_importPaperCount = 0;
HWND g_importWindow = nullptr;

}  // namespace

LRESULT CMainFrameWnd::OnLocalImport(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_IMPORT_LOCAL_PAPER) return OnImportLocalPaper(uMsg, wParam, lParam, bHandled);
  return OnImportProgress(uMsg, wParam, lParam, bHandled);
}

// 1212: the drop-down menu's import entry.
LRESULT CMainFrameWnd::OnImportLocalPaper(UINT, WPARAM, LPARAM, BOOL&) {
  ChooseLocalPapers();
  return 1;
}

void CMainFrameWnd::ChooseLocalPapers() {
  OpenFileRequest request;
  request.owner = m_hWnd;
  request.filterName = "Zip压缩包(*.zip)";
  request.pattern = "*.zip";
  request.defaultExt = "zip";
  request.flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT;
  std::vector<std::string> chosen;
  if (!GetOpenFileName(request, chosen)) return;
  std::vector<CString> files;
  for (const std::string& path : chosen) files.emplace_back(path.c_str());
  auto* job = new CAddLocalPaperThread;
  job->SetFiles(files);
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    VEK_LOG(LOG_ERROR, "Local paper import not queued");
    delete job;
  }
}

// 1213: wParam the step (a heap character array the job made), lParam its value. The payloads
// are freed on every path.
LRESULT CMainFrameWnd::OnImportProgress(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
  CString step;
  {
    std::unique_ptr<char[]> text(reinterpret_cast<char*>(wParam));
    if (text) step = text.get();
  }
  if (step.CompareNoCase("showProgress") == 0) {
    if (lParam == 0) return 1;
    g_importPaperCount = static_cast<int>(lParam);
    // The progress window counts one entry per paper.
    const std::vector<std::string> papers(static_cast<size_t>(g_importPaperCount));
    g_importWindow = nullptr;
    FrameUtil::ShowImportProgress(papers, &g_importWindow);
  } else if (step.CompareNoCase("updateProgress") == 0) {
    if (g_importWindow != nullptr && ::IsWindow(g_importWindow)) ::PostMessage(g_importWindow, WM_ITEM_IMPORTED, 0, 0);
  } else if (step.CompareNoCase("endProgress") == 0) {
    std::unique_ptr<std::vector<CString>> failed(reinterpret_cast<std::vector<CString>*>(lParam));
    if (!failed || g_importWindow == nullptr || !::IsWindow(g_importWindow)) return 1;
    ::PostMessage(g_importWindow, WM_CLOSE, 0, 0);
    if (!failed->empty()) {
      std::vector<std::string> names;
      for (const CString& name : *failed) names.emplace_back(name.GetString());
      FrameUtil::ShowImportFailList(names);
    } else {
      CString text;
      text.Format("{l 12}{c #323232}{f 2}试题导入成功(100%%)\n{f}{c}{f 1}{c #a7a7a7}新增%d套新的试题{c}{f}{l}",
                  g_importPaperCount);
      FrameUtil::ShowInfo(m_hWnd, text.GetString(), "确定", -1, -1, 0, false, true);
    }
  }
  return 1;
}
