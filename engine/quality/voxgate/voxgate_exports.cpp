// The ten exports of libvoxgate_iv.so ("voxgate_iv.dll"); everything else of the library is hidden.
#include "engine/quality/voxgate/voxgate_ops.h"

extern "C" {

// Forwards the C entry points one to one to namespace voxgate, adding no checks and keeping no
// state. Each return code is the one voxgate gives. An engine handle comes first, instances are
// created from it, and the other calls work on an instance until it is destroyed.
VEK_EXPORT int32_t scVoxInitialize(scVoxEngine* engine, void* pool, const scVoxResource* resource, const char* text) {
  return voxgate::initialize(engine, pool, resource, text);
}
VEK_EXPORT int32_t scVoxUnInitialize(scVoxEngine engine) { return voxgate::uninitialize(engine); }
VEK_EXPORT int32_t scVoxCreateInstance(scVoxEngine engine, scVoxInstance* instance, const char* text) {
  return voxgate::create_instance(engine, instance, text);
}
// Takes both handles, because the instance's memory goes back to a pool that has to match the
// engine's.
VEK_EXPORT int32_t scVoxDestroyInstance(scVoxEngine engine, scVoxInstance instance) {
  return voxgate::destroy_instance(engine, instance);
}
VEK_EXPORT int32_t scVoxSetParam(scVoxInstance instance, const char* key, const char* value) {
  return voxgate::set_param(instance, key, value);
}
VEK_EXPORT int32_t scVoxStart(scVoxInstance instance) { return voxgate::start(instance); }
VEK_EXPORT int32_t scVoxWriteData(scVoxInstance instance, const scVoxAudioChunk* block, scVoxWriteResult* result) {
  return voxgate::write_data(instance, block, result);
}
// The kind argument stays 32 bits wide here and is narrowed to 16 bits in voxgate::read_data.
VEK_EXPORT int32_t scVoxReadData(scVoxInstance instance, scVoxReadBuffer* buffer, uint32_t limit, int32_t kind) {
  return voxgate::read_data(instance, buffer, limit, kind);
}
VEK_EXPORT int32_t scVoxGetFrameState(scVoxInstance instance, int32_t frame, int16_t* label) {
  return voxgate::get_frame_state(instance, frame, label);
}
VEK_EXPORT int32_t scVoxStop(scVoxInstance instance) { return voxgate::stop(instance); }

}  // extern "C"
