#include "client/server/homework_score_details.h"

#include <mutex>

namespace {
std::mutex g_lock;
HomeworkScoreDetails::Attempts& Store() {
  static HomeworkScoreDetails::Attempts attempts;
  return attempts;
}
}  // namespace

void HomeworkScoreDetails::Clear() {
  std::lock_guard<std::mutex> lock(g_lock);
  Store().clear();
}

void HomeworkScoreDetails::Set(Attempts attempts) {
  std::lock_guard<std::mutex> lock(g_lock);
  Store() = std::move(attempts);
}

HomeworkScoreDetails::Attempts HomeworkScoreDetails::Get() {
  std::lock_guard<std::mutex> lock(g_lock);
  return Store();
}
