#include "client/core/frame_util.h"

#include <atomic>

#include "client/core/log.h"

namespace {
std::atomic<IFrameUtil*> g_impl{nullptr};
}

void FrameUtil::Install(IFrameUtil* impl) { g_impl.store(impl); }
IFrameUtil* FrameUtil::Current() { return g_impl.load(); }

int FrameUtil::CloseLoading(int result) {
  IFrameUtil* impl = g_impl.load();
  if (impl == nullptr) {
    VEK_LOG(LOG_WARNING, "Fail to find loading wnd");
    return -1;
  }
  return impl->CloseLoading(result);
}

void FrameUtil::CloseTransLayoutFrame() {
  if (IFrameUtil* impl = g_impl.load()) impl->CloseTransLayoutFrame();
}

int FrameUtil::ShowLoading(HWND parent, int mode, int timerId) {
  IFrameUtil* impl = g_impl.load();
  return impl != nullptr ? impl->ShowLoading(parent, mode, timerId) : -1;
}

int FrameUtil::ShowScoreBestTips(HWND parent, int tipValue, double score, bool better) {
  IFrameUtil* impl = g_impl.load();
  return impl != nullptr ? impl->ShowScoreBestTips(parent, tipValue, score, better) : -1;
}

void FrameUtil::ShowWarning(HWND parent, int kind, const std::string& text, int displayMs, int width, int height) {
  if (IFrameUtil* impl = g_impl.load()) impl->ShowWarning(parent, kind, text, displayMs, width, height);
}

void FrameUtil::ShowTranslationGuide(HWND parent) {
  if (IFrameUtil* impl = g_impl.load()) impl->ShowTranslationGuide(parent);
}
