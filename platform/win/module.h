#pragma once
// Loading shared libraries by their system names. A library the suite loads as "X.dll" is the
// file "libX.so"; a program "X.exe" is the file "X". Names are mapped both ways, so code that
// compares base names ("X.dll") keeps working.
#include <string>

#include "platform/win/types.h"

namespace win {
// "Pexapi.dll" -> "libPexapi.so", "C:\a\Pexapi.dll" -> "C:\a\libPexapi.so"; other names unchanged.
VEK_EXPORT std::string DllNameToFile(const std::string& systemName);
// "libPexapi.so" -> "Pexapi.dll"; other names unchanged.
VEK_EXPORT std::string FileNameToDll(const std::string& fileName);
// "EvalHost.exe" -> "EvalHost"; other names unchanged (same folder part).
VEK_EXPORT std::string ExeNameToFile(const std::string& systemName);
// "EvalHost" -> "EvalHost.exe" for a file without extension; other names unchanged.
VEK_EXPORT std::string FileNameToExe(const std::string& fileName);
// Folder of the running program (no trailing separator), and its full path.
VEK_EXPORT std::string ProgramFolder();
VEK_EXPORT std::string ProgramPath();
}  // namespace win

// path may be a system name ("X.dll"), a file name or a path, with '\' or '/'. The file is found
// case-insensitively. Loading the same file twice returns the same handle (reference counted).
VEK_EXPORT HMODULE LoadLibrary(const char* path);
VEK_EXPORT HMODULE LoadLibraryEx(const char* path, HANDLE reserved, DWORD flags);
VEK_EXPORT BOOL FreeLibrary(HMODULE module);
VEK_EXPORT void* GetProcAddress(HMODULE module, const char* name);
// Null module = the main program. Writes the system form ("X.dll" for a library file, "X.exe"
// for the program) with '/' separators; returns the length written.
VEK_EXPORT DWORD GetModuleFileName(HMODULE module, char* buffer, DWORD size);
VEK_EXPORT std::string GetModuleFilePath(HMODULE module);  // the real file path of the module
VEK_EXPORT HMODULE GetModuleHandle(const char* name);       // null name = the main program
// The module that contains an address (a function or variable of a library).
VEK_EXPORT HMODULE GetModuleHandleFromAddress(const void* address);
