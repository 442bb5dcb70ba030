#include "client/server/download_file.h"

#include "client/core/log.h"
#include "client/server/curl_ex.h"
#include "client/server/net_check.h"
#include "client/server/srv_interface.h"

bool CDownLoadFile::DownloadFile(CString url, CString localPath, CString paperNo, int, bool paperDownload) {
  if (CSrvInterface::PostToServerFlag() != "1") return false;
  if (!CNetCheck::IsNetworkAvailable()) return false;
  if (url.IsEmpty()) {
    VEK_LOG(LOG_WARNING, "srcFileName Load FilePath Is NULL");
    return false;
  }
  if (localPath.IsEmpty()) {
    VEK_LOG(LOG_WARNING, "destFileName Save FilePath Is NULL");
    return false;
  }
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (attempt == 2) url.Replace("cdn.", "file.");
    CCurlEx curl;
    bool ok = curl.DownloadFile(url, localPath, paperNo, paperDownload);
    if (paperDownload && DownloadState::cancel.load()) return false;
    if (ok) return true;
  }
  return false;
}
