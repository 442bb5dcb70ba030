#pragma once
// The network listener's detection parameters: the web hosts it probes and the times and budget
// of its probing. Built in (no file gives them); a member of the run's configuration
// (ProgramConfig::networkListener), read as a copy when a listener starts; tests point the hosts
// at their local probe.
#include <string>
#include <vector>

#include "client/core/service_hosts.h"

struct NetworkListenerSettings {
  // Tried in order; the whole URL, plain HTTP without a scheme.
  std::vector<std::string> hosts = {"www.baidu.com", "www.qq.com", std::string("www.") + kServiceDomain};
  unsigned intervalMs = 10000;
  int failureBudget = 3;
  unsigned failurePauseMs = 2000;
  unsigned ackPollMs = 100;
};
