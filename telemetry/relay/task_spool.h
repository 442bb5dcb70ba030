#pragma once
// The spool of acknowledged events ("tlm.pending" beside the relay): every event is appended and
// synced to disk before its "tlmlog_end" reply, and the spool is removed once a flush has sent or
// stored the events. A relay started after one that was killed logs the spooled events again.
#include <string>
#include <vector>

#include "telemetry/relay/tlm_task.h"

class TaskSpool {
 public:
  explicit TaskSpool(std::string path) : path_(std::move(path)) {}
  // Appends the events and syncs the file; false when they could not be written.
  bool Append(const std::vector<TLMTaskInfo>& events);
  // The spooled events (lines that do not read are skipped).
  std::vector<TLMTaskInfo> Load() const;
  void Remove();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};
