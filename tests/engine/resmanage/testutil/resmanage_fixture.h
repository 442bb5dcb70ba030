#pragma once
// Fixtures of the resource manager tests: a private engine home with bin, cfg, log and data
// folders, fake loaders copied into its bin folder under chosen names, and units parsed from text.
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/framework/cfgunit.h"
#include "tests/platform/win/testutil/scratch.h"

namespace resmgr_test {

namespace fs = std::filesystem;

class temp_home {
 public:
  temp_home() {
    for (const char* sub : {"bin", "cfg", "log", "data"}) fs::create_directories(fs::path(path(sub)));
  }
  std::string path(const std::string& rel = "") const { return rel.empty() ? dir_.path() : dir_ / rel; }
  std::string bin() const { return path("bin"); }
  // Copies a fake loader (full, destroyonly, plain) into bin as lib<name>.so.
  std::string add_fake(const std::string& kind, const std::string& name) const {
    const std::string to = bin() + "/lib" + name + ".so";
    fs::copy_file(std::string(RESMGR_FAKE_DIR) + "/libresmgr_fake_" + kind + ".so", to,
                  fs::copy_options::overwrite_existing);
    return to;
  }
  void add_file(const std::string& rel, const std::string& bytes) const { testutil::WriteText(path(rel), bytes); }

 private:
  testutil::ScratchDir dir_{"/tmp/vek-resmgr-XXXXXX"};
};

// The whole file; empty when it cannot be read.
inline std::string read_file(const std::string& path) { return testutil::ReadText(path); }

// A configuration tree holding one unit file's text as unit "pexares".
struct unit_tree {
  std::unique_ptr<cfgunit_ini_root> root = std::make_unique<cfgunit_ini_root>();
  explicit unit_tree(const std::string& text) { cfgunit_ini::parse_text(root.get(), text, 0, "pexares", "pexares.cfu"); }
  cfgunit* unit(const char* path = "pexares\\resource") { return root->find_child(path); }
};

// What one copy of the fake loader made and still holds (null counts when it is not loaded).
struct fake_counts {
  int made = -1, live_res = -1, live_if = -1;
  bool loaded = false;
};
inline fake_counts counts_of(const std::string& lib_path) {
  fake_counts c;
  void* h = ::dlopen(lib_path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!h) return c;
  c.loaded = true;
  using fn = void (*)(int*, int*, int*);
  if (auto f = reinterpret_cast<fn>(::dlsym(h, "fake_counts"))) f(&c.made, &c.live_res, &c.live_if);
  ::dlclose(h);
  return c;
}

inline bool is_loaded(const std::string& lib_path) {
  void* h = ::dlopen(lib_path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) ::dlclose(h);
  return h != nullptr;
}

inline std::string words_file(const std::string& items) {
  return "Norvane Resource File\n[HEAD]\nname = fake_words\nres_type = 901\n\n[DATA]\n" + items;
}

}  // namespace resmgr_test
