#pragma once
// Livegrade: scores a recording while the student speaks, over one TCP connection to a
// streaming scoring server.
//
// LoginStreamScore records the sign-in data and starts the library's loops; the connection and
// the server sign-in are made when the first scoring starts and dropped after five minutes
// without one. For every StartStreamScore that returned 0 the listener is called exactly once:
//   0  final result received (result present; on a socket thread),
//   1  no final result within 10 s after the end of the audio (on the library's keeper loop),
//   2  the retries are used up (on the library's sender loop),
//   3  suspended by the caller (on the caller's thread).
// Results of the calls: 0 success, 257 busy, 258 paper file cannot be mapped, 513 no scoring.
#include <memory>
#include <string>

#include "platform/base/export.h"

struct AudioStreamResult {
  float score = 0.0f;
  int extra_code = 0;
  int error_code = 0;
  std::string xml;
  std::string xml_url;
  std::string wav_url;
};

// Implemented by the caller; held by shared pointer (the owner destroys the concrete object).
class IEngineStreamListener {
 public:
  virtual void OnStreamScoreResult(int code, std::shared_ptr<AudioStreamResult> result) = 0;

 protected:
  ~IEngineStreamListener() = default;
};

namespace lgr {

VEK_EXPORT int LoginStreamScore(bool test, const std::string& user_id, const std::string& version,
                                const std::string& mac, bool second);
VEK_EXPORT void LogoutStreamScore();
VEK_EXPORT int StartStreamScore(const std::string& type, const std::string& ppr_path, const std::string& region,
                                const std::string& set_id, const std::string& entity_id, const std::string& other,
                                std::shared_ptr<IEngineStreamListener> listener);
VEK_EXPORT int AppendStreamScore(bool last, unsigned char* const data, int length);
VEK_EXPORT int StopStreamScore();
VEK_EXPORT int SuspendStreamScore();
VEK_EXPORT int IsStreamScoreBusy();

}  // namespace lgr
