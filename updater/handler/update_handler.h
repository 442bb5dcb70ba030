#pragma once
// Everything the update window asks for: the check for newer versions, the download of every
// newer package (each named by its MD5 digest and checked against it), and the installation:
// the client and its companions ended, each package's signature checked and its installer run
// into the staging folder, the staged database upgraded, and the staged files swapped into the
// install through the journal of updater_recover (a failure before its commit changes nothing).
//
// The check result and the download callbacks arrive on the UI thread (UiTaskWindow, dropped once
// the handler is gone); the installation callbacks are called on the worker thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/core/thread_worker.h"
#include "updater/query/update_info_handler.h"

namespace vekupdate {

// The package's stem: the link's last path segment up to its last "."; it must be a digest of
// 32 lower-case hexadecimal digits, else empty (no package file is named for it).
std::string PackageStem(const std::string& link);
// <packet folder>/<stem>.exe; empty for a link without a valid stem.
std::string PackagePath(const std::string& link);
// False exactly when the package file exists and its MD5 equals its stem.
bool NeedsDownload(const std::string& link);
// Every file under a folder as prefix + "/" + its relative path; folders whose names begin with
// "." are skipped. An unreadable folder lists nothing.
void ListFilesRecursive(const std::string& folder, const std::string& prefix, std::vector<std::string>* list);
// The "UpdaterPublicKey" value of the installation (base64 Ed25519 key); empty without one. It is
// read from the installation's own machine store (win::HKEY_INSTALLED_MACHINE) only, never from a
// store the environment names, so whoever starts the updater cannot make it trust another key.
std::string UpdaterPublicKey();
// The installation's machine store for the updater run from a program folder: the client runs
// its "Temp" copy, inside the installation folder; a program folder of another name is the
// installation folder itself.
std::string UpdaterInstalledStore(const std::string& programFolder);

class UpdateHandler {
 public:
  using Progress = std::function<void(int percent)>;
  using Done = std::function<void()>;
  using Failed = std::function<void(int code)>;
  using FailedText = std::function<void(const std::string& text)>;

  // Where a run may be observed (tests stop it there): "download" with the package's index while
  // its bytes arrive, "kill" after the companions have ended, "installer" with the installer's
  // pid while it runs.
  static std::function<void(const char* step, long long value)> stepHook;

  UpdateHandler();
  ~UpdateHandler();
  UpdateHandler(const UpdateHandler&) = delete;
  UpdateHandler& operator=(const UpdateHandler&) = delete;

  // The client's image name (ended before an installation; "Vek.exe" until set).
  void SetAppName(const std::string& appName) { appName_ = appName; }
  // The companions ended with it ("EvalHost.exe" and "TLM.exe"; tests name their own).
  void SetCompanionNames(std::vector<std::string> names) { companions_ = std::move(names); }
  // The companions of every handler made from now on (a test harness of the whole program
  // narrows them to its own stand-ins, so no other process of the user is ended).
  static std::vector<std::string> defaultCompanions;

  void CheckUpdate(std::function<void(bool available)> callback);
  void StartDownload(Progress progress, Done done, Failed failed);
  void StartInstall(Progress progress, Done done, Failed failed, FailedText failedText);

  int InstalledUpdateId() const;
  int LatestUpdateId() const;
  bool IsForced() const;
  std::string LatestVersionName() const;
  std::string LatestVersionText() const;
  bool IsSkipSet() const;
  const UpdateInfoHandler::Entries& Updates() const;

  // The resumption of an interrupted update at the next login: the running updater copied to the
  // temporary folder, and the command (the copy and the re-launch arguments, at most 2599
  // characters) stored as the current user's RunOnce value "VEK_UPDATE" and as an autostart
  // entry. 0, or the error code of a key that cannot be opened (nothing is stored then).
  int SetRunOnce(const std::string& relaunchArguments);
  // True when the RunOnce value exists with data.
  static bool ReadRunOnce();
  // Removes the value and the autostart entry (an unattended run does at its start).
  static void ClearRunOnce();
  // The autostart folder ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart, until set).
  static void SetAutostartFolder(const std::string& folder);
  static std::string AutostartEntryPath();

  // Ends the client and its companions and waits up to 10 s for them: 0, or -3 when
  // one is still running.
  int KillClientProcesses();
  // Checks the package's trailer under the installation's key and that its signed part states
  // the update id the reply offers it as, copies the checked bytes into a private folder, checks
  // them again there and runs them into the staging folder, waiting for the end: true only when
  // the installer ran and ended with 0.
  bool RunInstaller(const std::string& packagePath, int updateId);

 private:
  void RunDownloadTask(const Progress& progress, const Done& done, const Failed& failed);
  void RunInstallTask(const Progress& progress, const Done& done, const Failed& failed, const FailedText& failedText);
  void PostUi(std::function<void()> task);

  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::shared_ptr<UpdateInfoHandler> query_;
  CThreadWorker worker_{1024};
  std::string appName_ = "Vek.exe";
  std::vector<std::string> companions_ = defaultCompanions;
};

}  // namespace vekupdate
