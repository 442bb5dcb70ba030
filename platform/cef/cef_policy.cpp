/*
 * Holds three replaceable process-wide settings, the log sink, the bridge origins and the external
 * opener, and answers the two questions that rest on them: may this page call bound functions, and
 * may this link leave the browser. Both answers go through ParseUrl, which splits a URL into
 * normalised parts and sets its valid flag last, so callers test that flag before trusting any
 * other part. A single mutex covers the settings; readers copy what they need under it and call
 * sinks and openers after releasing it. Refusals are logged through OriginForLog, which leaves out
 * the query and user information.
 */
#include "platform/cef/cef_policy.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/base/mutex.h"
#include "platform/win/file.h"
#include "platform/win/process.h"

extern char** environ;

namespace cef {

namespace {

vek::Mutex g_mu;  // guards the three settings below
LogSink g_sink GUARDED_BY(g_mu);
BridgeOrigins g_origins GUARDED_BY(g_mu);
ExternalOpener g_opener GUARDED_BY(g_mu);

// Whatever is not one of the three named cases, LOGSEVERITY_FATAL included, prints as FATAL.
const char* SeverityName(cef_log_severity_t s) {
  switch (s) {
    case LOGSEVERITY_INFO: return "INFO";
    case LOGSEVERITY_WARNING: return "WARNING";
    case LOGSEVERITY_ERROR: return "ERROR";
    default: return "FATAL";
  }
}

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
// above 0x7F would be where char is signed.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

int DefaultPort(const std::string& scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

// Decodes in one pass, so "%2541" becomes "%41" and not "A". A '%' without two hex digits after it
// is copied unchanged. "%00" yields a real NUL byte, which IsBridgeOrigin tests for.
std::string PercentDecode(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Resolves "." and ".." segments and repeated slashes of an absolute path. Empty when the path
// is not absolute.
std::string NormalisePath(std::string p) {
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.empty() || p[0] != '/') return std::string();
  std::vector<std::string> parts;
  size_t i = 0;
  // The bound is <= so that i may equal the size after a trailing slash; that last segment is
  // empty and dropped. "/a/./b//../c/" gives the parts a, c and so "/a/c", with no trailing slash.
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string seg = p.substr(i, j - i);
    if (seg == "..") {
      // A ".." at the root has nothing to remove and is ignored, so "/../x" becomes "/x".
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& s : parts) out += "/" + s;
  return out.empty() ? "/" : out;
}

// Leaves *port untouched on failure, so a default stored there beforehand survives. The five-digit
// limit keeps std::stoi in range: at most 99999 reaches it, and the next test cuts that to 65535.
bool ParsePort(const std::string& s, int* port) {
  if (s.empty() || s.size() > 5) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  int v = std::stoi(s);
  if (v > 65535) return false;
  *port = v;
  return true;
}

// "host[:port]" (host may be a bracketed address).
bool SplitHostPort(const std::string& hp, std::string* host, std::string* portText) {
  // The colons inside a bracketed address are not port separators, so the closing bracket is found
  // first. "[::1]:8080" gives host "[::1]", brackets kept, and port text "8080".
  if (!hp.empty() && hp[0] == '[') {
    size_t close = hp.find(']');
    if (close == std::string::npos) return false;
    *host = hp.substr(0, close + 1);
    std::string rest = hp.substr(close + 1);
    if (rest.empty()) return true;
    if (rest[0] != ':') return false;
    *portText = rest.substr(1);
    return true;
  }
  // portText is written only when a colon is present, so callers pass in an empty string. "host:"
  // also leaves it empty and therefore counts as naming no port.
  size_t colon = hp.rfind(':');
  if (colon == std::string::npos) {
    *host = hp;
  } else {
    *host = hp.substr(0, colon);
    *portText = hp.substr(colon + 1);
  }
  return true;
}

void DefaultLog(cef_log_severity_t severity, const std::string& text) {
  std::fprintf(stderr, "[cef %s] %s\n", SeverityName(severity), text.c_str());
}

bool SpawnDetached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return false;
  std::vector<char*> args;
  // posix_spawnp wants non-const pointers; they point into argv's strings, which outlive the call.
  // The list has to end with the null pointer added below.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // Returns an error number directly instead of setting errno. Passing environ gives the child
  // this process's environment.
  int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) return false;
  // Reaped whenever it ends so it leaves no zombie; nobody waits for it.
  win::ReapChildLater(pid);
  return true;
}

}  // namespace

void SetLogSink(LogSink sink) {
  vek::MutexLock lock(g_mu);
  g_sink = std::move(sink);
}

void Log(cef_log_severity_t severity, const std::string& text) {
  LogSink sink;
  {
    // The sink is copied and then called without g_mu held, so a sink may itself call Log or
    // SetLogSink without meeting a lock its own caller holds.
    vek::MutexLock lock(g_mu);
    sink = g_sink;
  }
  if (sink)
    sink(severity, text);
  else
    DefaultLog(severity, text);
}

void CheckFailed(const char* condition) {
  std::string text = std::string("Check failed: ") + condition + ". ";
  // Standard error is written and flushed before the sink runs, so the message is out even if the
  // sink never returns. Without a sink nothing more is printed, since DefaultLog would only repeat
  // it.
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  LogSink sink;
  {
    vek::MutexLock lock(g_mu);
    sink = g_sink;
  }
  if (sink) sink(LOGSEVERITY_FATAL, text);
  std::abort();
}

