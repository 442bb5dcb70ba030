// A resource loader for the resource manager's tests. Definitions choose its exports:
//  FAKE_CREATORS    create by name ("fake_words") or id (901), destroy what it made;
//  FAKE_INTERFACES  interface "fake_if" (a counter object), a merger of several of them;
//  FAKE_DESTROY_ONLY only sres_destroy_resource;
//  FAKE_PLAIN       no loader export at all.
// fake_counts reports what this copy of the library made and still holds.
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "engine/res/res_object.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A word list whose load refuses a file holding the line "BROKEN".
class fake_words : public sres::sr_res<sres::SRes_head_t> {
 public:
  int load(sres::sr_res_cfg* cfg) override {
    std::FILE* f = cfg ? sres::res_fopen(cfg->file(), "rb") : nullptr;
    if (f) {
      char line[256];
      bool broken = false;
      while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "BROKEN", 6) == 0) broken = true;
      std::fclose(f);
      if (broken) return 0x501;
    }
    return sres::sr_res<sres::SRes_head_t>::load(cfg);
  }
};

std::mutex lock;
std::set<void*> live_res;
std::set<void*> live_if;
int made = 0;

}  // namespace

FAKE_EXPORT void fake_counts(int* made_out, int* live_res_out, int* live_if_out) {
  std::lock_guard<std::mutex> g(lock);
  if (made_out) *made_out = made;
  if (live_res_out) *live_res_out = static_cast<int>(live_res.size());
  if (live_if_out) *live_if_out = static_cast<int>(live_if.size());
}

#if defined(FAKE_CREATORS)
FAKE_EXPORT int sres_create_from_name(const char* name, sres::SRes_Resource** out, void*, int) {
  if (!out || !name || std::strcmp(name, "fake_words") != 0) return -1;
  std::lock_guard<std::mutex> g(lock);
  *out = new fake_words();
  live_res.insert(*out);
  ++made;
  return 0;
}
FAKE_EXPORT int sres_create_from_id(int id, sres::SRes_Resource** out, void*, int) {
  if (!out || id != 901) return -1;
  std::lock_guard<std::mutex> g(lock);
  *out = new fake_words();
  live_res.insert(*out);
  ++made;
  return 0;
}
#endif

#if defined(FAKE_CREATORS) || defined(FAKE_DESTROY_ONLY)
FAKE_EXPORT int sres_destroy_resource(sres::SRes_Resource* res, int) {
  std::lock_guard<std::mutex> g(lock);
  if (!live_res.erase(res)) return -1;
  delete res;
  return 0;
}
#endif

#if defined(FAKE_INTERFACES)
struct fake_if {
  int parts = 1;
};
FAKE_EXPORT int sres_create_interface(const char* name, void** out, void*, int, int) {
  if (!out || !name || std::strcmp(name, "fake_if") != 0) return -1;
  std::lock_guard<std::mutex> g(lock);
  *out = new fake_if();
  live_if.insert(*out);
  return 0;
}
FAKE_EXPORT int sres_destroy_interface(const char*, void* intf, int) {
  std::lock_guard<std::mutex> g(lock);
  if (!live_if.erase(intf)) return -1;
  delete static_cast<fake_if*>(intf);
  return 0;
}
FAKE_EXPORT int sres_create_interface_merger(const char*, void** out, void** parts, int count, int, int) {
  if (!out || !parts || count < 2) return -1;
  std::lock_guard<std::mutex> g(lock);
  auto* m = new fake_if();
  m->parts = count;
  *out = m;
  live_if.insert(m);
  return 0;
}
FAKE_EXPORT int sres_destroy_interface_merger(const char*, void* merged, int) {
  std::lock_guard<std::mutex> g(lock);
  if (!live_if.erase(merged)) return -1;
  delete static_cast<fake_if*>(merged);
  return 0;
}
#endif
