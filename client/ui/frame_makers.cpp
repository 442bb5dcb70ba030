#include "client/ui/frame_makers.h"

#include <map>

#include "client/core/log.h"
#include "platform/base/mutex.h"

namespace {
vek::Mutex g_lock;
std::map<std::string, FrameMaker>& Makers() REQUIRES(g_lock) {
  static auto* makers = new std::map<std::string, FrameMaker>;
  return *makers;
}
}  // namespace

void FrameMakers::Register(const std::string& frameClass, FrameMaker maker) {
  vek::MutexLock lock(g_lock);
  Makers()[frameClass] = std::move(maker);
}

bool FrameMakers::IsRegistered(const std::string& frameClass) {
  vek::MutexLock lock(g_lock);
  return Makers().count(frameClass) != 0;
}

MadeFrame FrameMakers::Make(const std::string& frameClass, const FrameArgs& args) {
  FrameMaker maker;
  {
    vek::MutexLock lock(g_lock);
    auto it = Makers().find(frameClass);
    if (it != Makers().end()) maker = it->second;
  }
  if (!maker) {
    VEK_LOG(LOG_ERROR, "No frame maker for %s", frameClass.c_str());
    return {};
  }
  return maker(args);
}

void FrameMakers::Clear() {
  vek::MutexLock lock(g_lock);
  Makers().clear();
}
