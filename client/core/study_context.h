#pragma once
// The study context: what the student is studying now. Only the current resource id lives here
// yet (the resource whose tree the pages query); the pages that own the rest of the context
// extend this class.
#include <mutex>

#include "platform/mfc/cstring.h"

class CStudyContext {
 public:
  // The one context, built on first use (thread-safe) and kept until the process ends.
  static CStudyContext* GetInstance();

  // A copy of the current resource id; empty when none was chosen.
  CString GetCurrentValue() const;
  void SetCurrentValue(const CString& resId);

 private:
  CStudyContext() = default;
  mutable std::mutex lock_;
  CString current_;
};
