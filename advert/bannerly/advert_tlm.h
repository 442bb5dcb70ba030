#pragma once
// Bannerly's telemetry through the linked library: the session starts with the first report
// (from the record's user fields) and closes just before the window does.
#include <string>

#include "advert/bannerly/advert_record.h"

class AdvertTelemetry {
 public:
  // OnStart with the record's start string; 0 or -1.
  int Init(const AdvertRecord& record);
  // Starts the session when it is not started, then LogEvent; 0 or -1 (0 also when the session
  // cannot start: the report is dropped with a log line).
  int EventLog(const AdvertRecord& record, const std::string& id, const std::string& label, const std::string& message);
  // OnClose when started; 0 or -1.
  int UnInit();
  bool Started() const { return started_; }

 private:
  bool started_ = false;
  bool closed_ = false;
};

// The host's IPv4 addresses (loopback ones left out) joined by ",".
std::string GetLocalIP();
