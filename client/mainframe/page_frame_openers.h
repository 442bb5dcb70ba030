#pragma once
// The page-frame messages of the main window, in one table: one row per message (1173..1312)
// with whether the main window forwards it to its page controller, what its lParam carries and
// the frame it opens (a call of the window openers the caller hands, with what the row hands over).
// The main window's message table takes its forwarded messages from these rows, so the two
// cannot drift apart. The openers are data: tests replace a row's opener with their own and
// restore the table afterwards. A message without a row, or a row whose frame class has not
// landed, opens nothing (null).
#include <functional>
#include <span>

#include "client/core/main_wnd_records.h"
#include "client/core/window_openers_front.h"
#include "platform/win/types.h"

namespace DuiLib {
class CWindowWnd;
}

// What an opener receives: the copy of the request, the copy of the second record (rows that
// carry one; null for the others) and the raw lParam (a flag for 1187, 1196, 1253 and 1257).
using PageFrameOpener =
    std::function<DuiLib::CWindowWnd*(const MainWndMsgParam& request, const MainWndMsgExtra* extra, LPARAM lParam)>;
using PageFrameOpenFn = DuiLib::CWindowWnd* (*)(const WindowOpeners& openers, const MainWndMsgParam& request,
                                                const MainWndMsgExtra* extra, LPARAM lParam);

struct PageFrameRow {
  UINT message;
  bool forwarded;     // the main window hands the message to its page controller
  bool carriesExtra;  // lParam is a heap MainWndMsgExtra, freed with the request
  PageFrameOpenFn open;  // null: the message opens no frame yet
};

class PageFrameOpeners {
 public:
  // The shipped rows, in message order.
  static std::span<const PageFrameRow> Rows();
  // The opener of the message (a test's replacement, else the shipped row's over the openers,
  // which it keeps a copy of), or an empty function when there is none.
  static PageFrameOpener Find(UINT message, const WindowOpeners& openers);
  // Replaces (or, with an empty opener, removes) the opener of a message.
  static void Set(UINT message, PageFrameOpener opener);
  // Back to the shipped openers.
  static void Reset();
  // Whether the message's row says its lParam is a MainWndMsgExtra (1207, 1264, 1265).
  static bool CarriesExtra(UINT message);
  // Whether the main window forwards the message to its page controller.
  static bool Forwarded(UINT message);
};
