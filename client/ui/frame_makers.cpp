#include "client/ui/frame_makers.h"

#include "client/core/log.h"

void FrameMakers::Register(const std::string& frameClass, FrameMaker maker) {
  vek::MutexLock lock(lock_);
  makers_[frameClass] = std::move(maker);
}

bool FrameMakers::IsRegistered(const std::string& frameClass) const {
  vek::MutexLock lock(lock_);
  return makers_.count(frameClass) != 0;
}

MadeFrame FrameMakers::Make(const std::string& frameClass, const FrameArgs& args) const {
  FrameMaker maker;
  {
    vek::MutexLock lock(lock_);
    auto it = makers_.find(frameClass);
    if (it != makers_.end()) maker = it->second;
  }
  if (!maker) {
    VEK_LOG(LOG_ERROR, "No frame maker for %s", frameClass.c_str());
    return {};
  }
  return maker(args);
}
