// DataFolder: the data folder, the database-file check, image cache names, result XML clean-up, the
// updater refresh and test.ini.
#include "client/core/data_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <ctime>
#include <filesystem>
#include <regex>
#include <set>

#include "client/core/app_paths.h"
#include "client/core/companion_programs.h"
#include "client/core/job_services.h"
#include "client/core/local_files.h"
#include "client/core/log.h"
#include "client/core/md5.h"
#include "client/core/string_util.h"
#include "platform/win/clock.h"
#include "platform/win/file.h"

namespace {

CString FileDigest(const CString& path) { return CFileHash::FileMD5(LocalFiles::NativePath(path)).c_str(); }

// Copies when the source exists; done when the target's digest equals the source's; two attempts.
bool CopyVerified(const CString& source, const CString& target) {
  if (!LocalFiles::FileExists(source)) return false;
  CString want = FileDigest(source);
  for (int attempt = 0; attempt < 2; ++attempt) {
    CopyFile(LocalFiles::NativePath(source).c_str(), LocalFiles::NativePath(target).c_str(), FALSE);
    if (!want.IsEmpty() && FileDigest(target) == want) return true;
  }
  return false;
}

}  // namespace

CString DataFolder::GetDataFolderName(bool testVersion) {
  const char* source = "temp_temp_temp_temp";
  CString name;
  for (int i = 0; i < 16; ++i) name.AppendFormat("%02X", static_cast<unsigned char>(source[i]));
  name += testVersion ? "001" : "002";
  return name;
}

void DataFolder::InitDataFolder(ProgramConfigRecord& config, bool testVersion) {
  const auto choose = [&config](const CString& folder) {
    config.Update([&folder](ProgramConfig& c) { c.dataFolder = folder; });
  };
  CString fallback;
  fallback.Format("%s\\temp", AppPaths::GetAppDirectory());
  choose(fallback);
  std::setlocale(LC_ALL, "C.UTF-8");

  std::string userFolder = win::UserDataFolder();
  if (userFolder.empty() || !win::IsDirectory(userFolder) || !DataFolder::IsPathWritable(userFolder.c_str())) return;

  CString candidate, common;
  candidate.Format("%s\\%s\\", userFolder.c_str(), DataFolder::GetDataFolderName(testVersion));
  common = candidate + "common";
  if (!win::PathExists(LocalFiles::NativePath(candidate))) {
    if (CPathUtil::CreateDirectories(candidate)) choose(candidate);
    return;
  }
  if (!DataFolder::IsPathWritable(candidate)) return;
  if (!win::PathExists(LocalFiles::NativePath(common)) || DataFolder::IsPathWritable(common)) choose(candidate);
}

bool DataFolder::IsPathWritable(const CString& folder) {
  std::string path = LocalFiles::NativePath(folder);
  if (!win::IsDirectory(path)) return false;
  try {
    int stamp = static_cast<int>(static_cast<std::uint32_t>(std::time(nullptr)));
    std::string probe = path + "/" + std::to_string(stamp) + ".txt";
    int fd = ::open(probe.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
  } catch (...) {
    VEK_LOG(LOG_ERROR, "Fail in access path: %s", folder.GetString());
    return false;
  }
}

bool DataFolder::CheckDatabaseFile() {
  CString path;
  path.Format("%s\\localdata\\VEK.db", AppPaths::GetAppDirectory());
  if (LocalFiles::FileExists(path)) return true;
  VEK_LOG(LOG_ERROR, "%s not found", path.GetString());
  return false;
}

CString DataFolder::GetMd5FromUrl(const CString& url, const CString& suffix) {
  try {
    std::regex pattern(std::string(".*/(.*?)") + suffix.GetString() + ".*");
    std::string text = url.GetString();
    std::smatch m;
    if (!std::regex_search(text, m, pattern)) return "";
    std::string name = m[1].str();
    // The name becomes a file name under the image folder: letters and digits only.
    bool plain = std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
    if (plain && (name.size() == 16 || name.size() == 32)) return name.c_str();
  } catch (const std::regex_error&) {
    VEK_LOG(LOG_WARNING, "GetMd5FromUrl: the suffix is not a valid pattern");
  }
  return "";
}

CString DataFolder::GetImageCachePath(const CString& url, bool useUrlName, const CString& suffix) {
  CString lower = url;
  lower.MakeLower();
  CString folder;
  folder.Format("%s\\temp\\ImageFile", AppPaths::GetAppDirectory());
  if (!LocalFiles::DirectoryExists(folder)) LocalFiles::CreateDirectoryTree(folder);
  CString name;
  if (useUrlName) name = DataFolder::GetMd5FromUrl(url, suffix);
  if (!useUrlName || name.IsEmpty()) name = CStringUtil::Md5Hex(CStringUtil::AnsiToUtf8String(lower));
  int dot = lower.ReverseFind('.');
  int k = lower.GetLength() - dot;
  if (dot < 0) k = -1;
  if (k > 4 || k < 0) return folder + "\\" + name;
  CString ext = lower.Right(k);
  for (int i = 1; i < ext.GetLength(); ++i) {
    if (!std::isalnum(static_cast<unsigned char>(ext[i]))) return folder + "\\" + name;
  }
  return folder + "\\" + name + ext;
}

void DataFolder::RemoveCommonZips(ProgramConfigRecord& config) {
  config.Update([](ProgramConfig& c) { c.commonPackageName = "pc_set_video_common"; });
  for (const char* name : {"pc_set_video_common", "pc_set_common"}) {
    CString zip;
    zip.Format("%s\\temp\\%s.zip", AppPaths::GetAppDirectory(), name);
    if (LocalFiles::FileExists(zip)) DeleteFile(LocalFiles::NativePath(zip).c_str());
  }
}

void DataFolder::CleanUserXml(const JobServices::Tables& tables) {
  CString folder;
  folder.Format("%s\\userdata\\XML\\", AppPaths::GetAppDirectory());
  std::vector<CString> pending;
  if (!tables.getPendingXmlPaths || !tables.getPendingXmlPaths(pending)) {
    // Without the queue's names nothing can be told apart from a pending file.
    VEK_LOG(LOG_WARNING, "CleanUserXml: pending result files unknown, nothing removed");
    DataFolder::EnsureUserXmlFolder();
    return;
  }
  std::set<CString> keep;
  for (CString name : pending) {
    name.Trim();
    if (!name.IsEmpty()) keep.insert(name);
  }
  std::error_code ec;
  std::string root = LocalFiles::NativePath(folder.Left(folder.GetLength() - 1));
  if (win::IsDirectory(root)) {
    std::vector<std::string> files;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file(ec)) files.push_back(it->path().filename().string());
    }
    for (const std::string& name : files) {
      if (keep.count(name.c_str())) continue;
      DeleteFile(LocalFiles::NativePath(folder + name.c_str()).c_str());
    }
  }
  DataFolder::EnsureUserXmlFolder();
}

