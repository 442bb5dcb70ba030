#pragma once
// The host's binding of the engine interface library: the library is loaded once, every export
// is looked up by name at each call and guarded against exceptions, and each outcome is logged.
// A wrapper answers the export's result, or -1 when the export was not called or did not return
// (no library, no such export, an exception).
#include <string>

#include "engine/api/pexapi.h"
#include "platform/win/types.h"

class EngineFunc {
 public:
  EngineFunc() = default;
  // Unloads the library, if loaded, and logs it.
  ~EngineFunc();
  EngineFunc(const EngineFunc&) = delete;
  EngineFunc& operator=(const EngineFunc&) = delete;

  // Loads the library at the path; false when it cannot be loaded.
  bool Load(const std::string& path);
  bool IsLoaded() const { return module_ != nullptr; }
  // Unloads now (what the destructor does).
  void Unload();

  // The host's name of an engine result code: "ORVO_..." from the table, "ORVO_UNDEFINED" for
  // any other code.
  static std::string ErrorName(int code);
  // The message of a task that failed with the code: its name, then ": " and the detail when one
  // is given. A name that says less than the code means comes with what it means (28683 is any
  // recording format the engine cannot take, not only another channel count).
  static std::string ReplyText(int code, const std::string& detail = "");

  int pxeInitializeEx();
  int pxeUninitializeEx();
  int pxeCreateInstanceEX(HPXEINST* cell);
  int pxeDestroyInstanceEx(HPXEINST* cell);
  int pxeSetParamEx(HPXEINST handle, const char* name, const char* value);
  int pxeInputBeginEx(HPXEINST handle, const char* paper, int length, PXE_STATUS_CALLBACK callback, void* userData);
  int pxeInputAppendEx(HPXEINST handle, const void* audio, int length);
  int pxeInputFinishEx(HPXEINST handle);
  int pxeGetResultEx(HPXEINST handle, const PXE_SUB_LEVEL* level, float* score, int* pronError, int* speechException,
                     char* unitName, int* timeBegin, int* timeEnd);
  int pxeGetResultXMLSizeEx(HPXEINST handle, int* size);
  int pxeGetResultXMLEx(HPXEINST handle, char* buffer, int size);
  int pxeCancelEx(HPXEINST handle);
  // The engine's information of key (pxeAbout) into *value: 0, or the export's code (-1 when it
  // was not called) with *value empty.
  int pxeAboutEx(const char* key, std::string* value);

 private:
  // Calls the export of that name with the arguments inside the guard; false (and no log) when
  // there is no library or no such export.
  template <class Fn, class... Args>
  bool Call(const char* name, int* result, Args... args);

  // Logs the success line (with the handle) or the failure line (handle, code, its name) of an
  // export called on an instance, and returns the code.
  static int HandleOutcome(int rc, HPXEINST handle, const char* success, const char* failure);

  HMODULE module_ = nullptr;
};
