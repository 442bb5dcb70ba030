#pragma once
// WindowLookup: the client's windows found by their title or class, the window under the
// cursor, and the calling thread's cursor.
#include "platform/win/types.h"

namespace WindowLookup {

// The first window titled product name + "-同步练习", "-专项训练", "-练习模式", "-模考模式".
HWND FindPracticeWindow();
bool IsStudyPlanOpen();   // a window of class "StudyPlanFrame"
bool IsZxxlDetailOpen();  // a window of class "ZxxlDetailFrame"
bool IsWindowClassPresent(const char* windowClass);
HWND GetWindowUnderCursor();
void SetWaitCursor();
void SetArrowCursor();

}  // namespace WindowLookup
