#pragma once
// The page-frame messages of the main window, in one table: one row per message (1173..1312)
// with whether the main window forwards it to its page controller, what its lParam carries and
// the frame it opens (a call of the window openers the caller hands, with what the row hands over).
// The main window's message table takes its forwarded messages from these rows, so the two
// cannot drift apart. A PageFrameOpeners object is a table of openers over these rows: the run's
// is the controller registry's (ControllerMakers::PageFrames), handed to each controller it
// makes; a test replaces a row's opener in its own table. A message without a row, or a row whose
// frame class has not landed, opens nothing (null).
#include <functional>
#include <map>
#include <span>

#include "client/core/main_wnd_records.h"
#include "client/core/window_openers_front.h"
#include "platform/base/mutex.h"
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
  // A table of the shipped openers.
  PageFrameOpeners();
  PageFrameOpeners(const PageFrameOpeners&) = delete;
  PageFrameOpeners& operator=(const PageFrameOpeners&) = delete;

  // The shipped rows, in message order.
  static std::span<const PageFrameRow> Rows();
  // The shipped row's opener of the message over the openers (which it keeps a copy of), or an
  // empty function when there is none.
  static PageFrameOpener Find(UINT message, const WindowOpeners& openers);
  // This table's opener of the message (a replacement set here, else the shipped row's over the
  // openers, which it keeps a copy of), or an empty function when there is none.
  PageFrameOpener Opener(UINT message, const WindowOpeners& openers) const;
  // Replaces (or, with an empty opener, removes) the opener of a message in this table.
  void Set(UINT message, PageFrameOpener opener);
  // Back to the shipped openers.
  void Reset();
  // Whether the message's row says its lParam is a MainWndMsgExtra (1207, 1264, 1265).
  static bool CarriesExtra(UINT message);
  // Whether the main window forwards the message to its page controller.
  static bool Forwarded(UINT message);

 private:
  // A row's opener over the openers it is handed (a replacement ignores them).
  using HandedOpener = std::function<DuiLib::CWindowWnd*(const WindowOpeners& openers, const MainWndMsgParam& request,
                                                         const MainWndMsgExtra* extra, LPARAM lParam)>;
  static std::map<UINT, HandedOpener> Shipped();
  static PageFrameOpener Over(HandedOpener open, const WindowOpeners& openers);

  mutable vek::Mutex lock_;
  std::map<UINT, HandedOpener> table_ GUARDED_BY(lock_);
};
