#pragma once
// StepCountDown: the count-down of a step window's current step on timer 1005: the seconds left
// on the status line and whether the timer runs for it (CStepItemFrameWnd::StartCountDown,
// TickCountDown).
struct StepCountDown {
  int remaining = 0;
  bool counting = false;
};
