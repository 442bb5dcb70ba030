#pragma once
// The voice-activity library libvoxgate_iv.so ("voxgate_iv.dll"): its ten exports and every
// record a caller sees. It finds speech in 16-bit mono audio at 8 or 16 kHz frame by frame (10 ms):
// a write reports the latest speech or silence segment, every frame gets a label (1 speech, 0
// silence), and the audio is split into a speech store and a silence store. It is the export layer
// of the quality library's voice-activity engine (the same engine, sessions, deciders and model
// check) over a memory pool; it keeps no global state and starts no threads. The speech module's
// binding includes this header.
//
// The records are the 64-bit forms with natural alignment (pointers take 8 bytes); the
// static_asserts pin them.
#include <cstddef>
#include <cstdint>

#include "engine/quality/tonal_api.h"  // the pool descriptor (TonalPoolDesc)
#include "platform/base/export.h"

extern "C" {

enum {
  SCVOX_OK = 0,
  SCVOX_E_ARG = 3,      // null argument, wrong tag, refused text or value, decider type or rate;
                        // scVoxGetFrameState: the frame is not labelled yet
  SCVOX_E_ROOM = 4,     // the block does not fit the history, or a store has no room
  SCVOX_E_NOMEM = 7,    // the pool has no memory
  SCVOX_E_STATE = 10,   // not allowed in the current state; scVoxReadData: no such store
  SCVOX_E_ENDED = 13,   // a time-out has ended the utterance (until the instance is reset)
  SCVOX_END = 101,      // scVoxGetFrameState: every frame of the finished input was reported
};

enum { SCVOX_TAG = 0x1330485 };

// A block for scVoxWriteData: status 0 first block of an utterance (the instance is reset before
// the data is taken), 1 continuation, 2 last block.
typedef struct scVoxAudioChunk {
  void* data;
  uint32_t bytes;
  int32_t unread;   // not read
  int32_t status;
} scVoxAudioChunk;

// What scVoxWriteData reports: result 0 silence segment or nothing yet, 1 speech segment,
// 2 response time-out, 3 silence wait exceeded; the segment in frames.
typedef struct scVoxWriteResult {
  int32_t result;
  int32_t start;
  int32_t end;
} scVoxWriteResult;

// In and out of scVoxReadData: data is the caller's buffer; copied gets the bytes; status is set
// to 2 when the store is empty after the copy, else left as it was.
typedef struct scVoxReadBuffer {
  void* data;
  uint32_t copied;
  int32_t untouched;
  int32_t status;
} scVoxReadBuffer;

// The model resource record of scVoxInitialize, followed in the same block by the front-end
// parameter text and the mixture model blob (offsets from the record's start). `length` is the
// whole block's length in bytes: a caller that read it from a file sets it to the bytes read.
typedef struct scVoxResource {
  uint32_t length;
  uint32_t text_offset;
  uint32_t text_length;
  uint32_t blob_offset;
  uint32_t blob_length;
} scVoxResource;

typedef struct scVoxEngineRec* scVoxEngine;
typedef struct scVoxInstanceRec* scVoxInstance;

// `pool`: a pool made by the library or a TonalPoolDesc (told apart by the pool marker: -1 in a
// pool, 0 in a descriptor; from a descriptor the engine makes its own pool, fixed region of at
// least 409,600 bytes without an allocate callback). `resource` and `text` may be null.
VEK_EXPORT int32_t scVoxInitialize(scVoxEngine* engine, void* pool, const scVoxResource* resource, const char* text);
VEK_EXPORT int32_t scVoxUnInitialize(scVoxEngine engine);
VEK_EXPORT int32_t scVoxCreateInstance(scVoxEngine engine, scVoxInstance* instance, const char* text);
VEK_EXPORT int32_t scVoxDestroyInstance(scVoxEngine engine, scVoxInstance instance);
VEK_EXPORT int32_t scVoxSetParam(scVoxInstance instance, const char* key, const char* value);
VEK_EXPORT int32_t scVoxStart(scVoxInstance instance);
VEK_EXPORT int32_t scVoxWriteData(scVoxInstance instance, const scVoxAudioChunk* block, scVoxWriteResult* result);
// `kind` (16-bit value): 1 the speech store, 0 the silence store.
VEK_EXPORT int32_t scVoxReadData(scVoxInstance instance, scVoxReadBuffer* buffer, uint32_t limit, int32_t kind);
VEK_EXPORT int32_t scVoxGetFrameState(scVoxInstance instance, int32_t frame, int16_t* label);
VEK_EXPORT int32_t scVoxStop(scVoxInstance instance);

}  // extern "C"

// The exports as a caller binds them by name.
using scVoxInitializeFn = int32_t (*)(scVoxEngine*, void*, const scVoxResource*, const char*);
using scVoxUnInitializeFn = int32_t (*)(scVoxEngine);
using scVoxCreateInstanceFn = int32_t (*)(scVoxEngine, scVoxInstance*, const char*);
using scVoxDestroyInstanceFn = int32_t (*)(scVoxEngine, scVoxInstance);
using scVoxSetParamFn = int32_t (*)(scVoxInstance, const char*, const char*);
using scVoxStartFn = int32_t (*)(scVoxInstance);
using scVoxWriteDataFn = int32_t (*)(scVoxInstance, const scVoxAudioChunk*, scVoxWriteResult*);
using scVoxReadDataFn = int32_t (*)(scVoxInstance, scVoxReadBuffer*, uint32_t, int32_t);
using scVoxGetFrameStateFn = int32_t (*)(scVoxInstance, int32_t, int16_t*);
using scVoxStopFn = int32_t (*)(scVoxInstance);

static_assert(sizeof(scVoxAudioChunk) == 24 && offsetof(scVoxAudioChunk, bytes) == 8);
static_assert(offsetof(scVoxAudioChunk, status) == 16);
static_assert(sizeof(scVoxWriteResult) == 12);
static_assert(sizeof(scVoxReadBuffer) == 24 && offsetof(scVoxReadBuffer, copied) == 8);
static_assert(offsetof(scVoxReadBuffer, status) == 16);
static_assert(sizeof(scVoxResource) == 20 && offsetof(scVoxResource, blob_length) == 16);
