#include "engine/nn/phone/shared_ear.h"

#include <map>
#include <memory>

#include "platform/base/mutex.h"

namespace phone {

namespace {

// One file's ear: read once, under its own lock, so that a first read holds up only that file's
// callers.
struct entry {
  vek::Mutex lock;
  bool done GUARDED_BY(lock) = false;
  std::unique_ptr<ear> loaded GUARDED_BY(lock);
  std::string why GUARDED_BY(lock);  // empty when it loaded
};

struct registry {
  vek::Mutex lock;
  std::map<std::string, std::unique_ptr<entry>> entries GUARDED_BY(lock);
};

registry& shared() {
  static registry r;
  return r;
}

}  // namespace

const ear* shared_ear::get(const std::string& head_path, std::string* why, bool* first_try) {
  registry& r = shared();
  entry* e = nullptr;
  {
    vek::MutexLock hold(r.lock);
    std::unique_ptr<entry>& slot = r.entries[head_path];
    if (!slot) slot = std::make_unique<entry>();
    e = slot.get();
  }
  vek::MutexLock hold(e->lock);
  const bool first = !e->done;
  if (first) {
    std::string error;
    e->loaded = ear::load(head_path, &error);
    if (!e->loaded) e->why = "the phone head \"" + head_path + "\" cannot be used: " + (error.empty() ? "it did not load" : error);
    e->done = true;
  }
  if (first_try) *first_try = first;
  if (why) *why = e->why;
  return e->loaded.get();
}

void shared_ear::forget_for_tests() {
  registry& r = shared();
  vek::MutexLock hold(r.lock);
  r.entries.clear();
}

}  // namespace phone
