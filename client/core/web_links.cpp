// WebLinks: opening programs and links: the suite's own programs by argument vector, links in the
// user's browser, the teacher page's address.
#include "client/core/web_links.h"

#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

#include "client/core/client_config.h"
#include "client/core/log.h"
#include "client/core/request_credentials.h"
#include "client/core/service_hosts.h"
#include "client/core/window_openers_front.h"
#include "platform/win/file.h"
#include "platform/win/process.h"
#include "platform/win/window.h"

namespace {

bool IsWebAddress(const CString& text) {
  CString lower = text;
  lower.MakeLower();
  return lower.Find("http://") == 0 || lower.Find("https://") == 0;
}

bool HasScheme(const CString& text) {
  int colon = text.Find(':');
  if (colon < 2) return false;  // "C:" is a drive, not a scheme
  for (int i = 0; i < colon; ++i) {
    char c = text[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// The existing program file of a path written as the system writes it ("X.exe" is "X").
std::string ProgramFile(const CString& path) {
  std::string p = win::ResolvePath(path.GetString());
  if (win::IsRegularFile(p) && ::access(p.c_str(), X_OK) == 0) return p;
  if (p.size() > 4 && strcasecmp(p.c_str() + p.size() - 4, ".exe") == 0) {
    std::string bare = win::ResolvePath(p.substr(0, p.size() - 4));
    if (win::IsRegularFile(bare) && ::access(bare.c_str(), X_OK) == 0) return bare;
  }
  return {};
}

}  // namespace

void WebLinks::ShellOpen(HWND window, const CString& verb, const CString& file, const CString& parameters,
                            const CString& directory, int showCommand, const ProgramConfig& config) {
  CString target = RequestCredentials::ApplyTestPort(file, config);
  if (HasScheme(target)) {
    if (!IsWebAddress(target)) {
      VEK_LOG(LOG_WARNING, "ShellOpen refused: not an http or https address");
      return;
    }
    ShellExecute(window, verb.IsEmpty() ? nullptr : verb.GetString(), target.GetString(), nullptr, nullptr,
                 showCommand);
    return;
  }
  std::string program = ProgramFile(target);
  if (program.empty()) {
    VEK_LOG(LOG_WARNING, "ShellOpen refused: %s is not a program", target.GetString());
    return;
  }
  std::vector<std::string> args;
  if (!parameters.IsEmpty()) {
    args = win::SplitCommandLine(std::string("x ") + parameters.GetString());
    args.erase(args.begin());
  }
  std::string folder = directory.IsEmpty() ? std::string() : win::ResolvePath(directory.GetString());
  if (win::StartProcess(program, args, folder) == 0) {
    VEK_LOG(LOG_WARNING, "ShellOpen could not start %s", program.c_str());
  }
}

bool WebLinks::OpenWebLink(const CString& url, const ProgramConfig& config, const WindowOpeners& openers) {
  const CString target = RequestCredentials::ApplyTestPort(url, config);
  // "http://" or "https://" and a host.
  const int hostAt = target.Find("://") + 3;
  CString scheme = target.Left(hostAt - 3);
  scheme.MakeLower();
  const bool web = hostAt > 3 && (scheme == "http" || scheme == "https") && hostAt < target.GetLength() &&
                   CString("/?#").Find(target[hostAt]) < 0;
  if (!web) {
    VEK_LOG(LOG_WARNING, "OpenWebLink refused: not an http or https address: %s",
            RedactSecrets(target.GetString()).c_str());
    return false;
  }
  return openers.OpenWebPage(target.GetString());
}

CString WebLinks::GetTeacherPageUrl(const CString& value, const CString& queryFormat, const ProgramConfig& config) {
  // A deployment with its own service serves the teacher page there in place of the built-in
  // host.
  const bool test = config.testVersion;
  CString host = ClientConfig::DeploymentHostFor(test ? config.hosts.teacherTestHost : config.hosts.teacherHost,
                                                 test ? kDefaultTeacherTestHost : kDefaultTeacherHost,
                                                 config.serverName);
  host.TrimRight("/");
  const CString base = host + (test ? "/src/pc-entity.html?" : "/dist/pc-entity.html?");
  // The query format's one "%s" takes the value; nothing else of the address is a format.
  CString query = queryFormat;
  int slot = query.Find("%s");
  if (slot >= 0) query = query.Left(slot) + value + query.Mid(slot + 2);
  return base + query;
}
