/*
 * Picks the decoder object for a set of device flags and hands it over through *out, with the
 * processor standing in when an accelerator is asked for. Both factories clear *out first and also
 * return 0 when they make no decoder, so a caller has to test the pointer, not the result.
 */
#include "engine/nn/seqnet/factories/decoder_factories.h"

#include <cstdio>

#include "engine/framework/log.h"
#include "engine/nn/seqnet/cfg_mlp.h"
#include "engine/nn/seqnet/dnn/decode_online.h"
#include "engine/nn/seqnet/rnn/mlp_decode_rnn_inst.h"
#include "engine/nn/seqnet/seqnet_log.h"

namespace seqnet {

namespace {

constexpr std::uint8_t k_accelerator = 2;
constexpr std::uint8_t k_rnn_only = 4;

// True when the processor's decoders stand in for the accelerator (the heterogeneous device).
bool accelerator_check(const CPUSingleton* devices) {
  const CPUSingleton& d = devices ? *devices : CPUSingleton::instance();
  if (!d.device_flag_b && !d.device_flag_c) {
    std::fputs("Not Sppport Device Option\n", stdout);
    std::fflush(stdout);
    return false;
  }
  seqnet_log(LOG_LVL_CRT, "%s | no accelerator in this library, computing on the processor", "create_decoder");
  return true;
}

}  // namespace

int create_dnn_decoder(std::unique_ptr<mlp_decoder_i>* out, std::uint8_t device_flags, const kernel_set* kernels,
                       const CPUSingleton* devices) {
  out->reset();
  // The accelerator bit is tested first, so flags 6 (2 and 4 together) can still get a
  // feed-forward decoder, while 4 without 2 gets none.
  if (device_flags & k_accelerator) {
    seqnet_log(LOG_LVL_CRT, "Compute With GPU");
    if (!accelerator_check(devices)) return 0;
  } else if (device_flags & k_rnn_only) {
    return 0;
  }
  if (!kernels) return 0;
  *out = std::make_unique<Decode_online>(*kernels);
  seqnet_log(LOG_LVL_CRT, "Compute With CPU");
  return 0;
}

int create_rnn_decoder(std::unique_ptr<mlp_decoder_i>* out, std::uint8_t device_flags, const kernel_set& kernels,
                       const CPUSingleton* devices) {
  out->reset();
  // k_rnn_only is not tested here: the recurrent decoder is made with or without it.
  if ((device_flags & k_accelerator) && !accelerator_check(devices)) return 0;
  *out = std::make_unique<MLPDecodeRnnInst>(kernels);
  seqnet_log(LOG_LVL_CRT, "Compute RNN With CPU");
  return 0;
}

}  // namespace seqnet
