#pragma once
// The bodies of the engine interface's exports (the library's export file forwards each pxe
// function to its body here, so tests can run the bodies in their own program too).
#include <cstdint>

#include "engine/api/pexapi.h"

namespace pxe {

// Instances and input.
std::int32_t create_instance(HPXEINST* ph, void* address, void* reserved);
std::int32_t destroy_instance(HPXEINST* ph);
std::int32_t reset_instance(HPXEINST h, void* reserved);
std::int32_t set_param(HPXEINST h, const char* name, const char* value, int value_length);
std::int32_t get_param(HPXEINST h, const char* name, char* buffer, int* buffer_length);
std::int32_t input_begin(HPXEINST h, const char* text, int text_length, PXE_STATUS_CALLBACK callback, void* user);
std::int32_t input_append(HPXEINST h, const void* data, int length);
std::int32_t input_finish(HPXEINST h, void* reserved);
std::int32_t final_process(HPXEINST h, void* reserved);
std::int32_t offline_process(HPXEINST h, const char* text, int text_length, const void* data, int data_length,
                             PXE_STATUS_CALLBACK callback, void* user, int api_flag);
std::int32_t cancel(HPXEINST h, void* reserved);
std::int32_t get_status(HPXEINST h, int* status);

// Exports whose work is not here yet: the frame, 17 while the engine is down, else 3.
std::int32_t pending_export(const char* name);
// The serialisation exports: one result line with 3; no frame.
std::int32_t serialisation_export(const char* quoted_name);
// The two unsupported exports: 3, silently.
std::int32_t unsupported_export();

}  // namespace pxe
