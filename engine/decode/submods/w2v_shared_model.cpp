#include "engine/decode/submods/w2v_shared_model.h"

#include <map>

#include "engine/decode/submods/w2v_model_note.h"
#include "engine/framework/log.h"
#include "engine/nn/w2v/matrix_library.h"
#include "engine/nn/w2v/model_source.h"
#include "engine/nn/w2v/pass_memo.h"
#include "platform/mutex.h"

namespace decinvoke {

namespace {

// One source's model: loaded once, under its own lock, so that a first load (which may stage the
// weights: read and check the source, write the copy) holds up only the callers of that model,
// never the registry nor another source's.
struct entry {
  vek::Mutex lock;
  bool done GUARDED_BY(lock) = false;
  std::unique_ptr<w2v::model> model GUARDED_BY(lock);
  std::string why GUARDED_BY(lock);  // empty when the model loaded
};

struct registry {
  vek::Mutex lock;
  std::map<std::string, std::unique_ptr<entry>> entries GUARDED_BY(lock);
  w2v_shared_model::loader load GUARDED_BY(lock);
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

// Loads source's model into e (under e's lock).
void load_entry(const std::string& source, const w2v_shared_model::loader& load, entry& e) REQUIRES(e.lock) {
  std::string error;
  const std::string folder = folder_of(source, &error);
  if (!folder.empty()) {
    if (load) {
      e.model = load(folder, &error);
    } else {
      // The weights through their staged copy in the user's cache: read and checked when it fits
      // its source, else made for the next start.
      w2v::load_options options;
      options.stage_folder = w2v::default_stage_folder();
      e.model = w2v::model::load(folder, options, &error);
    }
  }
  // The same recording forwarded again (the recognition and then the word evidence of one item,
  // a re-score) is answered from the last passes.
  if (e.model) e.model = std::make_unique<w2v::pass_memo>(std::move(e.model));
  if (!e.model) {
    e.why = "the speech model \"" + source + "\" cannot be used: " + (error.empty() ? "it did not load" : error);
    log_error("decinvoke::w2v_shared_model %s; answers are scored without its evidence.", e.why.c_str());
  } else {
    log_info("decinvoke::w2v_shared_model \"%s\" loaded from %s (%d letters, %d Hz; %s; matrix library %s).",
             source.c_str(), folder.c_str(), e.model->letters().size(), e.model->sample_rate(),
             e.model->load_note().empty() ? "no note of its weights" : e.model->load_note().c_str(),
             w2v::matrix_library_note().c_str());
  }
}

}  // namespace

const w2v::model* w2v_shared_model::get(const std::string& source, std::string* why) {
  registry& r = shared();
  entry* e = nullptr;
  loader load;
  {
    vek::MutexLock hold(r.lock);
    std::unique_ptr<entry>& slot = r.entries[source];
    if (!slot) slot = std::make_unique<entry>();
    e = slot.get();
    load = r.load;
  }
  vek::MutexLock hold(e->lock);
  if (!e->done) {
    load_entry(source, load, *e);
    e->done = true;
  }
  if (why) *why = e->why;
  return e->model.get();
}

std::string w2v_shared_model::missing_note(const std::string& source) { return w2v_missing_note(source); }

void w2v_shared_model::set_loader_for_tests(loader load) {
  registry& r = shared();
  vek::MutexLock hold(r.lock);
  r.entries.clear();
  r.load = std::move(load);
}

}  // namespace decinvoke
