#pragma once
// The speech-processing module ("speechproc"): the audio side of an evaluation's module chain. It
// does no audio work itself: init loads the whole configuration and has the module proxy produce
// and initialise the configured sub-modules; every later step is handed to the proxy, which runs
// it over the sub-modules in list order.
//
// ready always answers 0 and sets the ready flag only when every sub-module is ready, so the step
// procedure asks again on later passes and calls first_run only once the audio is there. run sets
// the time-exempt flag first, so the procedure never skips the module for lack of time. fini
// always answers 0.
//
// The module keeps a pool registry of its own for private objects, emptied by init and fini;
// whatever sub-modules hang on tree nodes comes from the evaluation tree's registry, so no node
// ever points into a pool the module deleted. One instance is driven by one thread at a time.
#include "engine/control/heap/heap_mgr.h"
#include "engine/control/module/module_base.h"
#include "engine/control/module/module_mngr_base.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/submodules/module_proxy.h"

namespace speechproc {

class speech_processing : public pexa::module_base {
 public:
  speech_processing();
  // A module over another proxy (tests script the sub-modules through its factory).
  explicit speech_processing(std::unique_ptr<module_proxy> proxy);
  ~speech_processing() override;

  int init() override;
  int fini() override;
  int reset() override;
  int ready() override;
  int run(int pass) override;
  int first_run(int pass) override;
  int final_run(int pass) override;
  int clear() override;
  // Each also writes its link into the sub-modules' shared record.
  int set_data(void* data_mgr) override;
  void set_callback(void* callback) override;
  void set_callback_context(void* context) override;

  cfghelper_speechproc& config() { return config_; }
  module_proxy& proxy() { return *proxy_; }
  heap_mgr& pools() { return pools_; }

 private:
  heap_mgr pools_;
  cfghelper_speechproc config_;
  std::unique_ptr<module_proxy> proxy_;
};

class speechproc_mngr final : public pexa::module_mngr_base<speech_processing> {
 public:
  speechproc_mngr() { init(1024); }
};

}  // namespace speechproc
