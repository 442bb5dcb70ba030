#pragma once
// CCommonUtil: the client's shared static helpers, grouped by what they serve. Members whose work
// needs the local database are defined with the database code (client/db/common_util_db.cpp);
// the rest are defined in client/core/common_util.cpp.
#include <atomic>
#include <vector>

#include "platform/mfc/cstring.h"

// True when the text is neither empty nor "0" (homework ids, mistake ids: "0" means none).
bool IsNonZeroText(const CString& text);

// Process-wide default of the engine choice: 1 forces the online scoring route. Starts at 1;
// replaced by the service setting of the same name when the client settings are read.
extern std::atomic<int> pc_use_online_engine_def;

// One entry of the engine-score adjustment table.
struct EngineScoreAdjust {
  double rate = 1.0;
  double chg = 0.0;
};

class CCommonUtil {
 public:
  // ---------------------------------------------------------------------------------------
  // Engine choice and scoring settings
  // ---------------------------------------------------------------------------------------

  // The engine type name every scoring task carries: always "RidiruVI".
  static CString GetEngineType();
  // True for the online scoring route. Reads Config "Engine"/"Online"; a missing row, the
  // online default, or a local choice whose engine folder is missing give (and store) "1".
  // [database]
  static bool IsOnlineEngine();
  // The local engine folder "%s\engine\Pexa65_EN_Study_LMT" under the program folder.
  static CString GetLocalEnginePath();
  // score * rate + chg of the current resource's entry for the category (or its "def" entry),
  // limited to 0..5; below 0.00001 gives 0 without a log line.
  static double AdjustEngineScore(const CString& category, double score);
  // Membership in the loose-mode category list (exact comparison).
  static bool IsInStringList(const CString& category);
  // {"params":[{"score_pattern":"loose"}]} for a loose-mode category, else "strict".
  static CString GetScorePattern(const CString& category);
  // With the active resource's rate_scale non-zero, the score rounded up to the next eighth.
  // [database]
  static double RoundScoreUpToEighth(double score);
  // "historyscore_HW" while the homework flag is set or for a homework id, else "historyscore".
  static CString GetHistoryScoreTable(const CString& homeworkId);
  // "scoreforchoose_HW" / "scoreforchoose", decided as GetHistoryScoreTable.
  static CString GetChooseScoreTable(const CString& homeworkId);
  // Starts a detached wait (time-out / 500 rounds of 500 ms) for the homework's rows of the
  // active account to leave the upload queue, ending the loading window with 0 or -1.
  // Returns 1 at once. [database]
  static int WaitHomeworkUpload(const CString& homeworkId, int timeoutMs);

  // Process-wide settings of the scoring (written once during start-up).
  static void SetLooseModeList(const std::vector<CString>& categories);
  static std::vector<CString> GetLooseModeList();
  // The engine-score adjustment table: resource id -> category -> entry ("def" is the
  // resource's fallback). Empty unless a setting fills it.
  static void SetEngineScoreAdjust(const CString& resId, const CString& category, const EngineScoreAdjust& entry);
  static void ClearEngineScoreAdjust();

  // ---------------------------------------------------------------------------------------
  // Local paths and file titles
  // ---------------------------------------------------------------------------------------

  // The paper's package "%s\%s\%s.zip" (program folder, "\load", paper id).
  static CString GetPaperZipPath(const CString& paperId);
  // The text between the last "/" and the last "." (to the end when there is no later ".").
  static CString GetFileTitleFromUrl(const CString& url);
  // The program folder the paths above are built on (CPathUtil::GetAppDirectory, or the
  // folder a test set).
  static CString GetAppDirectory();
  // Test hook: the program folder of the paths above (empty: the real one).
  static void SetAppDirectoryForTest(const CString& folder);
};
