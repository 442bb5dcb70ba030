#pragma once
// The data folder and what lives in it: its choice at start-up (into the run's configuration), the
// database file, the image cache, the common zips, the user XML folder, the updater's copy.
#include "client/core/job_services.h"
#include "platform/mfc/cstring.h"

namespace DataFolder {

// Chooses the data folder once at start-up: a folder under the per-user data folder (named for
// the run's test switch, GetDataFolderName), or the program folder's "\temp"; written into the
// run's configuration handed (ProgramConfig::dataFolder).
void InitDataFolder(ProgramConfigRecord& config, bool testVersion);

// Upper-case hex of "temp_temp_temp_t" followed by "001" (the run's test switch on) or "002".
CString GetDataFolderName(bool testVersion);

bool IsPathWritable(const CString& folder);

bool CheckDatabaseFile();

CString GetMd5FromUrl(const CString& url, const CString& suffix);

CString GetImageCachePath(const CString& url, bool useUrlName, const CString& suffix);

// The start with the argument "video": the run's configuration names the video package as the
// common package (ProgramConfig::commonPackageName), and the program folder's common zips of
// "temp" are removed.
void RemoveCommonZips(ProgramConfigRecord& config);

// Removes the result XML files of "userdata\XML\" that no upload waits for (the tables' list
// of pending names); without that list nothing is removed.
void CleanUserXml(const JobServices::Tables& tables);

void EnsureUserXmlFolder();

// Replaces the program folder's updater with the data folder's copy when their digests
// differ and the copy passes the package signature check. The new updater (with its ".sig")
// is copied into a private folder first: that copy is checked and installed (the paper
// services' signature check; without one no updater is replaced).
void UpdateVekUpdate(const CString& dataFolder, const JobServices::Papers& papers);

// Copies the data folder's level QR code picture into the program's skin.
void InstallQrCodeImage(const CString& dataFolder);

CString GetTestIniValue(const CString& section, const CString& key);

}  // namespace DataFolder
