#pragma once
// The audio-quality library libTonal.so ("Tonal.dll"): its twelve exports and every record a
// caller sees. The library judges whether one recording is usable for scoring; an engine holds
// the pool, parameter defaults and models, an instance checks one recording at a time. All
// functions return an int32 status (0 success; the codes are listed below). Nothing runs on a
// thread of its own; calls on one instance must not overlap.
//
// The records are the 64-bit forms with natural alignment; the static_asserts below pin their
// sizes and offsets, which the library and its binding both rely on.
#include <cstddef>
#include <cstdint>

#include "platform/base/export.h"

extern "C" {

// Status codes.
enum {
  TONAL_OK = 0,
  TONAL_E_ARG = 3,          // null handle or argument, wrong tag, bad write length or positions
  TONAL_E_FULL = 4,         // the sample window is full and may not grow
  TONAL_E_NOROOM = 5,       // the pool cannot supply memory
  TONAL_E_STATE = 6,        // key or call not allowed in the current state
  TONAL_E_NOMEM = 7,        // the pool cannot supply memory
  TONAL_E_SMALL = 10,       // the caller's buffer is too small
  TONAL_E_CHANNELS = 21,    // wav head not mono
  TONAL_E_BITS = 22,        // wav head not 16 bits per sample
  TONAL_E_RIFF = 23,        // broken RIFF head
  TONAL_E_NO_ENGINE = 330,  // null engine
  TONAL_E_NOT_RUN = 331,    // not built (reset) or not running
  TONAL_E_PARAM = 332,      // value out of range, unknown key, too many or too long names/pairs
  TONAL_E_TAG = 334,        // wrong tag (TonalStop)
};

// Memory-pool descriptor, filled by the caller. The library takes all its memory through it:
// fixed regions it is handed, or chunks from the allocate callback. A pool made from it is a
// record that begins with a copy of it, with `pool_marker` all bits set.
typedef struct TonalPoolDesc {
  uint32_t size;           // sizeof(TonalPoolDesc) or more
  uint32_t kept0;
  void* fixed_region;      // or null
  size_t fixed_size;
  void* second_region;     // region for pool records, or null
  size_t second_size;
  uint32_t kept1[2];
  int32_t pool_marker;     // 0 in a descriptor, -1 in a pool record
  uint32_t kept2;
  void* (*allocate)(void* user, int32_t zero, size_t bytes);      // address or null
  void (*release)(void* user, void* address);                     // the free callback
  void* kept3;
  void (*unmap)(void* user, void* address);                       // optional
  void* (*open)(void* user, const char* path);                    // file handle or null
  int32_t (*close)(void* user, void* handle);                     // nonzero on success
  // offset -1 = the current position; nonzero when all bytes were read / written
  int32_t (*read)(void* user, void* handle, void* buffer, int64_t offset, uint32_t bytes);
  int32_t (*write)(void* user, void* handle, const void* buffer, int64_t offset, uint32_t bytes);
  // events: 259 before the pool's lists change, 260 after, 513 when the pool is released;
  // returning nonzero for 259 or 260 stops the lock events of that pool
  int32_t (*event)(void* user, void* pool, int32_t event, intptr_t parameter);
  void* user;              // passed to every callback
} TonalPoolDesc;

enum { TONAL_EVENT_LOCK = 259, TONAL_EVENT_UNLOCK = 260, TONAL_EVENT_RELEASED = 513 };

// One piece of audio for TonalAudioWrite: 16-bit signed little-endian mono PCM; the first piece
// may begin with a wav head. Also the record TonalAudioRead fills (length = bytes copied, status
// of the last piece copied).
typedef struct TonalAudioRecord {
  void* data;
  uint32_t length;   // bytes
  int32_t unread;    // not read by the library
  int32_t status;    // 0 first piece, 1 continuation, 2 last piece
} TonalAudioRecord;

// A speech segment found outside, for TonalVadSegWrite: 10 ms frames from the start of the audio.
typedef struct TonalSegRecord {
  int32_t start;
  int32_t end;
  int32_t unread;
  int32_t status;    // 2 marks the last segment
} TonalSegRecord;

// One check item: code 1000 when check `index` passed, 1000 + index when it failed.
typedef struct TonalResultItem {
  int32_t reserved;  // never written
  int32_t index;     // 1 to 10
  int32_t code;
  int32_t present;   // -1 when the check ran in this recording, 0 otherwise
  int32_t value;
  int32_t extra;
} TonalResultItem;

// What TonalGetResult hands out: the present items in ascending index; valid until the next
// reset of the instance (TonalResetInstance, TonalStop, TonalDestoryInstance).
typedef struct TonalResult {
  int32_t count;
  TonalResultItem** items;
} TonalResult;

typedef struct TonalEngineRec* TonalEngine;
typedef struct TonalInstanceRec* TonalInstance;

enum { TONAL_ENGINE_TAG = 0x0C012F51, TONAL_INSTANCE_TAG = 0x0C012F52 };

// `resources`: model images held by the caller (0 VAD model, 1 HMM set, 2 SVM model, 3 network),
// `count` their number (16-bit value); `params` a text of "key=value" pairs separated by ",", or
// null.
VEK_EXPORT int32_t TonalInitialize(TonalEngine* engine, TonalPoolDesc* pool, void** resources, int32_t count,
                                   const char* params);
VEK_EXPORT int32_t TonalUninitialize(TonalEngine engine);
VEK_EXPORT int32_t TonalCreateInstance(TonalEngine engine, TonalInstance* instance);
VEK_EXPORT int32_t TonalDestoryInstance(TonalEngine engine, TonalInstance instance);
VEK_EXPORT int32_t TonalResetInstance(TonalInstance instance);
VEK_EXPORT int32_t TonalSetParam(TonalInstance instance, const char* key, const char* value);
VEK_EXPORT int32_t TonalStart(TonalInstance instance);
VEK_EXPORT int32_t TonalAudioWrite(TonalInstance instance, TonalAudioRecord* record);
// `kind` 1 reads speech pieces, any other value non-speech pieces; `size` is the buffer's bytes.
VEK_EXPORT int32_t TonalAudioRead(TonalInstance instance, TonalAudioRecord* record, uint32_t size, int32_t kind);
VEK_EXPORT int32_t TonalVadSegWrite(TonalInstance instance, TonalSegRecord* segment);
VEK_EXPORT int32_t TonalGetResult(TonalInstance instance, TonalResult** result);
VEK_EXPORT int32_t TonalStop(TonalInstance instance);

}  // extern "C"

