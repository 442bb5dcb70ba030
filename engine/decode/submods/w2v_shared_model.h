#pragma once
// The pretrained speech network of the process: one model a source text (the "source" of a
// "w2v_model_res" resource head: "hub <org/name> [<revision>]" or "folder <path>") and way of
// loading it (the category's [off_ctc_rec\load]: its windows and staged copy), resolved and
// loaded at its first use and shared by every evaluation of every instance that loads it that way
// afterwards (a category with load options of its own has a model of its own). A loaded
// model is immutable, so evaluations on several threads run it at once; the first use loads it
// while the others of that model wait. The weights come through their staged copy in the user's
// cache (w2v::default_stage_folder): read and checked, so this stays short; the first load ever
// (or after the source changed) reads and checks the source and writes the copy. Each source's
// model loads under a lock of its own: a first load holds up only that model's callers.
//
// A source that cannot be had (not in the hub's cache, no such folder, a truncated or damaged
// weights file, a config naming another architecture) is tried once: the reason goes to the engine's log once
// (error level), with the command that fetches a missing hub model, and every later call answers
// the same reason at once without a line. The callers then score on the path without the network.
// The network's module begins the load in the background when it starts on an answer (begin): the
// weights are read and checked while the paper is played and the answer comes, and the first use
// waits only for what is left of it; a load that fails there is logged and answered exactly as one
// at the first use. The background load is owned and joined at every end: a handler registered
// after what the load uses of the process's static state runs end_loads (stop the load at its next
// step, join it) when this library is unloaded (the engine's shutdown unloads its modules'
// libraries) and when the process exits without the engine's shutdown. That state, the libraries
// the load opens among it (the matrix library, oneDNN), is made by the first begin() on its
// caller's thread: the unloading holds the system loader's lock while it joins the load, so the
// load must never wait for that lock.
// The shared model remembers its last few passes (w2v::pass_memo): a recording forwarded again is
// answered with the same posteriors without running the network again.
#include <functional>
#include <memory>
#include <string>

#include "engine/nn/w2v/w2v_model.h"

struct decinvoke_ctc_load_options;

namespace decinvoke {

class w2v_shared_model {
 public:
  using loader = std::function<std::unique_ptr<w2v::model>(const std::string& folder, std::string* error)>;

  // The model of source loaded the way how says, or null with *why (which may be null) set to
  // the reason.
  static const w2v::model* get(const std::string& source, const decinvoke_ctc_load_options& how, std::string* why);

  // Begins loading source's model that way on the loader thread and returns at once (nothing when
  // it is loaded, loading or was tried). A get() of it before the load ends waits for it.
  static void begin(const std::string& source, const decinvoke_ctc_load_options& how);
  // True while a load begin() began for source and how has not ended (a caller that can come
  // back later, the stream's runs as the audio comes, need not wait for it).
  static bool loading(const std::string& source, const decinvoke_ctc_load_options& how);
  // The options a load of how runs with (its stop flag aside).
  static w2v::load_options load_options(const decinvoke_ctc_load_options& how);
  // Stops the background loads at their next step and joins them; a load stopped there is left
  // to the first use. Returns once no load runs in the background.
  static void end_loads();
  // True while end_loads asks the loads to end (a loader given by a test ends on it).
  static bool stopping();

  // The user's note when source's model cannot be had, found without reading its weights' data:
  // empty when its folder, config and weights' structure are sound and no damage is recorded.
  static std::string missing_note(const std::string& source);

  // Tests: the loader of the models loaded from now on (an empty one: w2v::model::load), every
  // entry made so far forgotten (a background load running is waited for first).
  static void set_loader_for_tests(loader load);
};

}  // namespace decinvoke
