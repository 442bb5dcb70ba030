#pragma once
// What the signed service request is made with: the head of a request (its partner id and signing
// key are the run's configuration's, ProgramConfig::requestPid and requestKey), the test port of the
// test hosts (the configuration's testPort) and the request serial.
#include <string>

#include "platform/mfc/cstring.h"

struct ProgramConfig;

// The head of a signed service request.
struct RequestHead {
  CString version;
  CString pid;
  int time = 0;
  CString key;
};

namespace RequestCredentials {

// For a test version (the configuration's testVersion) with a test port (its testPort), an address
// on one of the service's test hosts gets ":" and the port after the service's domain; every other
// address is returned unchanged.
CString ApplyTestPort(const CString& address, const ProgramConfig& config);

// 16 lower-case hex digits: the middle of the MD5 of the account given (the signed-in one's name),
// the text and the current time.
CString MakeRequestSerial(const CString& text, const std::string& account);

}  // namespace RequestCredentials
