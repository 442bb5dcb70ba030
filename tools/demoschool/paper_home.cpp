/*
 * Rebuilds a home folder from a staged one, sharing the large trees and keeping its own settings.
 * MakePaperHome clears the old home, has LinkTree mirror "bin" and "data", copies "cfg", and then
 * writes four dictionary files and registers them in the copied pexares.cfu. The dictionaries come
 * after the mirroring because they go into the "data/en" folder it creates.
 */
#include "tools/demoschool/paper_home.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace demoschool {

namespace fs = std::filesystem;

namespace {

// Every file below `from` linked (or copied) to the same place below `to`.
bool LinkTree(const fs::path& from, const fs::path& to, std::string* error) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // The path below `from` is kept: with `from` = staged/data, staged/data/en/a.txt lands at
    // `to`/en/a.txt.
    const fs::path target = to / fs::relative(it->path(), from);
    if (it->is_directory()) {
      fs::create_directories(target, ec);
    } else {
      fs::create_directories(target.parent_path(), ec);
      fs::create_hard_link(it->path(), target, ec);
      // A successful copy clears `ec`, so a refused link alone does not end the walk.
      if (ec) fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
    }
    // Leave before the loop's increment, which would overwrite `ec` and lose the error.
    if (ec) break;
  }
  if (ec) *error = "cannot link " + from.string() + " into " + to.string() + ": " + ec.message();
  return !ec;
}

}  // namespace

bool MakePaperHome(const std::string& staged, const std::string& home, std::string* error) {
  std::error_code ec;
  fs::remove_all(home, ec);
  fs::create_directories(fs::path(home) / "log", ec);
  if (!LinkTree(fs::path(staged) / "bin", fs::path(home) / "bin", error) ||
      !LinkTree(fs::path(staged) / "data", fs::path(home) / "data", error)) {
    return false;
  }
  // Copied, not linked: pexares.cfu is rewritten in place below, and through a hard link that
  // would change the staged file too.
  fs::copy(fs::path(staged) / "cfg", fs::path(home) / "cfg", fs::copy_options::recursive, ec);
  if (ec) {
    *error = "cannot copy the settings of " + staged + ": " + ec.message();
    return false;
  }
  const fs::path unit = fs::path(home) / "cfg" / "pexares.cfu";
  std::ifstream in(unit);
  std::ostringstream text;
  text << in.rdbuf();
  std::string resources = text.str();
  for (const char* name : {"dict_embed", "dict_customer", "dict_word_replace", "word_replace"}) {
    std::ofstream dict(fs::path(home) / "data" / "en" / (std::string(name) + ".txt"));
    dict << "[head]\nname = " << name << "\nres_type = 4\ndata_size = 0\n[data]\n";
    resources += std::string("\n[resource\\en\\") + name + "]\nfile = " + name + ".txt\nname = " + name + "\nmode = 5\n";
    if (!dict) {
      *error = "cannot write the dictionary " + std::string(name) + " into " + home;
      return false;
    }
  }
  // Truncating is possible because `resources` already holds the old text plus the four new
  // sections.
  std::ofstream out(unit, std::ios::trunc);
  out << resources;
  if (!in || !out) {
    *error = "cannot add the paper dictionaries to " + unit.string();
    return false;
  }
  return true;
}

}  // namespace demoschool
