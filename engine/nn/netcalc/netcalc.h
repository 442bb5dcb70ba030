#pragma once
// The operations behind libnetcalc.so's exports (netcalc_api.h), in the static netcalc_core that
// the library and the tests link. The resource is the network of engine/nn/ffnet built from the
// blob; a decode module is ffnet's module over it.
#include <cstdint>

#include "engine/nn/ffnet/ffnet.h"
#include "engine/nn/netcalc/netcalc_api.h"

struct MLPResource {
  ffnet::dnn_net net;
};

namespace netcalc {

// Whether the library computes with the plain loops: the processor lacks SSSE3 (CPUID leaf 1, ECX
// bit 9) or the environment sets NETCALC_PLAIN=1. Decided once, at the first call.
bool plain_products();
// Replaces that choice for the resources added from now on (tests).
void set_plain_products(bool plain);

int resource_add(const void* blob, int size, MLPResource** res);
int resource_delete(MLPResource** res);
int module_create(std::uint64_t* handle, MLPResource* res, int act_bits);
int module_get_head(std::uint64_t handle, int* feat_dim, int* window, int* out_width);
int module_transform(std::uint64_t handle, const float* window, float* dest, int last, int* counter);
int module_transform_ex(std::uint64_t handle, const float* window, std::int16_t* dest, int last, int* counter);
int module_destroy(std::uint64_t handle);
int set_resource_bias(MLPResource* res, const float* values, int count);
int add_resource_bias(MLPResource* res, const float* values, int count);
int get_resource_bias(MLPResource* res, std::int32_t** fixed, float** values, int* count);
int get_hid2out_param(MLPResource* res, MLPHid2OutParam* out);

}  // namespace netcalc
