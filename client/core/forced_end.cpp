// ForcedEnd: the client's forced end.
#include "client/core/forced_end.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "client/core/companion_programs.h"
#include "client/core/log.h"
#include "platform/base/mutex.h"

namespace {

std::atomic<void (*)()> g_beforeForcedEnd{nullptr};

}  // namespace

void ForcedEnd::SetBeforeForcedEnd(void (*check)()) { g_beforeForcedEnd.store(check); }

void ForcedEnd::ForceCloseProgram() {
  CompanionPrograms::StopHelperProcesses();
  VEK_LOG(LOG_INFO, "Force close program");
  // _exit runs neither atexit handlers nor static destructors, so the hook must be called before
  // it. The pointer is loaded once, so the one tested is the one called.
  if (void (*check)() = g_beforeForcedEnd.load()) check();
  ::_exit(0);
}
