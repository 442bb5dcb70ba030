/*
 * Runs one scoring at a time against a remote server. Start loads the text and makes the scoring
 * busy, Append and Stop queue audio, and two worker loops do the rest: the keeper connects, logs
 * in, pings and watches the time limits, while the sender sends the start request, then the audio
 * part by part. Response handlers advance the atomic step states that the loops act on, and wake
 * them. DeliverResult is the common way out for success, timeout, exhausted retries and
 * suspension. Texts, ticks and counters are shared under mu_; Login has to succeed first for the
 * loops to run.
 */
#include "livegrade/engine.h"

#include <chrono>
#include <cstdio>
#include <exception>

#include "livegrade/file_reader.h"
#include "livegrade/stream_settings.h"
#include "platform/win/file.h"

namespace livegrade {
namespace {

// Whether more than `limit` ms lie between two tick counts; holds across the 32-bit wrap.
bool Exceeded(std::uint32_t now, std::uint32_t since, std::uint32_t limit) {
  // Unsigned subtraction gives the true gap across the wrap: now 5 and since 4294967290 give 11. A
  // gap equal to the limit does not count as exceeded, and a `since` later than `now` reads as a
  // huge gap.
  return static_cast<std::uint32_t>(now - since) > limit;
}

}  // namespace

CEngineStreamImpl::CEngineStreamImpl() = default;

CEngineStreamImpl::~CEngineStreamImpl() {
  // The loops run member functions of this object, so they have to end before its members are
  // destroyed.
  if (run_.load() == kOn) Logout();
  // The protobuf library is deliberately left alone: the process may use it elsewhere.
}

// ---- exported operations

int CEngineStreamImpl::Login(bool test, const std::string& userId, const std::string& version,
                             const std::string& mac, bool second) {
  vek::MutexLock life(lifeMu_);
  // A second login while the engine is on is refused with 0 and leaves the current settings in
  // place; 1 means this call started the loops.
  if (run_.load() == kOn) return 0;
  StreamSettings s = GetStreamSettings();
  std::string host;
  std::uint16_t port;
  std::string clientType;
  if (test) {
    host = second ? s.test_host_2 : s.test_host_1;
    port = kTestPort;
    clientType = "100";
  } else {
    host = second ? s.production_host_2 : s.production_host_1;
    port = kProductionPort;
    clientType = s.production_client_type;
  }
  // A non-zero override replaces the port of the test and the production server alike.
  if (s.port_override != 0) port = s.port_override;
  if (host.size() > 255) host.resize(255);
  if (!pool_.Start(3)) return 0;
  {
    vek::MutexLock lk(mu_);
    host_ = host;
    port_ = port;
    clientType_ = clientType;
    userId_ = userId;
    version_ = version;
    mac_ = mac;
  }
  // Set before the loops are submitted: RunLoop tests run_ first and would return at once if it
  // were still off. No connection is opened here; the keeper does that once a scoring is busy.
  run_ = kOn;
  audio_.SetPartSize(CAudioStreamPool::kLoginPartSize);
  if (!pool_.Submit([this] { SenderLoop(); }) || !pool_.Submit([this] { KeeperLoop(); })) {
    // The first loop may already be running when the second submit fails. It is told to stop and
    // woken, so that stopping the pool does not have to wait out its sleep.
    run_ = kOff;
    WakeKeeper();
    WakeSender();
    pool_.Stop();
    return 0;
  }
  return 1;
}

void CEngineStreamImpl::Logout() {
  vek::MutexLock life(lifeMu_);
  if (run_.load() != kOn) return;
  // Cleared before the wakes, so a woken loop sees the engine off and leaves instead of making
  // another pass.
  run_ = kOff;
  WakeKeeper();
  WakeSender();
  // The loops end first, so neither can connect again while the agent is being stopped.
  pool_.Stop();
  client_.Close();
  conn_ = kConnNone;
  login_ = kLoginNone;
  ping_ = 0;
}

int CEngineStreamImpl::Start(const std::string& type, const std::string& pprPath, const std::string& region,
                             const std::string& setId, const std::string& entityId, const std::string& other,
                             std::shared_ptr<IEngineStreamListener> listener) {
  std::string text;
  {
    // The file is read before any scoring state is touched, so a bad path returns 258 without
    // disturbing a running scoring. The text is copied because the reader goes away with this
    // block.
    CFileReader reader;
    if (pprPath.size() >= CFileReader::kMaxPath || !reader.Map(win::ResolvePath(pprPath))) return 258;
    text.assign(reader.Data(), static_cast<std::size_t>(static_cast<std::uint32_t>(reader.Size())));
  }
  int expected = kIdle;
  // Exactly one of several concurrent starts gets from idle to starting; the others return 257. A
  // start during the delivery of the previous result is refused the same way.
  if (!scoring_.compare_exchange_strong(expected, kStarting)) return 257;
  WriteLog("[开始评分]...\n");
  std::uint32_t now = CurrentTick();
  {
    vek::MutexLock lk(mu_);
    activityTick_ = now;
    endTick_ = 0;
    endSet_ = false;
    startStep_ = kToSend;
    partStep_ = kToSend;
    streamLost_ = false;
    retries_ = 0;
    sequence_ = 0;
    streamId_.clear();
    type_ = type;
    text_ = std::move(text);
    region_ = region;
    setId_ = setId;
    entityId_ = entityId;
    other_ = other;
    listener_ = std::move(listener);
    audio_.Clear();
    // Counted before the scoring turns busy, so a busy scoring has a generation of at least 1 and
    // does not collide with kAnyScoring, which is 0.
    ++generation_;
    // Busy comes last and still under the mutex: whoever then sees kBusy and takes mu_ finds the
    // complete data of this scoring.
    scoring_ = kBusy;
  }
  WakeSender();
  return 0;
}

int CEngineStreamImpl::Append(bool last, const unsigned char* data, int length) {
  // A negative length or missing bytes queue no bytes (the mark still counts).
  std::size_t n = (length > 0 && data) ? static_cast<std::size_t>(length) : 0;
  {
    vek::MutexLock lk(mu_);
    // Tested under the mutex because DeliverResult leaves kBusy under it too; audio therefore
    // cannot be queued for a scoring that has begun to end.
    if (scoring_.load() != kBusy) return 513;
    if (last) {
      endTick_ = CurrentTick();
      endSet_ = true;
    }
    audio_.Push(last, data, n);
  }
  WakeSender();
  return 0;
}

// Ends the audio without waiting for the result, by queuing a single byte that carries the end
// mark. The keeper's limit for the final result runs from this tick, and a repeated call moves it
// forward.
int CEngineStreamImpl::Stop() {
  static const std::uint8_t kSpace = 0x20;
  {
    vek::MutexLock lk(mu_);
    if (scoring_.load() != kBusy) return 513;
    endTick_ = CurrentTick();
    endSet_ = true;
    audio_.Push(true, &kSpace, 1);
  }
  WakeSender();
  return 0;
}

// Delivers code 3 with a null result on the calling thread, to whichever scoring is running.
// Returns 0 if none was busy or another thread has already begun to end it.
int CEngineStreamImpl::Suspend() { return DeliverResult(3, nullptr) ? 1 : 0; }

// Reads 0 while a start is still filling in its data, although a second Start is already refused
// at that point.
int CEngineStreamImpl::IsBusy() const {
  int s = scoring_.load();
  return (s == kBusy || s == kEnding) ? 1 : 0;
}

void CEngineStreamImpl::WakeLoops() {
  WakeKeeper();
  WakeSender();
}

// ---- loops

void CEngineStreamImpl::LoopWake::Wake() {
  {
    // Set under the mutex the waiter holds while testing it, so a wake between that test and the
    // sleep is not lost.
    vek::MutexLock lk(mu);
    pending = true;
  }
  cv.notify_all();
}

void CEngineStreamImpl::WakeKeeper() { keeperWake_.Wake(); }

void CEngineStreamImpl::WakeSender() { senderWake_.Wake(); }

// Used by both loops. conn_ is cleared after the disconnect and after login_, because kConnNone is
// the keeper's cue to connect again, and the new connection must start without a login.
void CEngineStreamImpl::DropConnection() {
  client_.Disconnect();
  login_ = kLoginNone;
  conn_ = kConnNone;
  ping_ = 0;
}

// The time limits are tested inside the passes, so the bounded wait also sets their precision: a
// limit may be noticed about a second late.
void CEngineStreamImpl::RunLoop(LoopWake& wake, void (CEngineStreamImpl::*pass)()) {
  while (run_.load() == kOn) {
    (this->*pass)();
    vek::MutexLock lk(wake.mu);
    // Bounded: a pass with nothing to do changes nothing.
    wake.cv.wait_for(lk, std::chrono::milliseconds(1000), [&]() REQUIRES(wake.mu) { return wake.pending || run_.load() != kOn; });
    // Cleared after the wait, not before the pass: a wake that arrives during a pass stays pending
    // and makes the next wait return at once. Several wakes may merge into one pass.
    wake.pending = false;
  }
}

void CEngineStreamImpl::KeeperLoop() { RunLoop(keeperWake_, &CEngineStreamImpl::KeeperPass); }

void CEngineStreamImpl::SenderLoop() { RunLoop(senderWake_, &CEngineStreamImpl::SenderPass); }

void CEngineStreamImpl::KeeperPass() {
  std::uint32_t now = CurrentTick();
  // With no busy scoring the keeper neither connects nor pings; it just closes a ready connection
  // once kIdleBeforeSleep has passed since the last start or send. The next scoring connects
  // again.
  if (scoring_.load() != kBusy) {
    std::uint32_t activity;
    {
      vek::MutexLock lk(mu_);
      activity = activityTick_;
    }
    if (conn_.load() == kConnReady && Exceeded(now, activity, kIdleBeforeSleep)) {
      WriteLog("当前无评分任务，进入休眠");
      DropConnection();
    }
    return;
  }

  std::string host, clientType, userId, version, mac;
  std::uint16_t port;
  std::uint32_t connectTick, loginTick, pingTick, endTick;
  bool endSet;
  std::uint64_t generation;
  {
    vek::MutexLock lk(mu_);
    // Remembered with the ticks so that decisions made further down, perhaps after a slow connect,
    // can be tied to the scoring they were read from.
    generation = generation_;
    host = host_;
    port = port_;
    connectTick = connectTick_;
    loginTick = loginTick_;
    pingTick = pingTick_;
    endTick = endTick_;
    endSet = endSet_;
  }

  switch (conn_.load()) {
    case kConnNone: {
      {
        vek::MutexLock lk(mu_);
        connectTick_ = now;
      }
      conn_ = kConnecting;  // before the connect: its handshake may come at once
      // The name lookup may take long: what was read above may belong to an ended scoring.
      WriteLog("stream scoring: connecting to " + host + ":" + std::to_string(port) + "\n");
      if (!client_.Connect(host, port, this)) {
        // Goes back to none only if the state is still connecting; a plain store could overwrite
        // what a socket event has set meanwhile.
        int c = kConnecting;
        conn_.compare_exchange_strong(c, kConnNone);
      }
      break;
    }
    case kConnecting:
      // OnConnected moves the state on to ready. If it has not come within the limit, the attempt
      // is dropped and a later pass begins a new one.
      if (Exceeded(now, connectTick, kConnectLimit)) DropConnection();
      break;
    case kConnReady: {
      int login = login_.load();
      if (login == kLoginNone) {
        {
          vek::MutexLock lk(mu_);
          loginTick_ = now;
          clientType = clientType_;
          userId = userId_;
          version = version_;
          mac = mac_;
        }
        login_ = kLoginSent;  // before the send: the answer may come at once
        if (!client_.SendLogin(clientType, userId, version, mac)) {
          // As with the connect, an answer that has already changed the state is left alone.
          int l = kLoginSent;
          login_.compare_exchange_strong(l, kLoginNone);
        }
      } else if (login == kLoginSent) {
        // An unanswered login costs the whole connection; the next attempt starts again from the
        // connect.
        if (Exceeded(now, loginTick, kLoginLimit)) DropConnection();
      } else if (ping_.load() == 0 && Exceeded(now, pingTick, kPingInterval)) {
        {
          vek::MutexLock lk(mu_);
          pingTick_ = now;
        }
        ping_ = 1;
        // ping_ allows one unanswered ping at a time. It is cleared by the response, by a lost
        // connection or, as here, by a failed send.
        if (!client_.SendPing()) ping_ = 0;
      }
      break;
    }
    default:
      break;
  }

  // Code 1: the end of the audio was queued but no final result came in time. This is tested
  // before the step limit, so a scoring past its end limit is not retried. If another scoring has
  // started meanwhile, the generation makes the delivery return false.
  if (endSet && Exceeded(now, endTick, kFinalResultLimit)) {
    if (DeliverResult(1, nullptr, generation)) return;
  }
  bool timedOut = false;
  {
    vek::MutexLock lk(mu_);
    // Everything is tested again under the mutex, since the scoring may have changed during the
    // pass. The limit applies while a start or a part awaits its answer, not while the sender
    // waits for audio.
    if (generation == generation_ && scoring_.load() == kBusy &&
        (startStep_.load() == kSent || partStep_.load() == kSent) &&
        Exceeded(now, activityTick_, kStepLimit)) {
      // Marking both steps failed hands the recovery to the sender, which drops the connection and
      // restarts the stream.
      startStep_ = kFailed;
      partStep_ = kFailed;
      timedOut = true;
    }
  }
  if (timedOut) WakeSender();
}

void CEngineStreamImpl::SenderPass() {
  if (run_.load() != kOn || scoring_.load() != kBusy) return;

  if (startStep_.load() == kFailed || partStep_.load() == kFailed) {
    // After a lost connection there is nothing to drop, and the keeper may already have made
    // the next one.
    bool lost = streamLost_.exchange(false);
    if (!lost && conn_.load() == kConnReady) DropConnection();
    bool exhausted = false;
    std::uint64_t generation;
    {
      vek::MutexLock lk(mu_);
      // The connection was dropped without the mutex, and a result may have ended the scoring in
      // that time; its cleared state must not be set up for a retry.
      if (scoring_.load() != kBusy) return;
      generation = generation_;
      // With kMaxRetries at 5, five counted failures restart the stream from its start request,
      // and the next one ends the scoring with code 2.
      if (retries_ < kMaxRetries) {
        // Failures while the student still speaks cost nothing.
        if (audio_.LastQueuedIsMarked()) ++retries_;
        startStep_ = kToSend;
        partStep_ = kToSend;
        audio_.ResetAll();
      } else {
        exhausted = true;
      }
    }
    if (exhausted) DeliverResult(2, nullptr, generation);
    return;
  }

  if (conn_.load() != kConnReady || login_.load() != kLoggedIn) return;

  std::uint32_t now = CurrentTick();
  if (startStep_.load() == kToSend) {
    std::string type, text, region, setId, entityId, other;
    {
      vek::MutexLock lk(mu_);
      // The tests above ran without the mutex, so they are repeated before the data is copied. The
      // send itself then works on the copies with the mutex released.
      if (scoring_.load() != kBusy || startStep_.load() != kToSend) return;
      type = type_;
      text = text_;
      region = region_;
      setId = setId_;
      entityId = entityId_;
      other = other_;
      activityTick_ = now;
      startStep_ = kSent;  // before the send: the answer may come at once
      ++startsInFlight_;
    }
    if (!client_.SendAudioStreamScore(type, text, region, setId, entityId, other)) {
      // A start that was not sent must leave the count again, or the answer to the next start
      // would be taken for that of an older one.
      --startsInFlight_;
      int s = kSent;
      // Fails the step only if it is still marked sent; a state set by an event during the send
      // stays.
      startStep_.compare_exchange_strong(s, kFailed);
    }
  } else if (startStep_.load() == kAccepted && partStep_.load() == kToSend && audio_.Count() > 0) {
    // One part is in flight at a time: partStep_ stays at kSent until its response sets it back to
    // kToSend.
    std::vector<std::uint8_t> part;
    bool last = false;
    std::uint32_t seq;
    std::string streamId;
    {
      // Taken under the engine mutex, so the chunks and the ids always belong to the scoring
      // that is running (a start or an end changes both under it too).
      vek::MutexLock lk(mu_);
      if (scoring_.load() != kBusy || startStep_.load() != kAccepted || partStep_.load() != kToSend) return;
      if (!audio_.Take(part, last)) return;
      // The number rises by two per part: from 0, the first part goes out as 2 and the next as 4.
      // The response handler accepts numbers from 2 up to the latest one sent.
      sequence_ += 1;
      seq = ++sequence_;
      streamId = streamId_;
      activityTick_ = now;
      partStep_ = kSent;  // before the send: the answer may come at once
    }
    if (!client_.SendAudioStream(streamId, seq, last, std::string(part.begin(), part.end()))) {
      int s = kSent;
      partStep_.compare_exchange_strong(s, kFailed);
    }
  }
}

// ---- socket events and responses

EnHandleResult CEngineStreamImpl::OnConnected() {
  // The count belongs to a single connection. It is reset before conn_ turns ready, because the
  // ready state is what lets requests go out.
  startsInFlight_ = 0;
  conn_ = kConnReady;
  WakeKeeper();
  return HR_OK;
}

EnHandleResult CEngineStreamImpl::OnDisconnected(int) {
  conn_ = kConnNone;
  login_ = kLoginNone;
  ping_ = 0;  // an outstanding ping belonged to that connection
  // A stream begun on the lost connection cannot go on on another one: restart it.
  if (scoring_.load() == kBusy) {
    int s = startStep_.load();
    if (s == kSent || s == kAccepted) {
      // Set before the step fails: the sender reads this flag when it sees kFailed, and uses it to
      // leave a newer connection alone.
      streamLost_ = true;
      startStep_ = kFailed;
      WakeSender();
    }
  }
  return HR_OK;
}

// The command selects the expected type and the cast confirms it; a record that does not match is
// ignored.
EnHandleResult CEngineStreamImpl::OnMessage(const RecordPtr& record) {
  if (!record) return HR_IGNORE;
  switch (record->command) {
    case kLoginResp:
      if (auto r = std::dynamic_pointer_cast<TProtoLoginResp>(record)) return OnLoginResponse(r);
      break;
    case kLogoutResp:
      if (auto r = std::dynamic_pointer_cast<TProtoLogoutResp>(record)) return OnLogoutResponse(r);
      break;
    case kPingResp:
      if (auto r = std::dynamic_pointer_cast<TProtoPingResp>(record)) return OnPingResponse(r);
      break;
    case kAudioStreamStartResp:
      if (auto r = std::dynamic_pointer_cast<TAudioStreamScoreResp>(record)) return OnAudioStreamScoreResponse(r);
      break;
    case kAudioStreamAppendResp:
      if (auto r = std::dynamic_pointer_cast<TAudioStreamResp>(record)) return OnAudioStreamResponse(r);
      break;
    default:
      break;
  }
  return HR_IGNORE;
}

EnHandleResult CEngineStreamImpl::OnLoginResponse(const std::shared_ptr<TProtoLoginResp>& resp) {
  // Both codes have to be 0, the one from the head and the one from the body. After an
  // already-logged-in answer login_ stays at sent, so the keeper does not send another login on
  // this connection and drops it at the login limit.
  if (resp->head_error_code == 0 && resp->error_code == 0) {
    login_ = kLoggedIn;
    WakeSender();
  } else if (resp->head_error_code != kErrorAlreadyLoggedIn) {
    login_ = kLoginNone;
  }
  return HR_IGNORE;
}

EnHandleResult CEngineStreamImpl::OnLogoutResponse(const std::shared_ptr<TProtoLogoutResp>&) { return HR_IGNORE; }

EnHandleResult CEngineStreamImpl::OnPingResponse(const std::shared_ptr<TProtoPingResp>&) {
  ping_ = 0;
  return HR_IGNORE;
}

EnHandleResult CEngineStreamImpl::OnAudioStreamScoreResponse(const std::shared_ptr<TAudioStreamScoreResp>& resp) {
  // Answers come in the order of the requests on a connection: while later starts are still
  // unanswered, this answer is the one to a start of a scoring that has ended.
  int later = startsInFlight_.fetch_sub(1) - 1;
  if (later < 0) startsInFlight_ = 0;
  if (later != 0 || scoring_.load() != kBusy || startStep_.load() != kSent) {
    WriteLog("stream scoring: dropped a start response that no start is waiting for\n");
    return HR_IGNORE;
  }
  if (resp->head_error_code == 0 && resp->error_code == 0) {
    {
      vek::MutexLock lk(mu_);
      // Stored before the step becomes accepted, since the sender reads the id as soon as it sees
      // that state.
      streamId_ = resp->stream_id;
    }
    startStep_ = kAccepted;
  } else {
    startStep_ = kFailed;
  }
  WakeSender();
  return HR_IGNORE;
}

EnHandleResult CEngineStreamImpl::OnAudioStreamResponse(const std::shared_ptr<TAudioStreamResp>& resp) {
  bool belongs = false;
  std::uint64_t generation = kAnyScoring;
  if (scoring_.load() == kBusy && startStep_.load() == kAccepted) {
    vek::MutexLock lk(mu_);
    // The stream id alone is not enough: the number must also be one that this scoring can have
    // sent.
    belongs = resp->stream_id == streamId_ && resp->sequence_id >= 2 && resp->sequence_id <= sequence_;
    generation = generation_;
  }
  if (!belongs) {
    WriteLog("stream scoring: dropped a response of another scoring (stream \"" + resp->stream_id +
             "\", sequence " + std::to_string(resp->sequence_id) + ")\n");
    return HR_IGNORE;
  }
  bool ok = resp->head_error_code == 0 && resp->error_code == 0;
  // Only an error-free response with the end flag finishes the scoring with code 0. An error goes
  // to the retry path below, even if the flag is set.
  if (ok && resp->end) {
    DeliverResult(0, resp, generation);
    return HR_IGNORE;
  }
  partStep_ = ok ? kToSend : kFailed;
  WakeSender();
  return HR_IGNORE;
}

// The codes passed in are 0 for a final result, 1 for none in time, 2 for exhausted retries and 3
// for Suspend. Callers on different threads may compete; the one that moves the state from busy to
// ending delivers, the others get false. The listener is called on the thread of that winner.
bool CEngineStreamImpl::DeliverResult(int code, const std::shared_ptr<TAudioStreamResp>& resp,
                                      std::uint64_t generation) {
  {
    // A start counts the generation and turns busy under the mutex: checked together here.
    vek::MutexLock lk(mu_);
    if (generation != kAnyScoring && generation != generation_) return false;
    int expected = kBusy;
    if (!scoring_.compare_exchange_strong(expected, kEnding)) return false;
  }
  std::uint32_t now = CurrentTick();
  float seconds;
  unsigned retries;
  std::shared_ptr<IEngineStreamListener> listener;
  {
    vek::MutexLock lk(mu_);
    seconds = static_cast<float>(endSet_ ? static_cast<std::uint32_t>(now - endTick_) : now) / 1000.0f;
    retries = retries_;
    listener = listener_;
  }
  char line[256];
  if (resp) {
    std::snprintf(line, sizeof line,
                  "[评分结束] 评分时间：%.2fs 重试次数：%d   错误码：%d   分数：%f   xml长度：%d\n",
                  static_cast<double>(seconds), static_cast<int>(retries), code, static_cast<double>(resp->score),
                  static_cast<int>(resp->xml.size()));
  } else {
    std::snprintf(line, sizeof line, "[评分异常] 评分时间：%.2fs 重试次数：%d   错误码：%d\n",
                  static_cast<double>(seconds), static_cast<int>(retries), code);
  }
  WriteLog(line);

  if (listener) {
    // Stays null when no response came with the code, so a listener has to test it before reading.
    std::shared_ptr<AudioStreamResult> result;
    if (resp) {
      result = std::make_shared<AudioStreamResult>();
      result->score = resp->score;
      result->extra_code = static_cast<int>(resp->extra_code);
      result->error_code = static_cast<int>(resp->error_code);
      result->xml = resp->xml;
      result->xml_url = resp->xml_url;
      result->wav_url = resp->wav_url;
    }
    // No engine mutex is held during the call. The state is still ending, so a Start from inside
    // the listener returns 257. An exception that got out would skip the cleanup below and leave
    // the engine refusing new scorings.
    try {
      listener->OnStreamScoreResult(code, std::move(result));
    } catch (const std::exception& e) {
      WriteLog(std::string("stream scoring: the result listener threw: ") + e.what() + "\n");
    } catch (...) {
      WriteLog("stream scoring: the result listener threw\n");
    }
  }

  std::shared_ptr<IEngineStreamListener> released;
  {
    vek::MutexLock lk(mu_);
    startStep_ = kToSend;
    partStep_ = kToSend;
    streamLost_ = false;
    retries_ = 0;
    sequence_ = 0;
    streamId_.clear();
    type_.clear();
    text_.clear();
    region_.clear();
    setId_.clear();
    entityId_.clear();
    other_.clear();
    endTick_ = 0;
    endSet_ = false;
    // Moved out so that the engine's reference is given up after the mutex is released.
    released = std::move(listener_);
    audio_.Clear();
  }
  // The listener object may be destroyed here: never under a lock of the engine.
  listener.reset();
  released.reset();
  // Idle is set last: a start let in earlier could have its new data wiped by the cleanup above.
  scoring_ = kIdle;
  return true;
}

}  // namespace livegrade
