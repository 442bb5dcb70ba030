/*
 * Finds the engine's exports by name at run time and turns each call's outcome into a result code
 * and, for most exports, a log line. Load keeps the library in module_, and while that is null the
 * wrappers answer -1. Apart from pxeInitializeEx, which does its own lookup, the wrappers go
 * through Call, which finds the export and catches what it throws. Many then hand the code to
 * HandleOutcome, which logs it under the name ErrorName finds in the table. module_ has no lock,
 * so Load and Unload must not run while another thread is inside a wrapper.
 */
#include "evalhost/engine_func.h"

#include <algorithm>

#include <cstring>
#include <map>

#include "dailylog/write_log.h"
#include "platform/win/module.h"

namespace {

const std::map<int, const char*>& NameTable() {
  // Built on the first call and kept for the rest of the run, so the pointers handed out stay
  // valid. The language lets one thread build it while others wait. The last key is cast because
  // 0x80000000 does not fit an int as written: as an int it is -2147483648, the value a negative
  // engine code is looked up by.
  static const std::map<int, const char*> table = {
      {0, "ORVO_OK"},
      {3, "ORVO_NOTSUPP"},
      {6, "ORVO_INVALIDPARA"},
      {7, "ORVO_DATASIZE"},
      {8, "ORVO_ALREADYEXIST"},
      {9, "ORVO_OVERFLOW"},
      {10, "ORVO_NOTRESPONSE"},
      {11, "ORVO_CANCELED"},
      {12, "ORVO_CANCELLING"},
      {15, "ORVO_GETRESULTKIND"},
      {16, "ORVO_INITFAIL"},
      {17, "ORVO_NOTINIT"},
      {19, "ORVO_NOMOREDATA"},
      {20, "ORVO_VERSIONCHECK"},
      {23, "ORVO_INVALIDCONFIG"},
      {24, "ORVO_ALREADYINIT"},
      {32, "ORVO_CREATEINSTANCE"},
      {33, "ORVO_DESTROYINSTANCE"},
      {34, "ORVO_PARANOSET"},
      {35, "ORVO_INVALIDPARAKIND"},
      {36, "ORVO_NOENOUGHBUFFER"},
      {37, "ORVO_NOEVALPAPER"},
      {38, "ORVO_NOEVALAUDIO"},
      {39, "ORVO_PCDOPEN"},
      {40, "ORVO_INVALIDDATA"},
      {41, "ORVO_BUSY"},
      {48, "ORVO_LOADMODULE"},
      {49, "ORVO_CFGMNGRNOTINIT"},
      {50, "ORVO_CATEGORYNOTSUPP"},
      {51, "ORVO_GLOBALCONFIGFILE"},
      {52, "ORVO_CONFIGMISSING"},
      {53, "ORVO_INVALIDPATH"},
      {259, "ORVO_INVALIDHANDLE"},
      {260, "ORVO_TTS_INITFAIL"},
      {513, "ORVO_MALLOC"},
      {516, "ORVO_INVALIDPTR"},
      {517, "ORVO_NULLPTR"},
      {518, "ORVO_READMEM"},
      {520, "ORVO_NOENOUGHMEM"},
      {521, "ORVO_NOENOUGHBUF"},
      {769, "ORVO_OPENFILE"},
      {770, "ORVO_READFILE"},
      {771, "ORVO_WRITEFILE"},
      {775, "ORVO_FILEPATH"},
      {1281, "ORVO_RESLOAD"},
      {1282, "ORVO_RESMISSING"},
      {1289, "ORVO_RESHEAD"},
      {1290, "ORVO_RESDATA"},
      {1292, "ORVO_PACKLOAD"},
      {1294, "ORVO_RESEXIST"},
      {1295, "ORVO_RESINUSE"},
      {1296, "ORVO_RESINVALIDCFG"},
      {1297, "ORVO_RESSKIPPED"},
      {1298, "ORVO_RESLOADMISSING"},
      {1299, "ORVO_RESCREATE"},
      {1300, "ORVO_RESRELOAD"},
      {1537, "ORVO_PEXACTLLAOD"},
      {1538, "ORVO_GETPROCMANAGE"},
      {1539, "ORVO_EDATATREESNULL"},
      {1540, "ORVO_CHECKRECLAOD"},
      {1569, "ORVO_EDATATREESLAOD"},
      {1570, "ORVO_EDMNFRACQUIRE"},
      {1601, "ORVO_PROCMANAGELAOD"},
      {1602, "ORVO_PROCMANAGENOTINIT"},
      {1603, "ORVO_PCDNOEXIST"},
      {1604, "ORVO_PROCMANAGEHAVEINIT"},
      {1605, "ORVO_PCDMAXCOUNT"},
      {1606, "ORVO_PCDCREATE"},
      {1632, "ORVO_STEPPERGETINST"},
      {2055, "ORVO_NOTFOUND "},
      {8193, "ORVO_INSTANCE_INIT"},
      {8194, "ORVO_INSTANCE_FAIL"},
      {8195, "ORVO_INSTANCE_PAPERNOTSET"},
      {8205, "ORVO_INSTANCE_NOTEVAL"},
      {8206, "ORVO_INSTANCE_ALREADY_EVAL"},
      {8207, "ORVO_INSTANCE_BUSY"},
      {8208, "ORVO_INSTANCE_INVALID"},
      {8209, "ORVO_INSTANCE_PART_EVAL"},
      {12289, "ORVO_NETWORK_CONNTIMEOUT"},
      {12290, "ORVO_NETWORK_RECVTIMEOUT"},
      {12291, "ORVO_NETWORK_SERVERRESET"},
      {12292, "ORVO_NETWORK_SERVERNOTFOUND"},
      {12293, "ORVO_NETWORK_ALLOCSOCKET"},
      {28673, "ORVO_EXCEP_SILENCE"},
      {28674, "ORVO_EXCEP_AUDIOSIZE"},
      {28675, "ORVO_EXCEP_AUDIODATA"},
      {28676, "ORVO_EXCEP_IDLECHATTER"},
      {28678, "ORVO_EXCEP_DISORDER"},
      {28680, "ORVO_EXCEP_SNRATIO"},
      {28681, "ORVO_EXCEP_PAPERDATA"},
      {28682, "ORVO_EXCEP_PAPERCONTENTS"},
      {28683, "ORVO_EXCEP_NOTMONO"},
      {28686, "ORVO_EXCEP_PREVIOUS"},
      {28687, "ORVO_EXCEP_OTHERS"},
      {28688, "ORVO_EXCEP_VOICESIZE"},
      {28689, "ORVO_EXCEP_ZEROENERGY"},
      {28690, "ORVO_EXCEP_CUTRATE"},
      {28691, "ORVO_EXCEP_VOCSHORT"},
      {28692, "ORVO_EXCEP_VOCTOOSHORT"},
      {28693, "ORVO_EXCEP_PAPERFMT"},
      {28694, "ORVO_EXCEP_ULISTWORD"},
      {28695, "ORVO_EXCEP_SHORTPAPER"},
      {28696, "ORVO_EXCEP_ADAPTAUDIO"},
      {28697, "ORVO_EXCEP_PART_ADAPT"},
      {28704, "ORVO_EXCEP_PLOSIVE"},
      {28720, "ORVO_EXCEP_HIGH_ENERGY_SMALL"},
      {static_cast<int>(0x80000000u), "ORVO_FAIL"},
  };
  return table;
}

}  // namespace

