/*
 * Runs one score synchronisation as a self-deleting job; without network both score calls are
 * skipped and the loading window gets 0.
 */
#include "client/core/sync_score_thread.h"

#include "client/core/log.h"

int CSyncScoreThread::Execute() {
  VEK_LOG(LOG_INFO, "CSyncScoreThread::Execute() >>>");
  const JobServices& services = services_;
  int result = 0;
  if (services.requests.isNetworkAvailable && services.requests.isNetworkAvailable()) {
    if (services.scores.syncPaperScores) result = services.scores.syncPaperScores(first_, second_);
    if (services.scores.setMarkType) services.scores.setMarkType(first_);
  }
  VEK_LOG(LOG_INFO, "CSyncScoreThread::Execute() <<<");
  openers_.CloseLoading(result);
  // Comes after CloseLoading, since openers_ goes with the object.
  delete this;
  return 1;
}
