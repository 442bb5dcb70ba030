/*
 * Moves content between remote hosts and local files: downloads with a bounded retry loop, and
 * uploads to the object store. A download enters at DownloadFile or at EnsureLocalCopy, which
 * derives a path through GetLocalPath and skips the transfer when a non-empty file is already
 * there. An upload runs from UploadFile through PostByPolicy, which first fetches a policy and
 * then posts to the host that policy names. The post switch is tested before any request in either
 * direction. The class holds no state; what it shares is the global download-cancel flag.
 */
#include "client/server/download_file.h"

#include "client/core/app_paths.h"
#include "client/core/local_files.h"
#include "client/core/log.h"
#include "client/core/md5.h"
#include "client/core/program_config.h"
#include "client/core/string_util.h"
#include "client/core/transfer_inputs.h"
#include "client/server/curl_ex.h"
#include "client/server/net_check.h"
#include "client/server/upload_policy.h"
#include "platform/win/file.h"

CString CDownLoadFile::FileHostUrl(const CString& url) {
  int scheme = url.Find("://");
  int hostStart = scheme < 0 ? 0 : scheme + 3;
  if (url.Mid(hostStart, 4).CompareNoCase("cdn.") != 0) return url;
  return url.Left(hostStart) + "file." + url.Mid(hostStart + 4);
}

bool CDownLoadFile::DownloadFile(CString url, CString localPath, CString paperNo, int, bool paperDownload,
                                 const TransferInputs& transfer, HWND progressTarget, const EventReports* reports,
                                 PaperDownloads* downloads,
                                 const AttemptObserver& observeAttempt) {
  if (!transfer.PostAllowed()) return false;
  if (!CNetCheck::IsNetworkAvailable(&transfer.network)) return false;
  if (url.IsEmpty()) {
    VEK_LOG(LOG_WARNING, "srcFileName Load FilePath Is NULL");
    return false;
  }
  if (localPath.IsEmpty()) {
    VEK_LOG(LOG_WARNING, "destFileName Save FilePath Is NULL");
    return false;
  }
  for (int attempt = 0; attempt < 4; ++attempt) {
    // url is a by-value copy, so one replacement covers attempts 2 and 3 and the caller's string
    // is untouched.
    if (attempt == 2) url = FileHostUrl(url);
    CCurlEx curl(reports, downloads, &transfer.lookups);
    bool ok = curl.DownloadFile(url, localPath, paperNo, paperDownload, progressTarget);
    if (observeAttempt) observeAttempt(attempt, ok);
    // Tested before ok, so a cancel wins over a finished transfer; the observer has already been
    // told the real outcome.
    if (paperDownload && DownloadState::cancel.load()) return false;
    if (ok) return true;
  }
  return false;
}

CString CDownLoadFile::GetLocalPath(const CString& url, const CString& dataFolder) {
  CString folder;
  folder.Format("%s\\download", dataFolder.GetString());
  if (!LocalFiles::DirectoryExists(folder)) LocalFiles::CreateDirectoryTree(folder);
  CString name = AppPaths::GetFileTitleFromUrl(url);
  // A title that could leave the folder or name it is replaced by the URL's digest.
  if (name.FindOneOf("?\\/") >= 0 || name.IsEmpty() || name == "." || name == "..") {
    // The digest covers the whole URL, so it differs between URLs. Usable titles are not told
    // apart: two URLs with the same title share one path.
    name = Cmd5Util::MD5(url.GetString(), false, static_cast<std::size_t>(url.GetLength())).c_str();
  }
  CString path;
  path.Format("%s\\%s", folder, name);
  return path;
}

bool CDownLoadFile::EnsureLocalCopy(const CString& url, CString localPath, const TransferInputs& transfer) {
  if (localPath.IsEmpty()) {
    localPath = GetLocalPath(url, transfer.dataFolder);
    std::string file = win::ResolvePath(localPath.GetString());
    // An unreadable size counts as 0, so such a file is fetched again, like an empty one.
    if (win::IsRegularFile(file) && win::FileSize(file).value_or(0) > 0) return true;
  }
  return DownloadFile(url, localPath, "", 0, false, transfer);
}

bool CDownLoadFile::UploadFile(const CString& localFile, CString& response, const CString& ossName,
                               const ProgramConfigRecord* config) {
  if (ProgramConfigRecord::PostToServerFlag(config) != "1") return false;
  if (localFile.IsEmpty()) {
    VEK_LOG(LOG_WARNING, "Upload.FileName is Null");
    return false;
  }
  if (!win::IsRegularFile(win::ResolvePath(localFile.GetString()))) {
    VEK_LOG(LOG_WARNING, "Upload.File is not Exists");
    return false;
  }
  CString newName = CUploadPolicy::ObjectName(localFile);
  VEK_LOG(LOG_DEBUG, "Upload.FileName = %s, NewFileName = %s",
          CStringUtil::AnsiToUtf8String(localFile).GetString(), CStringUtil::AnsiToUtf8String(newName).GetString());

  return PostByPolicy(ossName, localFile, newName, response, nullptr, config);
}

bool CDownLoadFile::PostByPolicy(const CString& configUrl, const CString& localFile, const CString& objectName,
                                 CString& response, std::function<void(double)> progress,
                                 const ProgramConfigRecord* config) {
  if (ProgramConfigRecord::PostToServerFlag(config) != "1") return false;
  CString reply;
  int code = 0;
  if (!CCurlEx().Get_curl(configUrl, reply, code)) return false;
  VEK_LOG(LOG_DEBUG, "ConfigName = %s, ConfigStr = %s ", configUrl.GetString(),
          CUploadPolicy::LogText(reply).GetString());
  UploadPolicy policy;
  // Parse has to run first, because it fills the policy.host that the second test reads.
  if (!CUploadPolicy::Parse(reply, policy) || !CUploadPolicy::IsTrustedHost(policy.host, config)) return false;
  return CCurlEx().UploadFile_curl(policy.signature, policy.callback, policy.accessid, policy.policy, localFile,
                                   policy.dir + objectName, policy.host, response, std::move(progress));
}