std::string EngineFunc::ErrorName(int code) {
  const auto& table = NameTable();
  const auto it = table.find(code);
  // The host's own -1 has no entry, so a call that threw is logged as ORVO_UNDEFINED.
  return it == table.end() ? "ORVO_UNDEFINED" : it->second;
}

std::string EngineFunc::ReplyText(int code, const std::string& detail) {
  std::string text = ErrorName(code);
  // A detail takes the place of the built-in explanation: code 3 with the detail "x" gives
  // "ORVO_NOTSUPP: x", and 28683 with a detail gives that detail without the sentence below.
  if (!detail.empty()) return text + ": " + detail;
  if (code == 28683) text += ": the recording is not 16 kHz 16-bit mono PCM";
  return text;
}

EngineFunc::~EngineFunc() { Unload(); }

bool EngineFunc::Load(const std::string& path) {
  // A second Load succeeds without looking at its path: the first library stays until Unload.
  // After a failed Load module_ is still null, so another path can be tried.
  if (module_) return true;
  module_ = LoadLibrary(path.c_str());
  return module_ != nullptr;
}

void EngineFunc::Unload() {
  if (!module_) return;
  FreeLibrary(module_);
  // Clearing the handle makes a second Unload do nothing, so an explicit Unload followed by the
  // destructor frees the library once and logs once.
  module_ = nullptr;
  EH_LOG_TERSE("EngineFunc FreeLibrary finished ");
}

// The two texts are used as formats, so their placeholders must match the arguments here: one %d
// for the handle on success; %d, %d and %s for handle, code and name on failure. The code comes
// back unchanged, which lets a wrapper end with this call.
int EngineFunc::HandleOutcome(int rc, HPXEINST handle, const char* success, const char* failure) {
  if (rc == 0) {
    EH_LOG_TERSE(success, static_cast<int>(handle));
  } else {
    EH_LOG_ERROR(failure, static_cast<int>(handle), rc, ErrorName(rc).c_str());
  }
  return rc;
}

