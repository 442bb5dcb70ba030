#pragma once
// Marks a symbol as part of a library's exported interface. Everything else stays hidden.
#define VEK_EXPORT __attribute__((visibility("default")))
#define VEK_EXTERN_C extern "C" VEK_EXPORT
