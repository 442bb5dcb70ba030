#pragma once
// MicTap: records the microphone into a PCM wav file and hands every filled capture buffer to
// a callback while it records. One format, one output path and one recorder per process.
// Callers load "MicTap.dll" (libMicTap.so) and bind these five names.
#include "platform/base/export.h"

// Called on the device's notification thread for every filled buffer (block align × 1000
// bytes) before the same bytes are written to the file. The bytes are valid only during the
// call. The callback must return quickly and must not call MicTap.
typedef void (*MicTapDataCallback)(char* data, int length);

// Sets the process-wide format (PCM); returns the average bytes per second.
VEK_EXTERN_C int SetFormat(int channels, int bitsPerSample, int samplesPerSec);
// Sets the output path (UTF-8); returns the UTF-16 units kept, terminator included, 0 on failure.
VEK_EXTERN_C int SetMediaFilePath(const char* path);
// 0 when the recording runs, 1 on any failure.
VEK_EXTERN_C int Start(MicTapDataCallback callback);
VEK_EXTERN_C void Stop();
// Frees the recorder, the format and the path. Call after Stop.
VEK_EXTERN_C void Releae();

// The signatures as callers bind them.
typedef int (*MicTapSetFormatFn)(int, int, int);
typedef int (*MicTapSetMediaFilePathFn)(const char*);
typedef int (*MicTapStartFn)(MicTapDataCallback);
typedef void (*MicTapStopFn)();
typedef void (*MicTapReleaeFn)();