// The exports as a caller binds them by name.
using TonalInitializeFn = int32_t (*)(TonalEngine*, TonalPoolDesc*, void**, int32_t, const char*);
using TonalUninitializeFn = int32_t (*)(TonalEngine);
using TonalCreateInstanceFn = int32_t (*)(TonalEngine, TonalInstance*);
using TonalDestoryInstanceFn = int32_t (*)(TonalEngine, TonalInstance);
using TonalResetInstanceFn = int32_t (*)(TonalInstance);
using TonalSetParamFn = int32_t (*)(TonalInstance, const char*, const char*);
using TonalStartFn = int32_t (*)(TonalInstance);
using TonalAudioWriteFn = int32_t (*)(TonalInstance, TonalAudioRecord*);
using TonalAudioReadFn = int32_t (*)(TonalInstance, TonalAudioRecord*, uint32_t, int32_t);
using TonalVadSegWriteFn = int32_t (*)(TonalInstance, TonalSegRecord*);
using TonalGetResultFn = int32_t (*)(TonalInstance, TonalResult**);
using TonalStopFn = int32_t (*)(TonalInstance);

static_assert(sizeof(void*) == 8, "the records are the 64-bit forms");
static_assert(offsetof(TonalPoolDesc, fixed_region) == 8 && offsetof(TonalPoolDesc, fixed_size) == 16);
static_assert(offsetof(TonalPoolDesc, second_region) == 24 && offsetof(TonalPoolDesc, second_size) == 32);
static_assert(offsetof(TonalPoolDesc, pool_marker) == 48 && offsetof(TonalPoolDesc, allocate) == 56);
static_assert(offsetof(TonalPoolDesc, release) == 64 && offsetof(TonalPoolDesc, unmap) == 80);
static_assert(offsetof(TonalPoolDesc, open) == 88 && offsetof(TonalPoolDesc, event) == 120);
static_assert(offsetof(TonalPoolDesc, user) == 128 && sizeof(TonalPoolDesc) == 136);
static_assert(sizeof(TonalAudioRecord) == 24 && offsetof(TonalAudioRecord, length) == 8);
static_assert(offsetof(TonalAudioRecord, unread) == 12 && offsetof(TonalAudioRecord, status) == 16);
static_assert(sizeof(TonalSegRecord) == 16);
static_assert(sizeof(TonalResultItem) == 24 && offsetof(TonalResultItem, index) == 4);
static_assert(offsetof(TonalResultItem, code) == 8 && offsetof(TonalResultItem, present) == 12);
static_assert(offsetof(TonalResultItem, value) == 16 && offsetof(TonalResultItem, extra) == 20);
static_assert(sizeof(TonalResult) == 16 && offsetof(TonalResult, items) == 8);
