#pragma once
// The release run when the student leaves the client, from the main window's exit or from the
// login window: a pool job that runs the release its poster hands it (the run's services'
// JobServices::release, which the start-up fills over the context: VekGlobal::ReleaseInstance)
// while a busy window keeps the UI thread's messages moving.
//
// The busy window exists before the job is posted, and the job closes exactly that window (by
// its handle) when the release is done. After 20 s on the platform's clock the busy window
// closes anyway and the caller goes on while the release may still run. A job the pool refuses
// runs on a thread of its own, so the release is never skipped.
#include <functional>

#include "client/core/thread_pool.h"
#include "client/core/window_openers_front.h"
#include "platform/win/types.h"

class CReleaseResThread final : public ThreadRequest {
 public:
  // Logs "PostRequest(CReleaseResThread)", posts the job of the release and runs the busy window
  // modally over this process's login window ("NorvLoginWnd") when one exists, else over
  // `fallbackParent`. Returns the busy window's result; without a window maker the release runs
  // here. The busy window is the openers' loading window. No release handed: returns 0 at once.
  static int PostAndWait(HWND fallbackParent, const WindowOpeners& openers, const std::function<void()>& release);
  // The release, the request marked finished, the busy window closed; deletes the job. 1.
  int Execute() override;

  // How long the busy window waits for the release (platform clock).
  static constexpr DWORD kLimitMs = 20000;

 private:
  CReleaseResThread(std::function<void()> release, HWND busy) : release_(std::move(release)), busy_(busy) {}
  std::function<void()> release_;
  HWND busy_;
};
