// Members of the main window whose features are still to come, called by the click table, the
// page selection and the start-up notices. Each says which feature fills it; until then it
// does the least that keeps the caller's path sound.
#include "client/core/forced_end.h"
#include "client/core/log.h"
#include "client/mainframe/main_frame_wnd.h"

using namespace DuiLib;

std::function<ThreadRequest*(UINT_PTR)> MainFrameFeeds::advertJob;
std::function<void()> MainFrameFeeds::forceClose;

void MainFrameFeeds::ForceClose() {
  const auto close = forceClose;
  if (close) {
    close();
    return;
  }
  ForcedEnd::ForceCloseProgram();
}

