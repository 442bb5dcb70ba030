// The configuration package of the active resource item.
#include "client/server/config_package.h"

#include <string>

#include "client/core/app_paths.h"
#include "client/core/program_config.h"
#include "client/core/file_util.h"
#include "client/core/md5.h"
#include "client/core/string_util.h"
#include "client/core/transfer_inputs.h"
#include "client/db/resource_rows.h"
#include "client/db/resource_util.h"
#include "client/server/download_file.h"
#include "platform/win/file.h"

namespace {

// Resolves the path first, so the Windows-style paths built below, with mixed slashes and letter
// case, are looked up as they exist on disk.
bool Exists(const CString& path) { return win::PathExists(win::ResolvePath(path.GetString())); }

}  // namespace

void CResourceUtil::DownloadConfig(const ResourceRows& rows, const TransferInputs& transfer) {
  // An item without an address ends here, before any file is touched.
  const CString url = rows.GetCurrentUserInfo().ConfigUrl;
  if (url.IsEmpty()) return;
  const CString app = AppPaths::GetAppDirectory();
  const CString data = transfer.dataFolder;
  // "temp" of the program folder is also "Temp" (the crash dumps' folder): one folder, found in
  // whatever letter case it exists.
  CString temp;
  temp.Format("%s\\temp", app.GetString());
  temp = win::ResolvePath(temp.GetString()).c_str();
  CString package, unpacked, unpackedIni, programIni, installedIni;
  package.Format("%s/config.zip", temp.GetString());
  unpacked.Format("%s/config", temp.GetString());
  unpackedIni.Format("%s/config/config.ini", temp.GetString());
  programIni.Format("%s\\config\\config.ini", app.GetString());
  installedIni.Format("%s\\config.ini", data.GetString());

  bool needed = true;
  if (Exists(package)) {
    CString md5 = CFileHash::FileMD5(win::ResolvePath(package.GetString())).c_str();
    CString title = AppPaths::GetFileTitleFromUrl(url);
    // Letter case is ignored because hex digits may come in either: a title "9AF0" matches a
    // digest "9af0".
    if (title.CompareNoCase(md5) == 0) {
      needed = false;
      // The configuration of an earlier place moves to the data folder.
      if (Exists(programIni)) {
        ::CopyFile(programIni.GetString(), installedIni.GetString(), FALSE);
        ::DeleteFile(programIni.GetString());
        ::DeleteFile(unpackedIni.GetString());
      }
    }
  }
  if (!needed) return;
  // A failed download returns before the unpacked folder and the installed files are changed.
  if (!CDownLoadFile::DownloadFile(url, package, "", 0, false, transfer)) return;
  // Files of the previous package must go first; a leftover Grading.html would hide that the new
  // package has none, and would be installed again.
  if (Exists(unpacked)) CPathUtil::DeleteDirectory(unpacked);
  CZipUnzipUtil::Unzip(package, unpacked, "");
  CString grading;
  grading.Format("%s\\Grading.html", unpacked.GetString());
  if (!Exists(grading)) {
    CString installed;
    installed.Format("%s\\load\\Grading.html", app.GetString());
    ::DeleteFile(installed.GetString());
  }
  // Pairs each file with its target folder: config.ini goes to the data folder, the others below
  // the program folder, so Bg_Startup_2.png ends up in its skin folder.
  const struct {
    const char* name;
    CString folder;
  } files[] = {
      {"Grading.html", app + "\\load"},
      {"config.ini", data},
      {"Bg_Startup_2.png", app + "\\skin"},
      {"Bg_Assist_Copyright_Frame.png", app + "\\skin\\assist"},
  };
  for (const auto& file : files) {
    CString source, target;
    source.Format("%s\\%s", unpacked.GetString(), file.name);
    target.Format("%s\\%s", file.folder.GetString(), file.name);
    CFileUtil::CopyFileVerified(source, target, false);
  }
}
