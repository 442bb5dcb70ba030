/*
 * Forwards the flat VCP and QPXE calls to whichever backend is installed at that moment. Each
 * entry point asks Current() for the target and hands its arguments on unchanged, so the only
 * state is one atomic pointer, which SetBackend replaces. While that pointer is null, a static
 * object that fails each call answers instead.
 */
#include "platform/vcs/vcs.h"

#include <atomic>

namespace {

class Unavailable : public vcs::Backend {
 public:
  int Login(const char*, const char*, const char*) override { return vcs::kUnavailable; }
  int Logout(const char*) override { return vcs::kUnavailable; }
  const char* SessionBegin(const char*, const char*, int* errorCode) override {
    if (errorCode) *errorCode = vcs::kUnavailable;
    return nullptr;
  }
  int SessionEnd(const char*, const char*) override { return vcs::kUnavailable; }
  int TextPut(const char*, const char*, unsigned int, const char*) override { return vcs::kUnavailable; }
  int PutAudio(const char*, const void*, unsigned int, int, int*, int*) override { return vcs::kUnavailable; }
  // Sets the length to 0 as well as the error, so a caller that looks at the length first sees no
  // bytes. The result status keeps what the caller put there.
  const char* GetResult(const char*, unsigned int* resultLength, int*, int* errorCode) override {
    if (resultLength) *resultLength = 0;
    if (errorCode) *errorCode = vcs::kUnavailable;
    return nullptr;
  }
  // A non-null value must have room for at least one byte: the terminator is written without a
  // look at the length.
  int ReadParam(const char*, const char*, char* value, unsigned int*) override {
    if (value) value[0] = '\0';
    return vcs::kUnavailable;
  }
};

Unavailable g_unavailable;
std::atomic<vcs::Backend*> g_backend{nullptr};

// Loads the pointer once, so the null test and the dereference concern the same backend even when
// SetBackend runs in between.
vcs::Backend& Current() {
  vcs::Backend* b = g_backend.load();
  return b ? *b : g_unavailable;
}

}  // namespace

void vcs::SetBackend(Backend* backend) { g_backend.store(backend); }

int VCPLogin(const char* user, const char* password, const char* params) {
  return Current().Login(user, password, params);
}
int VCPLogout(const char* user) { return Current().Logout(user); }
const char* QPXESessionBegin(const char* params, const char* userModelId, int* errorCode) {
  return Current().SessionBegin(params, userModelId, errorCode);
}
int QPXESessionEnd(const char* sessionId, const char* hints) { return Current().SessionEnd(sessionId, hints); }
int QPXETextPut(const char* sessionId, const char* text, unsigned int length, const char* params) {
  return Current().TextPut(sessionId, text, length, params);
}
int QPXEPutAudio(const char* sessionId, const void* data, unsigned int length, int audioStatus, int* endpointStatus,
                 int* recogStatus) {
  return Current().PutAudio(sessionId, data, length, audioStatus, endpointStatus, recogStatus);
}
const char* QPXEGetResult(const char* sessionId, unsigned int* resultLength, int* resultStatus, int* errorCode) {
  return Current().GetResult(sessionId, resultLength, resultStatus, errorCode);
}
int QPXEReadParam(const char* sessionId, const char* name, char* value, unsigned int* length) {
  return Current().ReadParam(sessionId, name, value, length);
}
