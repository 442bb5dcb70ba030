/*
 * Stands in for the speech SDK by answering each backend call from scripted codes and in-memory
 * state. Each call takes the lock, draws its code through NextCode, which also counts it, and logs
 * itself through Record, which wakes waiters. Sessions key the collected audio and the number of
 * result polls, so sessions progress independently, while the scripted codes and call counts are
 * shared by all of them.
 */
#include "tools/fakevcs/fake_vcs.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace fakevcs {

FakeVcs::FakeVcs() {
  resultXml_ = "<?xml version=\"1.0\"?><result><total_score>80</total_score></result>";
  params_["downloadkey"] = "ab12wav";
  params_["resultkey"] = "cd34xml";
  params_["sid"] = "sid-1";
}

FakeVcs::~FakeVcs() {
  // Only an installed fake clears the backend, so destroying one that was never installed leaves
  // the current backend in place.
  if (installed_) vcs::SetBackend(nullptr);
}

void FakeVcs::Install() {
  installed_ = true;
  vcs::SetBackend(this);
}

void FakeVcs::SetCodes(const std::string& name, std::vector<int> codes) {
  std::lock_guard<std::mutex> g(lock_);
  // The call count is not reset, so codes are indexed from the first call ever made: set after two
  // calls, {0, 0, 7} gives 7 to the next one.
  codes_[name] = std::move(codes);
}
void FakeVcs::SetPollsBeforeResult(int polls) {
  std::lock_guard<std::mutex> g(lock_);
  pollsBeforeResult_ = polls;
}
void FakeVcs::SetNeverComplete(bool never) {
  std::lock_guard<std::mutex> g(lock_);
  neverComplete_ = never;
}
void FakeVcs::SetResultXml(const std::string& xml) {
  std::lock_guard<std::mutex> g(lock_);
  resultXml_ = xml;
}
void FakeVcs::SetParam(const std::string& name, const std::string& value) {
  std::lock_guard<std::mutex> g(lock_);
  params_[name] = value;
}

std::vector<Call> FakeVcs::Calls() const {
  std::lock_guard<std::mutex> g(lock_);
  return calls_;
}
std::vector<Call> FakeVcs::Calls(const std::string& name) const {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<Call> out;
  for (const Call& c : calls_)
    if (c.name == name) out.push_back(c);
  return out;
}
int FakeVcs::Count(const std::string& name) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = counts_.find(name);
  return it == counts_.end() ? 0 : it->second;
}
std::string FakeVcs::Audio(const std::string& session) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = audio_.find(session);
  return it == audio_.end() ? std::string() : it->second;
}
bool FakeVcs::WaitCount(const std::string& name, int n, int timeoutMs) const {
  std::unique_lock<std::mutex> g(lock_);
  // The predicate is checked before sleeping, so a count already reached returns true at once; on
  // timeout the result is whatever the predicate says then.
  return changed_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] {
    auto it = counts_.find(name);
    return it != counts_.end() && it->second >= n;
  });
}

// Under the lock.
int FakeVcs::NextCode(const std::string& name) {
  // Counts the call even when no code is scripted. With codes {0, 5}, the calls answer 0, 5, then
  // 0 from there on.
  const int n = counts_[name]++;
  auto it = codes_.find(name);
  if (it == codes_.end() || n >= static_cast<int>(it->second.size())) return 0;
  return it->second[static_cast<std::size_t>(n)];
}

void FakeVcs::Record(Call call) {
  calls_.push_back(std::move(call));
  // Runs with the lock held, after NextCode raised the count, so a woken waiter sees both the new
  // count and the logged call.
  changed_.notify_all();
}

int FakeVcs::Login(const char*, const char*, const char* params) {
  std::lock_guard<std::mutex> g(lock_);
  const int code = NextCode("Login");
  Record({"Login", "", params ? params : "", 0, 0, code});
  return code;
}

int FakeVcs::Logout(const char*) {
  std::lock_guard<std::mutex> g(lock_);
  const int code = NextCode("Logout");
  Record({"Logout", "", "", 0, 0, code});
  return code;
}

