#pragma once
// The stream scoring engine: two worker loops (the keeper owns the connection, the sender owns
// the scoring) and the response handlers that run on the agent's I/O thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "livegrade/audio_pool.h"
#include "livegrade/livegrade.h"
#include "livegrade/socket_client.h"
#include "livegrade/socket_operator.h"
#include "livegrade/thread_pool.h"
#include "platform/base/mutex.h"

namespace livegrade {

class IEngineStreamOperator : public IProtoBufOperator {
 public:
  virtual EnHandleResult OnLoginResponse(const std::shared_ptr<TProtoLoginResp>& resp) = 0;
  virtual EnHandleResult OnLogoutResponse(const std::shared_ptr<TProtoLogoutResp>& resp) = 0;
  virtual EnHandleResult OnPingResponse(const std::shared_ptr<TProtoPingResp>& resp) = 0;
  virtual EnHandleResult OnAudioStreamScoreResponse(const std::shared_ptr<TAudioStreamScoreResp>& resp) = 0;
  virtual EnHandleResult OnAudioStreamResponse(const std::shared_ptr<TAudioStreamResp>& resp) = 0;
};

class CEngineStreamImpl final : public IEngineStreamOperator {
 public:
  // Limits, in ms of the tick count (retries: a count).
  static constexpr std::uint32_t kIdleBeforeSleep = 300000;
  static constexpr std::uint32_t kConnectLimit = 10000;
  static constexpr std::uint32_t kLoginLimit = 10000;
  static constexpr std::uint32_t kStepLimit = 5000;
  static constexpr std::uint32_t kFinalResultLimit = 10000;
  static constexpr std::uint32_t kPingInterval = 3000;
  static constexpr std::uint32_t kMaxRetries = 5;

  static constexpr std::uint16_t kTestPort = 9010;
  static constexpr std::uint16_t kProductionPort = 10010;

  CEngineStreamImpl();
  ~CEngineStreamImpl() override;

  int Login(bool test, const std::string& userId, const std::string& version, const std::string& mac, bool second);
  void Logout();
  int Start(const std::string& type, const std::string& pprPath, const std::string& region,
            const std::string& setId, const std::string& entityId, const std::string& other,
            std::shared_ptr<IEngineStreamListener> listener);
  int Append(bool last, const unsigned char* data, int length);
  int Stop();
  int Suspend();
  int IsBusy() const;
  void WakeLoops();

  // Socket events.
  EnHandleResult OnConnected() override;
  EnHandleResult OnDisconnected(int errorCode) override;
  EnHandleResult OnMessage(const RecordPtr& record) override;

  EnHandleResult OnLoginResponse(const std::shared_ptr<TProtoLoginResp>& resp) override;
  EnHandleResult OnLogoutResponse(const std::shared_ptr<TProtoLogoutResp>& resp) override;
  EnHandleResult OnPingResponse(const std::shared_ptr<TProtoPingResp>& resp) override;
  EnHandleResult OnAudioStreamScoreResponse(const std::shared_ptr<TAudioStreamScoreResp>& resp) override;
  EnHandleResult OnAudioStreamResponse(const std::shared_ptr<TAudioStreamResp>& resp) override;

 private:
  enum RunState { kOff = 0, kOn = 2 };
  enum ConnState { kConnNone = 0, kConnecting = 1, kConnReady = 2 };
  enum LoginState { kLoginNone = 0, kLoginSent = 1, kLoggedIn = 2 };
  // kStarting and kEnding are transitions: a start filling in its data, a result being
  // delivered. Only kBusy takes audio; kBusy and kEnding read as busy.
  enum ScoringState { kIdle = 0, kStarting = 1, kBusy = 2, kEnding = 3 };
  enum Step { kToSend = 0, kSent = 1, kAccepted = 2, kFailed = 3 };

  // What wakes a worker loop before its next pass is due.
  struct LoopWake {
    vek::Mutex mu;
    vek::CondVar cv;
    bool pending GUARDED_BY(mu) = false;
    void Wake();
  };
  // Runs the pass, then waits (at most a second) to be woken, until the engine stops.
  void RunLoop(LoopWake& wake, void (CEngineStreamImpl::*pass)());
  void KeeperLoop();
  void SenderLoop();
  void KeeperPass();
  void SenderPass();
  void WakeKeeper();
  void WakeSender();
  void DropConnection();
  // Ends the running scoring with `code`. A worker that decided on the state of one scoring
  // passes that scoring's generation: by the time it delivers, another may be running.
  static constexpr std::uint64_t kAnyScoring = 0;
  bool DeliverResult(int code, const std::shared_ptr<TAudioStreamResp>& resp,
                     std::uint64_t generation = kAnyScoring);

  // Server.
  std::string host_ GUARDED_BY(mu_);
  std::uint16_t port_ GUARDED_BY(mu_) = 0;
  std::string clientType_, userId_, version_, mac_;

  CEngineStreamClient client_;
  CThreadPoolEx pool_ GUARDED_BY(lifeMu_);
  std::shared_ptr<IEngineStreamListener> listener_ GUARDED_BY(mu_);

  std::atomic<int> run_{kOff};
  std::atomic<int> conn_{kConnNone};
  std::atomic<int> login_{kLoginNone};
  std::atomic<int> scoring_{kIdle};
  std::atomic<int> ping_{0};
  std::atomic<int> startStep_{kToSend};
  std::atomic<int> partStep_{kToSend};
  std::atomic<bool> streamLost_{false};
  std::atomic<int> startsInFlight_{0};  // starts sent on this connection and not yet answered  // the step failed because its connection was lost

  LoopWake keeperWake_, senderWake_;

  // Ticks (guarded by mu_).
  std::uint32_t connectTick_ GUARDED_BY(mu_) = 0, loginTick_ = 0, activityTick_ = 0, pingTick_ = 0, endTick_ = 0;
  bool endSet_ GUARDED_BY(mu_) = false;  // the end of the audio was queued (a tick of 0 is a valid tick)

  std::uint64_t generation_ GUARDED_BY(mu_) = 0;  // (guarded by mu_) counts the scorings started
  std::uint32_t retries_ GUARDED_BY(mu_) = 0;
  std::uint32_t sequence_ GUARDED_BY(mu_) = 0;
  std::string streamId_, type_, text_, region_, setId_, entityId_, other_;

  CAudioStreamPool audio_;
  mutable vek::Mutex mu_;   // texts, counters, ticks, listener
  vek::Mutex lifeMu_;       // login and logout
};

}  // namespace livegrade
