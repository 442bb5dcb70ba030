#pragma once
// The binding of the audio-quality library ("Tonal.dll", libTonal.so in the engine's bin folder)
// and the per-recording wrapper the audio-quality sub-module drives.
//
// tonal_lib: the ten entry points bound by name in a fixed order (TonalResetInstance and
// TonalSetParam bound, never called); once loaded, the four model files of the engine home's
// data/common (AccousticModel_16k.bin, hmmset_complex.or, svmmodel.bin, DNNModel_F.bin) read whole
// in that order and the library's engine initialised with them and the default parameter text.
// A model file that cannot be opened ends the reading (no line); one that is empty is named in
// "get_tonal_res read file "%s" is empty."; one over 64 MiB is refused with a line naming it. The
// library is then never initialised. The process holds one binding (shared(), made once on first
// use, never retried); its engine is released and the library unloaded when the process and
// every wrapper over it have let it go.
// The pool record handed to the library is the module's descriptor without a pool
// (sp::library_pool).
//
// tonal: one library instance per sub-module. Every operation first makes sure the binding is
// initialised; when it is not, it logs "tonal::<op> loading "Tonal.dll" is failed!" and answers
// 48 "加载模块失败". Audio goes to the library in records of at most 1024 bytes: a stream opened
// by start begins with one record of status 0, a call with the last flag ends with one of status
// 2, every other record is 1. Result items carry the engine's code for the library's: 1003 no
// input (28689), 1004 clipping (28690), 1005 no speech or too quiet (28673), 1008 low
// signal-to-noise ratio (28680); every other code 0.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/data/tonal_item.h"
#include "engine/quality/tonal_api.h"
#include "engine/speech/bindings/bound_library.h"
#include "engine/speech/bindings/library_pool.h"

namespace tonal_ns {

class tonal_lib : public sp::library_binding {
 public:
  enum proc {
    initialize, create_instance, destroy_instance, reset_instance, set_param, audio_write, start, stop, get_result,
    uninitialize, entry_total
  };
  static constexpr std::size_t k_model_cap = 64u << 20;
  static const char* const k_model_files[4];
  static const char* const k_default_params;

  tonal_lib();
  // Releases the library's engine (when it was initialised), then unloads the library.
  ~tonal_lib() override;
  // The process's binding, made once on first use from the engine's bin folder. Shared: every
  // wrapper made over it keeps it, so module instances released during the library's unload
  // (after the process's own reference went) still reach a live binding.
  static std::shared_ptr<tonal_lib> shared();
  static tonal_lib& instance() { return *shared(); }

  // The four model files of the engine home, whole: false at the first that cannot be read, is
  // empty or is over the cap (the buffers read before are kept until the binding goes).
  bool read_models(const std::string& home);

  bool initialised() const { return initialised_; }
  TonalEngine engine() const { return engine_; }

  TonalInitializeFn init_fn() const { return fn<TonalInitializeFn>(initialize); }
  TonalCreateInstanceFn create_fn() const { return fn<TonalCreateInstanceFn>(create_instance); }
  TonalDestoryInstanceFn destroy_fn() const { return fn<TonalDestoryInstanceFn>(destroy_instance); }
  TonalStartFn start_fn() const { return fn<TonalStartFn>(start); }
  TonalAudioWriteFn write_fn() const { return fn<TonalAudioWriteFn>(audio_write); }
  TonalGetResultFn result_fn() const { return fn<TonalGetResultFn>(get_result); }
  TonalStopFn stop_fn() const { return fn<TonalStopFn>(stop); }
  TonalUninitializeFn uninit_fn() const { return fn<TonalUninitializeFn>(uninitialize); }

 protected:
  // Reads the models of the home above folder and initialises the library's engine.
  void after_load(const std::string& folder) override;

 private:
  template <class F>
  F fn(int e) const {
    return reinterpret_cast<F>(entry(e));
  }

  TonalEngine engine_ = nullptr;
  sp::library_pool pool_;
  std::vector<std::vector<std::uint8_t>> models_;
  bool initialised_ = false;
};

class tonal {
 public:
  // lib: the binding to use; null for the process's (kept while the wrapper lives).
  explicit tonal(tonal_lib* lib = nullptr);
  // A library instance still held is destroyed (the library's engine cannot be released while
  // one lives).
  ~tonal() {
    if (instance_) destory();
  }
  tonal(const tonal&) = delete;
  tonal& operator=(const tonal&) = delete;

  // Engine codes: 0, 48 without the library, 0x80000000 "FAIL" when the library refuses.
  int create();
  int start();
  // 0, or the library's own code of the failing write.
  int append_audio(const void* data, std::uint32_t bytes, bool last);
  // Appends the result's items to list (not emptied first): 0; FAIL for a library code other
  // than 0 and 4.
  int get_result(tonal_list* list);
  int stop();
  int destory();

  TonalInstance handle() const { return instance_; }
  // The engine code of a library code (an unknown one is added with 0).
  std::int32_t engine_code(std::int32_t library_code);

 private:
  tonal_lib* binding(const char* op);
  void build_code_map();

  std::shared_ptr<tonal_lib> shared_;
  tonal_lib* lib_;
  TonalInstance instance_ = nullptr;
  bool started_ = false;
  std::map<std::int32_t, std::int32_t> code_map_;
};

}  // namespace tonal_ns
