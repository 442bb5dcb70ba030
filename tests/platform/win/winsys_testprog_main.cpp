// Helper program of the system-service tests: a dummy child that holds a named mutex, writes or
// reads a shared-memory block, reports its arguments and working folder, or just sleeps.
//
//   winsys_testprog sleep <ms> [exit code]
//   winsys_testprog args <out file> [args...]       writes cwd and the arguments, one a line
//   winsys_testprog hold-mutex <name> <ready file> <ms>
//   winsys_testprog try-mutex <name>                exit 0 new, 1 already exists, 2 error
//   winsys_testprog shm-write <name> <text> <ready file> <ms>
//   winsys_testprog shm-read <name> <out file>      exit 3 when the block does not exist
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/win/shm.h"
#include "platform/win/sync.h"

namespace {
void Touch(const char* path) { std::ofstream(path) << "ready\n"; }
void SleepMs(long ms) { ::usleep(static_cast<useconds_t>(ms) * 1000); }
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  std::string mode = argv[1];
  if (mode == "sleep" && argc >= 3) {
    SleepMs(std::atol(argv[2]));
    return argc >= 4 ? std::atoi(argv[3]) : 0;
  }
  if (mode == "args" && argc >= 3) {
    std::ofstream out(argv[2]);
    char cwd[4096];
    out << (::getcwd(cwd, sizeof cwd) ? cwd : "?") << "\n";
    for (int i = 3; i < argc; ++i) out << argv[i] << "\n";
    return 0;
  }
  if (mode == "hold-mutex" && argc >= 5) {
    HANDLE m = CreateMutex(nullptr, TRUE, argv[2]);
    if (!m) return 2;
    Touch(argv[3]);
    SleepMs(std::atol(argv[4]));
    return 0;
  }
  if (mode == "try-mutex" && argc >= 3) {
    HANDLE m = CreateMutex(nullptr, FALSE, argv[2]);
    if (!m) return 2;
    int rc = GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
    CloseHandle(m);
    return rc;
  }
  if (mode == "shm-write" && argc >= 6) {
    HANDLE h = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, argv[2]);
    if (!h) return 2;
    char* view = static_cast<char*>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!view) return 2;
    std::strncpy(view, argv[3], 65535);
    Touch(argv[4]);
    SleepMs(std::atol(argv[5]));
    return 0;
  }
  if (mode == "shm-read" && argc >= 4) {
    HANDLE h = OpenFileMapping(FILE_MAP_READ, FALSE, argv[2]);
    if (!h) return 3;
    const char* view = static_cast<const char*>(MapViewOfFile(h, FILE_MAP_READ, 0, 0, 0));
    if (!view) return 2;
    std::ofstream(argv[3]) << std::string(view, strnlen(view, 65536));
    UnmapViewOfFile(view);
    CloseHandle(h);
    return 0;
  }
  return 64;
}
