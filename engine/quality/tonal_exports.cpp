// The twelve exports of libTonal.so ("Tonal.dll"); each forwards to the core's operation.
#include "engine/quality/tonal_api.h"
#include "engine/quality/tonal_instance.h"

extern "C" {

// Nothing is checked at this boundary: null pointers and handles reach the core as they came, and
// its status goes back unchanged. The engine argument is the address that receives the handle
// here, and the handle itself in the later calls that take one.
int32_t TonalInitialize(TonalEngine* engine, TonalPoolDesc* pool, void** resources, int32_t count, const char* params) {
  return tonal::initialize(engine, pool, resources, count, params);
}
int32_t TonalUninitialize(TonalEngine engine) { return tonal::uninitialize(engine); }
int32_t TonalCreateInstance(TonalEngine engine, TonalInstance* instance) {
  return tonal::create_instance(engine, instance);
}
// The spelling is part of the interface: callers bind this export by name, so changing it would
// make their lookup fail.
int32_t TonalDestoryInstance(TonalEngine engine, TonalInstance instance) {
  return tonal::destroy_instance(engine, instance);
}
int32_t TonalResetInstance(TonalInstance instance) { return tonal::reset_instance(instance); }
int32_t TonalSetParam(TonalInstance instance, const char* key, const char* value) {
  return tonal::set_param(instance, key, value);
}
int32_t TonalStart(TonalInstance instance) { return tonal::start(instance); }
int32_t TonalAudioWrite(TonalInstance instance, TonalAudioRecord* record) {
  return tonal::audio_write(instance, record);
}
int32_t TonalAudioRead(TonalInstance instance, TonalAudioRecord* record, uint32_t size, int32_t kind) {
  return tonal::audio_read(instance, record, size, kind);
}
int32_t TonalVadSegWrite(TonalInstance instance, TonalSegRecord* segment) {
  return tonal::vad_seg_write(instance, segment);
}
// Copy the items before TonalStop, since stopping resets the result block they were collected
// from.
int32_t TonalGetResult(TonalInstance instance, TonalResult** result) { return tonal::get_result(instance, result); }
int32_t TonalStop(TonalInstance instance) { return tonal::stop(instance); }

}  // extern "C"
