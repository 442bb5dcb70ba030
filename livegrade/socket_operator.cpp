/*
 * Turns the byte stream of one connection into records. The handshake empties the reader,
 * OnReceiveData appends each chunk to one fixed buffer, and ConsumeFrames cuts complete frames off
 * its front, decodes them and calls OnMessage on the receiving thread. A partial frame stays held
 * until later chunks complete it.
 */
#include "livegrade/socket_operator.h"

#include <cstring>
#include <string>

#include "livegrade/convertors.h"
#include "livegrade/stream_settings.h"

namespace livegrade {

EnHandleResult ISocketOperator::HandleHandShake(ITcpAgent* agent, CONNID connId) {
  agent_ = agent;
  connId_ = connId;
  return OnConnected();
}

IProtoBufOperator::IProtoBufOperator() : buffer_(new std::uint8_t[kBufferSize]()) {}

void IProtoBufOperator::ResetReader() {
  held_ = 0;
  frameLength_ = 0;
}

EnHandleResult IProtoBufOperator::HandleHandShake(ITcpAgent* agent, CONNID connId) {
  ResetReader();
  return ISocketOperator::HandleHandShake(agent, connId);
}

static std::uint32_t GetU32BE(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

// Example: frames of 20 and 30 bytes arrive with only 45 bytes so far. The first is delivered, the
// other 25 bytes move to the front, and the call returns true to wait for 5 more.
bool IProtoBufOperator::ConsumeFrames() {
  while (held_ > 0) {
    if (frameLength_ == 0) {
      if (held_ <= kFrameHeaderSize) return true;
      std::uint32_t total = GetU32BE(buffer_.get());
      std::uint32_t magic = GetU32BE(buffer_.get() + 4);
      // The capacity_ limit means an unfinished frame leaves free room, so OnReceiveData can go on
      // filling the buffer.
      if (magic != kFrameMagic || total < kFrameHeaderSize || total > capacity_) {
        WriteLog("stream scoring: bad frame header (length " + std::to_string(total) + ", word " +
                 std::to_string(magic) + "), dropping the connection\n");
        ResetReader();
        return false;
      }
      frameLength_ = total;
    }
    if (held_ < frameLength_) return true;
    RecordPtr rec;
    if (DecodePayload(buffer_.get() + kFrameHeaderSize, frameLength_ - kFrameHeaderSize, rec) ==
        PayloadResult::kMalformed) {
      WriteLog("stream scoring: bad frame body (length " + std::to_string(frameLength_) +
               "), dropping the connection\n");
      ResetReader();
      return false;
    }
    std::memmove(buffer_.get(), buffer_.get() + frameLength_, held_ - frameLength_);
    held_ -= frameLength_;
    frameLength_ = 0;
    // The frame is already removed, so the reader is consistent when OnMessage runs. A body that
    // yields no record without being malformed is skipped and the connection kept.
    if (rec) OnMessage(rec);
  }
  return true;
}

EnHandleResult IProtoBufOperator::OnReceiveData(const BYTE* data, int length) {
  if (length < 0 || (length > 0 && !data)) return HR_ERROR;
  std::size_t left = static_cast<std::size_t>(length);
  while (left > 0) {
    std::size_t room = capacity_ - held_;
    std::size_t n = left < room ? left : room;
    if (n == 0) {
      // Cannot happen with a valid header (a full buffer holds a whole frame); kept as a guard.
      ResetReader();
      return HR_ERROR;
    }
    std::memcpy(buffer_.get() + held_, data, n);
    held_ += n;
    data += n;
    left -= n;
    if (!ConsumeFrames()) return HR_ERROR;
  }
  return HR_IGNORE;
}

}  // namespace livegrade
