#pragma once
// The updater's start options: the command line's "--Key=value" pairs (a value ends at a blank
// followed by "-", so folders with blanks need no quotes), their defaults, the arguments of a
// re-launch, the exit code the update window chose and the action it leads to.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/mutex.h"

namespace vekupdate {

// The pairs of a command line (text ahead of the first "--" under the empty key).
std::map<std::string, std::string> ParseCommandLine(const std::string& commandLine);
// The program's arguments as the one command line they came from.
std::string JoinArguments(int argc, char** argv);

class UpdaterOptions {
 public:
  // Over-long texts are refused (logged, the default used): 31 characters for the application
  // name, 259 for the folder and the request address.
  static constexpr std::size_t kMaxAppName = 31;
  static constexpr std::size_t kMaxPath = 259;

  // Creates the process-wide options from a command line (replacing earlier ones).
  static UpdaterOptions& Read(const std::string& commandLine);
  // Throws std::logic_error before Read.
  static UpdaterOptions& Instance();
  static void Destroy();

  int AutoRun() const { return autoRun_; }
  bool IsLaunchAllowed() const { return disallowLaunch_ == 0; }
  // Each may be called from any thread; a default is settled on the first call.
  std::string AppName() EXCLUDES(lock_);       // "Vek.exe"
  std::string AppDirectory() EXCLUDES(lock_);  // the running updater's folder
  std::string ClientPath() EXCLUDES(lock_);    // folder and application name ("X.exe" runs the file X)
  std::string RequestUrl() EXCLUDES(lock_);    // the query's shipped address
  int NetworkTimeout() EXCLUDES(lock_);        // 60000
  int DetectionTimeout() EXCLUDES(lock_);      // 1500
  int UpdateId() EXCLUDES(lock_);              // the installed update id, read again while it is 0

  // "--AutoRun=%d --AppName=%s --AppDirectory=%s --RequestURL=%s --NetworkTimeout=%d
  // --DetectionTimeout=%d --UpdateID=%d"; empty texts and zeros (but the auto-run flag) are the
  // options' values.
  std::string BuildRelaunchArguments(int autoRun, std::string appName = {}, std::string appDirectory = {},
                                     std::string requestUrl = {}, int networkTimeout = 0, int detectionTimeout = 0,
                                     int updateId = 0);

 private:
  explicit UpdaterOptions(const std::map<std::string, std::string>& options);
  // Fixed by the command line.
  const int autoRun_;
  const int disallowLaunch_;
  vek::Mutex lock_;
  std::string appName_ GUARDED_BY(lock_);
  std::string clientPath_ GUARDED_BY(lock_);
  std::string appDirectory_ GUARDED_BY(lock_);
  std::string requestUrl_ GUARDED_BY(lock_);
  long networkTimeout_ GUARDED_BY(lock_) = 0;
  long detectionTimeout_ GUARDED_BY(lock_) = 0;
  long updateId_ GUARDED_BY(lock_) = 0;
};

void SetExitCode(int code);
int GetExitCode();

// Starts the client (ClientPath) unless it is running; 0 in both cases, as the window expects
// nothing from it.
int RestartClient();
// Asks the system for a reboot with the reboot command ("systemctl reboot" until set: the login
// manager decides whether this user may); 1 when the command accepted it (exited with 0).
int RebootComputer();
void SetRebootCommand(std::vector<std::string> argv);
// The action on the window's exit code: 1-7 restart the client when launching is allowed, 8 ends
// the client, 9 reboots; other codes do nothing.
void HandleExitCode(int code);

}  // namespace vekupdate
