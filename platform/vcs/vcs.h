#pragma once
// The cloud speech SDK as the main client calls it: login and logout of the program, and per
// evaluation one session (begin, text, audio, result polls, parameter reads, end).
//
// Every call goes to the installed backend. Without one the production backend answers: it has
// no service behind it, so every call fails with kUnavailable (a session begin returns no id).
// Tests install their own backend (tools/fakevcs).
#include "platform/base/export.h"

namespace vcs {

// The production backend's answer to every call: none of the codes the client treats
// specially (-1, 10118, 68673).
inline constexpr int kUnavailable = 10200;

// Audio status of QPXEPutAudio.
inline constexpr int kAudioFirst = 1;
inline constexpr int kAudioContinue = 2;
inline constexpr int kAudioLast = 4;
// Result status of QPXEGetResult when the result is complete.
inline constexpr int kResultComplete = 5;

class Backend {
 public:
  virtual ~Backend() = default;
  virtual int Login(const char* user, const char* password, const char* params) = 0;
  virtual int Logout(const char* user) = 0;
  // The session id (valid until the session ends) or null; *errorCode 0 on success.
  virtual const char* SessionBegin(const char* params, const char* userModelId, int* errorCode) = 0;
  virtual int SessionEnd(const char* sessionId, const char* hints) = 0;
  virtual int TextPut(const char* sessionId, const char* text, unsigned int length, const char* params) = 0;
  virtual int PutAudio(const char* sessionId, const void* data, unsigned int length, int audioStatus,
                       int* endpointStatus, int* recogStatus) = 0;
  // A result text (valid until the next call of the session) or null.
  virtual const char* GetResult(const char* sessionId, unsigned int* resultLength, int* resultStatus,
                                int* errorCode) = 0;
  // Writes the value as text into value (capacity *length bytes including the terminator).
  virtual int ReadParam(const char* sessionId, const char* name, char* value, unsigned int* length) = 0;
};

// Installs a backend for the whole process (not owned); null restores the production backend.
VEK_EXPORT void SetBackend(Backend* backend);

}  // namespace vcs

VEK_EXPORT int VCPLogin(const char* user, const char* password, const char* params);
VEK_EXPORT int VCPLogout(const char* user);
VEK_EXPORT const char* QPXESessionBegin(const char* params, const char* userModelId, int* errorCode);
VEK_EXPORT int QPXESessionEnd(const char* sessionId, const char* hints);
VEK_EXPORT int QPXETextPut(const char* sessionId, const char* text, unsigned int length, const char* params);
VEK_EXPORT int QPXEPutAudio(const char* sessionId, const void* data, unsigned int length, int audioStatus,
                            int* endpointStatus, int* recogStatus);
VEK_EXPORT const char* QPXEGetResult(const char* sessionId, unsigned int* resultLength, int* resultStatus,
                                     int* errorCode);
VEK_EXPORT int QPXEReadParam(const char* sessionId, const char* name, char* value, unsigned int* length);
