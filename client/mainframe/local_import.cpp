// The import of paper packages from disk.
#include "client/mainframe/local_import.h"

#include <memory>
#include <string>
#include <vector>

#include "client/core/add_local_paper_thread.h"
#include "client/core/window_openers_front.h"
#include "client/core/log.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "platform/win/file_dialog.h"
#include "platform/win/window.h"

void LocalImport::Choose(HWND owner) {
  OpenFileRequest request;
  request.owner = owner;
  request.filterName = "Zip压缩包(*.zip)";
  request.pattern = "*.zip";
  request.defaultExt = "zip";
  request.flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT;
  std::vector<std::string> chosen;
  if (!GetOpenFileName(request, chosen)) return;
  std::vector<CString> files;
  for (const std::string& path : chosen) files.emplace_back(path.c_str());
  // The job gets the main window's handle, while the owner passed in serves only as the dialog's
  // parent.
  auto* job = new CAddLocalPaperThread(services_.papers, openers_.MainWindow());
  job->SetFiles(files);
  // A queued job belongs to the pool; a refused one is still ours and is deleted here.
  if (!VekGlobal::GetThreadPool().PostRequest(job)) {
    VEK_LOG(LOG_ERROR, "Local paper import not queued");
    delete job;
  }
}

void LocalImport::OnProgress(HWND owner, WPARAM wParam, LPARAM lParam) {
  CString step;
  {
    // Takes over the array and frees it at the end of this block, after step has copied the text.
    // A null pointer leaves step empty, which matches no branch.
    std::unique_ptr<char[]> text(reinterpret_cast<char*>(wParam));
    if (text) step = text.get();
  }
  if (step.CompareNoCase("showProgress") == 0) {
    if (lParam == 0) return;
    paperCount_ = static_cast<int>(lParam);
    // The progress window counts one entry per paper.
    const std::vector<std::string> papers(static_cast<size_t>(paperCount_));
    // Cleared first, so that a handle from an earlier import can't receive this one's steps if the
    // opener sets none.
    progress_ = nullptr;
    openers_.ShowImportProgress(papers, &progress_);
  } else if (step.CompareNoCase("updateProgress") == 0) {
    // The window may have been closed meanwhile; the step is then dropped.
    if (progress_ != nullptr && ::IsWindow(progress_)) ::PostMessage(progress_, WM_ITEM_IMPORTED, 0, 0);
  } else if (step.CompareNoCase("endProgress") == 0) {
    // Owned before the checks, so the early return frees the list too. Without a live progress
    // window, neither result is shown.
    std::unique_ptr<std::vector<CString>> failed(reinterpret_cast<std::vector<CString>*>(lParam));
    if (!failed || progress_ == nullptr || !::IsWindow(progress_)) return;
    ::PostMessage(progress_, WM_CLOSE, 0, 0);
    if (!failed->empty()) {
      std::vector<std::string> names;
      for (const CString& name : *failed) names.emplace_back(name.GetString());
      openers_.ShowImportFailList(names);
    } else {
      CString text;
      // The count is the one announced by showProgress, not a tally of updates; %% prints a single
      // percent sign.
      text.Format("{l 12}{c #323232}{f 2}试题导入成功(100%%)\n{f}{c}{f 1}{c #a7a7a7}新增%d套新的试题{c}{f}{l}", paperCount_);
      openers_.ShowInfo(owner, text.GetString(), "确定", -1, -1, 0, false, true);
    }
  }
}
