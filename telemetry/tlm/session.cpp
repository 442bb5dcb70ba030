#include "telemetry/tlm/session.h"

#include <cstdio>
#include <ctime>

#include "platform/win/clock.h"
#include "platform/win/md5.h"
#include "platform/win/sysinfo.h"

namespace tlm {

// Plain statics: the state goes with the library when the relay unloads it (a state kept on the
// heap would outlive the unload with nothing pointing at it).
vek::Mutex& StateLock() {
  static vek::Mutex lock;
  return lock;
}

SessionState& State() {
  static SessionState state;
  return state;
}

std::int32_t NowSeconds() { return static_cast<std::int32_t>(static_cast<std::int64_t>(std::time(nullptr))); }

namespace {

constexpr std::size_t kMaxPiece = 399;

std::string TrimBlank(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
  return text.substr(b, e - b);
}

// Cuts at every separator, the piece after the last one included; pieces cut and trimmed.
std::vector<std::string> SplitText(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(separator, from);
    const std::string piece = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
    pieces.push_back(TrimBlank(piece.substr(0, kMaxPiece)));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return pieces;
}

const char* TypeName(unsigned type) {
  switch (type) {
    case 1: return "OTHER";
    case 6: return "ETHERNET";
    case 9: return "TOKENRING";
    case 15: return "FDDI";
    case 23: return "PPP";
    case 24: return "LOOPBACK";
    case 28: return "SLIP";
    default: return "UNKNOWN";
  }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> SplitStartParams(const std::string& params) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const std::string& piece : SplitText(params, ';')) {
    if (piece.find('=') == std::string::npos) continue;
    const std::vector<std::string> parts = SplitText(piece, '=');
    if (parts[0].empty()) continue;
    pairs.emplace_back(parts[0], parts[1]);
  }
  return pairs;
}

void ParseStartParams(SessionState& s, const std::string& params) {
  const std::pair<const char*, std::string SessionState::*> keys[] = {
      {"appid", &SessionState::appid},     {"gender", &SessionState::gender},   {"age", &SessionState::age},
      {"devid", &SessionState::devid},     {"userid", &SessionState::userid},   {"channel", &SessionState::channel},
      {"appname", &SessionState::appname}, {"sdkver", &SessionState::sdkver},   {"grade", &SessionState::grade},
      {"appver", &SessionState::appver},   {"location", &SessionState::location}};
  for (const auto& [key, value] : SplitStartParams(params)) {
    for (const auto& k : keys) {
      if (key == k.first) s.*k.second = value;
    }
  }
}

void ResetSession(SessionState& s) {
  s.appid.clear();
  s.gender.clear();
  s.age.clear();
  s.userid.clear();
  s.devid.clear();
  s.bootTime = 0;
  s.closeTime = 0;
  s.pages.clear();
  s.adapters.clear();
  s.events.clear();
}

std::string Md5Hex(const std::string& text) {
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned>(text.size()));
  MD5Final(&ctx);
  std::string hex;
  char part[3];
  for (unsigned char b : ctx.digest) {
    std::snprintf(part, sizeof part, "%02x", b);
    hex += part;
  }
  return hex;
}

bool MakeSessionId(SessionState& s, std::int64_t nowSeconds) {
  if (s.devid.empty() || s.appid.empty()) return false;
  s.bootTime = static_cast<std::int32_t>(nowSeconds);
  const std::string t = std::to_string(nowSeconds);
  const std::string h = Md5Hex(t + s.appid + Md5Hex(s.devid));
  s.sid = t + h.substr(8, 16);
  return true;
}

std::vector<AdapterInfo> CollectAdapters() {
  std::vector<AdapterInfo> out;
  for (const win::NetworkAdapter& a : win::NetworkAdapters()) {
    if (!a.physical || a.usb || a.type == win::kAdapterLoopback) continue;
    AdapterInfo info;
    info.name = a.name;
    info.description = a.name;
    info.type = TypeName(a.type);
    if (!a.mac.empty()) info.mac = win::FormatMac(a.mac, '-') + "\n";
    info.ip = a.ipv4.empty() ? "0.0.0.0" : a.ipv4.back();
    info.wireless = a.type == win::kAdapterWireless ? 1 : 0;
    out.push_back(std::move(info));
  }
  return out;
}

std::string GetOsName() {
  const std::string name = win::OsReleaseName();
  return name.empty() ? "Unknown System" : name;
}

void RecordEvent(SessionState& s, const std::string& id, const std::string& label, const std::string& udmap) {
  EventRecord e;
  e.time = NowSeconds();
  e.id = id;
  e.label = label;
  e.udmap = udmap;
  e.sid = s.sid;
  s.events.push_back(std::move(e));
}

bool RecordEventDuration(SessionState& s, const std::string& id, std::int32_t duration) {
  for (EventRecord& e : s.events) {
    if (e.id == id && e.sid == s.sid) {
      e.duration = duration;
      return true;
    }
  }
  return false;
}

void BeginPage(SessionState& s, const std::string& page) {
  PageRecord p;
  p.name = page;
  p.beginCounter = win::PerformanceCounter();
  p.beginTime = NowSeconds();
  p.frequency = win::PerformanceFrequency();
  s.pages.push_back(std::move(p));
}

void EndPage(SessionState& s, const std::string& page) {
  const std::int64_t now = win::PerformanceCounter();
  const std::int32_t t = NowSeconds();
  for (PageRecord& p : s.pages) {
    if (p.name == page) {
      p.endCounter = now;
      p.endTime = t;
    }
  }
}

}  // namespace tlm
