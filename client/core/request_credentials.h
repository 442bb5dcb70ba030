#pragma once
// What the signed service request is made with: the head of a request (its partner id and signing
// key are the run's configuration's, ProgramConfig::requestPid and requestKey), the test port of the
// test hosts and the request serial.
#include <string>

#include "platform/mfc/cstring.h"

// The head of a signed service request.
struct RequestHead {
  CString version;
  CString pid;
  int time = 0;
  CString key;
};

namespace RequestCredentials {

// For a test version (the run's ProgramConfig::testVersion, given) with a test port, an address on
// one of the service's test hosts gets ":" and the port after the service's domain; every other
// address is returned unchanged.
CString ApplyTestPort(const CString& address, bool testVersion);

// The test port (test.ini [test] "http_port"), read once by the program entry.
void SetTestPort(const CString& port);

// 16 lower-case hex digits: the middle of the MD5 of the account given (the signed-in one's name),
// the text and the current time.
CString MakeRequestSerial(const CString& text, const std::string& account);

}  // namespace RequestCredentials
