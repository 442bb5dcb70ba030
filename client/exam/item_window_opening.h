#pragma once
// ItemWindowOpening: what an item window is opened with, in one record: the paper, the homework or
// mistake it belongs to and where it was opened from. The window's maker fills it from the
// opener's arguments (CCommonFrameWnd::SetOpening) before the window is created.
#include "platform/mfc/cstring.h"

struct ItemWindowOpening {
  CString paperName;
  CString pubNo;
  // "0": no homework.
  CString homeworkId = "0";
  CString followUpId;
  CString wrongbookDate;
  CString origin;
  int requestNumber = 0;
  // Opening mode 4 sets the wrong-book mode, 5 also the detail flag.
  bool wrongbookMode = false;
  bool wrongbookDetail = false;

  bool HasHomework() const { return !homeworkId.IsEmpty() && homeworkId != "0"; }
};
