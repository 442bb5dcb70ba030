#pragma once
// The engine's interface for programs (libPexapi.so, loaded as "Pexapi.dll"): 32 plain functions
// that start and stop the engine, create and drive evaluation instances, read results, manage
// user models, parse papers and report version information. Every function returns a signed
// 32-bit result code, 0 on success; the text of a code is recorded once per process and written
// to the engine log ("pexa.log" in the engine home's log folder).
//
// Instance exports need a started engine (17 otherwise). Calls on different instances may run in
// parallel; pxeInitialize and pxeUninitialize must not overlap any other call.
#include <cstdint>

#define PXE_API extern "C" __attribute__((visibility("default")))

// An instance handle issued by the engine; 0 is no handle.
typedef std::uint32_t HPXEINST;

// One unit of a result: item, sentence, word, syllable, phone (-1 = not selected); all five -1
// select the whole paper.
struct PXE_SUB_LEVEL {
  std::int32_t item;
  std::int32_t sent;
  std::int32_t word;
  std::int32_t syllable;
  std::int32_t phone;
};

// Status callback: (instance, kind, status, reserved (null), user data) -> 0. Kind 2 with status 2
// ends an evaluation; kind 2 with status 4, then 5, a cancelled one. It runs on the instance's
// worker thread (the cancelling thread for 4 and 5); the user data is the pointer given with the
// paper.
typedef int (*PXE_STATUS_CALLBACK)(HPXEINST inst, int kind, int status, void* reserved, void* user_data);

// Kind 7 is the reading-position tracking of the follow-along category ("read_follow"), sent while
// the recording streams in: status is the item's number in the tracker's report (0, 1, ... in
// order), reserved carries the item as a value (not a pointer): its state in bits 0-1 (2
// finished, 1 being read, 0 withdrawn), the word's index in its sentence in bits 2-15 and the
// sentence's index in the paper in bits 16-30.
inline int pxeTrackState(const void* reserved) {
  return static_cast<int>(reinterpret_cast<std::uintptr_t>(reserved) & 0x3);
}
inline int pxeTrackWord(const void* reserved) {
  return static_cast<int>((reinterpret_cast<std::uintptr_t>(reserved) >> 2) & 0x3fff);
}
inline int pxeTrackSentence(const void* reserved) {
  return static_cast<int>((reinterpret_cast<std::uintptr_t>(reserved) >> 16) & 0x7fff);
}

// ---- start-up and shut-down ----------------------------------------------------------------------
PXE_API int pxeInitialize(void* pvReserved);
PXE_API int pxeUninitialize(void);

// ---- instances and input -------------------------------------------------------------------------
PXE_API int pxeCreateInstance(HPXEINST* phPXEInst, void* pAddress, void* pvReserved);
// Takes the address of the handle (the cell is left as it is).
PXE_API int pxeDestroyInstance(HPXEINST* phPXEInst);
PXE_API int pxeResetInstance(HPXEINST hPXEInst, void* pvReserved);
PXE_API int pxeSetParam(HPXEINST hPXEInst, const char* szParam, const char* szParamVal, int nValLen);
// *pnBufLen: the buffer's size in, the value's length out (36 when the value and its terminator
// do not fit).
PXE_API int pxeGetParam(HPXEINST hPXEInst, const char* szParam, char* pValueBuf, int* pnBufLen);
PXE_API int pxeInputBegin(HPXEINST hPXEInst, const char* pText, int nTextLen, PXE_STATUS_CALLBACK pfnStatus,
                          void* pUserData);
PXE_API int pxeInputAppend(HPXEINST hPXEInst, const void* pEvalData, int nDataLen);
PXE_API int pxeInputFinish(HPXEINST hPXEInst, void* pvReserved);
PXE_API int pxeFinalProcess(HPXEINST hPXEInst, void* pvReserved);
PXE_API int pxeOfflineProcess(HPXEINST hPXEInst, const char* pText, int nTextLen, const void* pEvalData,
                              int nDataLen, PXE_STATUS_CALLBACK pfnStatus, void* pUserData, int nApiFlag);
PXE_API int pxeCancel(HPXEINST hPXEInst, void* pvReserved);
PXE_API int pxeGetStatus(HPXEINST hPXEInst, int* pStatus);

// ---- results, user models, scores, information ---------------------------------------------------
PXE_API int pxeGetResult(HPXEINST hPXEInst, const PXE_SUB_LEVEL* pSubLevel, float* pScore, int* pnPronError,
                         int* pnSpeechException, char* pUnitName, int* npTimeBegin, int* npTimeEnd);
PXE_API int pxeGetResultEx(HPXEINST hPXEInst, const PXE_SUB_LEVEL* pSubLevel, const char* pResultExType,
                           void* pResultEx, int nSize);
PXE_API int pxeGetResultXMLSize(HPXEINST hPXEInst, int* pnSize);
PXE_API int pxeGetResultXML(HPXEINST hPXEInst, char* szXmlData, int nDataLen, void* pvReserved);
PXE_API int pxeGetResultBinSize(HPXEINST hPXEInst, int* pnSize);
PXE_API int pxeGetResultBin(HPXEINST hPXEInst, char* szBinData, int nDataLen, int nReserved);
PXE_API int pxeLoadUserModel(const char* szFileName, int* phModelHandle, const char* szIdentification,
                             void* pvReserved);
PXE_API int pxeUnloadUserModel(int hModelHandle);
PXE_API int pxeBindUserModel(HPXEINST hPXEInst, int hModelHandle, int nReserved);
PXE_API int pxeSaveUserModel(HPXEINST hPXEInst, const char* szFileName, const char* szIdentification);
PXE_API int pxeUpdateScore(const char* pText, int nTextLen, const float* pInScore, float* pOutScore, int nCount);
PXE_API int pxeParsePaper(HPXEINST hPXEInst, const char* pText, int nTextLen, char* pOutBuf1, int* pnOutLen1,
                          char* pOutBuf2, int* pnOutLen2);
PXE_API int pxeAbout(const char* szInfoKey, char* pValueBuf, int* pnBufLen);

// ---- not supported: 3 always ---------------------------------------------------------------------
PXE_API int pxeGetSerializeSize(HPXEINST hPXEInst, int* pnSize);
PXE_API int pxeSerializeInstance(HPXEINST hPXEInst, void* pBuffer, int nSize);
PXE_API int pxeUnSerializeInstance(HPXEINST hPXEInst, const void* pBuffer, int nSize);
PXE_API int pxeStdAudioPreProcess(const void* pIn, int nInLen, void* pOut, int* pnOutLen);
PXE_API int pxeDecryptResource(const void* pIn, int nInLen, void* pOut, int* pnOutLen);
