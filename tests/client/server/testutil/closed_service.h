#pragma once
// Test-only: every service address of the process (the built-in base, which a run's signed
// requests read until their configuration holds one, and object-store configuration) on a closed
// loopback port for the life of the object, and the content network the probe asks in the run's
// configuration handed, so that no request of a test leaves the machine; the built-in addresses
// come back afterwards. A test that talks to the fake service sets its run's base address
// (ProgramConfigRecord::requestBase).
#include "client/core/program_config.h"
#include "client/core/service_hosts.h"
#include "client/server/srv_interface.h"

class ClosedServiceAddresses {
 public:
  static constexpr const char* kAddress = "http://127.0.0.1:9";  // nothing listens there

  explicit ClosedServiceAddresses(ProgramConfigRecord& config) {
    CSrvInterface::SetBuiltInAddresses(kAddress, CString(kAddress) + "/oss/config");
    config.Update([](ProgramConfig& values) { values.hosts.cdnBaseUrl = CString(kAddress) + "/"; });
  }
  ~ClosedServiceAddresses() { CSrvInterface::SetBuiltInAddresses(kDefaultServerName, kDefaultOssConfigName); }
  ClosedServiceAddresses(const ClosedServiceAddresses&) = delete;
  ClosedServiceAddresses& operator=(const ClosedServiceAddresses&) = delete;
};
