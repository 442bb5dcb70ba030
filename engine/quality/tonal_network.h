#pragma once
// The SNR network of the quality check: resource 3 of TonalInitialize, a network blob in an image
// record, built once per engine (output kind 0, linear) and read in place by every instance's
// network module through a four-slot wrapper of its own.
//
// Image record (resources 1 to 3): word 0 the record's whole length in bytes, as for resource 0
// (a caller that reads the image from a file writes 4 + the bytes it read there), then the image.
#include <cstddef>
#include <cstdint>

namespace ffnet {
struct dnn_net;
}

namespace tonal {

// Values per network input (ten frames of 39) and outputs per window.
inline constexpr int32_t network_inputs = 390;
inline constexpr int32_t network_outputs = 3;
// Fractional bits of the 8-bit activations of an 8-bit hidden-layer network.
inline constexpr int32_t network_act_bits = 5;

// The image of a record: 0 with its first byte and length; 3 for a null record or a length word
// below 4.
int32_t resource_image(const void* record, const uint8_t** image, size_t* length);

// Builds the network of an image record: 0 with *out; 10007 for more than ten layers; -1 for an
// unknown type, an integer network whose last layer is not its output width, a bias exponent
// below its accumulator's, a blob its head does not describe, or a network that does not take 390
// values and give 3; 3 for a record without an image. On failure nothing is kept.
int32_t network_load(const void* record, ffnet::dnn_net** out);
// Frees a network of network_load (null is ignored).
void network_release(ffnet::dnn_net* net);

}  // namespace tonal
