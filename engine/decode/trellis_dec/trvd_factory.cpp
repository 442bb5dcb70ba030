#include "engine/decode/trellis_dec/trvd_factory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/framework/module.h"
#include "engine/framework/path.h"
#include "engine/framework/srconf.h"
#include "platform/win/cpuid.h"
#include "platform/win/file.h"
#include "platform/win/module.h"

const trvd_dll_row trvd_factory::k_rows[k_row_count] = {
    {0, -1, -1, "Trellis_sse2.dll"},
    {1, -1, -1, "Trellis.dll"},
    {2, 1, 0, "Trellis.dll"},
    {3, -1, -1, "Trellisg.dll"},
    {4, -1, -1, "Trellisb.dll"},
};

namespace {

trvd_rt_row* g_trvd_rows = nullptr;

const char* trvd_flag_text(bool on) { return on ? "true" : "false"; }

// The engine's path configuration: the one published in the module ring; when the ring has none,
// this library's own, published under "srconf" (outside a ring, only used).
cfg::srconf_i* trvd_path_config() {
  if (auto* conf = static_cast<cfg::srconf_i*>(*pexa::get_srconf())) return conf;
  cfg::srconf_i* own = &cfg::srconf::instance();
  if (cfg::srconf_i* published = scom::publish_if<cfg::srconf_i>(own)) return published;
  return own;
}

}  // namespace

bool trvd_factory::is_low_cpu_instr() {
  const win::CpuidInfo& cpu = win::GetCpuidInfo();
  const bool sse1 = (cpu.leaf1_edx >> 25) & 1u, sse2 = (cpu.leaf1_edx >> 26) & 1u;
  const bool sse3 = cpu.leaf1_ecx & 1u, ssse3 = (cpu.leaf1_ecx >> 9) & 1u;
  const bool sse41 = (cpu.leaf1_ecx >> 19) & 1u, sse42 = (cpu.leaf1_ecx >> 20) & 1u;
  log_error("trvd_factory::is_low_cpu_instr for sse1 is %s", trvd_flag_text(sse1));
  log_error("trvd_factory::is_low_cpu_instr for sse2 is %s", trvd_flag_text(sse2));
  log_error("trvd_factory::is_low_cpu_instr for sse3 is %s", trvd_flag_text(sse3));
  log_error("trvd_factory::is_low_cpu_instr for ssse3 is %s", trvd_flag_text(ssse3));
  log_error("trvd_factory::is_low_cpu_instr for sse4.1 is %s", trvd_flag_text(sse41));
  log_error("trvd_factory::is_low_cpu_instr for sse4.2 is %s", trvd_flag_text(sse42));
  return !sse3 || !ssse3;
}

void trvd_factory::register_product() {
  if (g_trvd_rows) unregister_product();
  auto* table = static_cast<trvd_rt_row*>(std::calloc(k_row_count, sizeof(trvd_rt_row)));
  g_trvd_rows = table;
  for (int i = 0; i < k_row_count; ++i) {
    trvd_rt_row& r = table[i];
    r.row = k_rows[i];
    if (r.row.alias != -1) {
      r.library = table[r.row.alias].library;
      r.loaded = table[r.row.alias].loaded;
      if (is_low_cpu_instr() && r.row.alias_low != -1) {
        r.library = table[r.row.alias_low].library;
        r.loaded = table[r.row.alias_low].loaded;
        log_error("trvd_factory::register_product loading lower than ssse3-trellis");
      } else {
        log_error("trvd_factory::register_product loading higher than sse2-trellis");
      }
      continue;
    }
    const std::string path = scom::path_join(trvd_path_config()->bin_folder(), r.row.file_name);
    const DWORD attributes = GetFileAttributes(win::DllNameToFile(path).c_str());
    // A missing file or a folder of that name: the row stays unloaded, silently.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    r.library = new sres::trvd_lib(r.row.file_name);
    r.loaded = r.library->load(path.c_str()) == 0;
  }
}

void trvd_factory::unregister_product() {
  trvd_rt_row* table = g_trvd_rows;
  if (!table) return;
  for (int i = 0; i < k_row_count; ++i) {
    if (table[i].row.alias == -1) delete table[i].library;
  }
  std::free(table);
  g_trvd_rows = nullptr;
}

trvd_rt_row* trvd_factory::rows() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_product();
    std::atexit(unregister_product);
  });
  return g_trvd_rows;
}
