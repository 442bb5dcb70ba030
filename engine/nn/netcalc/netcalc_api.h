#pragma once
// The neural library libnetcalc.so ("netcalc.dll"): its eleven exports and the records a caller
// sees, in their natural 64-bit forms. A network blob (engine/nn/ffnet/ffnet.h) becomes a resource
// (MLPResourceAdd); a resource serves any number of decode modules, each with its own buffers and
// batch of four windows; frames go through a module one window at a time (a window is W frames of
// F floats around the frame being scored), and a window's outputs arrive, four windows at a time or
// at once when a window is marked last, at the destination named with it, its counter incremented.
// The resource's biases can be read, replaced or shifted (speaker adaptation) and its output layer
// handed to the host (MLPGetHid2OutParam).
//
// Results: 0 success, -1 failure, 10007 a blob of more than ten layers. No threads, locks or log:
// every call runs on the caller's thread and a few failures print a line to the standard output.
// One module serves one thread; a resource's biases must not change while its modules compute.
//
// The matrix products use the processor's SSSE3 instructions when it has them (chosen once, at the
// first resource); the setting NETCALC_PLAIN=1 in the environment chooses the plain loops, which
// give the same values.
#include <cstdint>

#include "platform/base/export.h"

// A network resource (owned by the host between MLPResourceAdd and MLPResourceDelete).
struct MLPResource;

// The output layer of an integer network as the host computes it itself from the last hidden
// layer's 16-bit activations (11 fractional bits): for a float network the pointers are null and
// the fixed-point members mean nothing.
struct MLPHid2OutParam {
  std::int32_t hidden_width;      // p[L-2], the padded width of the last hidden layer
  std::int32_t output_width;      // size[L-1]
  std::int32_t window;            // W
  std::int32_t one;               // 1 (a host may keep its batch count here)
  std::int32_t shift_multiplier;  // 2^(B[L-1] - C[L-1]) when they differ, else 0
  float output_scale;             // 2^-B[L-1]
  const std::int16_t* weights;    // output width rows of p[L-2] columns, owned by the resource
  const std::int32_t* biases;     // B[L-1] fractional bits, owned by the resource
};
static_assert(sizeof(MLPHid2OutParam) == 40, "natural 64-bit layout");

extern "C" {

// A resource from a blob of size bytes: 0 with *res; 10007 ("the layers is exceed\n") for more
// than ten layers; -1 for a null argument, an unsupported network type, an output width other than
// the last layer's, or a blob that does not hold what its head describes. On failure *res is null
// and nothing is kept.
VEK_EXPORT int MLPResourceAdd(const void* blob, int size, MLPResource** res);
// Frees the resource *res (its modules must be gone) and nulls *res: 0; -1 for a null res.
VEK_EXPORT int MLPResourceDelete(MLPResource** res);
// A decode module over res with a activation bits (2^a stands for 1.0 in the 8-bit activations of
// 8-bit networks; the host's default is 5): 0 with *handle, the module's address; -1 for a null
// argument, memory that cannot be had, or an 8-bit network with a outside 0 .. 7.
VEK_EXPORT int MLPDecodeModuleCreate(std::uint64_t* handle, MLPResource* res, int act_bits);
// F, W and the output width of a module's network: 0; -1 for a null argument.
VEK_EXPORT int MLPDecodeModuleGetHead(std::uint64_t handle, int* feat_dim, int* window, int* out_width);
// One window of W x F floats; dest receives the output width floats of this window, and *counter
// grows by one, when its batch runs (at the fourth window, or now when last is not 0). 0; -1 for a
// null argument (nothing kept).
VEK_EXPORT int MLPDecodeModuleTransform(std::uint64_t handle, const float* window, float* dest, int last, int* counter);
// The same delivering the last hidden layer's p[L-2] 16-bit activations; -1 with
// " compute the output error\n" on a float network.
VEK_EXPORT int MLPDecodeModuleTransformEx(std::uint64_t handle, const float* window, std::int16_t* dest, int last,
                                          int* counter);
// Frees a module without running its pending windows: 0; -1 for a null handle.
VEK_EXPORT int MLPDecodeModuleDestroy(std::uint64_t handle);
// The biases of every layer in layer order (size[j] values each, the padding left alone): count must
// be their sum. Set stores round(v * 2^B[j]) (the product in single precision, rounded half away
// from zero, held within 32 bits) in integer networks, v in float networks; Add adds the same.
// 0; -1 for a null argument or another count (nothing changed).
VEK_EXPORT int MLPSetResourceBias(MLPResource* res, const float* values, int count);
VEK_EXPORT int MLPAddResourceBias(MLPResource* res, const float* values, int count);
// Hands the caller a copy of the biases: *count their number; the arrays *fixed and *values hold
// from an earlier call are freed and both set to null, then *fixed (integer networks) or *values
// (float networks) receives a new array, the caller's until it passes it back. 0; -1 for a null
// argument or memory that cannot be had.
VEK_EXPORT int MLPGetResourceBias(MLPResource* res, std::int32_t** fixed, float** values, int* count);
// Fills the output-layer record: 0; -1 for a null argument.
VEK_EXPORT int MLPGetHid2OutParam(MLPResource* res, MLPHid2OutParam* out);

}  // extern "C"
