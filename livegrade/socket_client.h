#pragma once
// The agent's listener (forwards each event of a connection to the sink given at connect) and
// the stream client: connect, send records, disconnect, stop.
#include <cstdint>
#include <string>

#include "livegrade/records.h"
#include "livegrade/socket_operator.h"
#include "platform/hpsocket/hpsocket.h"
#include "platform/base/mutex.h"

namespace livegrade {

class CSocketClient : public CTcpAgentListener {
 public:
  CSocketClient();
  ~CSocketClient() override;
  CSocketClient(const CSocketClient&) = delete;
  CSocketClient& operator=(const CSocketClient&) = delete;

  EnHandleResult OnHandShake(ITcpAgent* agent, CONNID connId) override;
  EnHandleResult OnSend(ITcpAgent* agent, CONNID connId, const BYTE* data, int length) override;
  EnHandleResult OnReceive(ITcpAgent* agent, CONNID connId, int length) override;
  EnHandleResult OnReceive(ITcpAgent* agent, CONNID connId, const BYTE* data, int length) override;
  EnHandleResult OnClose(ITcpAgent* agent, CONNID connId, EnSocketOperation op, int errorCode) override;
  EnHandleResult OnShutdown(ITcpAgent*) override { return HR_IGNORE; }
  EnHandleResult OnPrepareConnect(ITcpAgent*, CONNID, int) override { return HR_IGNORE; }
  EnHandleResult OnConnect(ITcpAgent*, CONNID) override { return HR_OK; }

  BOOL Start();
  BOOL Stop();

 protected:
  // Whether events of this connection still reach its sink; the stream client passes only
  // those of the connection it opened last.
  virtual bool IsCurrentConnection(CONNID) { return true; }
  ISocketOperator* SinkOf(ITcpAgent* agent, CONNID connId);

  ITcpAgent* agent_;
};

class CEngineStreamClient : public CSocketClient {
 public:
  CEngineStreamClient() = default;
  // Stops the agent while this object can still take its events.
  ~CEngineStreamClient() override { Close(); }

  void Close();
  bool SendRecord(const RecordPtr& record);
  bool IsConnected();
  bool Disconnect();
  bool Connect(const std::string& host, std::uint16_t port, ISocketOperator* sink);

  bool SendLogin(const std::string& clientType, const std::string& userId, const std::string& version,
                 const std::string& mac);
  bool SendRelogin();
  bool SendLogout();
  bool SendPing();
  bool SendAudioStreamScore(const std::string& type, const std::string& text, const std::string& region,
                            const std::string& setId, const std::string& entityId, const std::string& other);
  bool SendAudioStream(const std::string& streamId, std::uint32_t sequenceId, bool end, std::string part);

  bool EnsureStarted();
  bool StopAgent();

 protected:
  bool IsCurrentConnection(CONNID connId) override;

 private:
  CONNID CurrentId();
  std::string UserId();

  vek::Mutex connMu_;  // the connection id; held across Connect so no event sees a stale id
  CONNID connId_ GUARDED_BY(connMu_) = 0;
  bool hasConnection_ GUARDED_BY(connMu_) = false;
  int started_ = 0;  // the agent was started (keeper thread and logout only)

  vek::Mutex textMu_;
  std::string clientType_ GUARDED_BY(textMu_), userId_ GUARDED_BY(textMu_), version_ GUARDED_BY(textMu_),
      mac_ GUARDED_BY(textMu_);
};

}  // namespace livegrade
