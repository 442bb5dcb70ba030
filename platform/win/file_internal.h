#pragma once
// Internal to platform/win: file helpers shared by the files, profile, registry and sync code.
#include <string>

#include "platform/win/file.h"

namespace win {

// Equal ignoring ASCII letter case (names of the suite are ASCII; other bytes compare exactly).
bool EqualsIgnoreCase(const std::string& a, const std::string& b);
// Creates a folder with mode 0700, or accepts an existing one only when it is a real folder
// (not a link) owned by this user; tightens its mode to 0700.
bool EnsurePrivateFolder(const std::string& path);
// Streams an open file into a temporary file beside target and renames it over target.
bool ReplaceFromFdForCopy(int srcFd, const std::string& target, unsigned mode);

}  // namespace win
