// What a window socket reads from another process: the frames of a request or reply (a 64-byte
// head, decoded before a byte of its payload is read) and the info file a window publishes beside
// its socket (read by every process that looks the window up by title).
// Input: u8 choice (% 2: 0 the bytes a peer wrote to the socket, 1 an info file's text), then
// the data.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_util.h"
#include "platform/win/ipc_info.h"
#include "platform/win/ipc_wire.h"

namespace {

namespace ipc = win::detail::ipc;
namespace wire = win::detail::wire;

// The peer's bytes as the socket's reader takes them: a head, then the payload it announces.
void Frames(const std::string& bytes) {
  std::size_t at = 0;
  while (bytes.size() - at >= wire::kHeaderSize) {
    unsigned char head[wire::kHeaderSize];
    std::memcpy(head, bytes.data() + at, sizeof head);
    wire::Header h;
    if (!wire::Decode(head, &h)) return;
    // What the reader sizes its payload buffer by is bounded, and only sends and posts carry one.
    if (h.payloadLen > wire::kMaxPayload) __builtin_trap();
    if (h.type != wire::kSend && h.type != wire::kPost && h.payloadLen != 0) __builtin_trap();
    // A head that decodes is written back byte for byte.
    unsigned char again[wire::kHeaderSize];
    wire::Encode(h, again);
    if (std::memcmp(again, head, sizeof head) != 0) __builtin_trap();
    at += wire::kHeaderSize;
    if (bytes.size() - at < h.payloadLen) return;  // the peer closed before the payload's end
    at += h.payloadLen;
  }
}

// An info file, read as a process looking up a window reads it; what it reads is written back
// and read again alike.
void InfoFile(const std::string& text) {
  ipc::Info info;
  if (!ipc::ParseInfoText(text.substr(0, ipc::kMaxInfoSize), &info)) return;
  ipc::Info again;
  if (!ipc::ParseInfoText(ipc::InfoText(info), &again)) __builtin_trap();
  if (again.pid != info.pid || again.tid != info.tid || again.nonce != info.nonce ||
      again.className != info.className || again.title != info.title)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const int choice = in.byte() % 2;
  const std::string bytes = in.rest();
  if (choice == 0) {
    Frames(bytes);
  } else {
    InfoFile(bytes);
  }
  return 0;
}
