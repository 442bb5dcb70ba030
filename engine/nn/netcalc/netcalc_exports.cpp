// The eleven exports of libnetcalc.so ("netcalc.dll"); each forwards to the core's operation.
#include "engine/nn/netcalc/netcalc.h"

extern "C" {

// The core's code goes back unchanged, so a blob of eleven layers reaches the host as 10007, not
// folded into -1.
int MLPResourceAdd(const void* blob, int size, MLPResource** res) { return netcalc::resource_add(blob, size, res); }
int MLPResourceDelete(MLPResource** res) { return netcalc::resource_delete(res); }
int MLPDecodeModuleCreate(std::uint64_t* handle, MLPResource* res, int act_bits) {
  return netcalc::module_create(handle, res, act_bits);
}
int MLPDecodeModuleGetHead(std::uint64_t handle, int* feat_dim, int* window, int* out_width) {
  return netcalc::module_get_head(handle, feat_dim, window, out_width);
}
// dest and counter must stay valid after the call returns, because a batch writes them later. With
// six windows and last set on the sixth, a shared counter stays at 0 for three calls, reads 4
// after the fourth and 6 after the sixth.
int MLPDecodeModuleTransform(std::uint64_t handle, const float* window, float* dest, int last, int* counter) {
  return netcalc::module_transform(handle, window, dest, last, counter);
}
int MLPDecodeModuleTransformEx(std::uint64_t handle, const float* window, std::int16_t* dest, int last, int* counter) {
  return netcalc::module_transform_ex(handle, window, dest, last, counter);
}
int MLPDecodeModuleDestroy(std::uint64_t handle) { return netcalc::module_destroy(handle); }
// count covers the unpadded widths: layers of 100 and 40 outputs take 140 values, and 139 changes
// nothing.
int MLPSetResourceBias(MLPResource* res, const float* values, int count) {
  return netcalc::set_resource_bias(res, values, count);
}
int MLPAddResourceBias(MLPResource* res, const float* values, int count) {
  return netcalc::add_resource_bias(res, values, count);
}
// Both pointers must be null or come from an earlier call, since what they hold is freed on entry.
int MLPGetResourceBias(MLPResource* res, std::int32_t** fixed, float** values, int* count) {
  return netcalc::get_resource_bias(res, fixed, values, count);
}
int MLPGetHid2OutParam(MLPResource* res, MLPHid2OutParam* out) { return netcalc::get_hid2out_param(res, out); }

}  // extern "C"
