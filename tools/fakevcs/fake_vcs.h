#pragma once
// A scriptable cloud speech SDK for tests. Install it (vcs::SetBackend) for the test's length.
//
// Script: an error code per call name and attempt ("SessionBegin", "PutAudio", ... : the n-th
// call of that name gets the n-th code; past the list 0), the number of result polls before the
// result is complete, the result XML and the three parameters "downloadkey", "resultkey" and
// "sid". Session ids are "session-1", "session-2", ... Every call is recorded.
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/vcs/vcs.h"

namespace fakevcs {

struct Call {
  std::string name;     // "Login", "Logout", "SessionBegin", "TextPut", "PutAudio", ...
  std::string session;  // the session id passed (or made, for SessionBegin)
  std::string text;     // login or session parameters, the text put, the parameter name
  unsigned int length = 0;
  int status = 0;       // audio status of PutAudio
  int result = 0;       // what the call answered
};

class FakeVcs : public vcs::Backend {
 public:
  FakeVcs();
  ~FakeVcs() override;  // uninstalls itself when installed

  void Install();

  // The n-th call named `name` answers codes[n] (0 past the list).
  void SetCodes(const std::string& name, std::vector<int> codes);
  // Polls answered "not complete" before the complete result.
  void SetPollsBeforeResult(int polls);
  // Never completes: every poll answers not complete.
  void SetNeverComplete(bool never);
  void SetResultXml(const std::string& xml);
  void SetParam(const std::string& name, const std::string& value);

  std::vector<Call> Calls() const;
  std::vector<Call> Calls(const std::string& name) const;
  int Count(const std::string& name) const;
  // The audio bytes of every PutAudio of one session, joined.
  std::string Audio(const std::string& session) const;
  // Waits (bounded, real time) until Count(name) >= n.
  bool WaitCount(const std::string& name, int n, int timeoutMs = 10000) const;

  int Login(const char* user, const char* password, const char* params) override;
  int Logout(const char* user) override;
  const char* SessionBegin(const char* params, const char* userModelId, int* errorCode) override;
  int SessionEnd(const char* sessionId, const char* hints) override;
  int TextPut(const char* sessionId, const char* text, unsigned int length, const char* params) override;
  int PutAudio(const char* sessionId, const void* data, unsigned int length, int audioStatus, int* endpointStatus,
               int* recogStatus) override;
  const char* GetResult(const char* sessionId, unsigned int* resultLength, int* resultStatus,
                        int* errorCode) override;
  int ReadParam(const char* sessionId, const char* name, char* value, unsigned int* length) override;

 private:
  int NextCode(const std::string& name);
  void Record(Call call);

  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  bool installed_ = false;
  std::map<std::string, std::vector<int>> codes_;
  std::map<std::string, int> counts_;
  std::vector<Call> calls_;
  std::map<std::string, std::string> params_;
  std::map<std::string, std::string> audio_;
  std::map<std::string, int> polls_;  // per session
  std::vector<std::string> sessions_;  // keeps returned ids alive
  std::string lastResult_;
  std::string resultXml_;
  int pollsBeforeResult_ = 0;
  bool neverComplete_ = false;
  int sessionCount_ = 0;
};

}  // namespace fakevcs
