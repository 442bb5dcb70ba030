#pragma once
// The facts of the machine the client runs on, gathered once at start-up (the operating system's
// name and width, the physical memory, the device id) and then only read: the telemetry records,
// the feedback requests and the account requests carry them. The run's application context owns
// the one record (AppContext::facts); the start-up writes it, the log collector, the log upload
// and feedback windows, the customer-service page, the login window and the dump upload are
// handed it, the stream engine's login and re-login read its address (the re-login through the
// score services, JobServices::Scores::facts), and the account requests are given the device id.
//
// Written on the start-up's threads and read on others: the values sit behind one lock and are
// read as a copy.
#include <string>

#include "client/core/locked_record.h"

struct MachineFacts {
  std::string osDescription;       // the operating system's name
  double physicalMemoryGiB = 0.0;  // the physical memory in GiB
  int osBits = 64;                 // 32 or 64
  std::string macAddress;          // the network adapter's address the stream engine's login sends
  // The device id of this machine (GetDeviceId; stored as Config "System"/"ProductID"): the
  // account requests' and the login window's "device_code", the telemetry's and feedback's
  // "m_code"/"productid", the customer-service page's customer id, the device check's value.
  std::string deviceId;
};

// Get gives the defaults until the start-up has gathered the facts (in two steps, each an Update).
class MachineFactsRecord : public LockedRecord<MachineFacts> {};