// Fn is the function type taken from the engine header's declaration, so the looked-up address is
// called with the declared signature. The arguments are taken by value; an output pointer is
// copied as a pointer, and the engine writes straight into the caller's variable.
template <class Fn, class... Args>
bool EngineFunc::Call(const char* name, int* result, Args... args) {
  if (!module_) return false;
  auto* fn = reinterpret_cast<Fn*>(GetProcAddress(module_, name));
  if (!fn) return false;
  try {
    *result = fn(args...);
  } catch (...) {
    // An exception still counts as a call made: the result becomes -1 and the method returns true,
    // so the wrapper goes on to its own failure handling. A false return means nothing ran, and
    // the wrapper then leaves with -1 without logging.
    EH_LOG_ERROR("%s Failed", name);
    *result = -1;
  }
  return true;
}

// Does the lookup and the guard of Call by itself, with a numbered log line at each step, so the
// log shows how far start-up came. Without a library it writes 6 alone; with a library that lacks
// the export it writes 2, 3, 5; when the export is called it writes 2, 3, 4, 176 and then 178,
// even if the call threw.
int EngineFunc::pxeInitializeEx() {
  if (!module_) {
    EH_LOG_TERSE("debug->6");
    return -1;
  }
  EH_LOG_TERSE("debug->2");
  auto* fn = reinterpret_cast<decltype(&::pxeInitialize)>(GetProcAddress(module_, "pxeInitialize"));
  EH_LOG_TERSE("debug->3");
  if (!fn) {
    EH_LOG_TERSE("debug->5");
    return -1;
  }
  EH_LOG_TERSE("debug->4");
  EH_LOG_TERSE("debug->176");
  int rc = -1;
  try {
    rc = fn(nullptr);
  } catch (...) {
    EH_LOG_ERROR("pxeInitialize Failed");
    rc = -1;
  }
  EH_LOG_TERSE("debug->178");
  if (rc == 0) {
    EH_LOG_TERSE("[BN]pxeInitialize success");
  } else {
    EH_LOG_ERROR("[BN]pxeInitialize failed : ret : %d, Message : %s ", rc, ErrorName(rc).c_str());
  }
  return rc;
}

int EngineFunc::pxeUninitializeEx() {
  int rc = -1;
  // False means the export was never entered, so there is no engine outcome to log.
  if (!Call<decltype(::pxeUninitialize)>("pxeUninitialize", &rc)) return -1;
  if (rc == 0) {
    EH_LOG_TERSE("[BN]pxeUninitialize success");
  } else {
    EH_LOG_ERROR("[BN]pxeUninitialize failed : ret : %d, Message : %s ", rc, ErrorName(rc).c_str());
  }
  return rc;
}

int EngineFunc::pxeCreateInstanceEX(HPXEINST* cell) {
  int rc = -1;
  if (!Call<decltype(::pxeCreateInstance)>("pxeCreateInstance", &rc, cell, static_cast<void*>(nullptr),
                                           static_cast<void*>(nullptr)))
    return -1;
  // The cell is read after Call has returned, so the line shows the handle the engine has just
  // stored there. A null cell is logged as handle 0.
  return HandleOutcome(rc, cell ? *cell : 0, "[BN]pxeCreateInstance success: handle:%d ",
                       "[BN]pxeCreateInstance failed: handle:%d, ret:%d, Message:%s  ");
}

int EngineFunc::pxeDestroyInstanceEx(HPXEINST* cell) {
  int rc = -1;
  if (!Call<decltype(::pxeDestroyInstance)>("pxeDestroyInstance", &rc, cell)) return -1;
  // Here too the cell is read after the call, so the logged handle is whatever the export left in
  // it, not necessarily the value passed in.
  return HandleOutcome(rc, cell ? *cell : 0, "[BN]pxeDestroyInstance success: handle:%d ",
                       "[BN]pxeDestroyInstance failed: handle:%d, ret:%d, Message:%s  ");
}

int EngineFunc::pxeSetParamEx(HPXEINST handle, const char* name, const char* value) {
  int rc = -1;
  // The engine gets the length in bytes without the terminator: "abc" gives 3. A null value gives
  // 0, as strlen must not be run on null.
  const int length = value ? static_cast<int>(std::strlen(value)) : 0;
  if (!Call<decltype(::pxeSetParam)>("pxeSetParam", &rc, handle, name, value, length)) return -1;
  if (rc == 0) {
    EH_LOG_TERSE("[BN]pxeSetParam success: handle:%d, szParam:%s, szVal:%s ", static_cast<int>(handle), name, value);
  } else {
    EH_LOG_ERROR("[BN]pxeSetParam failed: handle:%d, szParam:%s, szVal:%s, ret:%d, Message:%s  ",
                 static_cast<int>(handle), name, value, rc, ErrorName(rc).c_str());
  }
  return rc;
}

