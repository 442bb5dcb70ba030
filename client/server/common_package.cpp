// The common package: a zip of shared files unpacked into a folder of the data folder, fetched
// again only when the local copy is missing, differs from the service's current one (the file
// title of its address is its MD5 digest) or is not unpacked.
#include "client/core/app_paths.h"
#include "client/core/data_folder.h"
#include "client/core/local_files.h"
#include "client/server/common_package.h"

#include <cjson/cJSON.h>

#include <cstdio>

#include "client/core/file_util.h"
#include "client/core/log.h"
#include "client/core/md5.h"
#include "client/core/string_util.h"
#include "client/server/download_file.h"
#include "platform/win/file.h"

std::atomic<bool> CommonPackage::commonPackageReady{false};

namespace {

CString Comparable(CString digest) {
  digest.MakeLower();
  digest.Trim();
  return digest;
}

}  // namespace

void CommonPackage::DownloadFileFromBackEnd(const JobServices::Requests& requests, const CString& packageName,
                                            const CString& folderName) {
  std::vector<CString> params;
  params.push_back(CString("sn\x01") + "test");
  params.push_back(CString("token\x01") + requests.Token().c_str());
  params.push_back(CString("key\x01") + packageName);
  CString body, msg;
  int code = -1;
  if (!requests.Send("file/download", params, body, code, msg) || code != 0) return;
  CString url;
  {
    cJSON* json = cJSON_Parse(body.GetString());
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(json, "url");
    if (cJSON_IsString(item) && item->valuestring != nullptr) url = item->valuestring;
    cJSON_Delete(json);
  }
  if (url.IsEmpty()) return;

  const CString dataFolder = ProgramConfigRecord::DataFolder(requests.config);
  CString zipPath, folder;
  zipPath.Format("%s\\%s.zip", dataFolder.GetString(), packageName.GetString());
  folder.Format("%s\\%s", dataFolder.GetString(), folderName.GetString());
  std::string zipFile = win::ResolvePath(zipPath.GetString());

  bool fetch = !LocalFiles::FileExists(zipPath) ||
               Comparable(CFileHash::FileMD5(zipFile).c_str()) != Comparable(AppPaths::GetFileTitleFromUrl(url)) ||
               !LocalFiles::DirectoryExists(folder) || CPathUtil::IsDirectoryEmpty(folder);
  if (!fetch) {
    commonPackageReady.store(true);
    return;
  }

  win::RemoveFile(zipFile);
  if (!CDownLoadFile::DownloadFile(url, zipPath, "", 0, false, requests.Transfer())) {
    // Whatever a broken transfer left is not the package.
    win::RemoveFile(win::ResolvePath(zipPath.GetString()));
    VEK_LOG(LOG_ERROR, "download common zip fail");
    return;
  }
  VEK_LOG(LOG_INFO, "download common zip success");
  // The old files go now; until the new ones are unpacked the package is not ready.
  commonPackageReady.store(false);
  CPathUtil::DeleteDirectory(folder);
  if (CZipUnzipUtil::Unzip(zipPath, folder, "") != 0) {
    VEK_LOG(LOG_ERROR, "unzip failed, %s", zipPath.GetString());
    return;
  }
  commonPackageReady.store(true);
  DataFolder::InstallQrCodeImage(dataFolder);
}
