#pragma once
// The ten operations of the voice-activity library, which voxgate_exports.cpp exports (same
// arguments, same codes): checks of handles, tags and states over the voice-activity engine's
// engines and sessions, the configuration texts, frame labels and store reads.
#include <cstdint>

#include "engine/quality/voxgate_api.h"

namespace voxgate {

int32_t initialize(scVoxEngine* engine, void* pool, const scVoxResource* resource, const char* text);
int32_t uninitialize(scVoxEngine engine);
int32_t create_instance(scVoxEngine engine, scVoxInstance* instance, const char* text);
int32_t destroy_instance(scVoxEngine engine, scVoxInstance instance);
int32_t set_param(scVoxInstance instance, const char* key, const char* value);
int32_t start(scVoxInstance instance);
int32_t write_data(scVoxInstance instance, const scVoxAudioChunk* block, scVoxWriteResult* result);
int32_t read_data(scVoxInstance instance, scVoxReadBuffer* buffer, uint32_t limit, int32_t kind);
int32_t get_frame_state(scVoxInstance instance, int32_t frame, int16_t* label);
int32_t stop(scVoxInstance instance);

}  // namespace voxgate
