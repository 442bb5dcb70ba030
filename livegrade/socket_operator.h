#pragma once
// The per-connection event sink of the socket client, and the frame-reading sink built on it.
#include <cstdint>
#include <memory>

#include "livegrade/records.h"
#include "platform/hpsocket/hpsocket.h"

namespace livegrade {

class ISocketOperator {
 public:
  virtual ~ISocketOperator() = default;
  virtual EnHandleResult HandleHandShake(ITcpAgent* agent, CONNID connId);
  virtual EnHandleResult HandleClose(int errorCode) { return OnDisconnected(errorCode); }
  virtual EnHandleResult HandleReceive(const BYTE* data, int length) { return OnReceiveData(data, length); }
  virtual EnHandleResult HandleSend(const BYTE* data, int length) { return OnSendData(data, length); }
  virtual EnHandleResult OnConnected() = 0;
  virtual EnHandleResult OnDisconnected(int errorCode) = 0;
  virtual EnHandleResult OnReceiveData(const BYTE* data, int length) = 0;
  virtual EnHandleResult OnSendData(const BYTE*, int) { return HR_IGNORE; }

 protected:
  ITcpAgent* agent_ = nullptr;
  CONNID connId_ = 0;
};

// Reads frames (u32 BE total length including the 8-byte header, u32 BE 1, a serialised
// Content) from the stream of one connection and hands each decoded record to OnMessage.
// A frame that breaks the framing (second word not 1, total under 8 or beyond the buffer)
// answers HR_ERROR, which makes the agent drop the connection.
class IProtoBufOperator : public ISocketOperator {
 public:
  static constexpr std::size_t kBufferSize = 0x400000;

  IProtoBufOperator();
  ~IProtoBufOperator() override = default;

  // Empties the buffer: every connection starts with a clean stream.
  EnHandleResult HandleHandShake(ITcpAgent* agent, CONNID connId) override;
  EnHandleResult OnConnected() override { return HR_IGNORE; }
  EnHandleResult OnDisconnected(int) override { return HR_IGNORE; }
  EnHandleResult OnReceiveData(const BYTE* data, int length) override;
  virtual EnHandleResult OnMessage(const RecordPtr&) { return HR_IGNORE; }

 protected:
  void ResetReader();

 private:
  // Consumes every complete frame held; false when the framing is broken.
  bool ConsumeFrames();

  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t capacity_ = kBufferSize;
  std::size_t held_ = 0;
  std::uint32_t frameLength_ = 0;  // 0 while the header is not read
};

}  // namespace livegrade
