#pragma once
// ControlDisplay: the display helpers that work on the window kit's controls and frames: star
// icons, score labels, homework read counts, text measuring, full screen, the running window and
// the screen capture (control_display.cpp).
#include "client/core/bitmap_file.h"
#include "platform/mfc/cstring.h"
#include "platform/win/types.h"

namespace DuiLib {
class CControlUI;
class CPaintManagerUI;
}  // namespace DuiLib

namespace ControlDisplay {

// The size of a text in one of the window's fonts; 0 x 0 without a text or paint manager.
SIZE MeasureText(DuiLib::CPaintManagerUI* pm, const char* text, int fontIndex);
// Sets a label's fixed width to its text's width plus the left and right text padding.
void FitLabelWidth(DuiLib::CControlUI* control, DuiLib::CPaintManagerUI* pm);
// The text of the first selected option of the group; empty when none is selected.
CString GetSelectedOptionText(DuiLib::CPaintManagerUI* pm, const CString& groupName);
// The first visible window of the client's known titles (in their order) is restored and
// made the foreground window; false when there is none.
bool BringRunningWindowToFront();
// The desktop as the client shows it: the visible frames whose paint managers are registered
// below, drawn by the window kit's renderer at their window positions (later registrations
// on top) over black. There is no desktop to grab.
BitmapFile::CaptureBitmap CaptureScreen();
// Frames the screen capture shows; the window factory adds each frame it creates and removes
// it before the frame is destroyed.
void AddCaptureFrame(DuiLib::CPaintManagerUI* pm);
void RemoveCaptureFrame(DuiLib::CPaintManagerUI* pm);
// Star images of the container's first five children: on, half or off for a score 0..100.
void SetStarIcons(DuiLib::CControlUI* container, double score);
// "{f 4}{c colour}score{/c} {c #666666}/ full分{/c}{/f}"; with usePercentage the percentage
// out of 100.
void SetScoreLabel(DuiLib::CControlUI* label, double score, double fullScore, double percentage,
                   bool usePercentage);
// For a reading homework (module "4" or "9") that must be read more than once: how many
// readings are required and done (or which one is current). [database]
void ShowHomeworkReadCount(DuiLib::CControlUI* label, const CString& homeworkId, bool doneFlag1,
                           bool doneFlag2);
// Moves the window to the screen's origin, gives it the screen's size and shows it.
void SetFullScreen(HWND window);

}  // namespace ControlDisplay
