#include "engine/speech/bindings/voxgate_iv_lib.h"

#include <algorithm>
#include <cstdlib>

#include "engine/framework/log.h"
#include "engine/framework/path.h"
#include "platform/win/file.h"

namespace vad_ns {

namespace {

constexpr std::size_t k_cfg_piece = 1023;

}  // namespace

voxgate_iv_lib::voxgate_iv_lib()
    : library_binding("voxgate_iv.dll",
                      {"scVoxInitialize", "scVoxUnInitialize", "scVoxCreateInstance", "scVoxDestroyInstance",
                       "scVoxSetParam", "scVoxStart", "scVoxWriteData", "scVoxReadData", "scVoxGetFrameState",
                       "scVoxStop"}) {}

voxgate_iv_lib::~voxgate_iv_lib() {
  cfg_.reset();
  if (engine_ && uninit_fn()) uninit_fn()(engine_);
  engine_ = nullptr;
  initialised_ = false;
  unload();
}

voxgate_iv_lib& voxgate_iv_lib::instance() { return sp::bound_library<voxgate_iv_lib>::instance(); }

std::string voxgate_iv_lib::cfg_text_of(const std::string& bytes) {
  std::string text;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t n = std::min(k_cfg_piece, bytes.size() - at);
    const std::size_t feed = bytes.find('\n', at);
    if (feed != std::string::npos && feed < at + n) n = feed - at + 1;
    const std::size_t keep = bytes[at + n - 1] == '\n' ? n - 1 : n;
    text.append(bytes, at, keep);
    text += ',';
    at += n;
  }
  return text;
}

std::optional<std::string> voxgate_iv_lib::get_cfg(const std::string& path) {
  std::string bytes;
  if (!win::ReadFileBytes(win::ResolvePath(path), &bytes)) {
    log_warning("Open config %s failed.", path.c_str());
    return std::nullopt;
  }
  if (bytes.empty()) {
    log_error("get_cfg read file \"%s\" is empty.", path.c_str());
    return std::nullopt;
  }
  return cfg_text_of(bytes);
}

void voxgate_iv_lib::after_load(const std::string& folder) {
  cfg_ = get_cfg(scom::path_join(folder, "cfg/module") + "/vad_com.cfg");
  if (!init_fn()) return;
  initialised_ = init_fn()(&engine_, settings_.desc(), nullptr, cfg_text()) == 0;
  if (!initialised_) engine_ = nullptr;
}

}  // namespace vad_ns
