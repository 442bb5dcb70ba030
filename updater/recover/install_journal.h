#pragma once
// The atomic swap of an installation's new files: every staged file is first copied beside its
// target as "<target>.vekupd" and flushed; then the journal "Temp/update/install.journal",
// listing every target, is written and renamed into place (the commit point); then each temp is
// renamed over its target and the journal removed. A run that ends before the commit changed
// nothing but left temps; one that ends after it is rolled forward by RecoverInstall, which the
// updater, the launcher and the client run first thing. The library links no window kit and no
// network.
#include <functional>
#include <string>
#include <vector>

namespace updater {

// One file of an installation: the staged file and its target's path relative to the install
// folder ("/"-separated, no ".." and not absolute).
struct InstallFile {
  std::string staged;
  std::string target;
};

// Where a test may stop the apply: "temp" after k temps, "journal" after the journal's rename,
// "rename" after k renames (k counts from 1).
extern std::function<void(const char* step, int k)> installStepHook;

// The temp beside a target and the journal's path under an install folder.
std::string TempPathOf(const std::string& target);
std::string JournalPath(const std::string& appDir);

// Copies, commits and swaps the files into appDir. 0 on success; -3 when a target cannot be
// written or a copy fails before the commit (its temps are removed and no installed file has
// changed). After the commit it always completes.
int ApplyInstall(const std::string& appDir, const std::vector<InstallFile>& files);

// Rolls a committed journal forward (a missing temp is a rename already done) and removes stray
// temps of an uncommitted apply. Runs under the lock file "Temp/update/install.lock"; true when
// the install folder was left consistent.
bool RecoverInstall(const std::string& appDir);

// The journal's text for these targets, and its reader: false for a text that is not a whole
// journal or names a path outside the install folder.
std::string JournalText(const std::vector<std::string>& targets);
bool ParseJournal(const std::string& text, std::vector<std::string>* targets);

}  // namespace updater
