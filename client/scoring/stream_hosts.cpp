/*
 * Builds the stream library's settings from config.ini, starting from the library's defaults and
 * replacing a host or the port only when the text read passes its check. Each key is judged alone,
 * so one bad value does not discard the others. The library gets nothing until
 * ApplyConfigStreamSettings hands over the finished settings.
 */
#include "client/scoring/stream_hosts.h"

#include <arpa/inet.h>

#include <cctype>
#include <string>

#include "client/core/client_config.h"
#include "client/core/log.h"

namespace {

// A host name of dot-separated labels of letters, digits and inner hyphens (an IPv4 address is
// one too), or an IPv6 address.
bool IsHostOrAddress(const std::string& text) {
  if (text.empty() || text.size() > 253) return false;
  in6_addr v6{};
  // A colon fits no host label, so text with one is an IPv6 address or refused; "host:8080" fails
  // here.
  if (text.find(':') != std::string::npos) return inet_pton(AF_INET6, text.c_str(), &v6) == 1;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    const std::string label = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // The empty check refuses a leading, doubled or trailing dot: "a." yields "a", then "".
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (const char ch : label) {
      if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-') return false;
    }
    if (dot == std::string::npos) return true;
    start = dot + 1;
  }
}

void ReadHost(const CString& dataFolder, const char* key, std::string& host) {
  const std::string text = ClientConfig::ReadConfigIni(dataFolder, "Stream", key, "").GetString();
  // An absent key reads as empty and leaves host as it was, without a warning.
  if (text.empty()) return;
  if (IsHostOrAddress(text)) {
    host = text;
  } else {
    VEK_LOG(LOG_WARNING, "config.ini [Stream] %s is no host name or address: the built-in server is kept", key);
  }
}

}  // namespace

livegrade::StreamSettings ReadConfigStreamSettings(const CString& dataFolder) {
  livegrade::StreamSettings settings;
  ReadHost(dataFolder, "StreamTestHost1", settings.test_host_1);
  ReadHost(dataFolder, "StreamTestHost2", settings.test_host_2);
  ReadHost(dataFolder, "StreamHost1", settings.production_host_1);
  ReadHost(dataFolder, "StreamHost2", settings.production_host_2);
  const std::string port = ClientConfig::ReadConfigIni(dataFolder, "Stream", "StreamPort", "").GetString();
  if (!port.empty()) {
    long value = 0;
    // At most five digits keep value below 100000, so the sum cannot overflow; "70000" passes here
    // and fails the range check below.
    bool digits = port.size() <= 5;
    for (const char ch : port) {
      digits = digits && std::isdigit(static_cast<unsigned char>(ch));
      if (digits) value = value * 10 + (ch - '0');
    }
    if (digits && value >= 1 && value <= 65535) {
      settings.port_override = static_cast<std::uint16_t>(value);
    } else {
      VEK_LOG(LOG_WARNING, "config.ini [Stream] StreamPort is no port: the built-in ports are kept");
    }
  }
  return settings;
}

void ApplyConfigStreamSettings(const CString& dataFolder) {
  livegrade::SetStreamSettings(ReadConfigStreamSettings(dataFolder));
}
