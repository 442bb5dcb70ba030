// The main window's feeds of the advert job and the forced close, and the forced close itself
// (the program's own end when no feed is installed).
#include "client/core/forced_end.h"
#include "client/core/log.h"
#include "client/mainframe/main_frame_wnd.h"

using namespace DuiLib;

void MainFrameFeeds::ForceClose() const {
  const auto close = forceClose;
  if (close) {
    close();
    return;
  }
  ForcedEnd::ForceCloseProgram();
}

