#pragma once
// Engines and instances of the quality check: the records behind TonalEngine and TonalInstance,
// and the twelve operations the exports forward to (same arguments, same codes). An engine holds
// the pool, the default parameters and the models; an instance checks one recording at a time
// through its module chain. States of an instance: created (not built), running, stopped.
#include <cstdint>

#include "engine/quality/tonal_api.h"
#include "engine/quality/tonal_chain.h"
#include "engine/quality/tonal_params.h"
#include "engine/quality/tonal_result.h"
#include "engine/quality/tonal_signal.h"

namespace tonal {

struct vad_engine;
struct frontend_model;
struct svm_image;
}  // namespace tonal
namespace ffnet {
struct dnn_net;
}
namespace sres {
struct hmm_set_head;
}
namespace tonal {

// The models handed to TonalInitialize, as the modules find them: the voice-activity engine made
// from resource 0 (with the engine's detector text for its rate), the front-end model (the
// voice-activity engine's when its resource holds one, else made from the front-end text), the
// converted copy of the HMM set of resource 1 (tonal_hmm.h; null when no second resource is given),
// the SNR network of resource 3 (tonal_network.h; null when no fourth resource is given) and the
// SVM of resource 2 (tonal_svm.h; only with tonal_calc_snr_svm 1).
struct model_record {
  vad_engine* vad;
  frontend_model* front_model;
  bool owns_front;  // made here, not the voice-activity engine's
  sres::hmm_set_head* hmm_set;
  svm_image* svm;
  ffnet::dnn_net* network;
  void** resources;
  int32_t resource_count;
};

}  // namespace tonal

struct TonalEngineRec {
  tonal::pool* owner;
  uint32_t tag;
  int32_t owns_pool;
  int32_t live_instances;  // instances created and not yet destroyed
  uint16_t resource_count;
  void** resources;
  void** shifted;          // the resource array from element 1
  char* text;              // the engine's own copy of the parameter text
  tonal::model_record models;
  tonal::params defaults;
};

struct TonalInstanceRec {
  tonal::pool* owner;
  uint32_t tag;
  uint32_t built;    // all bits set once the chain exists
  uint32_t running;  // all bits set between start and stop
  int32_t latched;   // the first failure since the last start
  tonal::model_record* models;
  void** resources;
  void** shifted;
  int32_t resource_count;
  tonal::context* ctx;
  tonal::signal_state signal;
  tonal::result_block results;
  tonal::tonal_chain chain;
  tonal::params prm;
};

namespace tonal {

int32_t initialize(TonalEngine* engine, TonalPoolDesc* desc, void** resources, int32_t count, const char* params);
int32_t uninitialize(TonalEngine engine);
int32_t create_instance(TonalEngine engine, TonalInstance* instance);
int32_t destroy_instance(TonalEngine engine, TonalInstance instance);
int32_t reset_instance(TonalInstance instance);
int32_t set_param(TonalInstance instance, const char* key, const char* value);
int32_t start(TonalInstance instance);
int32_t audio_write(TonalInstance instance, TonalAudioRecord* record);
int32_t audio_read(TonalInstance instance, TonalAudioRecord* record, uint32_t size, int32_t kind);
int32_t vad_seg_write(TonalInstance instance, TonalSegRecord* segment);
int32_t get_result(TonalInstance instance, TonalResult** result);
int32_t stop(TonalInstance instance);

}  // namespace tonal
