#pragma once
// The loader of one Trellis decoder library ("Trellis.dll", "Trellis_sse2.dll", ...): the
// library file and its eleven procedures, looked up by name. The decoding module never links the
// decoder; every call goes through a bound procedure of the row the wrapper was made for
// (trvd_factory.h).
#include <string>

#include "engine/framework/su_lib.h"
#include "engine/trellis/trellis_api.h"

namespace sres {

class trvd_lib final : public sp::su_lib<sp::dll_loader<sp::loader_win32>, char> {
 public:
  enum proc_index {
    initialize, uninitialize, start, alloc, free, stop, process_frame, get_result, set_param, get_lattice,
    process_backward, proc_count
  };
  // The procedures' names in binding order.
  static const char* const k_proc_names[proc_count];

  explicit trvd_lib(const char* file_name) : su_lib(file_name) {}
  ~trvd_lib() override { unload(); }

  // Looks up the eleven procedures; each missing one is logged ("load proc %s failed."). 0 when
  // all were found, else -2: a library without every procedure is not used at all (a call through
  // an empty binding would crash).
  int bind_procs() override;
  int unload() override;

  // True when every procedure is bound.
  bool complete() const;
  const std::string& proc_name(proc_index i) const { return names_[i]; }

  TrellisRecordFn Initialize() const { return record_fn(initialize); }
  TrellisRecordFn Uninitialize() const { return record_fn(uninitialize); }
  TrellisRecordFn Start() const { return record_fn(start); }
  TrellisRecordFn Alloc() const { return record_fn(alloc); }
  TrellisRecordFn Free() const { return record_fn(free); }
  TrellisRecordFn Stop() const { return record_fn(stop); }
  TrellisRecordFn ProcessBackWard() const { return record_fn(process_backward); }
  TrellisProcessFrameFn ProcessFrame() const { return reinterpret_cast<TrellisProcessFrameFn>(procs_[process_frame]); }
  TrellisGetResultFn GetResult() const { return reinterpret_cast<TrellisGetResultFn>(procs_[get_result]); }
  TrellisSetParamFn SetParam() const { return reinterpret_cast<TrellisSetParamFn>(procs_[set_param]); }
  TrellisGetLatticeFn GetLattice() const { return reinterpret_cast<TrellisGetLatticeFn>(procs_[get_lattice]); }

 private:
  TrellisRecordFn record_fn(proc_index i) const { return reinterpret_cast<TrellisRecordFn>(procs_[i]); }

  void* procs_[proc_count] = {};
  std::string names_[proc_count];
};

}  // namespace sres
