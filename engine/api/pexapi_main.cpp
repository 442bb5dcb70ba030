// The exports of libPexapi.so: the 32 pxe functions, each handing its arguments to its body.
#include "engine/api/exports.h"
#include "engine/api/pexapi.h"
#include "engine/api/startup.h"

// C linkage keeps each exported symbol equal to its function name, so a host can look it up by
// that name. The symbol carries no parameter types, so a host built against an older signature
// gets no link error when a parameter list changes here.
PXE_API int pxeInitialize(void* pvReserved) { return pxe::initialize(pvReserved); }
PXE_API int pxeUninitialize(void) { return pxe::uninitialize(); }

PXE_API int pxeCreateInstance(HPXEINST* phPXEInst, void* pAddress, void* pvReserved) {
  return pxe::create_instance(phPXEInst, pAddress, pvReserved);
}
// The address of the handle is handed on, not its value, so reading the cell and dealing with a
// null address are both left to the body.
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
// Takes in one call what the streaming route spreads over pxeInputBegin (paper, callback, user
// data) and pxeInputAppend (recording data).
PXE_API int pxeOfflineProcess(HPXEINST hPXEInst, const char* pText, int nTextLen, const void* pEvalData,
                              int nDataLen, PXE_STATUS_CALLBACK pfnStatus, void* pUserData, int nApiFlag) {
  return pxe::offline_process(hPXEInst, pText, nTextLen, pEvalData, nDataLen, pfnStatus, pUserData, nApiFlag);
}
PXE_API int pxeCancel(HPXEINST hPXEInst, void* pvReserved) { return pxe::cancel(hPXEInst, pvReserved); }
PXE_API int pxeGetStatus(HPXEINST hPXEInst, int* pStatus) { return pxe::get_status(hPXEInst, pStatus); }

// pScore, npTimeBegin and npTimeEnd are read as well as written: once a paper is parsed, the body
// passes their present values to the instance as starting values. A host therefore has to set them
// before the call.
PXE_API int pxeGetResult(HPXEINST hPXEInst, const PXE_SUB_LEVEL* pSubLevel, float* pScore, int* pnPronError,
                         int* pnSpeechException, char* pUnitName, int* npTimeBegin, int* npTimeEnd) {
  return pxe::get_result(hPXEInst, pSubLevel, pScore, pnPronError, pnSpeechException, pUnitName, npTimeBegin,
                         npTimeEnd);
}
PXE_API int pxeGetResultEx(HPXEINST hPXEInst, const PXE_SUB_LEVEL* pSubLevel, const char* pResultExType,
                           void* pResultEx, int nSize) {
  return pxe::get_result_ex(hPXEInst, pSubLevel, pResultExType, pResultEx, nSize);
}
PXE_API int pxeGetResultXMLSize(HPXEINST hPXEInst, int* pnSize) { return pxe::get_result_xml_size(hPXEInst, pnSize); }
// pvReserved has to be null; the body refuses any other value, but only after it has found the
// instance and a parsed paper.
PXE_API int pxeGetResultXML(HPXEINST hPXEInst, char* szXmlData, int nDataLen, void* pvReserved) {
  return pxe::get_result_xml(hPXEInst, szXmlData, nDataLen, pvReserved);
}
PXE_API int pxeGetResultBinSize(HPXEINST hPXEInst, int* pnSize) { return pxe::get_result_bin_size(hPXEInst, pnSize); }
// Unlike the pvReserved pointers, nReserved is not tested on the way: its value reaches the
// instance as given.
PXE_API int pxeGetResultBin(HPXEINST hPXEInst, char* szBinData, int nDataLen, int nReserved) {
  return pxe::get_result_bin(hPXEInst, szBinData, nDataLen, nReserved);
}
// Works on the controller and not on an instance, so a model can be loaded before any instance
// exists.
PXE_API int pxeLoadUserModel(const char* szFileName, int* phModelHandle, const char* szIdentification,
                             void* pvReserved) {
  return pxe::load_user_model(szFileName, phModelHandle, szIdentification, pvReserved);
}
PXE_API int pxeUnloadUserModel(int hModelHandle) { return pxe::unload_user_model(hModelHandle); }
// Joins the two handle kinds: an instance handle and a model handle. The body looks up only the
// first; the model handle goes to the instance as it is.
PXE_API int pxeBindUserModel(HPXEINST hPXEInst, int hModelHandle, int nReserved) {
  return pxe::bind_user_model(hPXEInst, hModelHandle, nReserved);
}
PXE_API int pxeSaveUserModel(HPXEINST hPXEInst, const char* szFileName, const char* szIdentification) {
  return pxe::save_user_model(hPXEInst, szFileName, szIdentification);
}
// Needs no instance, only a started engine with its controller.
PXE_API int pxeUpdateScore(const char* pText, int nTextLen, const float* pInScore, float* pOutScore, int nCount) {
  return pxe::update_score(pText, nTextLen, pInScore, pOutScore, nCount);
}
PXE_API int pxeParsePaper(HPXEINST hPXEInst, const char* pText, int nTextLen, char* pOutBuf1, int* pnOutLen1,
                          char* pOutBuf2, int* pnOutLen2) {
  return pxe::parse_paper(hPXEInst, pText, nTextLen, pOutBuf1, pnOutLen1, pOutBuf2, pnOutLen2);
}
// pnBufLen is read and written: a value of 5 characters needs at least 6 on input and comes back
// as 5. On an error return it keeps the host's number.
PXE_API int pxeAbout(const char* szInfoKey, char* pValueBuf, int* pnBufLen) {
  return pxe::about(szInfoKey, pValueBuf, pnBufLen);
}

// The parameters are unnamed because none is read, so *pnSize stays as the host left it. The inner
// quotation marks belong to the name handed on, the same form the other bodies use for their own
// names.
PXE_API int pxeGetSerializeSize(HPXEINST, int*) { return pxe::serialisation_export("\"::pxeGetSerializeSize\""); }
PXE_API int pxeSerializeInstance(HPXEINST, void*, int) {
  return pxe::serialisation_export("\"::pxeSerializeInstance\"");
}
PXE_API int pxeUnSerializeInstance(HPXEINST, const void*, int) {
  return pxe::serialisation_export("\"::pxeUnSerializeInstance\"");
}
// Nothing is read or written through the pointers, and the shared body gets no export name, unlike
// the three serialisation exports above.
PXE_API int pxeStdAudioPreProcess(const void*, int, void*, int*) { return pxe::unsupported_export(); }
PXE_API int pxeDecryptResource(const void*, int, void*, int*) { return pxe::unsupported_export(); }
