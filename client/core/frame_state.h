#pragma once
// FrameState: the values the window openers keep between windows. The loading-score window is
// the last one made, kept after it closed. (The page rectangle, where the page windows open, is
// the run's main window record's: MainWindowRecord::PageRect, noted through the openers.)
#include <atomic>

#include "platform/win/types.h"

struct FrameState {
  // Remembers a window that exists as the current top window (currentWindow); any other handle
  // is ignored.
  static void SetCurrentWindow(HWND window);
  static std::atomic<HWND> loadingScoreWnd;
  static std::atomic<bool> homeworkLaunched;    // ShowHomeworkFail shows nothing while clear
  static std::atomic<bool> skipHomeworkTiming;  // consumed by OpenHomeworkById
  // Set when a homework is opened to look at its last result; a work-item click clears it.
  static std::atomic<bool> homeworkResultView;
  // Set when the student practises a finished work again.
  static std::atomic<bool> practiseAgain;
  // The window the student works in now (SetCurrentWindow), or null.
  static std::atomic<HWND> currentWindow;
};
