#pragma once
// CTblOpr: operations that span several tables or sit beside the table classes, grouped by the
// tables they serve. All static, without state; statements run through CBaseOpr.
#include <vector>

#include "client/db/paper_tables.h"
#include "platform/mfc/cstring.h"

class CTblOpr {
 public:
  // ---------------------------------------------------------------------------------------
  // Paper removal and clearing of the user's data
  // ---------------------------------------------------------------------------------------

  // Removes the paper of the publish number and its rows of item, itemctrl, paper, paperctrl,
  // Section, SecType, Word, ScoreForChoose(_HW), HistoryScore(_HW) and LastAccess, in that
  // order, in one transaction (committed also when no paper was found). Returns 0.
  static int deletePaper(const CString& paperPublishNo);
  // Empties HistoryScore, HistoryScore_HW, LastAccess, lastselectmode, lastSelectCol and
  // WordPracHist.
  static void clearUserScores();
  static void clearUploadQueue();
  static void clearMarkLog();
  // Empties rw_info, rw_ques, rw_comb, rw_result and rw_result_sub; the last change result.
  static int clearReadWriteTables();
  // Per section type of the paper, in ascending SecTypeID: its sub-items and the (truncated)
  // sum of its sections' full scores counted once per sub-item. Returns the records added.
  static int getSectionTypeTotals(const CString& paperPublishNo, std::vector<SecTypeTotal>& out);

  // ---------------------------------------------------------------------------------------
  // Operation journal
  // ---------------------------------------------------------------------------------------

  // RecordTime of the latest UserOper row of the action; empty when never recorded.
  static CString getLastOperTime(const CString& action);

  // ---------------------------------------------------------------------------------------
  // Small paper-side tables
  // ---------------------------------------------------------------------------------------

  // The recorded MD5 of the paper's package; empty when none.
  static CString getFileMD5(const CString& paperPublishNo);
};
