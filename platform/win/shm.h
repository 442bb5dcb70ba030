#pragma once
// Named shared memory blocks between the processes of one user (the updater publishes its state
// in a 64 KiB block that the client reads).
//
// A named block lives while any process holds a handle or a view of it, as on the system: the
// last holder to let go removes it, and a block left behind by processes that died is found
// stale and removed by the next CreateFileMapping/OpenFileMapping. Blocks are POSIX shared
// memory of mode 0600 named from the user id and a hash of the name; only the current user's
// blocks are opened. Blocks without a name are private to the process. Mapping a file is not
// supported (the file handle must be INVALID_HANDLE_VALUE).
#include "platform/win/sync.h"
#include "platform/win/types.h"

constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_READ = 0x0004;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

// Creates the block, or opens the existing one of that name (then the last error is
// ERROR_ALREADY_EXISTS and its size is the existing size). Null on failure.
VEK_EXPORT HANDLE CreateFileMapping(HANDLE file, void* security, DWORD protect, DWORD maximumSizeHigh,
                                    DWORD maximumSizeLow, const char* name);
// Opens an existing block; null with ERROR_FILE_NOT_FOUND when there is none.
VEK_EXPORT HANDLE OpenFileMapping(DWORD desiredAccess, BOOL inheritHandle, const char* name);
// bytes 0 maps from the offset to the end. The offset must be a multiple of the page size.
VEK_EXPORT void* MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow,
                               std::size_t bytes);
VEK_EXPORT BOOL UnmapViewOfFile(const void* address);
