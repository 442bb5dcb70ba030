#pragma once
// The one telemetry session of a process: what the start string and the setters give, the
// session id, the machine's adapters, the held events and page visits. Guarded by one lock that
// every export takes (StateLock); State() may only be reached with it held, and the functions
// below that take the state are called with it held.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/mutex.h"

namespace tlm {

struct AdapterInfo {
  std::string name;
  std::string description;
  std::string mac;   // "00-1A-2B-3C-4D-5E\n"; empty without an address
  std::string type;  // "ETHERNET", "OTHER", ...
  std::string ip;
  int wireless = 0;
};

struct EventRecord {
  std::int32_t duration = 0;
  std::int32_t time = 0;
  std::string id, label, udmap, sid;
};

struct PageRecord {
  std::string name;
  std::int64_t beginCounter = 0;
  std::int32_t beginTime = 0;
  std::int64_t endCounter = 0;
  std::int32_t endTime = 0;
  std::int64_t frequency = 0;
};

constexpr std::size_t kMaxHeldEvents = 10000;

struct SessionState {
  std::string appid, gender, age, userid, devid, location, grade, sdkver, appver, appname, channel, SN;
  std::string osName;
  std::string appPath;  // always empty
  std::string sid;
  std::int32_t bootTime = 0;
  std::int32_t closeTime = 0;
  std::int64_t frequency = 0;
  std::int64_t startCounter = 0;
  std::int64_t closeCounter = 0;
  std::vector<AdapterInfo> adapters;
  std::vector<EventRecord> events;
  std::vector<PageRecord> pages;
  bool started = false;
  std::string lastReply;
};

// The lock around the process's state, and the state (created on first use, gone with the library).
vek::Mutex& StateLock();
SessionState& State() REQUIRES(StateLock());

// Seconds since 1970, low 32 bits.
std::int32_t NowSeconds();

// The pieces of a start string: cut at every ";", each piece cut to 399 characters and trimmed of
// characters 32 and below; the key is the text before the first "=", the value the text after it
// up to the next "=". A piece without "=" or with an empty key is skipped.
std::vector<std::pair<std::string, std::string>> SplitStartParams(const std::string& params);
// Stores the known keys' values into the state (later pieces win; unknown keys ignored).
void ParseStartParams(SessionState& s, const std::string& params);
// Clears appid, gender, age, userid, devid, times and the page, adapter and event lists.
void ResetSession(SessionState& s);
// sid := T + chars 8..23 of md5(T + appid + md5(devid)), T the current seconds in decimal; false
// when devid or appid is empty. Sets the boot time.
bool MakeSessionId(SessionState& s, std::int64_t nowSeconds);
// The physical adapters of win::NetworkAdapters (no USB, virtual or loopback ones).
std::vector<AdapterInfo> CollectAdapters();
// The operating system's name (os-release), "Unknown System" when it cannot be read.
std::string GetOsName();
std::string Md5Hex(const std::string& text);

void RecordEvent(SessionState& s, const std::string& id, const std::string& label, const std::string& udmap);
bool RecordEventDuration(SessionState& s, const std::string& id, std::int32_t duration);
void BeginPage(SessionState& s, const std::string& page);
void EndPage(SessionState& s, const std::string& page);

}  // namespace tlm
