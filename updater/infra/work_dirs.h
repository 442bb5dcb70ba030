#pragma once
// The updater's work folders under the application folder and its path helpers.
//
//   temporary  <app>/Temp            staging  <app>/Temp/update/bin
//   update     <app>/Temp/update     packet   <app>/Temp/update/packet
//   log        <app>/Temp/update/log backup   <app>/Temp/update/backup
//
// Each getter creates its folder with every missing parent and returns the path even when the
// folder cannot be made (the step that uses it then fails with its own message). Paths are
// resolved at the file-system boundary, so backslashes and another letter case are found.
#include <string>

namespace vekupdate {

// The application folder: set by the program from its options (backslashes read as "/", a
// trailing separator dropped); the executable's folder until then.
void SetAppDir(const std::string& folder);
std::string AppDir();

std::string TempDir();
std::string UpdateDir();
std::string LogDir();
std::string StagingDir();
std::string PacketDir();
std::string BackupDir();

// Creates a folder and its missing parents; true when it exists afterwards.
bool CreateDirectoryTree(const std::string& path);
// Deletes every file of the folder, walks into every sub-folder whose name does not begin with
// "." and removes the folder itself when it is then empty. 1, or 0 when the folder cannot be
// listed. A dot folder is kept with what it holds, and so is the folder above it.
int DeleteDirectoryTree(const std::string& path);

// The running executable's file name and its folder.
std::string ModuleFileName();
std::string ModuleDirectory();
bool PathExists(const std::string& path);
// base + "/" + relative; throws std::runtime_error("path::operator/(): expected a relative
// path!") for an absolute second part.
std::string JoinPath(const std::string& base, const std::string& relative);

}  // namespace vekupdate
