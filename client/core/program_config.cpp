#include "client/core/program_config.h"

ProgramConfig ProgramConfigRecord::Get() const {
  vek::MutexLock lock(lock_);
  return config_;
}

void ProgramConfigRecord::Set(const ProgramConfig& config) {
  vek::MutexLock lock(lock_);
  config_ = config;
}
