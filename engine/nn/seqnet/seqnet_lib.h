#pragma once
// The operations behind the exports of libseqnet.so / libseqnet_avx2.so (seqnet_api.h), in the
// static engine_nn_seqnet that both libraries and the tests link. The library state (initialised,
// the default parameters, the device choice, the task system) is process-wide.
//
// Departures from the library as first specified: calls it left unguarded refuse (a null value
// buffer or out pointer 17010, a null handle of reset does nothing, of a wait or a size query 0, a
// size query before a start 0); stop and destroy first wait (up to 60 s) for the handle's pending
// tasks (a destroy whose tasks do not end keeps the handle and logs it); memory exhaustion answers
// 17015 with a critical line; a block model of more than 4 blocks, a recurrent model without a
// window or with one past the batch buffer, and an LSTM network that does not fit the decoders'
// kernels and buffers for the handle's use type, are refused at start with 17016; "seqnet_param_mlp_use_type"
// reads "MLP_USE_UNKNOWN" while unset; a library unloaded while initialised shuts down first.
//
// The library's log: opened at initialisation with the settings of "logger" in the engine home's
// pexa.cfu (the home is the bin folder's parent), so its lines join the engine's log file; without
// that file the library writes nothing.
#include "engine/nn/seqnet/kernels/kernels.h"
#include "engine/nn/seqnet/seqnet_api.h"

namespace seqnet {

bool initialised();
// kernels: the library build's kernel set, which its recurrent decoders compute with.
int initialize(bool avx2, const kernel_set* kernels = nullptr);
int uninitialize();
int create(SeqnetHandle* out);
void destroy(SeqnetHandle handle);
int parameter_set(SeqnetHandle handle, const char* name, const char* value);
int parameter_get(SeqnetHandle handle, const char* name, char* buffer, int length);
int start(SeqnetHandle handle, const SeqnetResEntry* entries, int count);
int stop(SeqnetHandle handle);
void reset(SeqnetHandle handle);
int push_task(SeqnetHandle handle, const float* input, void* output, void** record);
int flush_task(SeqnetHandle handle);
unsigned char wait_complete(SeqnetHandle handle, void* record, int timeout_ms);
int output_feature_size(SeqnetHandle handle);
int wind_size(SeqnetHandle handle);
int calcu_soft_max(SeqnetHandle handle, void** scores, int frames, int dim);

}  // namespace seqnet
