#pragma once
// The kit's skin held as a zip archive in memory (a program carries its skin inside itself):
// while an archive is installed, skin files named relative to the resource path are read from
// it (layouts, pictures, animations) and never from the disk. Internal to the kit; programs use
// CPaintManagerUI::SetResourceZip.
#include <cstddef>
#include <string>

namespace DuiLib {
namespace zipsource {

// The prefix of a resolved name that lives in the installed archive.
constexpr const char* kPrefix = "zip:";

// Indexes the archive (a copy of the bytes is kept). False, with nothing installed, when the
// bytes are not a readable zip archive; an empty archive (size 0) uninstalls.
bool Install(const void* data, std::size_t size);
void Uninstall();
bool Installed();
// The resolved name of a relative skin name ('\' or '/', any letter case): kPrefix + the
// entry's own name, or empty when the archive holds no such entry.
std::string Resolve(const std::string& relative);
// Reads a file: a resolved archive name from the archive, any other path from the disk.
bool ReadFile(const std::string& resolved, std::string* out);
inline bool IsArchiveName(const std::string& resolved) { return resolved.rfind(kPrefix, 0) == 0; }

}  // namespace zipsource
}  // namespace DuiLib
