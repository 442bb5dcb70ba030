#include "client/core/homework_time.h"

#include <utility>

CHomeworkTime* CHomeworkTime::Instance() {
  static CHomeworkTime* instance = new CHomeworkTime();  // lives until the process ends
  return instance;
}

int CHomeworkTime::GetCostNow(const CString& homeworkId) {
  std::function<int(const CString&)> source;
  {
    std::lock_guard<std::mutex> lock(lock_);
    source = source_;
  }
  return source ? source(homeworkId) : 0;
}

void CHomeworkTime::SetCostSource(std::function<int(const CString&)> source) {
  std::lock_guard<std::mutex> lock(lock_);
  source_ = std::move(source);
}

void CHomeworkTime::SetEnd(const CString& homeworkId, bool reset, bool updateLastUse, bool final) {
  EndSink sink;
  {
    std::lock_guard<std::mutex> lock(lock_);
    sink = endSink_;
  }
  if (sink) sink(homeworkId, reset, updateLastUse, final);
}

void CHomeworkTime::SetEndSink(EndSink sink) {
  std::lock_guard<std::mutex> lock(lock_);
  endSink_ = std::move(sink);
}
