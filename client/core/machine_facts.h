#pragma once
// The facts of the machine the client runs on, gathered once at start-up (the operating system's
// name and width, the physical memory) and then only read: the telemetry records and the feedback
// requests carry them. The run's application context owns the one record (AppContext::facts); the
// start-up writes it, the log collector, the log upload and feedback windows and the dump upload
// are handed it.
//
// Written on the start-up's threads and read on others: the values sit behind one lock and are
// read as a copy.
#include <functional>
#include <string>

#include "platform/base/mutex.h"

struct MachineFacts {
  std::string osDescription;       // the operating system's name
  double physicalMemoryGiB = 0.0;  // the physical memory in GiB
  int osBits = 64;                 // 32 or 64
};

class MachineFactsRecord {
 public:
  MachineFactsRecord() = default;
  MachineFactsRecord(const MachineFactsRecord&) = delete;
  MachineFactsRecord& operator=(const MachineFactsRecord&) = delete;

  // A copy of the facts (the defaults until the start-up has gathered them).
  MachineFacts Get() const;
  void Set(const MachineFacts& facts);
  // Changes some of the facts in place, under the lock (the start-up gathers them in two steps).
  void Update(const std::function<void(MachineFacts&)>& change);

 private:
  mutable vek::Mutex lock_;
  MachineFacts facts_ GUARDED_BY(lock_);
};
