#pragma once
// CTblOpr: operations that span several tables or sit beside the table classes, grouped by the
// tables they serve. All static, without state; statements run through CBaseOpr.
#include <vector>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "client/db/paper_items.h"
#include "client/db/paper_tables.h"
#include "client/db/resource_tables.h"
#include "client/db/word_table.h"
#include "platform/mfc/cstring.h"

struct HomeworkContext;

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
  // WordPracHist, and takes the answers out of ScoreForChoose(_HW) (choice, score and the copy
  // flag), leaving their paper rows and full scores: what one student did is not the next one's.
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
  // The sub-items (Item rows of kind "subitem") of the paper of the publish number; 0 without one.
  static int getSubItemCount(const CString& paperPublishNo);
  // ---------------------------------------------------------------------------------------
  // Scores: history, completion and points, choice copies (tbl_opr_scores.cpp). The statements
  // that name no homework, here and in the score history queries, read and write the score tables
  // in use their caller hands as the last parameter (homeworkTables: the homework's "_HW" ones).
  // ---------------------------------------------------------------------------------------

  // Stores the row; outside homework (and not for "Follow" or with skip) updates the completion.
  // 0, or CBaseOpr::kFailed (-9999) when the database refused the row (nothing stored, the
  // completion left as it was).
  static int saveItemScore(const HistoryScoreRow& row, CString moduleName, bool skip, bool homeworkTables);
  static int updateCompleteRate(int paperId, CString homeworkId, bool homeworkTables);
  // Completion percentage of the paper over the tables in use; 0 when nothing is counted.
  static double getCompleteRate(CString paperPublishNo, CString homeworkId, bool homeworkTables);
  // The paper's progress as this machine stored it outside homework (the completion and the
  // points updateCompleteRate writes), read from the current user's score history; false (the
  // values untouched) when the paper or any stored score of it is missing here.
  static bool readStoredProgress(const CString& paperPublishNo, double& point, double& totalPoint, double& avgPoint,
                                 double& completeRate, bool homeworkTables);
  static void updatePaperPoints(CString paperPublishNo, CString homeworkId, double point, double totalPoint,
                                double avgPoint, int complete, bool pass);
  // Copies the updated choice rows' sums into the score history, in one transaction; a row the
  // database refuses undoes it whole (the rows keep their updated flags for the next copy).
  static void syncChooseToHistory(CString homeworkId, bool homeworkTables);
  static int getChooseScore(int secId, std::vector<CString>& out, bool homeworkTables);
  static int getChooseScore(CString paperPublishNo, std::vector<CString>& out, bool homeworkTables);
  static int clearPaperScores(int paperId, CString homeworkId, bool homeworkTables);
  static int clearPaperScoresByPubNo(CString paperPublishNo, CString homeworkId, bool homeworkTables);
  static int resetSectionChoices(int secId, bool homeworkTables);
  // kind "record" or "xml" (exact); any other kind changes nothing and gives 0.
  static int setFileDownloaded(CString localPath, int itemId, CString kind, bool homeworkTables);
  static int saveWordList(int itemId, CString wordList, bool homeworkTables);
  static int saveItemSubScores(int itemId, double integrity, double fluency, double accuracy, double rawEngineScore,
                               bool homeworkTables);

  // ---------------------------------------------------------------------------------------
  // Small paper-side tables (tbl_opr_paperside.cpp)
  // ---------------------------------------------------------------------------------------

  static int insertFileMD5(CString paperPublishNo, CString md5);
  static int updateFileMD5(CString paperPublishNo, CString md5);
  static void saveSpecMarkType(CString paperPublishNo, CString itemPubId, CString entityId, int order,
                               CString markType);
  static CString getSpecMarkType(CString paperPublishNo, int itemId);
  // Delete and insert in one transaction: a failed insert keeps the old row.
  static void saveLastAccess(int paperId, int secId, int itemId, CString homeworkId);
  static int getLastAccessItem(int paperId, CString homeworkId);
  static int getLastSelectMode(CString paperPublishNo, CString homeworkId);
  static int saveLastSelectMode(CString paperPublishNo, int mode, CString homeworkId);
  static CString getLastSelectCol(CString type);
  static void saveLastSelectCol(CString type, CString column);
  static int savePprRes(const std::vector<SixFieldRow>& rows);
  static int savePprResMtl(const std::vector<SixFieldRow>& rows);
  static int getPaperItemPubNos(CString paperPublishNo, std::vector<SixFieldRow>& out);
  // Empty and a mark-log row when no resource id is stored (its memo carries the version: the
  // build's, of the run's configuration the caller is handed).
  static CString getPprResIdByEntity(CString setId, CString entityId, int order, const std::string& version);
  static CString getPprResId(CString setId, CString key, const std::string& version);
  static CString getPprMarkTypeByEntity(CString setId, CString entityId, int order);
  static CString getPprMarkType(CString setId, CString key);
  static CString getPprResIdByMaterial(CString materialId, const std::string& version);
  static CString getPprMarkTypeByMaterial(CString materialId);
  static int getSetColumnAvgPoints(std::map<CString, double>& out);
  static int getSetColumnCompletes(std::map<CString, double>& out);
  static bool hasNewPaperInUnit(CString paperPublishNo);
  static CString getResourceListID(CString resId);

  // ---------------------------------------------------------------------------------------
  // Paper item lists and structure queries (tbl_opr_items.cpp)
  // ---------------------------------------------------------------------------------------

  static int getPaperItems(CString paperPublishNo, std::vector<PaperItemRow>& out, int firstSecId);
  // The items with their scores from the history table in use (homeworkTables: the homework's).
  static int getPaperItemsWithScores(CString paperPublishNo, std::vector<PaperItemRow>& out, bool homeworkTables);
  static PaperItemMap groupItemsBySection(std::vector<PaperItemRow> rows);
  static PaperItemMap groupItemsByItemID(std::vector<PaperItemRow> rows);
  // The rows grouped by section id (sections in ascending id, rows in their order within each);
  // no query. Returns the number of sections.
  static int getSectionTypeList(PaperItemMap& out, const std::vector<PaperItemRow>& rows);
  // The number of play-control rows of the section's items (0: none).
  static int getSectionControlCount(int paperId, int secId);
  static int getPaperWords(CString paperPublishNo, std::vector<std::shared_ptr<WordRow>>& out);
  static CString getWordContent(int paperId, int secId, int itemId);
  static CString getItemCategory(int itemId);
  static int getItemIDByPubID(CString paperPublishNo, CString itemPubId, int& out);
  static int getPubNoBySec(int secId, CString& out);
  static int getItemPubNo(int secId, int itemId, CString& out);
  static int getSectionOrder(int secId);
  // SecTypeID of the section (0 when none).
  static int getSectionTypeID(int secId);
  static int getItemIDsOfSection(int secId, std::vector<int>& out);
  static int getPaperLev1Name(CString paperPublishNo, CString& out);
  static CString getPaperPubNoByItemID(int itemId);
  static int getSubitemCount(CString paperPublishNo);
  static bool isPaperMissing(CString paperPublishNo);
  static bool hasScoredSubitems(int secId);
  static bool isMinUnitTwo(CString paperPublishNo);
  static std::vector<CString> getPaperEntityIDs(CString paperPublishNo);
  // The type and file name of the item's last audio or video step with a file name.
  static bool getItemMediaFile(CString itemPubId, CString& fileName, CString& playType);
  static int getItemAudioPlayTime(int itemId);
  static bool hasRecordControl(CString itemPubId);
  static int getPaperRowByPubNo(const CString& publishNo, PaperRow& out);

  // ---------------------------------------------------------------------------------------
  // Score history queries (tbl_opr_history.cpp)
  // ---------------------------------------------------------------------------------------

  static int getRecordFiles(CString paperPublishNo, CString itemPubId, CString& recordFile, CString& lev1Name,
                            bool homeworkTables);
  static int getRecordFileBySec(int secId, CString& out, bool homeworkTables);
  static bool hasHistoryScores(CString paperPublishNo, bool homeworkTables);
  static int getSectionTotal(int paperId, int secId, double& total, bool homeworkTables);
  static int getSectionScoreTotals(int paperId, int secId, double& total, double& maxTotal, bool homeworkTables);
  static int getItemScore(int paperId, int secId, int itemId, double& score, double& maxScore, bool homeworkTables);
  // The item's stored dimension scores in the score table of the homework id; 1 when the item
  // has a row, else 0 with every value 0.
  static int loadItemHistory(CString homeworkId, int itemId, double& integrity, double& fluency, double& accuracy,
                             double& standardScore, bool homeworkTables);
  static int getScoredItemIDBySec(int secId, int& itemId, bool homeworkTables);
  static int getDownloadXMLFile(int itemId, std::vector<CString>& out, bool homeworkTables);
  static int getDownloadRecordFile(int itemId, std::vector<CString>& out, bool homeworkTables);
  static int getDownloadRecordFiles(int secId, std::vector<CString>& out, bool homeworkTables);
  static int getSectionScoreList(int secId, std::vector<CString>& out, bool homeworkTables);
  // The section's score entries with each item's share of the section: "%s_%s" of paper publish
  // number and item publish id, then (0x01-separated) score ÷ full × 100 ÷ n, full ÷ n × 100
  // ("%.2lf" each; 0 for a full mark of 0) and the colour flag, n the number of score rows of the
  // section's items. The number of entries.
  static int getSectionScoreEntries(int secId, std::vector<CString>& out, bool homeworkTables);
  static int getSectionScoreListIfScored(int secId, std::vector<CString>& out, bool homeworkTables);
  static int getItemScoreList(int secId, int itemId, std::vector<CString>& out, bool homeworkTables);
  static int getSectionTypeProgress(int secTypeId, int& itemCount, int& answeredCount, double& rate,
                                    bool homeworkTables);
  static int getNextUnansweredItemID(CString paperPublishNo, bool homeworkTables);
  static int getNextUnansweredSecID(CString paperPublishNo, bool homeworkTables);
  static bool isSectionComplete(int paperId, int secId, bool homeworkTables);
  static std::vector<CString> getWeakItems(CString paperPublishNo, bool homework);
  static int getPaperHistoryRows(CString paperPublishNo, CString homeworkId, std::vector<HistoryScoreRow>& out);

  // ---------------------------------------------------------------------------------------
  // Homework list queries (tbl_opr_homework.cpp)
  // ---------------------------------------------------------------------------------------

  // The homework of the page the list's load published (the run's page in view, HomeworkContext,
  // read under its lock) as resource rows. While the run's service-time anchor (RunState::
  // serviceTimeAnchor) is 0 and the page has homework, the service clock handed (none: not asked)
  // sets it: to the service's date, or to the local time now for an unreadable reply; a request
  // that failed leaves it 0, asked again the next time.
  static int getHomeworkResourceRows(std::vector<ResourceDetailRow>& out, const HomeworkContext& page,
                                     std::atomic<std::int64_t>& serviceTimeAnchor,
                                     const std::function<int(std::int64_t& date, std::int64_t& stamp)>& serverTime);
  // The homework of the account (its rows' user name) still open (status 0).
  static int getOpenHomeworkCount(const CString& account);
  static CString getHomeworkSetID(CString homeworkId);
  static CString getEssayID(CString homeworkId);
  static bool getHomeworkExam(CString homeworkId);
  static void updateHomeworkCompleteCount(CString homeworkId, int completeCount, int pass);
  static bool isFirstColumn103(CString homeworkId);
  static bool isParentFirstColumn112(CString homeworkId);
  static CString getHomeworkSeqId(CString paperPublishNo);
  static std::int64_t getHomeworkLastAnswerTime(CString homeworkId);
};
