#pragma once
// The kit's test query: how a test that drives a program of the suite from outside, with real
// input on the desktop, finds the program's controls. It is off unless the environment variable
// VEK_KIT_QUERY names a file. Then the registered message "VekKitQuery", sent to any frame window
// of the program (from another process: a published, titled frame), makes the frame's thread
// write that file anew with every visible frame of the thread and its visible controls, with
// their rectangles on the screen, and answers the number of frames written (0 while off, or
// when the file cannot be written).
//
// The report (UTF-8, one record per line, fields separated by tabs; "\\", tab and line breaks in
// a field written as "\\\\", "\\t", "\\n", "\\r"):
//   frame   <hwnd> <window class> <title> <left> <top> <right> <bottom>
//           (the frame's client area on the screen)
//   control <depth> <class> <name> <left> <top> <right> <bottom> <flags> <text> <image>
//           (on the screen; flags: "d" disabled, "s" selected (options, list rows), "f" focused,
//           "-" for none; depth 0 is the frame's root; image: the background picture, "" for none)
// Controls follow their frame in tree order, a parent before its children; a control is listed
// only when it and all its ancestors are visible. The message boxes the thread shows on the
// desktop follow as frames of the class "#32770" (the frame's handle is the box's owner, its
// title the caption): a control "Static" named "text" with the box's text, then a "Button" per
// answer, named "ok", "cancel", "yes" or "no", its label as its text.
#include <string>

#include "platform/dui/base.h"

namespace DuiLib {

// The query's message number; 0 while the query is off.
VEK_EXPORT UINT KitQueryMessage();
// Writes the report of the calling thread's visible frames to `path` (a temporary file renamed
// into place, so a reader never sees half a report); the number of frames, -1 when the file
// could not be written.
VEK_EXPORT int WriteKitReport(const std::string& path);
// The report's text for the calling thread's visible frames.
VEK_EXPORT std::string KitReport(int* frames = nullptr);
// Answers the query when uMsg is its message (the frames' window procedure asks first).
VEK_EXPORT bool HandleKitQuery(UINT uMsg, LRESULT* result);

}  // namespace DuiLib
