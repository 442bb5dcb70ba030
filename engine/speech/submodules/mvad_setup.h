#pragma once
// What the sub-modules that run the model VAD share: the detector's parameter record from a
// configured parameter set, and the detector's models from the configured resource.
#include "engine/data/data_buffer.h"
#include "engine/speech/frontend/model_vad.h"

struct speechproc_vad_set;

namespace speechproc {

struct submod_data;

// The record in the detector's order (min_pause before max_pause, the seventh value 0).
vad_ns::vad_param vad_block(const speechproc_vad_set& s);
// Hands the HMM set sub_module\res\mvad_hmm of package res\package to the detector: 0; 1294
// "资源不存在" (logged as "speechproc::<owner>::load_res Cannot find res hmm_for_vad") when it is
// missing; the detector's code when it refuses the models.
int load_mvad_models(const submod_data* data, vad_ns::vad* detector, const char* owner);
// Every whole frame the reader holds (under its buffer's lock) to the detector, one by one,
// counted in *fed: 0, or the detector's code for a frame it refuses (logged with the frame's
// number; that frame is tried again at the next call).
int feed_mvad_frames(data_buffer<float>::reader* reader, vad_ns::vad* detector, int* fed);

}  // namespace speechproc
