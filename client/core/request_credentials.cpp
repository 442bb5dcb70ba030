// RequestCredentials: the test port of the test hosts and one-off
// request serials.
#include "client/core/request_credentials.h"

#include "client/core/md5.h"
#include "client/core/program_config.h"
#include "client/core/service_hosts.h"
#include "client/core/time_util.h"

// The domain replacement alone would also touch other addresses on that domain, so the test-host
// check must come before it. With port 8080 the domain is followed by ":8080" wherever it occurs
// in the address.
CString RequestCredentials::ApplyTestPort(const CString& address, const ProgramConfig& config) {
  const CString& port = config.testPort;
  if (!config.testVersion || port.IsEmpty()) return address;
  if (address.Find(kServiceTestApiHost) < 0 && address.Find(kServiceTestWebHost) < 0) return address;
  CString result = address;
  result.Replace(kServiceDomain, CString(kServiceDomain) + ":" + port);
  return result;
}

// The current time is hashed too, so the same account and text give another serial once Now()
// returns a different value.
CString RequestCredentials::MakeRequestSerial(const CString& text, const std::string& account) {
  CString source = CString(account) + text + CTimeUtil::Now();
  CString serial(Cmd5Util::MD5(source.GetString(), true, source.GetLength()));
  serial.MakeLower();
  return serial;
}
