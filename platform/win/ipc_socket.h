#pragma once
// The socket side of the cross-process windows: names and the runtime folder, info files, framed
// requests and replies on Unix-domain sockets, and the folder lock. Internal to platform/win
// (ipc.cpp and ipc_socket.cpp).
#include <sys/stat.h>
#include <sys/un.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/export.h"
#include "platform/win/ipc_info.h"
#include "platform/win/ipc_wire.h"
#include "platform/win/types.h"

namespace win::detail::ipc {

using Clock = std::chrono::steady_clock;
using wire::Header;

constexpr int kIoTimeoutMs = 5000;  // reading a request, writing a reply, a post's ack

void Log(const char* fmt, const std::string& a = {}, const std::string& b = {});

// ---- names and folder ----
// The runtime folder, when it is a private folder of this user (not a link); for one too deep
// for a socket's address, the short private folder SocketFolderFor names. Empty (and said on
// stderr) when neither is private to this user.
std::string RuntimeDir();
// Where the windows of a runtime folder meet: the folder itself, or for one too deep for a
// socket's address "/tmp/vek-<uid>-<hash of its path>".
VEK_EXPORT std::string SocketFolderFor(const std::string& runtimeDir);
std::string StemFor(const std::string& title);
bool MakeAddress(const std::string& path, sockaddr_un* addr);
std::uint64_t RandomNonce();

// ---- info files (their text: ipc_info.h) ----
bool WriteInfo(const std::string& path, const Info& info);
bool ReadInfo(const std::string& path, Info* info);

// ---- socket I/O ----
bool PeerIsSameUser(int fd);
bool WriteFrame(int fd, const Header& h, const void* payload, Clock::time_point deadline);
enum class ReadResult { Ok, Closed, Malformed };
ReadResult ReadFrame(int fd, Header* h, std::vector<unsigned char>* payload, Clock::time_point deadline);
enum class Connect { Ok, Dead, Failed };
// Connects to a published window's socket; Dead when nobody listens there any more.
Connect ConnectTo(const std::string& path, Clock::time_point deadline, int* out);
enum class Exchanged { Ok, Dead, Failed };
// One request and its reply on a new connection.
Exchanged Exchange(const std::string& path, Header request, const void* payload, int timeoutMs, Header* reply);
enum class Liveness { Alive, Dead, Unknown };
Liveness Ping(const std::string& path, std::uint64_t nonce);

// Serialises linking window sockets into place and removing stale ones among the user's
// processes, so a cleaner never removes a socket that was published after its check.
class FolderLock {
 public:
  explicit FolderLock(const std::string& dir);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

// Removes the socket and info file of a window whose process is gone, if the socket is still
// the one found dead (called with the folder lock held).
void RemoveStaleLocked(const std::string& sockPath, const std::string& infoPath, const struct stat& probed);

}  // namespace win::detail::ipc
