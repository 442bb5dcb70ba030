#pragma once
// The neural acoustic-model library (seqnet), which the engine interface starts and stops around
// each engine run. It comes in two builds with the same entry points; the AVX2 build is chosen
// when the processor reports AVX2 and the system saves the wide registers. The library is loaded
// once per process, from the engine's bin folder, and stays loaded.
#include <string>

#include "engine/framework/su_lib.h"
#include "platform/win/cpuid.h"

namespace rnn_online_ns {

// "seqnet_avx2.dll" or "seqnet.dll" for a processor.
const char* seqnet_file_name(const win::CpuidInfo& cpu);

class seqnet_lib final : public sp::su_lib<sp::dll_loader<sp::loader_win32>, char> {
 public:
  enum entry {
    initialize, uninitialize, create, destroy, flush_task, get_output_feature_size, get_wind_size,
    parameter_get, parameter_set, push_task, start, stop, wait_complete, calcu_soft_max, entry_count
  };
  static const char* const k_entry_names[entry_count];

  using initialize_fn = int (*)(void* reserved);
  using uninitialize_fn = int (*)();

  seqnet_lib() : su_lib("seqnet.dll") {}
  ~seqnet_lib() override { unload(); }
  // Binds every entry point by name; a missing one is logged and stays null. Always 0.
  int bind_procs() override;
  int unload() override;

  void* entry_point(entry e) const { return procs_[e]; }
  template <class F>
  F fn(entry e) const {
    return reinterpret_cast<F>(procs_[e]);
  }
  // Loaded with every entry point bound.
  bool complete() const;
  initialize_fn initialize_entry() const { return reinterpret_cast<initialize_fn>(procs_[initialize]); }
  uninitialize_fn uninitialize_entry() const { return reinterpret_cast<uninitialize_fn>(procs_[uninitialize]); }

 private:
  void* procs_[entry_count] = {};
};

class seqnet_mngr {
 public:
  // The process's manager; the first call chooses the build and loads it from bin_folder.
  static seqnet_mngr& instance(const std::string& bin_folder);
  // The same, from the engine's bin folder (the scorers' first use).
  static seqnet_mngr& instance();

  seqnet_lib& lib() { return lib_; }
  bool loaded() const { return loaded_; }

 private:
  explicit seqnet_mngr(const std::string& bin_folder);
  seqnet_lib lib_;
  bool loaded_ = false;
};

}  // namespace rnn_online_ns
