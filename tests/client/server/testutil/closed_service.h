#pragma once
// Test-only: the service addresses of the run's configuration handed (the built-in base, which
// the run's signed requests read until the configuration holds one, the object-store
// configuration and the content network the probe asks) on a closed loopback port, so that no
// request of a test leaves the machine. A test that talks to the fake service sets its run's base
// address (ProgramConfigRecord::requestBase).
#include "client/core/program_config.h"

class ClosedServiceAddresses {
 public:
  static constexpr const char* kAddress = "http://127.0.0.1:9";  // nothing listens there

  explicit ClosedServiceAddresses(ProgramConfigRecord& config) {
    config.Update([](ProgramConfig& values) {
      values.hosts.serverName = kAddress;
      values.hosts.ossConfigName = CString(kAddress) + "/oss/config";
      values.hosts.cdnBaseUrl = CString(kAddress) + "/";
    });
  }
  ClosedServiceAddresses(const ClosedServiceAddresses&) = delete;
  ClosedServiceAddresses& operator=(const ClosedServiceAddresses&) = delete;
};
