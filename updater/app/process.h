#pragma once
// Process control of the updater: ending a process by its id or every process of an image name
// (the whole tree, forced), and finding another process by its image name. Each returns 1 on
// success and 0 on failure, as the update window's exit-code actions expect.
#include <string>

#include "platform/win/types.h"

namespace vekupdate {

// Id 0 ends nothing and succeeds; otherwise the process and its descendants are ended. 0 when
// the process is not this user's or is already gone.
int KillProcessByPid(DWORD pid);
// Every process of this user's session with that image name ("X.exe" or "X"), the updater itself
// excepted.
// 1 also when none was running.
int KillProcessByName(const std::string& imageName);
// The first process other than this one whose image name is exactly that name (case-sensitive),
// this user's in this session or another user's; 0 when there is none.
DWORD FindProcessByName(const std::string& imageName);
// The image name of a running process in the system form ("VekUpdate.exe"), empty when it is gone.
std::string ProcessImageName(DWORD pid);

}  // namespace vekupdate
