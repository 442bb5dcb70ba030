/*
 * Makes resources by asking the foundries in order, records each in live_, and accepts back only
 * what is recorded there. The lock guards live_, while the foundry list is read without it during
 * creation.
 */
#include "engine/res/res_group.h"

#include <algorithm>
#include <cstdio>

namespace sres::aux {

// Objects still live are reported but not deleted; only the foundries are.
res_group::~res_group() {
  if (!live_.empty()) {
    std::fputs("res_group::~res_group not all resource released!\n", stdout);
    std::fflush(stdout);
  }
  for (int i = 0; i < count_; ++i) {
    delete foundries_[i];
    foundries_[i] = nullptr;
  }
  live_.clear();
}

template <class Ask>
int res_group::create(SRes_Resource** out, Ask ask) {
  if (!out) return -1;
  for (int i = 0; i < count_; ++i) {
    if (!foundries_[i]) continue;
    SRes_Resource* made = nullptr;
    const int rc = ask(foundries_[i], &made);
    // The object decides, not rc: a foundry that answers 0 with null is passed over and the next
    // is asked.
    if (made) {
      {
        vek::MutexLock hold(lock_);
        live_.push_back(made);
      }
      *out = made;
      return rc;
    }
  }
  return -1;
}

int res_group::create_from_name(const char* name, SRes_Resource** out) {
  return create(out, [name](res_foundry* f, SRes_Resource** slot) { return f->create_from_name(name, slot); });
}

int res_group::create_from_id(int id, SRes_Resource** out) {
  return create(out, [id](res_foundry* f, SRes_Resource** slot) { return f->create_from_id(id, slot); });
}

int res_group::destroy_resource(SRes_Resource* res) {
  vek::MutexLock hold(lock_);
  const auto it = std::find(live_.begin(), live_.end(), res);
  // Compares addresses only, so giving an object back twice returns -1 without touching it.
  if (!res || it == live_.end()) return -1;
  for (int i = 0; i < count_; ++i) {
    // The object's destructor runs while lock_ is held, so it must not call back into this group.
    if (foundries_[i] && foundries_[i]->destroy_resource(res) == 0) {
      live_.erase(it);
      return 0;
    }
  }
  // Reached when no foundry claims the object, which then stays in live_.
  std::fputs("Cannot find resource foundry!", stdout);
  std::fflush(stdout);
  return -1;
}

std::size_t res_group::live_count() {
  vek::MutexLock hold(lock_);
  return live_.size();
}

bool res_group::is_live(SRes_Resource* res) {
  vek::MutexLock hold(lock_);
  return std::find(live_.begin(), live_.end(), res) != live_.end();
}

}  // namespace sres::aux
