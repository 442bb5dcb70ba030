#pragma once
// Kernel objects of the process: events, semaphores, mutexes (named ones across processes),
// threads, and the waits on them; recursive critical sections.
//
// Handles are process-wide values that are never reused; CloseHandle releases any handle of the
// layer (events, semaphores, mutexes, threads, processes, file mappings). Waits are bounded by
// real time (the steady system clock), not by the replaceable clock of clock.h, so a manual clock
// in a test never stalls a kernel-object wait.
//
// A named mutex is shared by the processes of the same user: it exists while any process holds
// a handle to it, so a second CreateMutex of the name (in this or another process) returns a
// handle with the last error ERROR_ALREADY_EXISTS. It rests on a lock file in the user's runtime
// folder; the system releases a dead holder's share and its ownership. Ownership left by a dead
// process is taken with WAIT_OBJECT_0 (the system cannot tell it was abandoned). Named events and
// semaphores are shared within the process only.
#include <pthread.h>

#include "platform/win/types.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD CREATE_SUSPENDED = 0x4;
constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD MUTEX_ALL_ACCESS = 0x1F0001;
constexpr DWORD EVENT_ALL_ACCESS = 0x1F0003;

VEK_EXPORT HANDLE CreateEvent(void* security, BOOL manualReset, BOOL initialState, const char* name);
VEK_EXPORT BOOL SetEvent(HANDLE event);
VEK_EXPORT BOOL ResetEvent(HANDLE event);

// A semaphore with 0 <= initialCount <= maximumCount and maximumCount > 0.
VEK_EXPORT HANDLE CreateSemaphore(void* security, LONG initialCount, LONG maximumCount, const char* name);
// Adds releaseCount; fails with ERROR_TOO_MANY_POSTS (count unchanged) past the maximum.
VEK_EXPORT BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

// Recursive ownership by a thread. initialOwner takes ownership at once unless the named mutex
// already exists.
VEK_EXPORT HANDLE CreateMutex(void* security, BOOL initialOwner, const char* name);
// Opens an existing named mutex (of this or another process); null with ERROR_FILE_NOT_FOUND.
VEK_EXPORT HANDLE OpenMutex(DWORD access, BOOL inherit, const char* name);
// Fails with ERROR_NOT_OWNER when the calling thread does not own it.
VEK_EXPORT BOOL ReleaseMutex(HANDLE mutex);

// Returns WAIT_OBJECT_0 (+ index), WAIT_TIMEOUT or WAIT_FAILED (bad handle, too many handles).
// A satisfied wait takes the object: an auto-reset event is reset, a semaphore count taken, a
// mutex owned. With waitAll the objects are taken together, only when all are signalled.
VEK_EXPORT DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
VEK_EXPORT DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
VEK_EXPORT BOOL CloseHandle(HANDLE handle);

// A thread whose handle is signalled when it ends; its result is the exit code.
// CREATE_SUSPENDED is not supported (ERROR_NOT_SUPPORTED).
VEK_EXPORT HANDLE CreateThread(void* security, std::size_t stackSize, LPTHREAD_START_ROUTINE start,
                               void* parameter, DWORD flags, DWORD* threadId);
// STILL_ACTIVE while the thread runs.
VEK_EXPORT BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);

// Thread priorities. On this system a thread's priority is its scheduling nice value: lowest
// +10, below normal +5, normal 0, above normal -5, highest -10 (raising may need privileges the
// process lacks: the call then fails with ERROR_ACCESS_DENIED and the priority stays).
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7fffffff;
// Fails with ERROR_INVALID_PARAMETER for a priority outside lowest..highest, ERROR_INVALID_HANDLE
// for a handle that is no running thread of CreateThread.
VEK_EXPORT BOOL SetThreadPriority(HANDLE thread, int priority);
// The priority nearest the thread's nice value, or THREAD_PRIORITY_ERROR_RETURN.
VEK_EXPORT int GetThreadPriority(HANDLE thread);

// ---- critical sections: recursive locks of one process -------------------------------------
struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

VEK_EXPORT void InitializeCriticalSection(CRITICAL_SECTION* section);
VEK_EXPORT BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD spinCount);
VEK_EXPORT void EnterCriticalSection(CRITICAL_SECTION* section);
VEK_EXPORT BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
VEK_EXPORT void LeaveCriticalSection(CRITICAL_SECTION* section);
VEK_EXPORT void DeleteCriticalSection(CRITICAL_SECTION* section);
