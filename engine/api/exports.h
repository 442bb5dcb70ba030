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

// Results, user models, scores and information.
std::int32_t get_result(HPXEINST h, const PXE_SUB_LEVEL* level, float* score, int* pron_error, int* exception,
                        char* unit_name, int* time_begin, int* time_end);
std::int32_t get_result_ex(HPXEINST h, const PXE_SUB_LEVEL* level, const char* type, void* result, int size);
std::int32_t get_result_xml_size(HPXEINST h, int* size);
std::int32_t get_result_xml(HPXEINST h, char* xml, int length, void* reserved);
std::int32_t get_result_bin_size(HPXEINST h, int* size);
std::int32_t get_result_bin(HPXEINST h, char* data, int length, int fourth);
std::int32_t load_user_model(const char* file, int* handle, const char* identification, void* reserved);
std::int32_t unload_user_model(int handle);
std::int32_t bind_user_model(HPXEINST h, int model, int third);
std::int32_t save_user_model(HPXEINST h, const char* file, const char* identification);
std::int32_t update_score(const char* text, int text_length, const float* in_scores, float* out_scores, int count);
std::int32_t about(const char* key, char* value, int* length);

// Paper parsing.
std::int32_t parse_paper(HPXEINST h, const char* text, int text_length, char* out1, int* out1_length, char* out2,
                         int* out2_length);

// The serialisation exports: one result line with 3; no frame.
std::int32_t serialisation_export(const char* quoted_name);
// The two unsupported exports: 3, silently.
std::int32_t unsupported_export();

}  // namespace pxe
