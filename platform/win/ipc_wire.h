#pragma once
// Frames of the cross-process window protocol. Each frame is a 64-byte header followed by
// `payloadLen` bytes (the WM_COPYDATA data). All fields little-endian:
//   0 magic u32 "VKW1" | 4 type u8 | 5..7 zero | 8 id u64 | 16 nonce u64 | 24 msg u32
//   28 timeoutMs u32 | 32 wParam u64 | 40 lParam i64 | 48 dwData u64 | 56 payloadLen u32
//   60 status u32
// A request (send, post, ping, window operation) names the window by the nonce of its
// publication; the reply echoes the request id and carries a status and, for a send, the
// handler's result in lParam. A window operation carries its operation in `msg` and is answered
// by the owning process itself, without the window's thread; its result comes in lParam.
#include <cstddef>
#include <cstdint>

namespace win::detail::wire {

constexpr std::uint32_t kMagic = 0x31574B56;  // "VKW1"
constexpr std::size_t kHeaderSize = 64;
constexpr std::uint32_t kMaxPayload = 16u << 20;

enum Type : std::uint8_t { kSend = 1, kPost = 2, kPing = 3, kWindowOp = 4, kReply = 0x81 };
enum Status : std::uint32_t { kOk = 0, kNoWindow = 1, kRefused = 2 };
// Window operations: IsVisible answers 1 or 0; SetForeground makes the window the foreground
// window of its process and answers 1.
enum WindowOp : std::uint32_t { kOpIsVisible = 1, kOpSetForeground = 2 };

struct Header {
  std::uint8_t type = 0;
  std::uint64_t id = 0;
  std::uint64_t nonce = 0;
  std::uint32_t msg = 0;
  std::uint32_t timeoutMs = 0;
  std::uint64_t wParam = 0;
  std::int64_t lParam = 0;
  std::uint64_t dwData = 0;
  std::uint32_t payloadLen = 0;
  std::uint32_t status = 0;
};

inline void Put(unsigned char* p, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

inline std::uint64_t Get(const unsigned char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return v;
}

inline void Encode(const Header& h, unsigned char* out) {
  for (std::size_t i = 0; i < kHeaderSize; ++i) out[i] = 0;
  Put(out + 0, kMagic, 4);
  out[4] = h.type;
  Put(out + 8, h.id, 8);
  Put(out + 16, h.nonce, 8);
  Put(out + 24, h.msg, 4);
  Put(out + 28, h.timeoutMs, 4);
  Put(out + 32, h.wParam, 8);
  Put(out + 40, static_cast<std::uint64_t>(h.lParam), 8);
  Put(out + 48, h.dwData, 8);
  Put(out + 56, h.payloadLen, 4);
  Put(out + 60, h.status, 4);
}

// False when the bytes are not a header of ours: magic, known type, zero padding, payload bound.
inline bool Decode(const unsigned char* in, Header* h) {
  if (Get(in, 4) != kMagic || in[5] != 0 || in[6] != 0 || in[7] != 0) return false;
  const std::uint8_t type = in[4];
  if (type != kSend && type != kPost && type != kPing && type != kWindowOp && type != kReply) return false;
  h->type = type;
  h->id = Get(in + 8, 8);
  h->nonce = Get(in + 16, 8);
  h->msg = static_cast<std::uint32_t>(Get(in + 24, 4));
  h->timeoutMs = static_cast<std::uint32_t>(Get(in + 28, 4));
  h->wParam = Get(in + 32, 8);
  h->lParam = static_cast<std::int64_t>(Get(in + 40, 8));
  h->dwData = Get(in + 48, 8);
  h->payloadLen = static_cast<std::uint32_t>(Get(in + 56, 4));
  h->status = static_cast<std::uint32_t>(Get(in + 60, 4));
  if (h->payloadLen > kMaxPayload) return false;
  if (type != kSend && type != kPost && h->payloadLen != 0) return false;
  return true;
}

}  // namespace win::detail::wire
