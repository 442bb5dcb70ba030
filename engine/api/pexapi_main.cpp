// The exports of libPexapi.so: the 32 pxe functions, each handing its arguments to its body.
#include "engine/api/exports.h"
#include "engine/api/pexapi.h"
#include "engine/api/startup.h"

PXE_API int pxeInitialize(void* pvReserved) { return pxe::initialize(pvReserved); }
PXE_API int pxeUninitialize(void) { return pxe::uninitialize(); }

PXE_API int pxeCreateInstance(HPXEINST* phPXEInst, void* pAddress, void* pvReserved) {
  return pxe::create_instance(phPXEInst, pAddress, pvReserved);
}
PXE_API int pxeDestroyInstance(HPXEINST* phPXEInst) { return pxe::destroy_instance(phPXEInst); }
PXE_API int pxeResetInstance(HPXEINST hPXEInst, void* pvReserved) { return pxe::reset_instance(hPXEInst, pvReserved); }
PXE_API int pxeSetParam(HPXEINST hPXEInst, const char* szParam, const char* szParamVal, int nValLen) {
  return pxe::set_param(hPXEInst, szParam, szParamVal, nValLen);
}
PXE_API int pxeGetParam(HPXEINST hPXEInst, const char* szParam, char* pValueBuf, int* pnBufLen) {
  return pxe::get_param(hPXEInst, szParam, pValueBuf, pnBufLen);
}
PXE_API int pxeInputBegin(HPXEINST hPXEInst, const char* pText, int nTextLen, PXE_STATUS_CALLBACK pfnStatus,
                          void* pUserData) {
  return pxe::input_begin(hPXEInst, pText, nTextLen, pfnStatus, pUserData);
}
PXE_API int pxeInputAppend(HPXEINST hPXEInst, const void* pEvalData, int nDataLen) {
  return pxe::input_append(hPXEInst, pEvalData, nDataLen);
}
PXE_API int pxeInputFinish(HPXEINST hPXEInst, void* pvReserved) { return pxe::input_finish(hPXEInst, pvReserved); }
PXE_API int pxeFinalProcess(HPXEINST hPXEInst, void* pvReserved) { return pxe::final_process(hPXEInst, pvReserved); }
PXE_API int pxeOfflineProcess(HPXEINST hPXEInst, const char* pText, int nTextLen, const void* pEvalData,
                              int nDataLen, PXE_STATUS_CALLBACK pfnStatus, void* pUserData, int nApiFlag) {
  return pxe::offline_process(hPXEInst, pText, nTextLen, pEvalData, nDataLen, pfnStatus, pUserData, nApiFlag);
}
PXE_API int pxeCancel(HPXEINST hPXEInst, void* pvReserved) { return pxe::cancel(hPXEInst, pvReserved); }
PXE_API int pxeGetStatus(HPXEINST hPXEInst, int* pStatus) { return pxe::get_status(hPXEInst, pStatus); }

PXE_API int pxeGetResult(HPXEINST, const PXE_SUB_LEVEL*, float*, int*, int*, char*, int*, int*) {
  return pxe::pending_export("pxeGetResult");
}
PXE_API int pxeGetResultEx(HPXEINST, const PXE_SUB_LEVEL*, const char*, void*, int) {
  return pxe::pending_export("pxeGetResultEx");
}
PXE_API int pxeGetResultXMLSize(HPXEINST, int*) { return pxe::pending_export("pxeGetResultXMLSize"); }
PXE_API int pxeGetResultXML(HPXEINST, char*, int, void*) { return pxe::pending_export("pxeGetResultXML"); }
PXE_API int pxeGetResultBinSize(HPXEINST, int*) { return pxe::pending_export("pxeGetResultBinSize"); }
PXE_API int pxeGetResultBin(HPXEINST, char*, int, int) { return pxe::pending_export("pxeGetResultBin"); }
PXE_API int pxeLoadUserModel(const char*, int*, const char*, void*) { return pxe::pending_export("pxeLoadUserModel"); }
PXE_API int pxeUnloadUserModel(int) { return pxe::pending_export("pxeUnloadUserModel"); }
PXE_API int pxeBindUserModel(HPXEINST, int, int) { return pxe::pending_export("pxeBindUserModel"); }
PXE_API int pxeSaveUserModel(HPXEINST, const char*, const char*) { return pxe::pending_export("pxeSaveUserModel"); }
PXE_API int pxeUpdateScore(const char*, int, const float*, float*, int) { return pxe::pending_export("pxeUpdateScore"); }
PXE_API int pxeParsePaper(HPXEINST, const char*, int, char*, int*, char*, int*) {
  return pxe::pending_export("pxeParsePaper");
}
PXE_API int pxeAbout(const char*, char*, int*) { return pxe::pending_export("pxeAbout"); }

PXE_API int pxeGetSerializeSize(HPXEINST, int*) { return pxe::serialisation_export("\"::pxeGetSerializeSize\""); }
PXE_API int pxeSerializeInstance(HPXEINST, void*, int) {
  return pxe::serialisation_export("\"::pxeSerializeInstance\"");
}
PXE_API int pxeUnSerializeInstance(HPXEINST, const void*, int) {
  return pxe::serialisation_export("\"::pxeUnSerializeInstance\"");
}
PXE_API int pxeStdAudioPreProcess(const void*, int, void*, int*) { return pxe::unsupported_export(); }
PXE_API int pxeDecryptResource(const void*, int, void*, int*) { return pxe::unsupported_export(); }
