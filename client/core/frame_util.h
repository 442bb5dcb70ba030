#pragma once
// FrameUtil: the run's installed window factory (IWindowOpeners, client/core/window_openers.h).
// The start-up installs the factory of client/app (client/app/frame_factory.cpp); every window of
// the client opens through the WindowOpeners it is handed (client/core/window_openers_front.h).
// The one reader left is the request layer's loading window: its free request functions are
// called without a window, so it opens through WindowOpeners(FrameUtil::Current()). Without an
// installed factory that opener creates nothing and answers as when no window could be made.
// The window kit's helpers over a frame's controls are in client/ui/frame_controls.h.
#include "client/core/window_openers.h"

namespace FrameUtil {

void Install(IWindowOpeners* impl);  // not owned; null removes it
IWindowOpeners* Current();

}  // namespace FrameUtil
