#include "client/core/installed_study_context.h"

#include <atomic>

namespace {

std::atomic<CStudyContext*> installed{nullptr};

CStudyContext& Empty() {
  static CStudyContext* empty = new CStudyContext();  // read after the run's is gone at the end
  return *empty;
}

}  // namespace

namespace InstalledStudyContext {

void Install(CStudyContext* context) { installed.store(context); }

CStudyContext& Current() {
  CStudyContext* context = installed.load();
  return context != nullptr ? *context : Empty();
}

}  // namespace InstalledStudyContext
