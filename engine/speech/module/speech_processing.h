#pragma once
// The speech-processing module ("speechproc", pexa::submod_module): the audio side of an
// evaluation's module chain. It does no audio work itself: init loads the whole configuration and
// has the module proxy produce and initialise the configured sub-modules; every later step is
// handed to the proxy, which runs it over the sub-modules in list order.
//
// ready sets the ready flag only when every sub-module is ready, so the step procedure asks again
// on later passes and calls first_run only once the audio is there. run sets the time-exempt flag
// first, so the procedure never skips the module for lack of time.
//
// The module keeps a pool registry of its own for private objects, emptied by init and fini;
// whatever sub-modules hang on tree nodes comes from the evaluation tree's registry, so no node
// ever points into a pool the module deleted. Making the module opens its own module log.
#include <memory>

#include "engine/control/module/module_mngr_base.h"
#include "engine/control/module/submodule/submod_module.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/submodules/module_proxy.h"

namespace speechproc {

class speech_processing : public pexa::submod_module<module_proxy> {
 public:
  speech_processing();
  // A module over another proxy (tests script the sub-modules through its factory).
  explicit speech_processing(std::unique_ptr<module_proxy> proxy);
};

class speechproc_mngr final : public pexa::module_mngr_base<speech_processing> {
 public:
  speechproc_mngr() { init(1024); }
};

}  // namespace speechproc