void DataFolder::EnsureUserXmlFolder() {
  CString folder;
  folder.Format("%s\\userdata\\XML", AppPaths::GetAppDirectory());
  // A fresh installation has no userdata folder either: both are made.
  if (!LocalFiles::DirectoryExists(folder)) win::CreateDirectories(win::NormalizePath(folder.GetString()));
}

void DataFolder::UpdateVekUpdate(const CString& dataFolder, const JobServices::Papers& papers) {
  CString source, target;
  source.Format("%s\\common\\%s", dataFolder.GetString(), "VekUpdate.exe");
  target.Format("%s\\%s", AppPaths::GetAppDirectory(), "VekUpdate.exe");
  if (!LocalFiles::FileExists(source)) return;
  if (FileDigest(source) == FileDigest(target)) return;
  if (!papers.verifyUpdaterPackage) {
    VEK_LOG(LOG_WARNING, "UpdateVekUpdate: no signature check available, the updater is not replaced");
    return;
  }
  // The new updater and its signature are copied first into a private folder of this user; the
  // check reads that copy and that copy is installed, so a change to the data folder's file
  // after the check never reaches the program folder.
  const std::string privateTemp = win::TempFolder();
  std::string staging = privateTemp.empty() ? std::string() : privateTemp + "/updater-XXXXXX";
  if (staging.empty() || ::mkdtemp(staging.data()) == nullptr) {
    VEK_LOG(LOG_WARNING, "UpdateVekUpdate: no private folder for the new updater, not replaced");
    return;
  }
  const std::string staged = staging + "/VekUpdate.exe";
  const std::string signature = LocalFiles::NativePath(source + ".sig");
  if (!CopyFile(LocalFiles::NativePath(source).c_str(), staged.c_str(), TRUE) ||
      (win::PathExists(signature) && !CopyFile(signature.c_str(), (staged + ".sig").c_str(), TRUE))) {
    VEK_LOG(LOG_WARNING, "UpdateVekUpdate: the new updater could not be copied, not replaced");
  } else if (!papers.verifyUpdaterPackage(staged.c_str())) {
    VEK_LOG(LOG_WARNING, "UpdateVekUpdate: the new updater failed its signature check, not replaced");
  } else {
    std::string to = LocalFiles::NativePath(target);
    if (!CopyFile(staged.c_str(), to.c_str(), FALSE)) {
      CompanionPrograms::KillProcessByName("VekUpdate.exe");
      Sleep(100);
      CopyFile(staged.c_str(), to.c_str(), FALSE);
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(staging, ec);
}

void DataFolder::InstallQrCodeImage(const CString& dataFolder) {
  CString source, target;
  source.Format("%s\\common\\images\\LevelQRCode.png", dataFolder.GetString());
  target.Format("%s\\Skin\\Main5\\LevelQRCode.png", AppPaths::GetAppDirectory());
  CopyVerified(source, target);
}

CString DataFolder::GetTestIniValue(const CString& section, const CString& key) {
  CString path;
  path.Format("%s\\test.ini", AppPaths::GetAppDirectory());
  if (!LocalFiles::FileExists(path)) return "";
  std::string value =
      GetPrivateProfileStdString(section.GetString(), key.GetString(), "", LocalFiles::NativePath(path).c_str());
  if (value.size() > 1023) value.resize(1023);
  CString text = CStringUtil::Utf8ToAnsiString(value.c_str());
  text.Trim();
  return text;
}
