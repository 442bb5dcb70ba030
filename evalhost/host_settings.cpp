/*
 * Derives the engine's path from the program folder, reads the caller's flags and applies the heap
 * bounds through mallopt.
 */
#include "evalhost/host_settings.h"

#include <malloc.h>
#include <strings.h>

#include <climits>

HostSettings::HostSettings(const std::string& programFolder) { SetProgramFolder(programFolder); }

void HostSettings::TakeArguments(const std::vector<std::string>& args) {
  if (args.size() > 2) CallerName = args[2];
  if (args.size() > 3) ShowConsole = strcasecmp(args[3].c_str(), "true") == 0;
  // An unrecognised word such as "yes" shows the window, yet leaves the console off.
  if (args.size() > 4) ShowDialog = strcasecmp(args[4].c_str(), "false") != 0;
}

void HostSettings::SetProgramFolder(const std::string& folder) {
  ProgramFolder = folder;
  // EnginePath reads ProgramFolder, so the folder must be assigned first.
  EngineLibrary = EnginePath(false);
}

std::string HostSettings::EnginePath(bool build1011_7) const {
  return ProgramFolder + (build1011_7 ? "\\engine\\PEXA65_EN_Study_LMT_1011_7\\bin\\Pexapi.dll"
                                      : "\\engine\\PEXA65_EN_Study_LMT\\bin\\Pexapi.dll");
}

bool ApplyHeapSettings(const HostSettings& s) {
  if (s.HeapMapBytes == 0) return true;
  // mallopt takes an int: 3 GiB would not fit and becomes INT_MAX.
  auto bound = [](std::size_t bytes) { return bytes > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(bytes); };
  // If the first call is refused, the trim bound is not attempted.
  return mallopt(M_MMAP_THRESHOLD, bound(s.HeapMapBytes)) == 1 && mallopt(M_TRIM_THRESHOLD, bound(s.HeapTrimBytes)) == 1;
}
