#pragma once
// The registry: a per-user (HKEY_CURRENT_USER) and a per-installation (HKEY_LOCAL_MACHINE)
// hierarchical store of keys and typed values, kept in files.
//
//  - HKEY_CURRENT_USER lives in <UserDataFolder>/registry/user.reg.
//  - HKEY_LOCAL_MACHINE lives in $VEK_HKLM_DIR/machine.reg when that variable names an absolute
//    folder, else in <program folder>/../registry/machine.reg (beside the installed suite).
//    Writing needs write permission on that folder, as writing the machine keys needs rights.
//  - HKEY_CLASSES_ROOT is the user's "Software\Classes" key.
//  - win::HKEY_INSTALLED_MACHINE is the installation's own machine store: the file
//    HKEY_LOCAL_MACHINE names without $VEK_HKLM_DIR (or the folder the program set with
//    win::SetInstalledStoreFolder), never moved by the environment. What decides which code a
//    program trusts is read there, so whoever sets a process's environment cannot swap it.
// Key and value names match ignoring ASCII case; '\' separates key names. Every call reads the
// file under a shared lock and every change rewrites it atomically (temporary file and rename)
// under an exclusive lock, so processes see each other's changes at once. A file that cannot be
// parsed gives ERROR_BADDB and is never overwritten. The 32/64-bit registry views are one store.
// Calls return the error code (ERROR_SUCCESS on success); the last error is left alone.
#include <cstdint>
#include <string>

#include "platform/win/types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_QWORD = 11;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// ERROR_FILE_NOT_FOUND when the key does not exist.
VEK_EXPORT LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM access, PHKEY result);
// Opens the key, creating it and any missing parents.
VEK_EXPORT LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options,
                               REGSAM access, void* security, PHKEY result, DWORD* disposition);
// Null data asks for the size only. A buffer too small gives ERROR_MORE_DATA with *dataSize set
// to the size needed. A missing value gives ERROR_FILE_NOT_FOUND. A null or empty name is the
// key's default value. REG_SZ data is returned as stored (with its terminating NUL when the
// writer included it).
VEK_EXPORT LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                                DWORD* dataSize);
// REG_DWORD takes 4 bytes and REG_QWORD 8; other types are stored as given.
VEK_EXPORT LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data,
                              DWORD dataSize);
VEK_EXPORT LONG RegDeleteValue(HKEY key, const char* valueName);
// Deletes a key without subkeys (ERROR_ACCESS_DENIED when it has some).
VEK_EXPORT LONG RegDeleteKey(HKEY key, const char* subKey);
VEK_EXPORT LONG RegCloseKey(HKEY key);

namespace win {
inline HKEY const HKEY_INSTALLED_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000010u));

// The file that holds a root key's store (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE or
// HKEY_INSTALLED_MACHINE); empty when the folder cannot be had.
VEK_EXPORT std::string RegistryFile(HKEY root);
// The folder of the machine store beside an installation folder: "<folder>/../registry".
VEK_EXPORT std::string InstalledStoreFolderOf(const std::string& installationFolder);
// The folder this process takes as its installation's machine store, from its own knowledge of
// where it is installed (a program that runs from a copy inside its installation, or a test with
// a scratch installation); empty: beside the program's folder, InstalledStoreFolderOf(ProgramFolder()).
VEK_EXPORT void SetInstalledStoreFolder(const std::string& folder);
}  // namespace win
