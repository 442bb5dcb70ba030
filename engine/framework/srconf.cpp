/*
 * Works out the engine home and the folders below it. The constructor starts from the library's
 * own location, init may replace that from the environment and then from the installation value,
 * and derive rebuilds the joined folders and their UTF-16 copies. The file lookups then join names
 * onto these stored folders.
 */
#include "engine/framework/srconf.h"

#include <limits.h>
#include <stdlib.h>

#include <cstring>

#include "engine/framework/install.h"
#include "engine/framework/log.h"
#include "engine/framework/path.h"
#include "engine/framework/text.h"
#include "platform/win/file.h"

namespace cfg {
namespace {

// buf must hold 260 bytes; longer text is cut to 259 characters and terminated.
char* copy_out(const std::string& s, char* buf) {
  if (!buf) return nullptr;
  std::size_t n = std::min(s.size(), scom::k_max_path - 1);
  std::memcpy(buf, s.data(), n);
  buf[n] = '\0';
  return buf;
}

}  // namespace

srconf::srconf() {
  home_ = scom::path_parent(scom::module_dir(scom::k_this_module).c_str());
  derive();
  init(nullptr);
}

srconf& srconf::instance() {
  static srconf s;
  return s;
}

// realpath resolves symbolic links and needs the path to exist, so the home does not depend on the
// current folder.
std::string srconf::checked_folder(const std::string& path) {
  if (path.empty()) return std::string();
  std::string p = win::NormalizePath(path);
  if (p.empty() || p[0] != '/') return std::string();  // only absolute paths
  char real[PATH_MAX];
  if (!realpath(p.c_str(), real) || !win::IsDirectory(real)) return std::string();
  std::string out = real;
  for (char& c : out)
    if (c == '/') c = '\\';
  // The root "/" has already become "\" and gets no second separator.
  if (out.empty() || out.back() != '\\') out += '\\';
  return out;
}

int srconf::init(void*) {
  // Repeated calls change nothing until fini clears the flag; the next init then reads both
  // sources again, and the present home stays if neither is accepted.
  if (initialised_) return 0;
  if (const char* env = secure_getenv("ORVO_HOME")) {
    std::string raw(env, strnlen(env, 260));
    std::string home = checked_folder(raw);
    if (!home.empty())
      home_ = home;
    else if (scom::module_logger())
      log_warning("srconf::init ORVO_HOME \"%s\" is not an existing absolute folder, ignored.", raw.c_str());
  }
  std::string installed;
  // Read after the environment, so an accepted value here wins over ORVO_HOME.
  if (read_install_value(k_install_path_value, &installed)) {
    std::string home = checked_folder(installed);
    if (!home.empty())
      home_ = home;
    else if (scom::module_logger())
      log_warning("srconf::init InstallPath \"%s\" is not an existing absolute folder, ignored.", installed.c_str());
  }
  derive();
  initialised_ = true;
  return 0;
}

int srconf::fini() {
  initialised_ = false;
  return 0;
}

// Must run after each change of home_, or the folders keep pointing below the old one. A join that
// does not fit in 260 bytes leaves that folder empty.
void srconf::derive() {
  home_w_ = scom::a2w_str(home_);
  cfg_folder_ = scom::path_join(home_, cfg_name_);
  log_folder_ = scom::path_join(home_, "log");
  bin_folder_ = scom::path_join(home_, bin_name_);
  cfg_folder_w_ = scom::a2w_str(cfg_folder_);
  log_folder_w_ = scom::a2w_str(log_folder_);
  bin_folder_w_ = scom::a2w_str(bin_folder_);
}

// Takes the text as given, without the folder check that init applies.
void srconf::set_home(const char* home) {
  if (!home) return;
  home_ = home;
  derive();
}

void srconf::set_home_w(const char16_t* home) {
  if (!home) return;
  home_ = scom::w2a(home);
  derive();
}

void srconf::set_cfg_name(const char* name) {
  if (!name) return;
  cfg_name_ = name;
  cfg_name_w_ = scom::a2w(name);
}

void srconf::set_bin_name(const char* name) {
  if (!name) return;
  bin_name_ = name;
  bin_name_w_ = scom::a2w(name);
}

std::string srconf::log_file(const char* name) { return scom::path_join(log_folder_, name ? name : ""); }
char* srconf::log_file(const char* name, char* buf) { return copy_out(log_file(name), buf); }

std::string srconf::cfg_file(const char* name) {
  if (!name) return cfg_folder_;
  // Only an absolute name stands for itself: nothing depends on the current folder.
  bool absolute = name[0] == '/' || name[0] == '\\';
  // An absolute name that is no existing file falls through to the join, which drops one leading
  // separator: "\a.cfg" becomes a.cfg in the configuration folder.
  if (absolute && scom::is_existing_file(name)) return name;
  return scom::path_join(cfg_folder_, name);
}
char* srconf::cfg_file(const char* name, char* buf) { return copy_out(cfg_file(name), buf); }

std::string srconf::bin_file(const char* name) { return scom::path_join(bin_folder_, name ? name : ""); }
void srconf::bin_file(const char* name, std::string* out) {
  if (out) *out = bin_file(name);
}

}  // namespace cfg