// The callback and userData go to the engine as they are. With CEvalHostDlg::OnEngineStatus as the
// callback, userData has to be the task's id as a C string, and that string has to live as long as
// the engine may call back.
int EngineFunc::pxeInputBeginEx(HPXEINST handle, const char* paper, int length, PXE_STATUS_CALLBACK callback,
                                void* userData) {
  int rc = -1;
  if (!Call<decltype(::pxeInputBegin)>("pxeInputBegin", &rc, handle, paper, length, callback, userData)) return -1;
  return HandleOutcome(rc, handle, "[BN]pxeInputBegin success: handle:%d ",
                       "[BN]pxeInputBegin failed: handle:%d, ret:%d, Message:%s  ");
}

int EngineFunc::pxeInputAppendEx(HPXEINST handle, const void* audio, int length) {
  int rc = -1;
  if (!Call<decltype(::pxeInputAppend)>("pxeInputAppend", &rc, handle, audio, length)) return -1;
  return HandleOutcome(rc, handle, "[BN]pxeInputAppend success: handle:%d ",
                       "[BN]pxeInputAppend failed: handle:%d, ret:%d, Message:%s ");
}

int EngineFunc::pxeInputFinishEx(HPXEINST handle) {
  int rc = -1;
  if (!Call<decltype(::pxeInputFinish)>("pxeInputFinish", &rc, handle, static_cast<void*>(nullptr))) return -1;
  return HandleOutcome(rc, handle, "[BN]pxeInputFinish success: handle:%d ",
                       "[BN]pxeInputFinish failed: handle:%d, ret:%d, Message:%s ");
}

int EngineFunc::pxeGetResultEx(HPXEINST handle, const PXE_SUB_LEVEL* level, float* score, int* pronError,
                               int* speechException, char* unitName, int* timeBegin, int* timeEnd) {
  int rc = -1;
  // When this fails nothing has been written through the output pointers, so a caller must look at
  // the return value before it reads them.
  if (!Call<decltype(::pxeGetResult)>("pxeGetResult", &rc, handle, level, score, pronError, speechException, unitName,
                                      timeBegin, timeEnd))
    return -1;
  return HandleOutcome(rc, handle, "[BN]pxeGetResult success: handle:%d ",
                       "[BN]pxeGetResult failed: handle:%d, ret:%d, Message:%s ");
}

int EngineFunc::pxeGetResultXMLSizeEx(HPXEINST handle, int* size) {
  int rc = -1;
  // As with pxeGetResultEx, *size keeps its former value when the export was not called.
  if (!Call<decltype(::pxeGetResultXMLSize)>("pxeGetResultXMLSize", &rc, handle, size)) return -1;
  return HandleOutcome(rc, handle, "[BN]pxeGetResultXMLSize success: handle:%d ",
                       "[BN]pxeGetResultXMLSize failed: handle:%d, ret:%d, Message:%s ");
}

int EngineFunc::pxeGetResultXMLEx(HPXEINST handle, char* buffer, int size) {
  int rc = -1;
  if (!Call<decltype(::pxeGetResultXML)>("pxeGetResultXML", &rc, handle, buffer, size, static_cast<void*>(nullptr)))
    return -1;
  return HandleOutcome(rc, handle, "[BN]pxeGetResultXML success: handle:%d ",
                       "[BN]pxeGetResultXML failed: handle:%d, ret:%d, Message:%s  ");
}

int EngineFunc::pxeAboutEx(const char* key, std::string* value) {
  // Cleared before anything can fail, so no earlier text is left for the caller to mistake for an
  // answer. The pointer itself must not be null.
  value->clear();
  char buffer[4096] = {};
  // The length goes in as the buffer's size, 4096, and is read back after the call as the length
  // of the text.
  int length = static_cast<int>(sizeof buffer);
  int rc = -1;
  if (!Call<decltype(::pxeAbout)>("pxeAbout", &rc, key, buffer, &length)) return -1;
  // The reported length is held between 0 and 4095, so a wrong one cannot make assign read outside
  // the buffer: 12 stays 12, 5000 becomes 4095 and -3 becomes 0. Bytes the engine did not write
  // are zero from the initialisation.
  if (rc == 0) value->assign(buffer, static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(sizeof buffer) - 1)));
  return rc;
}

int EngineFunc::pxeCancelEx(HPXEINST handle) {
  int rc = -1;
  if (!Call<decltype(::pxeCancel)>("pxeCancel", &rc, handle, static_cast<void*>(nullptr))) return -1;
  return HandleOutcome(rc, handle, "[BN]pxeCancel success: handle:%d ",
                       "[BN]pxeCancel failed: handle:%d, ret:%d, Message:%s  ");
}
