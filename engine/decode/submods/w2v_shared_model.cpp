#include "engine/decode/submods/w2v_shared_model.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <set>

#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/submods/w2v_model_note.h"
#include "engine/framework/log.h"
#include "engine/nn/w2v/dnnl_api.h"
#include "engine/nn/w2v/matrix_library.h"
#include "engine/nn/w2v/model_source.h"
#include "engine/nn/w2v/pass_memo.h"
#include "engine/nn/w2v/sha256_stream.h"
#include "engine/nn/w2v/weights_stager.h"
#include "platform/base/mutex.h"
#include "platform/win/worker_pool.h"

namespace decinvoke {

namespace {

// The registry's key of a source loaded the way how says: the source, then the options.
std::string key_of(const std::string& source, const decinvoke_ctc_load_options& how) {
  return source + "\n" + std::to_string(how.chunk_frames) + " " + std::to_string(how.context_frames) +
         (how.staged_copy ? " staged" : " in memory");
}

// One source's model: loaded once, under its own lock, so that a first load (which may stage the
// weights: read and check the source, write the copy) holds up only the callers of that model,
// never the registry nor another source's.
struct entry {
  vek::Mutex lock;
  bool done GUARDED_BY(lock) = false;
  std::unique_ptr<w2v::model> model GUARDED_BY(lock);
  std::string why GUARDED_BY(lock);  // empty when the model loaded
  std::atomic<bool> tried{false};    // done, seen without the lock
};

struct registry {
  vek::Mutex lock;
  // By key_of: each source's model per way of loading it.
  std::map<std::string, std::unique_ptr<entry>> entries GUARDED_BY(lock);
  std::set<std::string> begun GUARDED_BY(lock);  // the keys whose load runs (or ran) in the background
  w2v_shared_model::loader load GUARDED_BY(lock);
  std::atomic<bool> stop{false};  // raised while end_loads ends the background loads
  // The background loads: one worker, which leaves when idle. Last, so that it is joined before
  // the entries its jobs use go.
  win::WorkerPool loads;
};

registry& shared() {
  static registry r;
  return r;
}

// The folder of source, or empty with *why.
std::string folder_of(const std::string& source, std::string* why) {
  w2v::model_source where;
  if (!w2v::parse_model_source(source, &where, why)) return std::string();
  return w2v::resolve_model_source(where, why);
}

// Loads source's model into e (under e's lock). False when the load was stopped (nothing kept,
// nothing logged: a later use loads it again).
bool load_entry(const std::string& source, const decinvoke_ctc_load_options& how, const w2v_shared_model::loader& load,
                const std::atomic<bool>& stop, entry& e) REQUIRES(e.lock) {
  std::string error;
  const std::string folder = folder_of(source, &error);
  if (!folder.empty()) {
    if (load) {
      e.model = load(folder, &error);
    } else {
      // The weights through their staged copy in the user's cache (unless how stages them in
      // memory): read and checked when it fits its source, else made for the next start.
      w2v::load_options options = w2v_shared_model::load_options(how);
      options.stop = &stop;
      e.model = w2v::model::load(folder, options, &error);
    }
  }
  if (!e.model && stop.load()) {
    log_info("decinvoke::w2v_shared_model the load of \"%s\" was stopped: the engine is shutting down.", source.c_str());
    return false;
  }
  // The same recording forwarded again (the recognition and then the word evidence of one item,
  // a re-score) is answered from the last passes.
  if (e.model) e.model = std::make_unique<w2v::pass_memo>(std::move(e.model));
  if (!e.model) {
    e.why = "the speech model \"" + source + "\" cannot be used: " + (error.empty() ? "it did not load" : error);
    log_error("decinvoke::w2v_shared_model %s; the answers that need its evidence are not scored.", e.why.c_str());
  } else {
    // A copy refused and made again, leftovers removed, weights staged in memory: the operator sees
    // them at the shipped log level.
    void (*const line)(const char*, ...) = w2v::load_note_is_warning(e.model->load_note()) ? log_warning : log_info;
    line("decinvoke::w2v_shared_model \"%s\" loaded from %s (%d letters, %d Hz; %s; matrix library %s; %s).",
         source.c_str(), folder.c_str(), e.model->letters().size(), e.model->sample_rate(),
         e.model->load_note().empty() ? "no note of its weights" : e.model->load_note().c_str(),
         w2v::matrix_library_note().c_str(),
         e.model->products_note().empty() ? "float products OpenBLAS" : e.model->products_note().c_str());
  }
  return true;
}

// Source's entry (made when new) and the loader, under the registry's lock.
entry* entry_of(registry& r, const std::string& key, w2v_shared_model::loader* load) REQUIRES(r.lock) {
  std::unique_ptr<entry>& slot = r.entries[key];
  if (!slot) slot = std::make_unique<entry>();
  *load = r.load;
  return slot.get();
}

// Loads e once: whichever of the first use and the background load takes its lock first loads,
// the other finds it done. A stopped load leaves it to the next.
void load_once(const std::string& source, const decinvoke_ctc_load_options& how, const w2v_shared_model::loader& load,
               const std::atomic<bool>& stop, entry& e) EXCLUDES(e.lock) {
  vek::MutexLock hold(e.lock);
  if (e.done) return;
  if (!load_entry(source, how, load, stop, e)) return;
  e.done = true;
  e.tried.store(true);
}

// What a load uses of the process's static state, made on the caller's thread before the first
// background load: the matrix library (loaded under environment settings of its own, which only
// this thread may change), oneDNN (the float products' library and the 8-bit one) and the digest
// library. Made before end_at_exit is registered, they are destroyed after it has joined the
// loads. The load itself opens no library: end_at_exit joins it while this library is unloaded,
// under the system loader's lock, and a load opening a library then waited for that lock for ever.
void make_load_statics() {
  w2v::matrix_library_ready(nullptr);
  w2v::dnnl_library(nullptr);
  w2v::sha256_stream warm;
  warm.hex();
}

// At the process's end (exit, or this library unloaded) without the engine's shutdown: the loads
// stopped and joined before the static objects they use are destroyed.
void end_at_exit() { w2v_shared_model::end_loads(); }

}  // namespace

w2v::load_options w2v_shared_model::load_options(const decinvoke_ctc_load_options& how) {
  w2v::load_options options;
  options.chunk_frames = how.chunk_frames;
  options.context_frames = how.context_frames;
  if (how.staged_copy) options.stage_folder = w2v::default_stage_folder();
  return options;
}

const w2v::model* w2v_shared_model::get(const std::string& source, const decinvoke_ctc_load_options& how, std::string* why) {
  registry& r = shared();
  entry* e = nullptr;
  loader load;
  {
    vek::MutexLock hold(r.lock);
    e = entry_of(r, key_of(source, how), &load);
  }
  const std::atomic<bool> never{false};  // a use's own load runs to its end
  load_once(source, how, load, never, *e);
  vek::MutexLock hold(e->lock);
  if (why) *why = e->why;
  return e->model.get();
}

void w2v_shared_model::begin(const std::string& source, const decinvoke_ctc_load_options& how) {
  registry& r = shared();
  static const bool registered = [] {
    make_load_statics();
    return std::atexit(end_at_exit) == 0;
  }();
  if (!registered) return;  // no join at the end: the first use loads
  const std::string key = key_of(source, how);
  entry* e = nullptr;
  loader load;
  {
    vek::MutexLock hold(r.lock);
    if (!r.begun.insert(key).second) return;
    e = entry_of(r, key, &load);
  }
  if (!r.loads.Running()) r.loads.StartGrowing(1, 0);
  // A pool that cannot take the job leaves the load to the first use.
  if (!r.loads.Post([source, how, load, e, &r] { load_once(source, how, load, r.stop, *e); })) {
    vek::MutexLock hold(r.lock);
    r.begun.erase(key);
  }
}

bool w2v_shared_model::loading(const std::string& source, const decinvoke_ctc_load_options& how) {
  registry& r = shared();
  const std::string key = key_of(source, how);
  vek::MutexLock hold(r.lock);
  if (!r.begun.count(key)) return false;
  const auto at = r.entries.find(key);
  return at != r.entries.end() && !at->second->tried.load();
}

void w2v_shared_model::end_loads() {
  registry& r = shared();
  r.stop.store(true);
  r.loads.Stop(false);  // the job in hand ends at its next step; the queued ones are dropped
  {
    // A load stopped (or never run) is left to the first use.
    vek::MutexLock hold(r.lock);
    for (auto it = r.begun.begin(); it != r.begun.end();) {
      const auto at = r.entries.find(*it);
      it = at != r.entries.end() && at->second->tried.load() ? std::next(it) : r.begun.erase(it);
    }
  }
  r.stop.store(false);
}

bool w2v_shared_model::stopping() { return shared().stop.load(); }

std::string w2v_shared_model::missing_note(const std::string& source) { return w2v_missing_note(source); }

void w2v_shared_model::set_loader_for_tests(loader load) {
  registry& r = shared();
  r.loads.WaitIdle(win::WorkerPool::kForever);
  vek::MutexLock hold(r.lock);
  r.entries.clear();
  r.begun.clear();
  r.load = std::move(load);
}

}  // namespace decinvoke
