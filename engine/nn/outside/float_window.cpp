/*
 * Runs a recurrent network window by window through seqnet, whose functions are looked up at run
 * time instead of being linked. The first use of the function table loads the library, and later
 * calls share that table. A float_window creates and configures one handle in start, after which
 * run pushes a window's frames, flushes and waits for them. The handle carries the recurrent
 * history between windows; reset clears it.
 */
#include "engine/nn/outside/float_window.h"

#include <dlfcn.h>

#include <mutex>
#include <vector>

#include "engine/res/models/network_record.h"
#include "platform/win/cpuid.h"

namespace outside {

namespace {

// The table counts as usable only when complete() finds each pointer set, so callers test it once
// and then call through it without further checks.
struct seqnet_exports {
  void* lib = nullptr;
  std::string path;
  decltype(&SeqnetInitialize) init = nullptr;
  decltype(&SeqnetCreate) create = nullptr;
  decltype(&SeqnetDestroy) destroy = nullptr;
  decltype(&SeqnetParameterSet) set = nullptr;
  decltype(&SeqnetStart) start = nullptr;
  decltype(&SeqnetStop) stop = nullptr;
  decltype(&SeqnetReset) reset = nullptr;
  decltype(&SeqnetPushTask) push = nullptr;
  decltype(&SeqnetFlushTask) flush = nullptr;
  decltype(&SeqnetWaitComplete) wait = nullptr;
  decltype(&SeqnetGetWindSize) wind = nullptr;
  decltype(&SeqnetGetOutputFeatureSize) outputs = nullptr;
  bool complete() const {
    return init && create && destroy && set && start && stop && reset && push && flush && wait && wind && outputs;
  }
};

// The folder of the library this code is linked into.
std::string own_folder() {
  Dl_info info{};
  // dladdr is asked about an address inside this very function, so it names the library holding
  // this code, not the host program. A file of /opt/x/libmlp.so gives /opt/x; a name without a
  // slash gives the current folder.
  if (::dladdr(reinterpret_cast<void*>(&own_folder), &info) == 0 || !info.dli_fname) return ".";
  const std::string file = info.dli_fname;
  const auto slash = file.rfind('/');
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

seqnet_exports& exports() {
  static seqnet_exports e;
  static std::once_flag once;
  std::call_once(once, [] {
    // The same build the engine chooses, so one seqnet serves the process.
    e.path = own_folder() + (win::GetCpuidInfo().Avx2Usable() ? "/libseqnet_avx2.so" : "/libseqnet.so");
    // The library is not closed here, so the pointers taken from it stay valid. The path is set
    // before loading, so seqnet_path() can name the file even when this fails.
    e.lib = ::dlopen(e.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!e.lib) return;
    auto f = [](const char* n) { return ::dlsym(e.lib, n); };
    e.init = reinterpret_cast<decltype(e.init)>(f("SeqnetInitialize"));
    e.create = reinterpret_cast<decltype(e.create)>(f("SeqnetCreate"));
    e.destroy = reinterpret_cast<decltype(e.destroy)>(f("SeqnetDestroy"));
    e.set = reinterpret_cast<decltype(e.set)>(f("SeqnetParameterSet"));
    e.start = reinterpret_cast<decltype(e.start)>(f("SeqnetStart"));
    e.stop = reinterpret_cast<decltype(e.stop)>(f("SeqnetStop"));
    e.reset = reinterpret_cast<decltype(e.reset)>(f("SeqnetReset"));
    e.push = reinterpret_cast<decltype(e.push)>(f("SeqnetPushTask"));
    e.flush = reinterpret_cast<decltype(e.flush)>(f("SeqnetFlushTask"));
    e.wait = reinterpret_cast<decltype(e.wait)>(f("SeqnetWaitComplete"));
    e.wind = reinterpret_cast<decltype(e.wind)>(f("SeqnetGetWindSize"));
    e.outputs = reinterpret_cast<decltype(e.outputs)>(f("SeqnetGetOutputFeatureSize"));
    // A call while the engine has it initialised changes nothing.
    if (e.complete()) e.init(nullptr);
  });
  return e;
}

}  // namespace

bool seqnet_available() { return exports().complete(); }
const std::string& seqnet_path() { return exports().path; }

float_window::~float_window() {
  if (!handle_) return;
  auto& e = exports();
  // A non-null handle_ means start succeeded, so the table is complete and needs no check here.
  e.stop(handle_);
  e.destroy(handle_);
}

int float_window::start(void* holder) {
  auto& e = exports();
  auto* h = static_cast<sres::nnblob::network_holder*>(holder);
  // A second start on a live object is refused too; otherwise the first handle would be
  // overwritten and lost.
  if (!e.complete() || handle_ || !h || !h->record || !h->record->layers) return 2;
  if (e.create(&handle_) != 0 || !handle_) {
    handle_ = nullptr;
    return 2;
  }
  e.set(handle_, "seqnet_param_mlp_use_type", "MLP_USE_FLOAT");
  e.set(handle_, "seqnet_param_is_softmax", "0");
  SeqnetResEntry entry{holder, MLP_RES_UBRNN};
  // If the network is refused, the handle is given back and nulled, so started() stays false and
  // start can be tried again with another holder.
  if (e.start(handle_, &entry, 1) != 0) {
    e.destroy(handle_);
    handle_ = nullptr;
    return 2;
  }
  fea_dim_ = h->record->layers->fea_dim;
  output_size_ = e.outputs(handle_);
  window_size_ = e.wind(handle_);
  return 0;
}

void float_window::reset() {
  if (!handle_) return;
  auto& e = exports();
  // The setting stays on the handle, so it is switched back after the reset. Left at 1, the plain
  // reset in run would clear the history before each later window as well.
  e.set(handle_, "seqnet_param_is_rnn_clear_hist", "1");
  e.reset(handle_);
  e.set(handle_, "seqnet_param_is_rnn_clear_hist", "0");
}

int float_window::run(const float* input, int frames, float* out, bool reset_first) {
  if (!handle_ || !input || !out || frames <= 0) return 2;
  auto& e = exports();
  // Every window starts on empty queues, frames counted from 0 (seqnet would also begin a new
  // run at the first push after the last window's flush); the reset keeps the recurrent history
  // unless the window asks for a cleared one.
  if (reset_first) reset();
  else e.reset(handle_);
  // Sized before the first push, so the slot addresses handed out do not move. A slot still null
  // after the pushes marks a frame that was not accepted.
  std::vector<void*> records(static_cast<std::size_t>(frames), nullptr);
  // Rows are packed without gaps: with 40 features and 10 outputs, frame 3 reads from input + 120
  // and writes from out + 30.
  for (int i = 0; i < frames; ++i)
    e.push(handle_, input + static_cast<std::size_t>(i) * static_cast<std::size_t>(fea_dim_),
           out + static_cast<std::size_t>(i) * static_cast<std::size_t>(output_size_), &records[static_cast<std::size_t>(i)]);
  e.flush(handle_);
  int rc = 0;
  // The loop goes on after a failed frame, so the remaining frames are still waited for before the
  // caller gets its buffers back.
  for (void* r : records)
    if (!r || e.wait(handle_, r, -1) == 0) rc = 2;
  return rc;
}

}  // namespace outside
