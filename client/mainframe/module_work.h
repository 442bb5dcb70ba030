#pragma once
// Opening a module work (message 1177): what the main window turns a page request into.
#include <functional>

#include "platform/mfc/cstring.h"

// The start of the homework use-time keeper (the homework module's; tests record it).
struct ModuleWorkFeeds {
  static std::function<void(const CString& homeworkId, int a, int b)> startHomeworkTime;
  static void Reset();
};

// The practise-again decision for a module name and the homework's first column and completion
// (before the study-plan window is considered).
bool PractiseAgainFor(const CString& module, const CString& firstColumnId, double complete);
