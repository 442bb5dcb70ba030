/*
 * Helpers for driving the model VAD: they translate the configured parameters, load the models and
 * move frames from a reader into the detector.
 */
#include "engine/speech/submodules/mvad_setup.h"

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/submodules/submod_data.h"
#include "engine/speech/submodules/tree_routines.h"
#include "platform/base/mutex.h"

namespace speechproc {

vad_ns::vad_param vad_block(const speechproc_vad_set& s) {
  vad_ns::vad_param p;
  p.threshold = s.threshold;
  p.min_speech_length = s.min_speech_length;
  p.max_speech_needcombine = s.max_speech_needcombine;
  p.margine_length = s.margine_length;
  p.min_pause = s.min_pause;
  p.max_pause = s.max_pause;
  p.reserved = 0;
  return p;
}

int load_mvad_models(const submod_data* data, vad_ns::vad* detector, const char* owner) {
  const cfghelper_speechproc* c = data ? data->cfg : nullptr;
  // Missing data or configuration ends up as a null resource, so it gets the same answer as a
  // missing model set.
  sres::hmm_res_i* res = c ? pexa::find_hmm_res(c->res.package.c_str(), c->sub_module.res.mvad_hmm.c_str()) : nullptr;
  if (!res) {
    log_error("speechproc::%s::load_res Cannot find res hmm_for_vad", owner);
    return scom::ret_code(scom::ec::res_not_exist);
  }
  return detector->load_models(res);
}

int feed_mvad_frames(data_buffer<float>::reader* reader, vad_ns::vad* detector, int* fed) {
  if (!reader || !detector) return 0;
  // Held for the whole batch, so a writer that takes this mutex waits until the loop ends.
  vek::RecursiveMutexLock lock(reader->buffer()->mutex());
  while (reader->fetch() == 0) {
    if (const int rc = detector->input_data(reader->frame())) {
      log_error("speechproc::model_vad::frame_calc mvad_proc_ input_data failed! - frame[%d]. ERR[0x%x]", *fed,
                static_cast<unsigned>(rc));
      // Returning before advance keeps the reader on the refused frame. With *fed at 10 and the
      // second of three frames refused, the log names frame 11, *fed stays 11 and the next call
      // starts there.
      return rc;
    }
    ++*fed;
    if (reader->advance() != 0) break;
  }
  return 0;
}

}  // namespace speechproc
