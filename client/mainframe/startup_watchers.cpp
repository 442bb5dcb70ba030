// The engine watchdog and the updater watch.
#include "client/mainframe/startup_watchers.h"

#include "client/core/companion_programs.h"
#include "client/core/event_reports.h"
#include "client/core/log.h"
#include "client/core/window_messages.h"
#include "client/mainframe/update_launch.h"
#include "platform/win/process.h"
#include "platform/win/window.h"

namespace {

constexpr DWORD kUpdaterWaitMs = 30000;
// The watch looks at the exiting flag and its own stop at least this often.
constexpr DWORD kWatchSliceMs = 200;

}  // namespace

bool StartupWatchers::ShouldStop() const { return stop_.load() || exiting_.load(); }

void StartupWatchers::Start(HWND window) {
  // A continuation run again (after the identity pages) finds the watchers already running.
  if (started_) return;
  started_ = true;
  jobs_.Run([reports = reports_] {
    try {
      if (!CompanionPrograms::IsEngineAlive_byProcessName() && reports != nullptr) {
        reports->TrackEvent("Event_Engine_Crash", "", "", "", "");
      }
    } catch (...) {
      VEK_LOG(LOG_ERROR, "Get IsEngineAlive_byProcessName Fail");
    }
  });
  jobs_.Run([this, window] {
    while (!ShouldStop()) {
      const SharedUpdateState state;
      ::PostMessage(window, WM_UPDATE_DOT, static_cast<WPARAM>(state.newUpdateId), 0);
      if (!state.Exists()) return;
      // The updater's process for up to 30 s, in slices so that the exit is not held up. A
      // state whose process is already gone is looked at again only after the full wait.
      const bool alive = state.updatePid > 0 && state.updatePid <= 0xFFFFFFFFLL &&
                         win::IsProcessAlive(static_cast<DWORD>(state.updatePid));
      for (DWORD waited = 0; waited < kUpdaterWaitMs && !ShouldStop(); waited += kWatchSliceMs) {
        if (alive) {
          if (win::WaitForProcessExit(static_cast<DWORD>(state.updatePid), kWatchSliceMs)) break;
        } else {
          updater::sleep(kWatchSliceMs);
        }
      }
      if (!::IsWindow(window)) return;
    }
  });
}

void StartupWatchers::Stop() {
  stop_.store(true);
  jobs_.Stop(win::WorkerPool::kForever);
}
