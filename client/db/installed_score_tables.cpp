/*
 * Holds one process-wide atomic pointer to a flag the caller owns, so the pointer and flag are
 * each read atomically.
 */
#include "client/db/installed_score_tables.h"

namespace {

std::atomic<const std::atomic<bool>*> g_installed{nullptr};

}  // namespace

namespace InstalledScoreTables {

void Install(const std::atomic<bool>* homeworkTables) { g_installed.store(homeworkTables); }

bool HomeworkTables() {
  const std::atomic<bool>* installed = g_installed.load();
  return installed != nullptr && installed->load();
}

}  // namespace InstalledScoreTables
