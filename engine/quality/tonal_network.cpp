/*
 * Turns the image record of the SNR network into a built network and frees it again. network_load
 * finds the image through resource_image, builds the network, checks its shape and then makes and
 * destroys a trial module on it. The caller owns the result until it passes it to network_release.
 */
#include "engine/quality/tonal_network.h"

#include <cstring>
#include <new>

#include "engine/nn/ffnet/ffnet.h"
#include "engine/nn/ffnet/ffnet_module.h"
#include "engine/quality/tonal_api.h"

namespace tonal {

int32_t resource_image(const void* record, const uint8_t** image, size_t* length) {
  if (!record) return TONAL_E_ARG;
  uint32_t whole = 0;
  std::memcpy(&whole, record, sizeof whole);
  // The length word counts itself, so a record holding 4 gives an empty image and TONAL_OK.
  if (whole < sizeof whole) return TONAL_E_ARG;
  *image = static_cast<const uint8_t*>(record) + sizeof whole;
  *length = whole - sizeof whole;
  return TONAL_OK;
}

int32_t network_load(const void* record, ffnet::dnn_net** out) {
  *out = nullptr;
  const uint8_t* image = nullptr;
  size_t length = 0;
  int32_t rc = resource_image(record, &image, &length);
  if (rc != TONAL_OK) return rc;
  auto* net = new (std::nothrow) ffnet::dnn_net;
  if (!net) return -1;
  net->dbn_restype = 0;
  rc = ffnet::dnn_net_from_blob(image, length, net, 0);
  // input_width may exceed 390, but feat_dim * window must equal it, as 39 * 10 does.
  if (rc == 0 && (net->input_width < network_inputs || net->feat_dim * net->window != network_inputs ||
                  net->out_width != network_outputs)) {
    ffnet::dnn_net_release(net);
    rc = -1;
  }
  if (rc == 0) {
    // The 8-bit hidden layers' exponents are checked against the activation bits by a wrapper.
    ffnet::dnn_module* probe = nullptr;
    rc = ffnet::dnn_module_create(net, network_act_bits, &probe);
    ffnet::dnn_module_destroy(probe);
    if (rc != 0) ffnet::dnn_net_release(net);
  }
  if (rc != 0) {
    delete net;
    return rc;
  }
  *out = net;
  return TONAL_OK;
}

void network_release(ffnet::dnn_net* net) {
  if (!net) return;
  ffnet::dnn_net_release(net);
  delete net;
}

}  // namespace tonal
