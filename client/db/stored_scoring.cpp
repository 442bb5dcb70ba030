// StoredScoring: the members of the engine choice and scoring settings that read the local
// database: the stored engine choice, the active resource's score rounding and the wait on a
// homework's uploads.
#include "client/core/engine_choice.h"
#include "client/core/scoring_settings_record.h"
#include "client/db/stored_scoring.h"

#include <chrono>
#include <thread>

#include "client/core/log.h"
#include "client/db/upload_tables.h"
#include "client/db/user_tables.h"
#include "platform/win/file.h"
#include "platform/win/job_executor.h"

// Three sources are weighed in turn: the online default, the stored value and the engine folder on
// disk.
bool StoredScoring::IsOnlineEngine(const ScoringSettingsRecord* scoring) {
  CString value;
  int rows = CConfigTable::GetValue("Engine", "Online", value);
  const int onlineDefault = scoring != nullptr ? scoring->OnlineEngineDefault() : 1;
  // A default of 1 overrides a stored local choice and replaces it with "1"; the stored value
  // counts only with another default.
  if (onlineDefault == 1 || rows == 0) {
    CConfigTable::SetValueNow("Engine", "Online", "1");
    return true;
  }
  if (value == "1") return true;
  CString enginePath = EngineChoice::GetLocalEnginePath();
  // A local choice holds only while its folder exists. As "1" is then stored, the folder coming
  // back does not restore the local engine.
  if (win::IsDirectory(enginePath.str())) return false;
  VEK_LOG(LOG_ERROR, "engine path not exists, [%s]", enginePath.GetString());
  CConfigTable::SetValueNow("Engine", "Online", "1");
  return true;
}

double StoredScoring::RoundScoreUpToEighth(double score, int rateScale) {
  if (rateScale == 0) return score;
  if (score < 0.00001) return 0;
  // Works in whole thousandths, where an eighth is 125. Adding just over half a thousandth before
  // the cut rounds to the nearest one: 3.2504 becomes 3250 and gives 3.25, while 3.3 becomes 3300,
  // leaves a remainder of 50 and gives 3375, or 3.375.
  long long n = static_cast<long long>((score + 0.0005001) * 1000);
  if (n % 125 == 0) return n / 1000.0;
  return (n - (n % 125) + 125) / 1000.0;
}

int StoredScoring::WaitHomeworkUpload(const CString& homeworkId, const CString& account, int timeoutMs,
                                      const WindowOpeners& openers) {
  // Only whole rounds count: 1700 ms gives 3, and less than 500 ms gives none, so the job reports
  // -1 without asking the queue.
  int rounds = timeoutMs / 500;
  // The job runs on after this call has returned, so it holds copies and no references to the
  // caller's arguments.
  win::JobExecutor::Program().Run([homeworkId, account, rounds, openers]() mutable {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (rounds > 0) {
      if (CRecDataForUpload::countPending(account, homeworkId, true) == 0) {
        openers.CloseLoading(0);
        return;
      }
      --rounds;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    VEK_LOG(LOG_ERROR, "Fail to upload score, homeworkid=%s", homeworkId.GetString());
    openers.CloseLoading(-1);
  });
  return 1;
}
