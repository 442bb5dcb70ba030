#include "engine/speech/bindings/seqnet_lib.h"

#include "engine/framework/log.h"
#include "engine/framework/path.h"
#include "engine/speech/bindings/bound_library.h"

namespace rnn_online_ns {

const char* const seqnet_lib::k_entry_names[entry_count] = {
    "SeqnetInitialize", "SeqnetUninitialize",         "SeqnetCreate",      "SeqnetDestroy",
    "SeqnetFlushTask",  "SeqnetGetOutputFeatureSize", "SeqnetGetWindSize", "SeqnetParameterGet",
    "SeqnetParameterSet", "SeqnetPushTask",           "SeqnetStart",       "SeqnetStop",
    "SeqnetWaitComplete", "SeqnetCalcuSoftMax"};

const char* seqnet_file_name(const win::CpuidInfo& cpu) {
  return cpu.Avx2Usable() ? "seqnet_avx2.dll" : "seqnet.dll";
}

int seqnet_lib::bind_procs() {
  for (int i = 0; i < entry_count; ++i) {
    procs_[i] = get_proc(k_entry_names[i]);
    if (!procs_[i]) log_warning("load proc %s failed.", k_entry_names[i]);
  }
  return 0;
}

int seqnet_lib::unload() {
  for (void*& p : procs_) p = nullptr;
  return su_lib::unload();
}

bool seqnet_lib::complete() const {
  if (load_count() <= 0) return false;
  for (void* p : procs_)
    if (!p) return false;
  return true;
}

seqnet_mngr& seqnet_mngr::instance() { return instance(sp::engine_bin_folder()); }

seqnet_mngr& seqnet_mngr::instance(const std::string& bin_folder) {
  static seqnet_mngr manager(bin_folder);
  return manager;
}

seqnet_mngr::seqnet_mngr(const std::string& bin_folder) {
  const std::string path = scom::path_join(bin_folder, seqnet_file_name(win::GetCpuidInfo()));
  loaded_ = lib_.load(path.c_str()) == 0;
}

}  // namespace rnn_online_ns
