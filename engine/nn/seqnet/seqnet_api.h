#pragma once
// The neural library seqnet ("seqnet.dll", libseqnet.so; and its AVX2 build "seqnet_avx2.dll"):
// its fifteen exports, codes and records. A caller creates a decode handle, sets its parameters,
// binds network resources with SeqnetStart, pushes one task per input frame (each push gives a
// completion record at once), flushes at the end of input and waits on each record; the frames are
// scored on the library's worker thread in batches its task controllers assemble.
//
// Codes: 0 success; 17002 not initialised, 17008 unknown or refused parameter, 17009 null task
// input or output, 17010 null handle, name or value, or a start without a main model, 17015 the
// caller's buffer is too small (or memory ran out), 17016 not supported.
#include <cstdint>

#include "platform/base/export.h"

struct SeqnetHandleRec;
using SeqnetHandle = SeqnetHandleRec*;

// One network resource handed to SeqnetStart: the loaded resource and its kind.
struct SeqnetResEntry {
  void* resource;
  std::int32_t kind;
};

// Resource kinds.
enum : std::int32_t {
  MLP_RES_BN = 0,
  MLP_RES_DNN = 1,
  MLP_RES_DNN_APT = 2,
  MLP_RES_RNN = 3,
  MLP_RES_DNN_GENERAL = 4,
  MLP_RES_DNN_LR = 5,
  MLP_RES_DNN_TREE = 6,
  MLP_RES_DNN_LR_APT = 7,
  MLP_RES_RNN_APT = 8,
  MLP_RES_DNN_FIXPOINT = 9,
  MLP_RES_RNN_CTC = 10,
  MLP_RES_IVEC = 11,
  MLP_RES_UBRNN = 12,
  MLP_RES_NONE = 13,
};

// Use types.
enum : std::int32_t { MLP_USE_FLOAT = 0, MLP_USE_8BIT = 1, MLP_USE_16BIT = 2, MLP_USE_UNSET = 3 };

enum : std::int32_t {
  SEQNET_ERROR_NOT_INIT = 17002,
  SEQNET_ERROR_INVALID_PARA = 17008,
  SEQNET_ERROR_INVALID_PARA_VALUE = 17009,
  SEQNET_ERROR_NULL_HANDLE = 17010,
  SEQNET_ERROR_NO_ENOUGH_BUFFER = 17015,
  SEQNET_ERROR_DONNT_SUPPORT = 17016,
};

extern "C" {

// reserved is ignored (the engine interface passes 0).
VEK_EXPORT int SeqnetInitialize(void* reserved);
VEK_EXPORT int SeqnetUninitialize();
VEK_EXPORT int SeqnetCreate(SeqnetHandle* out);
VEK_EXPORT void SeqnetDestroy(SeqnetHandle handle);
VEK_EXPORT int SeqnetParameterSet(SeqnetHandle handle, const char* name, const char* value);
VEK_EXPORT int SeqnetParameterGet(SeqnetHandle handle, const char* name, char* buffer, int length);
VEK_EXPORT int SeqnetStart(SeqnetHandle handle, const SeqnetResEntry* entries, int count);
VEK_EXPORT int SeqnetStop(SeqnetHandle handle);
VEK_EXPORT void SeqnetReset(SeqnetHandle handle);
VEK_EXPORT int SeqnetPushTask(SeqnetHandle handle, const float* input, void* output, void** record);
VEK_EXPORT int SeqnetFlushTask(SeqnetHandle handle);
// 1 when the task completed, 0 on a time-out (-1 waits without limit) or a failed task.
VEK_EXPORT unsigned char SeqnetWaitComplete(SeqnetHandle handle, void* record, int timeout_ms);
VEK_EXPORT int SeqnetGetOutputFeatureSize(SeqnetHandle handle);
VEK_EXPORT int SeqnetGetWindSize(SeqnetHandle handle);
VEK_EXPORT int SeqnetCalcuSoftMax(SeqnetHandle handle, void** scores, int frames, int dim);

}  // extern "C"
