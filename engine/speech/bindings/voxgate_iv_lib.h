#pragma once
// The binding of the voice-activity library voxgate ("voxgate_iv.dll", libvoxgate_iv.so in the
// engine's bin folder): its ten entry points bound by name in this order, its configuration
// bin/cfg/module/vad_com.cfg read once (the file's lines joined, each ended by a comma: the
// "key=value," text the library takes), and the library's engine initialised with that text. The
// process holds one binding (instance(), made on first use, sp::bound_library); its engine is
// released and the library unloaded at process exit. Every detector (vad_ns::iv_vadet) makes its
// instance on this engine; detectors of several evaluation threads share it.
//
// The settings record handed to the library's initialisation is the module's pool descriptor
// without a pool (sp::library_pool).
#include <mutex>
#include <optional>
#include <string>

#include "engine/quality/voxgate_api.h"
#include "engine/speech/bindings/bound_library.h"
#include "engine/speech/bindings/library_pool.h"

namespace vad_ns {

class voxgate_iv_lib : public sp::library_binding {
 public:
  enum proc {
    initialize, uninitialize, create_instance, destroy_instance, set_param, start, write_data, read_data,
    get_frame_state, stop, entry_total
  };

  voxgate_iv_lib();
  // Frees the configuration text, releases the library's engine, then unloads the library.
  ~voxgate_iv_lib() override;
  // The process's binding (sp::bound_library<voxgate_iv_lib>).
  static voxgate_iv_lib& instance();

  // The configuration file's lines, each without one trailing line feed and followed by a comma,
  // in pieces of at most 1023 bytes (a longer line gives several pieces); none when the file
  // cannot be opened (a warning line) or is empty (an error line).
  static std::optional<std::string> get_cfg(const std::string& path);
  // The text of the file's bytes as get_cfg makes it: each piece of at most 1023 bytes (up to
  // and including a line feed) loses one trailing line feed and gains a comma.
  static std::string cfg_text_of(const std::string& bytes);

  scVoxEngine engine() const { return engine_; }
  bool initialised() const { return initialised_; }
  // The configuration text read at opening; null when none.
  const char* cfg_text() const { return cfg_ ? cfg_->c_str() : nullptr; }

  scVoxInitializeFn init_fn() const { return fn<scVoxInitializeFn>(initialize); }
  scVoxUnInitializeFn uninit_fn() const { return fn<scVoxUnInitializeFn>(uninitialize); }
  scVoxCreateInstanceFn create_fn() const { return fn<scVoxCreateInstanceFn>(create_instance); }
  scVoxDestroyInstanceFn destroy_fn() const { return fn<scVoxDestroyInstanceFn>(destroy_instance); }
  scVoxSetParamFn set_param_fn() const { return fn<scVoxSetParamFn>(set_param); }
  scVoxStartFn start_fn() const { return fn<scVoxStartFn>(start); }
  scVoxWriteDataFn write_fn() const { return fn<scVoxWriteDataFn>(write_data); }
  scVoxReadDataFn read_fn() const { return fn<scVoxReadDataFn>(read_data); }
  scVoxGetFrameStateFn frame_state_fn() const { return fn<scVoxGetFrameStateFn>(get_frame_state); }
  scVoxStopFn stop_fn() const { return fn<scVoxStopFn>(stop); }

 protected:
  // Reads the configuration of the folder and initialises the library's engine.
  void after_load(const std::string& folder) override;

 private:
  template <class F>
  F fn(int e) const {
    return reinterpret_cast<F>(entry(e));
  }

  scVoxEngine engine_ = nullptr;
  sp::library_pool settings_;
  std::optional<std::string> cfg_;
  bool initialised_ = false;
};

}  // namespace vad_ns
