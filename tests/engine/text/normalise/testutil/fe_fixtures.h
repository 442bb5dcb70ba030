#pragma once
// Test fixtures of the front end: resource files in memory (with a read counter, and a callback
// that can refuse reads running past the end like a file does), a work area, and a scripted rule
// interpreter that tests put into the component makers' table.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/text/normalise/components.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/pool.h"
#include "tools/feres/feres.h"

namespace fe_test {

// The whole file in one read (the staged resources are megabytes); false when it cannot be read.
inline bool read_file(const std::string& path, std::vector<std::uint8_t>* out) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) return false;
  const std::streamoff size = f.tellg();
  if (size < 0) return false;
  out->resize(static_cast<std::size_t>(size));
  f.seekg(0);
  return size == 0 || static_cast<bool>(f.read(reinterpret_cast<char*>(out->data()), size));
}

struct memory_file {
  std::vector<std::uint8_t> bytes;
  int reads = 0;
  bool fail_all = false;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;  // (offset, size) of every read

  static int read(void* user, void* destination, std::uint32_t offset, std::uint32_t size) {
    auto* f = static_cast<memory_file*>(user);
    ++f->reads;
    f->calls.emplace_back(offset, size);
    if (f->fail_all || static_cast<std::uint64_t>(offset) + size > f->bytes.size()) return 0;
    std::memcpy(destination, f->bytes.data() + offset, size);
    return 1;
  }

  resource_desc desc() {
    resource_desc d{};
    d.user = this;
    d.read = &memory_file::read;
    return d;
  }
};

inline feres::section data_section(const char* id, std::vector<std::uint8_t> data) {
  feres::section s;
  feres::id_bytes(id, s.id);
  s.data = std::move(data);
  return s;
}

inline feres::section container_section(const char* id, std::vector<feres::section> children) {
  feres::section s;
  feres::id_bytes(id, s.id);
  s.children = std::move(children);
  s.container = true;
  return s;
}

// A rule set of format version 2 without trees.
inline std::vector<std::uint8_t> empty_rules() { return {2, 0, 0, 0, 0}; }

inline constexpr const char* mode0_rules = "{81221afa-a316-40f4-826c-f2aec87fe800}";
inline constexpr const char* english_rules = "{adb4b0ca-ebdc-4872-974d-80e12bc2c068}";
inline constexpr const char* speaker3 = "{d4cca58d-745f-4bea-8f51-428e4ca7bac6}";

// A resource file with the mode-0 rule set and speaker 3.
inline memory_file basic_file() {
  memory_file f;
  f.bytes = feres::container({data_section(mode0_rules, empty_rules()), data_section(english_rules, empty_rules()),
                              container_section(speaker3, {data_section("{98fb194b-582d-4ec0-995a-5ea14f64f1c9}",
                                                                        {1, 0, 10, 0, 0, 0, 2, 0, 1, 0, 10, 0})})});
  return f;
}

// The scripted interpreter: slot 1 runs `script` (when set) with the environment and the gate.
struct scripted {
  static inline std::function<void(tfe_env*, fe_object* gate)> script;
  static inline int made = 0;
  static inline int destroyed = 0;

  struct object {
    const fe_op* ops;
    fe_object* gate;
  };
  static fe_word destroy(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
    ++destroyed;
    pool_free(env->pool, self, sizeof(object));
    return 0;
  }
  static fe_word run(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
    if (script) script(env, static_cast<object*>(self)->gate);
    return 0;
  }
  static inline const fe_op ops[2] = {&scripted::destroy, &scripted::run};
  static fe_object* make(tfe_env* env, section_set*, fe_object*, fe_object*, fe_listener**, fe_object* gate) {
    auto* o = static_cast<object*>(pool_alloc(env->pool, sizeof(object)));
    if (o == nullptr) return nullptr;
    o->ops = ops;
    o->gate = gate;
    ++made;
    return reinterpret_cast<fe_object*>(o);
  }
};

// Puts the scripted interpreter into the makers' table for the life of the object.
struct scripted_engine {
  explicit scripted_engine(std::function<void(tfe_env*, fe_object*)> script = {}) {
    saved = fe_makers;
    fe_makers = fe_component_makers{};
    fe_makers.interpreter = &scripted::make;
    scripted::script = std::move(script);
    scripted::made = scripted::destroyed = 0;
  }
  ~scripted_engine() {
    fe_makers = saved;
    scripted::script = nullptr;
  }
  fe_component_makers saved;
};

// A work area of n bytes, aligned.
struct work_area {
  explicit work_area(std::size_t n) : size(n), storage((n + 15) / 8) {}
  void* data() { return storage.data(); }
  std::size_t size;
  std::vector<std::uint64_t> storage;
};

}  // namespace fe_test
