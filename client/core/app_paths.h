#pragma once
// Paths under the program folder and file titles: paper packages, the head image, paper recordings.
#include "client/core/job_services.h"
#include "platform/mfc/cstring.h"

namespace AppPaths {

// The paper's package "%s\%s\%s.zip" (program folder, "\load", paper id).
CString GetPaperZipPath(const CString& paperId);

// The text between the last "/" and the last "." (to the end when there is no later ".").
CString GetFileTitleFromUrl(const CString& url);

// The program folder the paths above are built on (CPathUtil::GetAppDirectory, or the
// folder a test set).
CString GetAppDirectory();

// Test hook: the program folder of the paths above (empty: the real one).
void SetAppDirectoryForTest(const CString& folder);

// The account's head picture, kept in the program folder's Temp folder.
CString GetHeadImagePath(const CString& account);

// The item's scoring resource under the data folder handed (the run's configuration's), its row
// read through the run's item table (the tables' getItemRow).
CString GetPprPath(const CString& dataFolder, const CString& paperFolder, int itemId,
                   const JobServices::Tables& tables);

CString GetFileTitleFromPath(const CString& path);

}  // namespace AppPaths
