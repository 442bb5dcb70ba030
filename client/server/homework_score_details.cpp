#include "client/server/homework_score_details.h"
#include "platform/base/mutex.h"


namespace {
vek::Mutex g_lock;
HomeworkScoreDetails::Attempts& Store() REQUIRES(g_lock) {
  static HomeworkScoreDetails::Attempts attempts;
  return attempts;
}
}  // namespace

void HomeworkScoreDetails::Clear() {
  vek::MutexLock lock(g_lock);
  Store().clear();
}

void HomeworkScoreDetails::Set(Attempts attempts) {
  vek::MutexLock lock(g_lock);
  Store() = std::move(attempts);
}

HomeworkScoreDetails::Attempts HomeworkScoreDetails::Get() {
  vek::MutexLock lock(g_lock);
  return Store();
}
