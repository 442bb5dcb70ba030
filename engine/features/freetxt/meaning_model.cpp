/*
 * Maps each source string to one registry entry that holds either a loaded model or the reason
 * there is none, and answers texts with vectors from that model. The registry's lock covers lookup
 * and loading, while each model's memo has a lock of its own, which vector_of releases while the
 * model computes.
 */
#include "engine/features/freetxt/meaning_model.h"

#include <deque>
#include <map>
#include <utility>

#include "engine/framework/log.h"
#include "engine/nn/sbert/sbert_model_note.h"
#include "platform/base/mutex.h"

namespace eftr {

namespace {

constexpr std::size_t k_memo_texts = 256;

struct entry {
  std::unique_ptr<meaning_model> model;
  std::string why;
};

struct registry {
  vek::Mutex lock;
  std::map<std::string, std::unique_ptr<entry>> entries GUARDED_BY(lock);
  meaning_model::loader load GUARDED_BY(lock);
};

// Freed with the library that holds it (the feature module is unloaded after its instances).
registry& shared() {
  static registry r;
  return r;
}

}  // namespace

struct meaning_model::memo {
  vek::Mutex lock;
  std::map<std::string, std::vector<float>> vectors GUARDED_BY(lock);
  std::deque<std::string> order GUARDED_BY(lock);  // oldest first
};

meaning_model::meaning_model(std::unique_ptr<sbert::model> m) : model_(std::move(m)), memo_(std::make_unique<memo>()) {}
meaning_model::~meaning_model() = default;

std::string meaning_model::fetch_command(const std::string& repo_id) { return sbert::fetch_command(repo_id); }

const meaning_model* meaning_model::get(const std::string& source, std::string* why) {
  registry& r = shared();
  vek::MutexLock hold(r.lock);
  // The slot is filled while the lock is held, so a second thread asking for the same source waits
  // for the load instead of starting another, and so does a caller with a different source. A
  // failed load leaves an entry with a null model, which is why it is not retried.
  std::unique_ptr<entry>& e = r.entries[source];
  if (!e) {
    e = std::make_unique<entry>();
    std::string error, folder;
    const std::string missing = sbert::missing_note(source, &folder);
    std::unique_ptr<sbert::model> m;
    // The weights' verdict is kept beside the speech model's staged copies (an unchanged file is
    // not hashed again at the next start; a damaged one is named by the start's notice).
    if (!folder.empty())
      m = r.load ? r.load(folder, &error) : sbert::model::load(folder, w2v::default_stage_folder(), &error);
    if (m) {
      e->model = std::make_unique<meaning_model>(std::move(m));
      log_info("eftr::meaning_model \"%s\" loaded from %s (%d wide).", source.c_str(), folder.c_str(),
               e->model->encoder().dimension());
    } else {
      e->why = !missing.empty() ? missing
                                : "the sentence-meaning model \"" + source + "\" cannot be used: " +
                                      (error.empty() ? "it did not load" : error);
      log_warning("eftr::meaning_model %s; free answers are scored without their meaning.", e->why.c_str());
    }
  }
  if (why) *why = e->why;
  return e->model.get();
}

bool meaning_model::vector_of(const std::string& text, std::vector<float>* out) const {
  {
    vek::MutexLock hold(memo_->lock);
    const auto it = memo_->vectors.find(text);
    if (it != memo_->vectors.end()) {
      *out = it->second;
      return true;
    }
  }
  std::string error;
  if (!model_->embed(text, out, &error)) {
    log_warning("eftr::meaning_model %s", error.c_str());
    return false;
  }
  vek::MutexLock hold(memo_->lock);
  // Another thread may have stored the same text while this one computed without the lock. Then
  // emplace inserts nothing and order must not get a second copy, or the two containers would stop
  // holding the same texts.
  if (memo_->vectors.emplace(text, *out).second) {
    memo_->order.push_back(text);
    if (memo_->order.size() > k_memo_texts) {
      // Age counts from insertion and a hit does not renew it, so the 257th new text pushes out
      // the first.
      memo_->vectors.erase(memo_->order.front());
      memo_->order.pop_front();
    }
  }
  return true;
}

void meaning_model::set_loader_for_tests(loader load) {
  registry& r = shared();
  vek::MutexLock hold(r.lock);
  // This destroys the models, so pointers handed out by get before the call must not be used after
  // it.
  r.entries.clear();
  r.load = std::move(load);
}

}  // namespace eftr
