#pragma once
// LocalImport: the import of paper packages from disk: the zip files chosen (1212, the drop-down
// menu's import entry) are handed to the import job on the pool, and the job's steps (1213) drive
// the progress window and the result. One import at a time (UI thread only).
#include "client/core/window_openers_front.h"
#include "platform/win/types.h"

struct JobServices;

class LocalImport {
 public:
  // The run's services the import job gets (they outlive the part) and the openers of the
  // progress window and the result.
  LocalImport(const JobServices& services, const WindowOpeners& openers) : services_(services), openers_(openers) {}
  // The file dialog over the owner, then the job (nothing when none is chosen).
  void Choose(HWND owner);
  // 1213: wParam the step (a heap character array the job made), lParam its value; the payloads
  // are freed on every path. The result's notice goes over the owner.
  void OnProgress(HWND owner, WPARAM wParam, LPARAM lParam);

 private:
  const JobServices& services_;
  const WindowOpeners openers_;
  // The paper count the import announced and its progress window.
  int paperCount_ = 0;
  HWND progress_ = nullptr;
};
