// Configuration texts and parameter keys into the voice-activity library: the first line is the
// engine's text (scVoxInitialize), the second the instance's (scVoxCreateInstance), every further
// line a key and value ("key=value") set before the start and again after a stop (the rebuild of
// a stopped instance). An instance that starts runs a little audio.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/voxgate/voxgate_ops.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string engine_text, instance_text, line;
  std::getline(in, engine_text);
  std::getline(in, instance_text);
  std::vector<std::pair<std::string, std::string>> keys;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) keys.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  tonal_testutil::PoolUser user;
  TonalPoolDesc desc = tonal_testutil::chunk_desc(&user);
  scVoxEngine e = nullptr;
  if (voxgate::initialize(&e, &desc, nullptr, engine_text.empty() ? nullptr : engine_text.c_str()) != 0) return 0;
  scVoxInstance i = nullptr;
  if (voxgate::create_instance(e, &i, instance_text.empty() ? nullptr : instance_text.c_str()) == 0) {
    std::vector<int16_t> audio(8000);
    for (size_t k = 0; k < audio.size(); ++k) audio[k] = static_cast<int16_t>(k >= 3000 && k < 6000 ? ((k * 7919) % 8001) - 4000 : 0);
    for (int round = 0; round < 2; ++round) {
      for (const auto& [k, v] : keys) voxgate::set_param(i, k.c_str(), v.c_str());
      if (voxgate::start(i) == 0) {
        scVoxAudioChunk block{audio.data(), static_cast<uint32_t>(audio.size() * 2), 0, 2};
        scVoxWriteResult r{};
        voxgate::write_data(i, &block, &r);
        int16_t label = 0;
        for (int32_t f = 0; voxgate::get_frame_state(i, f, &label) == 0; ++f) {
        }
        std::vector<uint8_t> buf(4096);
        scVoxReadBuffer rb{buf.data(), 0, 0, 0};
        voxgate::read_data(i, &rb, static_cast<uint32_t>(buf.size()), 1);
        voxgate::stop(i);
      }
    }
    voxgate::destroy_instance(e, i);
  }
  voxgate::uninitialize(e);
  if (!user.chunks.empty()) __builtin_trap();
  return 0;
}
