#pragma once
// The page-frame messages of the main window and the frame each opens: one row per message
// (1173..1312), each calling the window factory (FrameUtil) with what the row hands over. The
// rows are data: tests replace a row with their own opener and restore the table afterwards.
// A message without a row, or a row whose frame class has not landed, opens nothing (null).
#include <functional>

#include "client/core/main_wnd_records.h"
#include "platform/win/types.h"

namespace DuiLib {
class CWindowWnd;
}

// What a row receives: the copy of the request, the copy of the second record (1207, 1264,
// 1265; null for the others) and the raw lParam (a flag for 1187, 1196, 1253 and 1257).
using PageFrameOpener =
    std::function<DuiLib::CWindowWnd*(const MainWndMsgParam& request, const MainWndMsgExtra* extra, LPARAM lParam)>;

class PageFrameOpeners {
 public:
  // The row of the message, or an empty function when the message has none.
  static PageFrameOpener Find(UINT message);
  // Replaces (or, with an empty opener, removes) the row of a message.
  static void Set(UINT message, PageFrameOpener opener);
  // Back to the shipped table.
  static void Reset();
  // Whether the message's lParam is a MainWndMsgExtra (1207, 1264, 1265).
  static bool CarriesExtra(UINT message);
};
