#pragma once
// Files and folders as the suite names them. Paths written with '\' (and drive-less Windows
// forms) are normalised at the file-system boundary; a path that exists in another letter case
// is found. Nothing depends on the process's current directory except where a caller passes a
// relative path on purpose.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace win {

// '\' -> '/', repeated separators collapsed (a leading "//" of a share kept as "//").
VEK_EXPORT std::string NormalizePath(const std::string& path);
// Resolves a path case-insensitively, component by component, against what exists on disk.
// Returns the existing path, or the normalised path unchanged when nothing matches.
VEK_EXPORT std::string ResolvePath(const std::string& path);
// The path to create or replace: an existing path in any letter case, or the resolved parent
// folder with the last component as given.
VEK_EXPORT std::string ResolveForCreate(const std::string& path);
VEK_EXPORT bool PathExists(const std::string& path);
VEK_EXPORT bool IsDirectory(const std::string& path);
VEK_EXPORT bool IsRegularFile(const std::string& path);
VEK_EXPORT std::optional<std::uint64_t> FileSize(const std::string& path);
VEK_EXPORT bool CreateDirectories(const std::string& path);
// True when the file is gone afterwards (also when it did not exist).
VEK_EXPORT bool RemoveFile(const std::string& path);
VEK_EXPORT bool ReadFileBytes(const std::string& path, std::string* out);
// Writes through a temporary file and rename, so readers never see a half-written file.
VEK_EXPORT bool WriteFileBytes(const std::string& path, const std::string& data);
// Names (not paths) of the entries of a folder matching a '*'/'?' pattern, case-insensitive,
// in ascending byte order.
VEK_EXPORT std::vector<std::string> ListFolder(const std::string& folder, const std::string& pattern = "*");

// Per-user folders (created on demand, mode 0700): data (stands for the roaming application
// data folder), temp, and the runtime folder of cross-process windows.
//  - UserDataFolder: $XDG_DATA_HOME/Vek, else ~/.local/share/Vek.
//  - TempFolder: $TMPDIR/vek-tmp-<uid>, else /tmp/vek-tmp-<uid>.
//  - UserRuntimeFolder: $XDG_RUNTIME_DIR/vek when that folder is this user's, else /tmp/vek-<uid>.
// An existing folder is used only when it is a real folder owned by this user (its mode is
// tightened to 0700); otherwise the result is empty and the last error ERROR_ACCESS_DENIED.
VEK_EXPORT std::string UserDataFolder();
VEK_EXPORT std::string TempFolder();
VEK_EXPORT std::string UserRuntimeFolder();

}  // namespace win

// ---- profile (INI) files -----------------------------------------------------------------------
// Sections and keys match ignoring case; values are trimmed of blanks; a missing file, section
// or key gives the default. Writing creates the file and the section as needed.
VEK_EXPORT DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                         char* buffer, DWORD size, const char* fileName);
VEK_EXPORT std::string GetPrivateProfileStdString(const char* section, const char* key,
                                                  const char* defaultValue, const char* fileName);
VEK_EXPORT UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName);
VEK_EXPORT BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                                          const char* fileName);
// The lines of a section as "key=value" (trimmed), each NUL-terminated, with a second NUL at the
// end; comment and blank lines are left out. Truncated as the system call does (size - 2).
VEK_EXPORT DWORD GetPrivateProfileSection(const char* section, char* buffer, DWORD size, const char* fileName);
// Wide forms: UTF-16 in and out, the file read as above.
VEK_EXPORT DWORD GetPrivateProfileStringW(const char16_t* section, const char16_t* key,
                                          const char16_t* defaultValue, char16_t* buffer, DWORD size,
                                          const char16_t* fileName);

// ---- Windows-shaped file calls used by the suite -------------------------------------------------
VEK_EXPORT BOOL PathFileExists(const char* path);
VEK_EXPORT BOOL PathFileExistsW(const char16_t* path);

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
// DIRECTORY or NORMAL, with READONLY when this user cannot write it and HIDDEN for a dot name.
VEK_EXPORT DWORD GetFileAttributes(const char* path);

// File times: 100-nanosecond intervals since 1601-01-01 UTC.
struct FILETIME {
  DWORD dwLowDateTime = 0;
  DWORD dwHighDateTime = 0;
};
struct WIN32_FIND_DATA {
  DWORD dwFileAttributes = 0;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh = 0;
  DWORD nFileSizeLow = 0;
  char cFileName[260] = {};
};
// Searches a folder for "folder\pattern" ('*' and '?', ignoring case), in ascending byte order;
// "." and ".." are not reported, nor names longer than cFileName holds. INVALID_HANDLE_VALUE
// with ERROR_FILE_NOT_FOUND when nothing matches. The handle is closed with FindClose.
VEK_EXPORT HANDLE FindFirstFile(const char* pathPattern, WIN32_FIND_DATA* data);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
VEK_EXPORT BOOL FindNextFile(HANDLE search, WIN32_FIND_DATA* data);
VEK_EXPORT BOOL FindClose(HANDLE search);
VEK_EXPORT BOOL CreateDirectory(const char* path, void* security);
VEK_EXPORT BOOL DeleteFile(const char* path);
VEK_EXPORT BOOL CopyFile(const char* from, const char* to, BOOL failIfExists);
VEK_EXPORT BOOL MoveFile(const char* from, const char* to);
VEK_EXPORT BOOL RemoveDirectory(const char* path);
VEK_EXPORT DWORD GetTempPath(DWORD size, char* buffer);  // with a trailing '/'
VEK_EXPORT DWORD GetCurrentDirectory(DWORD size, char* buffer);
