// AppPaths: paths under the program folder and file titles: paper packages, the head image, paper
// recordings.
#include "client/core/app_paths.h"

#include "client/core/program_config.h"
#include "client/core/job_services.h"
#include "client/core/local_files.h"
#include "platform/base/mutex.h"

namespace {

// Held by both the setter and the reader of g_appDirForTest, so a test can change the folder while
// another thread builds a path.
vek::Mutex g_appDirLock;
CString g_appDirForTest GUARDED_BY(g_appDirLock);

// The text between the last separator and the last "." (to the end when there is no later ".").
CString TitleAfter(const CString& text, char separator) {
  // For "a/b.zip" start is 2 and dot is 3, giving "b". For "a.b/file" the last dot lies before
  // start, so the text runs to the end and gives "file"; a name that begins with its only dot is
  // likewise kept whole.
  int cut = text.ReverseFind(separator);
  int start = cut < 0 ? 0 : cut + 1;
  int dot = text.ReverseFind('.');
  if (start < dot) return text.Mid(start, dot - start);
  return text.Mid(start);
}

}  // namespace

CString AppPaths::GetPaperZipPath(const CString& paperId) {
  CString path;
  path.Format("%s\\%s\\%s.zip", AppPaths::GetAppDirectory(), "\\load", paperId);
  return path;
}

CString AppPaths::GetFileTitleFromUrl(const CString& url) { return TitleAfter(url, '/'); }

CString AppPaths::GetAppDirectory() {
  {
    // The inner block releases the lock before the real folder is looked up.
    vek::MutexLock lock(g_appDirLock);
    if (!g_appDirForTest.IsEmpty()) return g_appDirForTest;
  }
  return CPathUtil::GetAppDirectory();
}

void AppPaths::SetAppDirectoryForTest(const CString& folder) {
  vek::MutexLock lock(g_appDirLock);
  g_appDirForTest = folder;
}

CString AppPaths::GetHeadImagePath(const CString& account) {
  CString path;
  path.Format("%s\\Temp\\MyHead_%s.png", AppPaths::GetAppDirectory().GetString(), account.GetString());
  return path;
}

CString AppPaths::GetPprPath(const CString& dataFolder, const CString& paperFolder, int itemId,
                             const JobServices::Tables& tables) {
  ItemInfo item;
  // A failed read may have touched the row, so it is reset; the path is then built from default
  // values.
  if (tables.getItemRow && !tables.getItemRow(itemId, item)) item = ItemInfo();
  CString path;
  path.Format("%s\\%s\\ppr\\%s_%s.ppr", dataFolder.GetString(), paperFolder, paperFolder, item.PublishID);
  // Only the name with PublishID is checked on disk. The fallback by Item_order is returned
  // unchecked, so callers must handle a missing file.
  if (LocalFiles::FileExists(path)) return path;
  path.Format("%s\\%s\\ppr\\%d.ppr", dataFolder.GetString(), paperFolder, item.Item_order);
  return path;
}

CString AppPaths::GetFileTitleFromPath(const CString& path) { return TitleAfter(path, '\\'); }