const char* FakeVcs::SessionBegin(const char* params, const char*, int* errorCode) {
  std::lock_guard<std::mutex> g(lock_);
  const int code = NextCode("SessionBegin");
  if (errorCode) *errorCode = code;
  // A failed begin is logged with an empty session and uses up no number: if the first attempt
  // fails, the second still makes "session-1".
  if (code != 0) {
    Record({"SessionBegin", "", params ? params : "", 0, 0, code});
    return nullptr;
  }
  sessions_.push_back("session-" + std::to_string(++sessionCount_));
  Record({"SessionBegin", sessions_.back(), params ? params : "", 0, 0, 0});
  return sessions_.back().c_str();
}

int FakeVcs::SessionEnd(const char* sessionId, const char*) {
  std::lock_guard<std::mutex> g(lock_);
  const int code = NextCode("SessionEnd");
  Record({"SessionEnd", sessionId ? sessionId : "", "", 0, 0, code});
  return code;
}

int FakeVcs::TextPut(const char* sessionId, const char* text, unsigned int length, const char*) {
  std::lock_guard<std::mutex> g(lock_);
  const int code = NextCode("TextPut");
  // The text is taken by its given length, so it needs no terminator and may hold zero bytes.
  Record({"TextPut", sessionId ? sessionId : "", text ? std::string(text, length) : "", length, 0, code});
  return code;
}

int FakeVcs::PutAudio(const char* sessionId, const void* data, unsigned int length, int audioStatus, int* endpoint,
                      int* recog) {
  std::lock_guard<std::mutex> g(lock_);
  const int code = NextCode("PutAudio");
  const std::string session = sessionId ? sessionId : "";
  // Bytes are kept even when the scripted code is an error, so a chunk sent again after a failure
  // appears twice in Audio().
  if (data && length) audio_[session].append(static_cast<const char*>(data), length);
  if (endpoint) *endpoint = 0;
  if (recog) *recog = 0;
  Record({"PutAudio", session, "", length, audioStatus, code});
  return code;
}

const char* FakeVcs::GetResult(const char* sessionId, unsigned int* resultLength, int* resultStatus,
                               int* errorCode) {
  std::lock_guard<std::mutex> g(lock_);
  const int code = NextCode("GetResult");
  const std::string session = sessionId ? sessionId : "";
  if (errorCode) *errorCode = code;
  Record({"GetResult", session, "", 0, 0, code});
  // A failed call returns before the poll counter, so errors do not bring the result closer.
  if (code != 0) return nullptr;
  const int polls = ++polls_[session];
  // With pollsBeforeResult_ at 2, the first two successful polls of a session get null and length
  // 0, and the third gets the XML. At 0 the first one completes.
  if (neverComplete_ || polls <= pollsBeforeResult_) {
    if (resultStatus) *resultStatus = 2;
    if (resultLength) *resultLength = 0;
    return nullptr;
  }
  if (resultStatus) *resultStatus = vcs::kResultComplete;
  // The caller gets a pointer into this copy, so a later SetResultXml does not disturb it; the
  // next completed GetResult of any session overwrites it.
  lastResult_ = resultXml_;
  if (resultLength) *resultLength = static_cast<unsigned int>(lastResult_.size());
  return lastResult_.c_str();
}

int FakeVcs::ReadParam(const char* sessionId, const char* name, char* value, unsigned int* length) {
  std::lock_guard<std::mutex> g(lock_);
  const int code = NextCode("ReadParam");
  const std::string key = name ? name : "";
  // Logs the buffer capacity passed in, before *length is overwritten with the size of the value.
  Record({"ReadParam", sessionId ? sessionId : "", key, length ? *length : 0, 0, code});
  if (code != 0 || !value || !length || *length == 0) return code;
  const std::string v = params_.count(key) ? params_[key] : std::string();
  // One byte is reserved for the terminator, and the zero-length check above keeps the subtraction
  // from wrapping. A capacity of 4 turns "ab12wav" into "ab1" and reports length 3; an unknown
  // name yields an empty string.
  const std::size_t n = std::min<std::size_t>(v.size(), *length - 1);
  std::memcpy(value, v.data(), n);
  value[n] = '\0';
  *length = static_cast<unsigned int>(n);
  return code;
}

}  // namespace fakevcs
