#pragma once
// Opening a module work (message 1177): what the main window turns a page request into.
#include <functional>

#include "platform/mfc/cstring.h"

class CWndController;

// What the homework feature supplies: the start of the homework use-time keeper and the current
// homework id of its page controller (tests record them).
struct ModuleWorkFeeds {
  static std::function<void(const CString& homeworkId, int a, int b)> startHomeworkTime;
  static std::function<void(CWndController* homeworkController, const CString& homeworkId)> setCurrentHomework;
  static void Reset();
};

// The practise-again decision for a module name and the homework's first column and completion
// (before the study-plan window is considered).
bool PractiseAgainFor(const CString& module, const CString& firstColumnId, double complete);
