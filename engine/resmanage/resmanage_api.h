#pragma once
// Entry points of the resource manager library (libresmanage.so).
#include <cstddef>
#include <cstdint>

class cfgunit;
class Log_IO_FILE;
namespace sres {
class SRes_Pack_Mngr;
}

// Parameters of sres_mgmt_open. The caller sets size to sizeof(sres_mgmt_param); a field is read
// only when size is greater than its offset.
struct sres_mgmt_param {
  std::uint32_t size;
  std::int32_t tag;            // printed in the failure message only
  const char* install_path;    // base folder of the resource path
  cfgunit* cfg_unit;           // the resource-management unit (required)
  Log_IO_FILE* log_output;     // the host's log output, or null for a log file of its own
  std::intptr_t reserved;
};

using sres_mgmt_open_fn = int (*)(sres::SRes_Pack_Mngr** out_mngr, const char* cfg_name, const sres_mgmt_param* param);
using sres_mgmt_close_fn = int (*)(sres::SRes_Pack_Mngr* mngr);
using sres_mgmt_add_entry_fn = int (*)(const char* name, void* fn);
