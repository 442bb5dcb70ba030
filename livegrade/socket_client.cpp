/*
 * Joins the HP-Socket agent to the engine: records are framed and sent on the connection opened
 * last, and that connection's events go to the sink passed to Connect. Connect starts the agent if
 * needed, replaces an earlier connection and stores the new id; SinkOf then checks each event
 * against that id, so late events of a replaced connection are ignored. The other Send methods
 * build a record and end in SendRecord. connMu_ guards the connection id and textMu_ the sign-in
 * data, and no method here holds both at once.
 */
#include "livegrade/socket_client.h"

#include "livegrade/convertors.h"

namespace livegrade {

CSocketClient::CSocketClient() : agent_(HP_Create_TcpAgent(this)) {}

CSocketClient::~CSocketClient() { HP_Destroy_TcpAgent(agent_); }

// The extra pointer is the sink that Connect attached to the connection. It went in as
// ISocketOperator*, so the cast back from void* must name exactly that type. A null result makes
// the event handlers answer HR_IGNORE.
ISocketOperator* CSocketClient::SinkOf(ITcpAgent* agent, CONNID connId) {
  void* extra = nullptr;
  if (!agent || !agent->GetConnectionExtra(connId, &extra) || !extra) return nullptr;
  if (!IsCurrentConnection(connId)) return nullptr;
  return static_cast<ISocketOperator*>(extra);
}

EnHandleResult CSocketClient::OnHandShake(ITcpAgent* agent, CONNID connId) {
  ISocketOperator* sink = SinkOf(agent, connId);
  return sink ? sink->HandleHandShake(agent, connId) : HR_IGNORE;
}

EnHandleResult CSocketClient::OnSend(ITcpAgent* agent, CONNID connId, const BYTE* data, int length) {
  ISocketOperator* sink = SinkOf(agent, connId);
  return sink ? sink->HandleSend(data, length) : HR_IGNORE;
}

EnHandleResult CSocketClient::OnReceive(ITcpAgent*, CONNID, int) { return HR_IGNORE; }

EnHandleResult CSocketClient::OnReceive(ITcpAgent* agent, CONNID connId, const BYTE* data, int length) {
  ISocketOperator* sink = SinkOf(agent, connId);
  return sink ? sink->HandleReceive(data, length) : HR_IGNORE;
}

// A replaced connection's close stops at SinkOf, so the sink does not take it for the loss of the
// new one.
EnHandleResult CSocketClient::OnClose(ITcpAgent* agent, CONNID connId, EnSocketOperation, int errorCode) {
  ISocketOperator* sink = SinkOf(agent, connId);
  return sink ? sink->HandleClose(errorCode) : HR_IGNORE;
}

BOOL CSocketClient::Start() { return agent_ && agent_->Start(nullptr, TRUE); }

BOOL CSocketClient::Stop() { return agent_ && agent_->Stop(); }

// --- CEngineStreamClient

CONNID CEngineStreamClient::CurrentId() {
  vek::MutexLock lk(connMu_);
  return connId_;
}

bool CEngineStreamClient::IsCurrentConnection(CONNID connId) {
  vek::MutexLock lk(connMu_);
  return hasConnection_ && connId == connId_;
}

std::string CEngineStreamClient::UserId() {
  vek::MutexLock lk(textMu_);
  return userId_;
}

void CEngineStreamClient::Close() {
  Disconnect();
  StopAgent();
}

bool CEngineStreamClient::IsConnected() {
  vek::MutexLock lk(connMu_);
  return hasConnection_ && agent_ && agent_->IsConnected(connId_);
}

bool CEngineStreamClient::Disconnect() {
  vek::MutexLock lk(connMu_);
  return hasConnection_ && agent_ && agent_->Disconnect(connId_, TRUE);
}

// A failed start leaves started_ at 0, so the next Connect tries again. No-delay is set before the
// start and lets small records go out without waiting to be merged. TRUE asks for asynchronous
// connects: Connect may return before the link is up.
bool CEngineStreamClient::EnsureStarted() {
  if (started_ == 0 && agent_) {
    agent_->SetNoDelay(TRUE);
    started_ = agent_->Start(nullptr, TRUE) ? 1 : 0;
  }
  return started_ != 0;
}

// Returns true when nothing runs, so Close can be repeated. A non-zero started_ also implies that
// agent_ is not null.
bool CEngineStreamClient::StopAgent() {
  if (started_ == 0) return true;
  started_ = 0;
  return agent_->Stop();
}

bool CEngineStreamClient::Connect(const std::string& host, std::uint16_t port, ISocketOperator* sink) {
  if (!EnsureStarted()) return false;
  vek::MutexLock lk(connMu_);
  // Never leave an earlier connection open behind the new one: its events no longer arrive.
  if (hasConnection_) agent_->Disconnect(connId_, TRUE);
  // An event for the new id may arrive on an agent thread before Connect returns; it waits for
  // connMu_ in IsCurrentConnection. Without the lock it would be compared with the old id and its
  // handshake lost.
  CONNID id = 0;
  // On failure connId_ still names the earlier connection, so that one's close event keeps
  // reaching its sink.
  if (!agent_->Connect(host.c_str(), port, &id, sink, 0)) return false;
  connId_ = id;
  hasConnection_ = true;
  return true;
}

// False means the record was null, there was no connection, or encoding or the agent's send
// failed; nothing is queued here for a later try.
bool CEngineStreamClient::SendRecord(const RecordPtr& record) {
  if (!record) return false;
  record->head_user_id = UserId();
  if (!IsConnected()) return false;
  std::vector<std::uint8_t> frame;
  if (!EncodeRecordFrame(record, frame)) return false;
  CONNID id = CurrentId();
  return agent_->Send(id, frame.data(), static_cast<int>(frame.size()), 0);
}

bool CEngineStreamClient::SendLogin(const std::string& clientType, const std::string& userId,
                                    const std::string& version, const std::string& mac) {
  {
    // Stored before the record is sent because SendRecord reads userId_ for the head, and kept
    // even if the send fails, so that SendRelogin can repeat it.
    vek::MutexLock lk(textMu_);
    clientType_ = clientType;
    userId_ = userId;
    version_ = version;
    mac_ = mac;
  }
  auto rec = std::make_shared<TProtoLogin>();
  rec->client_type = clientType;
  rec->version = version;
  rec->network_mac = mac;
  rec->user_id = userId;
  return SendRecord(rec);
}

bool CEngineStreamClient::SendRelogin() {
  std::string ct, uid, ver, mac;
  {
    // Copies are taken and the lock released first: SendLogin takes textMu_ again, and this mutex
    // is not recursive.
    vek::MutexLock lk(textMu_);
    ct = clientType_;
    uid = userId_;
    ver = version_;
    mac = mac_;
  }
  return SendLogin(ct, uid, ver, mac);
}

bool CEngineStreamClient::SendLogout() {
  auto rec = std::make_shared<TProtoLogout>();
  rec->user_id = UserId();
  return SendRecord(rec);
}

bool CEngineStreamClient::SendPing() {
  auto rec = std::make_shared<TProtoPing>();
  rec->user_id = UserId();
  return SendRecord(rec);
}

bool CEngineStreamClient::SendAudioStreamScore(const std::string& type, const std::string& text,
                                               const std::string& region, const std::string& setId,
                                               const std::string& entityId, const std::string& other) {
  auto rec = std::make_shared<TAudioStreamScore>();
  rec->stream_id = "0";
  rec->type = type;
  rec->text = text;
  rec->region = region;
  rec->set_id = setId;
  rec->entity_id = entityId;
  rec->system = "4";
  rec->other = other;
  rec->account_id = UserId();
  return SendRecord(rec);
}

bool CEngineStreamClient::SendAudioStream(const std::string& streamId, std::uint32_t sequenceId, bool end,
                                          std::string part) {
  auto rec = std::make_shared<TAudioStream>();
  rec->stream_id = streamId;
  rec->sequence_id = sequenceId;
  rec->end = end;
  rec->stream_part = std::move(part);
  return SendRecord(rec);
}

}  // namespace livegrade
