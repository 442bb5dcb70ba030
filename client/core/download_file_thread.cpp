/*
 * Runs one paper download as a thread request and posts its end to a window. Execute fetches into
 * a temporary name, renames the file to its destination and accepts it only when its MD5 equals
 * the file title in the address. A publish number is optional; when set, it also names a folder
 * under the data folder, which is removed before the transfer and again once a file has arrived.
 * The setters belong before Execute, because Execute deletes the object on both of its exits.
 */
#include "client/core/download_file_thread.h"

#include <cstdio>
#include <cstdlib>

#include "client/core/app_paths.h"
#include "client/core/program_config.h"
#include "client/core/job_services.h"
#include "client/core/local_files.h"
#include "client/core/log.h"
#include "client/core/md5.h"
#include "client/core/paper_downloads.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/core/window_messages.h"
#include "platform/win/file.h"
#include "platform/win/window.h"

namespace {

// A publish number becomes a folder name: no separators, no "..".
bool IsSafeName(const CString& name) {
  return name.Find('/') < 0 && name.Find('\\') < 0 && name.Find("..") < 0;
}

void RemoveIfExists(const CString& path) {
  if (LocalFiles::FileExists(path)) DeleteFile(path.GetString());
}

void RemovePaperFolder(const CString& folder) {
  if (!LocalFiles::DirectoryExists(folder)) return;
  if (CPathUtil::DeleteDirectory(folder)) {
    VEK_LOG(LOG_INFO, "remove success, %s", folder.GetString());
  } else {
    VEK_LOG(LOG_ERROR, "remove fail, %s", folder.GetString());
  }
}

}  // namespace

CDownloadFileThread::CDownloadFileThread(const CString& url, const CString& destination, void* /*reserved*/,
                                         HWND window, JobServices services)
    : url_(url), destination_(destination), window_(window), services_(std::move(services)) {}

CDownloadFileThread::~CDownloadFileThread() { VEK_LOG(LOG_INFO, "delete CDownloadFileThread"); }

int CDownloadFileThread::Execute() {
  const JobServices& services = services_;
  int result = -1;
  // Checked before a path is built from the number, because the folder that path names is deleted
  // below. This early exit still reports -1, so the window is not left waiting.
  if (!pubNo_.IsEmpty() && !IsSafeName(pubNo_)) {
    VEK_LOG(LOG_ERROR, "Download refused: publish number %s is not a folder name", pubNo_.GetString());
    services.requests.TrackEvent("Event_Download_Paper_Fail_Final", "bad paper_pub_no", pubNo_);
    if (services.papers.downloads != nullptr) services.papers.downloads->RemoveDownloadingPaper(pubNo_);
    PostMessage(window_, WM_PAPER_DONE, static_cast<WPARAM>(std::atol(pubNo_)), static_cast<LPARAM>(result));
    delete this;
    return 1;
  }

  CString temp = destination_ + ".tmp";
  RemoveIfExists(destination_);
  RemoveIfExists(temp);
  CString paperFolder;
  paperFolder.Format("%s\\%s", ProgramConfigRecord::DataFolder(services.requests.config).GetString(),
                     pubNo_.GetString());
  // With an empty number the formatted path would be the data folder itself, so the removal
  // depends on this test.
  if (!pubNo_.IsEmpty()) RemovePaperFolder(paperFolder);

  bool downloaded = services.papers.downloadFile && services.papers.downloadFile(url_, temp, pubNo_, cancellable_ != 0);
  if (downloaded) {
    std::string from = win::ResolvePath(temp.GetString());
    std::string to = win::ResolvePath(destination_.GetString());
    if (std::rename(from.c_str(), to.c_str()) == 0) result = 0;
    RemoveIfExists(temp);

    CString expected = AppPaths::GetFileTitleFromUrl(url_);
    CString actual = CFileHash::FileMD5(to).c_str();
    // Hex digests may differ in letter case only, so case is ignored. An empty name or digest
    // counts as a mismatch and turns the result back to -1.
    if (!expected.IsEmpty() && !actual.IsEmpty() && expected.CompareNoCase(actual) == 0) {
      if (services.papers.insertFileMD5) services.papers.insertFileMD5(pubNo_, expected);
    } else {
      result = -1;
      if (!pubNo_.IsEmpty()) {
        VEK_LOG(LOG_ERROR, "file md5 validate failed, paper_pub_no:%s", pubNo_.GetString());
        services.requests.TrackEvent("Event_Download_Paper_Fail_Final", "file md5 validate failed", pubNo_);
      }
    }
    if (!pubNo_.IsEmpty()) RemovePaperFolder(paperFolder);
  } else if (cancellable_ && services.papers.downloadCancelRequested && services.papers.downloadCancelRequested()) {
    if (services.papers.clearDownloadFlags) services.papers.clearDownloadFlags();
    RemoveIfExists(temp);
    result = 1;
  } else {
    services.requests.TrackEvent("Event_Download_Paper_Fail_Final", "Download paper failed", pubNo_);
  }
  // Whoever the end is reported to, the paper no longer counts as being downloaded.
  if (!pubNo_.IsEmpty() && services.papers.downloads != nullptr) services.papers.downloads->RemoveDownloadingPaper(pubNo_);
  PostMessage(window_, WM_PAPER_DONE, static_cast<WPARAM>(std::atol(pubNo_)), static_cast<LPARAM>(result));
  // The object must come from new, and no member may be used after this.
  delete this;
  return 1;
}
