/*
 * Copies whole records in and out under one lock; Update runs its change under it, so readers
 * never see half.
 */
#include "client/core/machine_facts.h"

MachineFacts MachineFactsRecord::Get() const {
  vek::MutexLock lock(lock_);
  return facts_;
}

void MachineFactsRecord::Set(const MachineFacts& facts) {
  vek::MutexLock lock(lock_);
  facts_ = facts;
}

void MachineFactsRecord::Update(const std::function<void(MachineFacts&)>& change) {
  vek::MutexLock lock(lock_);
  change(facts_);
}
