#pragma once
// FrameState: the values the window openers keep between windows. The page rectangle is where
// the page windows open (the caller fills it first); the loading-score window is the last one
// made, kept after it closed.
#include <atomic>

#include "platform/win/types.h"

struct FrameState {
  static void SetPageRect(const RECT& rect);
  static RECT PageRect();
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