UrlParts ParseUrl(const std::string& url) {
  UrlParts u;
  size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return u;
  std::string scheme = url.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return u;
  for (char c : scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return u;
  u.scheme = Lower(scheme);
  std::string rest = url.substr(colon + 1);
  size_t end = rest.find_first_of("?#");
  std::string hier = rest.substr(0, end);
  if (hier.rfind("//", 0) == 0) {
    hier = hier.substr(2);
    // Browsers end the authority at a backslash too, so "https://a\\@b/" is host a, not b.
    size_t slash = hier.find_first_of("/\\");
    std::string authority = hier.substr(0, slash);
    u.path = slash == std::string::npos ? "" : hier.substr(slash);
    size_t at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);  // drop user information
    std::string host, portText;
    if (!SplitHostPort(authority, &host, &portText)) return u;
    u.host = Lower(host);
    // The default goes in first; ParsePort overwrites it only when the URL names a valid port. A
    // malformed port returns early with valid still false, even though scheme and host are filled
    // in.
    u.port = DefaultPort(u.scheme);
    if (!portText.empty() && !ParsePort(portText, &u.port)) return u;
  } else {
    u.path = hier;
  }
  // Decoding comes after the split, so an encoded "%2F" or "%3F" cannot act as a delimiter. The
  // host is not decoded.
  u.path = PercentDecode(u.path);
  u.valid = true;
  return u;
}

std::string NavigableUrl(const std::string& url) {
  if (url.empty() || (url[0] != '/' && url[0] != '\\')) return url;
  const std::string path = win::ResolvePath(url);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string OriginForLog(const std::string& url) {
  UrlParts u = ParseUrl(url);
  if (!u.valid) return "(unparsable URL)";
  if (u.scheme == "file") return "file://" + u.path;
  if (u.host.empty()) return u.scheme + ":";
  std::string o = u.scheme + "://" + u.host;
  if (u.port != DefaultPort(u.scheme) && u.port >= 0) o += ":" + std::to_string(u.port);
  return o;
}

void SetBridgeOrigins(const BridgeOrigins& origins) {
  vek::MutexLock lock(g_mu);
  g_origins = origins;
}

BridgeOrigins GetBridgeOrigins() {
  vek::MutexLock lock(g_mu);
  return g_origins;
}

bool IsBridgeOrigin(const std::string& url) {
  // Works on a copy, so the whole decision uses one consistent set of origins even if
  // SetBridgeOrigins runs meanwhile.
  BridgeOrigins origins = GetBridgeOrigins();
  UrlParts u = ParseUrl(url);
  if (!u.valid) return false;
  if (u.scheme == "file") {
    if (!u.host.empty() && u.host != "localhost") return false;
    if (u.path.find('\0') != std::string::npos) return false;
    // Both sides are normalised before comparing, so ".." segments, encoded or not, are resolved
    // first: with root "/app/ui", "/app/ui/%2e%2e/x" becomes "/app/x" and is refused.
    std::string root = NormalisePath(origins.localContentRoot);
    std::string path = NormalisePath(u.path);
    // An unset or relative root normalises to empty and matches no file; a root of "/" is refused
    // because it would admit every file.
    if (root.empty() || root == "/" || path.empty()) return false;
    // The added slash makes the prefix end at a segment boundary: root "/app/ui" admits
    // "/app/ui/a.html" but not "/app/ui-old/a.html".
    return path == root || path.rfind(root + "/", 0) == 0;
  }
  if (u.scheme != "http" && u.scheme != "https") return false;
  if (u.host.empty()) return false;
  for (const std::string& entry : origins.serviceOrigins) {
    std::string e = Lower(entry);
    // A host without a scheme is served over https only.
    std::string scheme = "https";
    size_t sep = e.find("://");
    if (sep != std::string::npos) {
      scheme = e.substr(0, sep);
      e = e.substr(sep + 3);
    }
    while (!e.empty() && e.back() == '/') e.pop_back();
    std::string host, portText;
    if (!SplitHostPort(e, &host, &portText) || host.empty()) continue;
    if (scheme != u.scheme) continue;
    int port = DefaultPort(u.scheme);
    if (!portText.empty() && !ParsePort(portText, &port)) continue;
    if (host == u.host && port == u.port) return true;
  }
  return false;
}

void SetExternalOpener(ExternalOpener opener) {
  vek::MutexLock lock(g_mu);
  g_opener = std::move(opener);
}

bool OpenExternally(const std::string& url) {
  UrlParts u = ParseUrl(url);
  bool clean = true;
  // Checks the raw text, because that is what the opener receives, not the parsed parts. With
  // unsigned char, bytes above 0x7F are not mistaken for values below 0x20.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) clean = false;
  if (!u.valid || (u.scheme != "http" && u.scheme != "https") || u.host.empty() || !clean) {
    Log(LOGSEVERITY_WARNING, "refused to open outside the browser: " + OriginForLog(url));
    return false;
  }
  ExternalOpener opener;
  {
    vek::MutexLock lock(g_mu);
    opener = g_opener;
  }
  // The URL travels as a single argument, so no shell interprets characters such as '&' in it. Its
  // scheme was checked above, so it cannot begin with '-' and be read as an option.
  std::vector<std::string> argv = {"xdg-open", url};
  bool ok = opener ? opener(argv) : SpawnDetached(argv);
  if (!ok) Log(LOGSEVERITY_WARNING, "could not open outside the browser: " + OriginForLog(url));
  return ok;
}

}  // namespace cef
