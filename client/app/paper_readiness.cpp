#include "client/app/paper_readiness.h"

#include "client/db/tbl_opr.h"
#include "platform/base/mutex.h"

namespace {
vek::Mutex g_lock;
PaperReadiness::Check g_package;
PaperReadiness::Check g_folder;
PaperReadiness::Rate g_rate GUARDED_BY(g_lock);

bool Ask(const PaperReadiness::Check& check, const std::string& paperId) {
  PaperReadiness::Check copy;
  {
    vek::MutexLock lock(g_lock);
    copy = check;
  }
  return copy ? copy(paperId) : true;
}
}  // namespace

void PaperReadiness::Install(Check packageMissing, Check folderMissing) {
  vek::MutexLock lock(g_lock);
  g_package = std::move(packageMissing);
  g_folder = std::move(folderMissing);
}

bool PaperReadiness::PackageMissing(const std::string& paperId) { return Ask(g_package, paperId); }
bool PaperReadiness::FolderMissing(const std::string& paperId) { return Ask(g_folder, paperId); }

void PaperReadiness::InstallRate(Rate rate) {
  vek::MutexLock lock(g_lock);
  g_rate = std::move(rate);
}

double PaperReadiness::AnsweredRate(const std::string& paperId, const std::string& homeworkId, bool homeworkTables) {
  Rate rate;
  {
    vek::MutexLock lock(g_lock);
    rate = g_rate;
  }
  return rate ? rate(paperId, homeworkId)
              : CTblOpr::getCompleteRate(paperId.c_str(), homeworkId.c_str(), homeworkTables);
}
