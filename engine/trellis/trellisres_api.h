#pragma once
// The exports of libTrellisres.so ("Trellisres.dll"): the decoder resource builder. A handle
// ties one dictionary, one language model and one lexicon tree to one acoustic model and its
// phone table, both owned by the caller and outliving the handle. All functions return an int32
// code (0 = success) and write their diagnostics to the standard output. No locks: one handle
// serves one thread at a time.
//
// Resource types: 0 dictionary text / full dictionary blob, 1 dictionary text / decoder
// dictionary blob (not loadable), 2 ARPA file / language-model blob, 3 ARPA text in memory,
// 4 lexicon tree (built by Read, the third argument unused) / lexicon blob.
#include <cstdint>

#include "engine/trellis/trvd_types.h"
#include "platform/base/export.h"

struct ResInst;

extern "C" {

VEK_EXPORT int32_t TrellisResInitialize(ResInst** handle, const trvd::AcModel* ac, const trvd::AcPhoneTable* phones);
VEK_EXPORT int32_t TrellisResUninitialize(ResInst** handle);
VEK_EXPORT int32_t TrellisResRead(ResInst* handle, int32_t type, const char* path_or_text);
VEK_EXPORT int32_t TrellisResLoad(ResInst* handle, int32_t type, const void* blob, int32_t size);
VEK_EXPORT int32_t TrellisResGetSize(ResInst* handle, int32_t type, int32_t* size);
// `size`: in, the buffer's capacity; the lexicon tree also stores the bytes written.
VEK_EXPORT int32_t TrellisResWrite(ResInst* handle, int32_t type, void* buf, int32_t* size);
// `slots`: `count` pronunciations of 768 bytes each; `added` is set to 1 when the word was new.
VEK_EXPORT int32_t TrellisResAppendWord(ResInst* handle, const char* word, const char* slots, int32_t count, uint8_t* added);
VEK_EXPORT int32_t TrellisResFinishAppending(ResInst* handle);
// Relocates a serialized acoustic model in place; the blob is only read and must stay in place
// while the records are used.
VEK_EXPORT int32_t TrellisResLoadAcMode(const void* blob, int32_t size, trvd::AcModel* ac, trvd::AcPhoneTable* phones);

}  // extern "C"

// The exports as a caller binds them by name.
using TrellisResInitializeFn = int32_t (*)(ResInst**, const trvd::AcModel*, const trvd::AcPhoneTable*);
using TrellisResUninitializeFn = int32_t (*)(ResInst**);
using TrellisResReadFn = int32_t (*)(ResInst*, int32_t, const char*);
using TrellisResLoadFn = int32_t (*)(ResInst*, int32_t, const void*, int32_t);
using TrellisResGetSizeFn = int32_t (*)(ResInst*, int32_t, int32_t*);
using TrellisResWriteFn = int32_t (*)(ResInst*, int32_t, void*, int32_t*);
using TrellisResAppendWordFn = int32_t (*)(ResInst*, const char*, const char*, int32_t, uint8_t*);
using TrellisResFinishAppendingFn = int32_t (*)(ResInst*);
using TrellisResLoadAcModeFn = int32_t (*)(const void*, int32_t, trvd::AcModel*, trvd::AcPhoneTable*);
