#pragma once
// Logging of the browser layer, its contract checks, and the two rules about what pages may do
// outside the browser: which pages may call the application's bound functions, and which links
// may be handed to the user's default browser.
#include <functional>
#include <string>
#include <vector>

#include "platform/cef/cef_types.h"

namespace cef {

// ---- logging ------------------------------------------------------------------------------------
using LogSink = std::function<void(cef_log_severity_t severity, const std::string& text)>;
// Replaces where the layer's log lines go (nullptr: standard error).
VEK_EXPORT void SetLogSink(LogSink sink);
VEK_EXPORT void Log(cef_log_severity_t severity, const std::string& text);
// Writes "Check failed: <condition>. " to standard error and the log, then ends the process.
[[noreturn]] VEK_EXPORT void CheckFailed(const char* condition);

// ---- who may call bound functions ---------------------------------------------------------------
// Pages may call the application's bound functions only when they were loaded from the
// application's own local content (file URLs inside localContentRoot) or from one of the
// service origins ("https://host[:port]", "http://host[:port]", or a bare "host[:port]", which
// means https only). A call from any other page is dropped and logged.
struct BridgeOrigins {
  std::string localContentRoot;
  std::vector<std::string> serviceOrigins;
};
VEK_EXPORT void SetBridgeOrigins(const BridgeOrigins& origins);
VEK_EXPORT BridgeOrigins GetBridgeOrigins();
VEK_EXPORT bool IsBridgeOrigin(const std::string& url);

// The parts of a URL the rules above look at. Scheme and host are lower case; the port is the
// scheme's default when the URL names none (-1 for schemes without one); the path is
// percent-decoded.
struct UrlParts {
  bool valid = false;
  std::string scheme;
  std::string host;
  int port = -1;
  std::string path;
};
VEK_EXPORT UrlParts ParseUrl(const std::string& url);
// "scheme://host[:port]" of a URL, or its file path for a file URL; for log lines (never carries
// a query, so no secret reaches the log).
VEK_EXPORT std::string OriginForLog(const std::string& url);

// A frame's address as the engine is given it. CEF loads a local file path as that file, and the
// client hands over paths as it writes them (absolute, '\\' or '/' separators, any letter case);
// such a path becomes the file URL of the file (its existing letter case, percent-encoded).
// Anything that is not an absolute path is returned as it is.
VEK_EXPORT std::string NavigableUrl(const std::string& url);

// ---- links opened outside ------------------------------------------------------------------------
// Starts a program from an argument vector (argv[0] is the program, looked up on PATH); true
// when it was started. Never goes through a shell.
using ExternalOpener = std::function<bool(const std::vector<std::string>& argv)>;
// Replaces the opener (nullptr: the default, which starts "xdg-open <url>").
VEK_EXPORT void SetExternalOpener(ExternalOpener opener);
// Opens an http or https URL in the user's default browser. Any other URL, or one with blanks
// or control characters in it, is refused and logged. True when the opener started.
VEK_EXPORT bool OpenExternally(const std::string& url);

}  // namespace cef

#define CEF_CHECK(condition)                               \
  do {                                                     \
    if (!(condition)) ::cef::CheckFailed(#condition);      \
  } while (0)
