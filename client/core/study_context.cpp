#include "client/core/study_context.h"

CStudyContext* CStudyContext::GetInstance() {
  static CStudyContext* instance = new CStudyContext();  // lives until the process ends
  return instance;
}

CString CStudyContext::GetCurrentValue() const {
  std::lock_guard<std::mutex> lock(lock_);
  return current_;
}

void CStudyContext::SetCurrentValue(const CString& resId) {
  std::lock_guard<std::mutex> lock(lock_);
  current_ = resId;
}
