#include "engine/res/res_object.h"

#include "platform/win/file.h"

namespace sres {

int res_data_code(void* out, const void* in, std::int64_t length) {
  if (!out || !in || length < 0) {
    log_error("sr_res_t::DataCode() | The input parameters is error.");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  if (length > 102399) log_error("COResource::DataCode The data length may be illegal.");
  auto* o = static_cast<unsigned char*>(out);
  const auto* i = static_cast<const unsigned char*>(in);
  for (std::int64_t k = 0; k < length; ++k) o[k] = static_cast<unsigned char>(i[k] ^ 0xFF);
  return 0;
}

void res_trim(std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
  s = s.substr(b, e - b);
}

std::int64_t res_file_size(const char* path) {
  if (!path || !*path) return -1;
  const auto size = win::FileSize(win::ResolvePath(path));
  return size ? static_cast<std::int64_t>(*size) : -1;
}

bool res_file_exists(const char* path) {
  if (!path || !*path) return false;
  const std::string p = win::ResolvePath(path);
  return win::PathExists(p) && !win::IsDirectory(p);
}

}  // namespace sres
