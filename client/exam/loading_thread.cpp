/*
 * Runs a batch of server downloads as one self-owned pool job. Post collects the entries and
 * queues the job; Execute, on a pool thread, works through them in order, storing each accepted
 * file under a time-stamped name and noting it in the database. Result files are also parsed into
 * score rows. Both exits of Execute close the loading window and then free the object, so it must
 * live on the heap and not be touched once posted.
 */
#include "client/exam/loading_thread.h"

#include <ctime>

#include "client/core/app_paths.h"
#include "client/core/local_files.h"
#include "client/core/log.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/db/parse_paper.h"
#include "client/db/tbl_opr.h"
#include "client/paper/paper_util.h"
#include "client/paper/score_result.h"
#include "client/server/download_file.h"
#include "platform/win/file.h"
#include "platform/win/window.h"

namespace {

bool IsHttpUrl(const CString& url) {
  const std::string u = url.GetString();
  return u.rfind("http://", 0) == 0 || u.rfind("https://", 0) == 0;
}

}  // namespace

void CLoadingThread::Post(const std::vector<CString>& entries) {
  VEK_LOG(LOG_INFO, "PostRequest(CLoadingThread)");
  m_entries.insert(m_entries.end(), entries.begin(), entries.end());
  // The entries must be in place before this call: the job may run and delete itself before
  // PostRequest returns.
  if (!VekGlobal::GetThreadPool().PostRequest(this)) {
    VEK_LOG(LOG_ERROR, "CLoadingThread PostRequest failed");
    delete this;
  }
}

CString CLoadingThread::LocalFileName(const CString& publishId) {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  CString name;
  name.Format("%s_%.4d%.2d%.2d%.2d%.2d%.2d", publishId.GetString(), t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
              t.tm_hour, t.tm_min, t.tm_sec);
  return name;
}

int CLoadingThread::Execute() {
  VEK_LOG(LOG_DEBUG, "Start download file, vec size=%d", static_cast<int>(m_entries.size()));
  // One successful download sets this to 0 for good: with results failed, done, failed the window
  // is still closed with 0.
  int closeCode = -1;
  for (const CString& entry : m_entries) {
    std::vector<CString> fields = CStringUtil::SplitByChar(entry, '\x01');
    if (fields.size() != 4) {
      ::MessageBox(nullptr, "CLoadingThread::Execute()参数错误", "", MB_OK);
      // The loading window would otherwise stay open for good, and the job would never be freed.
      m_openers.CloseLoading(-1);
      delete this;
      return -1;
    }
    const int itemId = std::atoi(fields[0].GetString());
    const CString& url = fields[1];
    const CString& publishId = fields[2];
    const CString& kind = fields[3];
    // The publish id becomes part of a local path, so it must pass as a plain name first. A
    // refused entry is skipped alone, whereas a wrong field count ends the whole run.
    if ((kind != "record" && kind != "xml") || publishId.IsEmpty() || !CParsePaper::IsPlainName(publishId) ||
        !IsHttpUrl(url)) {
      VEK_LOG(LOG_ERROR, "CLoadingThread skipped an entry: kind=%s, id=%s", kind.GetString(), publishId.GetString());
      continue;
    }
    const CString name = LocalFileName(publishId);
    CString folder;
    folder.Format("%s\\userdata\\%s", AppPaths::GetAppDirectory().GetString(), kind.GetString());
    if (!LocalFiles::DirectoryExists(folder)) LocalFiles::CreateDirectoryTree(folder);
    CString path;
    path.Format("%s\\%s", folder.GetString(), name.GetString());
    VEK_LOG(LOG_INFO, "Download File Begin >> dest=%s, src=%s", path.GetString(),
            RedactSecrets(url.GetString()).c_str());
    if (CDownLoadFile::DownloadFile(url, path, "", 0, false, m_transfer)) {
      closeCode = 0;
      CTblOpr::setFileDownloaded(name, itemId, kind, m_tables.HomeworkTables());
      if (kind == "xml") {
        const CString category = CTblOpr::getItemCategory(itemId);
        ScoreResultDetail detail;
        if (CPaperUtil::ParseResult(path, "", category, detail, "", std::u16string(), m_adjustWordScores) == 0) {
          CTblOpr::saveWordList(itemId, detail.wordScores, m_tables.HomeworkTables());
          CTblOpr::saveItemSubScores(itemId, detail.integrityScore, detail.fluencyScore, detail.accuracyScore,
                                     detail.totalScore, m_tables.HomeworkTables());
        }
        // Removed even when parsing failed; files of kind "record" stay on disk.
        win::RemoveFile(win::ResolvePath(path.GetString()));
      }
    }
    VEK_LOG(LOG_INFO, "Download File Completed");
  }
  m_openers.CloseLoading(closeCode);
  delete this;
  return 1;
}
