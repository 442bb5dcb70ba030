// The installed window factory of the run.
#include "client/core/frame_util.h"

#include <atomic>

namespace {
std::atomic<IWindowOpeners*> g_impl{nullptr};
}

void FrameUtil::Install(IWindowOpeners* impl) { g_impl.store(impl); }
IWindowOpeners* FrameUtil::Current() { return g_impl.load(); }
