// The older paper package job: two archive stages, then the import of the description files.
#include "client/paper/paper_util.h"

#include "client/core/app_paths.h"
#include "client/core/program_config.h"
#include "client/core/file_util.h"
#include "client/core/local_files.h"
#include "client/core/log.h"
#include "client/core/module_names.h"
#include "client/core/string_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/base_opr.h"
#include "client/db/parse_paper.h"
#include "client/db/resource_tables.h"
#include "client/db/tbl_opr.h"
#include "platform/win/window.h"

namespace {

// Deletes the earlier copy and imports the folder of the paper with its resource row.
int ImportWithRow(const CString& dataFolder, const CString& folder, const CString& pubNo) {
  ResourceDetailRow row;
  CResourceDetailTable::getRowByPubNo(pubNo, &row, "", true, "");
  return CPaperUtil::ImportAPaper(dataFolder, folder, row.PaperName, ModuleNames::GetModuleNameByType(row.Type),
                                  row.Column, pubNo, true);
}

}  // namespace

int CPaperUtil::Unpack(const CString& pubNo, const CString& folder) {
  CString message;
  if (!CParsePaper::IsPlainName(pubNo)) {  // the number names folders and archives
    message.Format("Paper number is not a plain name: %s", pubNo.GetString());
    ReportFailure(Reports(), message, pubNo);
    return -1;
  }
  CString password;
  CString outer = AppPaths::GetPaperZipPath(pubNo);
  CheckTrailer(outer, password);
  CPathUtil::CreateDirectories(folder);
  int result = CZipUnzipUtil::Unzip(outer, folder, password);
  if (result != 0) {
    message.Format("Paper 1st unzip fail, errCode=%d", result);
    ReportFailure(Reports(), message, pubNo);
    return result;
  }
  VEK_LOG(LOG_INFO, "unzip success sFileName=%s", outer.GetString());
  CString inner = folder + "\\" + pubNo + ".zip";
  CheckTrailer(inner, password);  // an unrecognised trailer keeps the outer password
  CPathUtil::CreateDirectories(folder);
  if (!LocalFiles::FileExists(inner)) {
    message = "Paper 2nd Zip not exist";
    ReportFailure(Reports(), message, pubNo);
    return -1;
  }
  result = CZipUnzipUtil::Unzip(inner, folder, password);
  if (result != 0) {
    message.Format("Paper 2nd unzip fail, errCode=%d", result);
    ReportFailure(Reports(), message, pubNo);
    return result;
  }
  VEK_LOG(LOG_INFO, "unzip success sFileName=%s", inner.GetString());
  if (ImportWithRow(dataFolder_, folder, pubNo) != 0) {
    message = "ImportAPaper fail";
    ReportFailure(Reports(), message, pubNo);
    return -1;
  }
  VEK_LOG(LOG_INFO, "ImportAPaper success, sPaperPubNo=%s", pubNo.GetString());
  return 0;
}

int CPaperUtil::ImportAPaper(const CString& dataFolder, const CString& folder, const CString& paperName,
                             const CString& moduleName, const CString& column, const CString& paperPubNo,
                             bool deleteEarlier) {
  CBaseOpr::beginTrans();
  if (deleteEarlier) CTblOpr::deletePaper(paperPubNo);  // inside: a failed import keeps the paper
  CString name = CStringUtil::AnsiToUtf8Path(paperName);
  CString module = CStringUtil::AnsiToUtf8Path(moduleName);
  CString col = CStringUtil::AnsiToUtf8Path(column);
  CParsePaper parser;
  CString res = folder + "\\paper.res";
  if (LocalFiles::FileExists(res) && parser.ParseResFile(dataFolder, 0, res, name, module, col, paperPubNo) != 0) {
    CBaseOpr::rollbackTrans();
    return -1;
  }
  CString content = folder + "\\paper.Jason";
  if (LocalFiles::FileExists(content)) parser.ParseContentFile(content, paperPubNo);
  CString ctrl = folder + "\\paper.ctrl";
  if (LocalFiles::FileExists(ctrl)) parser.ParseCtrlFile(ctrl, paperPubNo);
  if (!CBaseOpr::commitTrans()) {
    VEK_LOG(LOG_ERROR, "ImportAPaper: paper %s was not stored", paperPubNo.GetString());
    return -1;
  }
  return 0;
}

int CPaperUtil::ImportFollowPaper(HWND window, const CString& dataFolder, const CString& paperPubNo,
                                  const EventReports* reports) {
  int status = -1;
  try {
    CString pprUrl, paperUrl, pprZip, paperZip;
    if (!CParsePaper::IsPlainName(paperPubNo)) {
      VEK_LOG(LOG_ERROR, "Paper number is not a plain name: %s", paperPubNo.GetString());
    } else if (CResourceDetailTable::GetFollowPPRAndPaperUrl(paperPubNo, pprUrl, paperUrl, pprZip, paperZip) != 0) {
      VEK_LOG(LOG_ERROR, "No follow-reading archives for paper %s", paperPubNo.GetString());
    } else {
      CString folder = dataFolder + "\\" + paperPubNo;
      CPathUtil::CreateDirectories(folder);
      CString password;
      CheckTrailer(paperZip, password);
      int paperResult = CZipUnzipUtil::Unzip(paperZip, folder, password);
      CheckTrailer(pprZip, password);
      int pprResult = CZipUnzipUtil::Unzip(pprZip, folder, password);
      if (paperResult == 0 && pprResult == 0) {
        if (ImportWithRow(dataFolder, folder, paperPubNo) != 0) {
          ReportFailure(reports, "ImportAPaper fail", paperPubNo);
        } else {
          VEK_LOG(LOG_INFO, "ImportAPaper success, sPaperPubNo=%s", paperPubNo.GetString());
          status = 0;
        }
      } else {
        VEK_LOG(LOG_ERROR, "Fail in unzip #follow, paper[%d], ppr[%d]", paperResult, pprResult);
      }
    }
  } catch (...) {
    status = -1;
    VEK_LOG(LOG_ERROR, "CException in unzip");
  }
  LogOutcome(paperPubNo, status);
  if (window != nullptr) PostMessage(window, WM_RELOAD_PAGE, 0, 0);
  // The download window closes with this result and its callers ask again on -2 ("解压失败"):
  // a paper that did not unpack or import is not reported as ready.
  return status == 0 ? 0 : -2;
}
