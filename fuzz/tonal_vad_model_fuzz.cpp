// A model resource record (its length word set to the bytes given, as a caller that read a file
// sets it) into the voice-activity engine's creation: the record's offsets and lengths, the
// front-end text and the mixture blob are checked before anything is kept. An engine that takes
// it runs a model-check session over a little audio, so every offset, count and index the scorer
// follows must have been checked at load.
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/vad/tonal_vad_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The length word is the caller's promise: the bytes given (a record shorter than its length
  // word is padded with zeros so the word can be written).
  std::vector<uint8_t> record(data, data + size);
  if (record.size() < 4) record.resize(4, 0);
  const uint32_t length = static_cast<uint32_t>(record.size());
  std::memcpy(record.data(), &length, 4);
  tonal_testutil::PoolUser user;
  TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
  tonal::vad_engine* e = nullptr;
  if (tonal::vad_engine_create(nullptr, &d, record.data(), "vad_type = four_threshold_model,vad_sample_rate = sample_rate_16k",
                               &e) != 0)
    return 0;
  tonal::vad_session* s = nullptr;
  if (tonal::vad_session_create(e, &s) == 0 && tonal::vad_session_start(s) == 0) {
    std::vector<int16_t> audio(16000);
    for (size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<int16_t>(i >= 8000 ? ((i * 7919) % 8001) - 4000 : (i % 3) - 1);
    int32_t out[3];
    tonal::vad_session_write(s, audio.data(), static_cast<uint32_t>(audio.size() * 2), 2, out);
  }
  if (s) tonal::vad_session_destroy(s);
  tonal::vad_engine_destroy(e);
  if (!user.chunks.empty()) __builtin_trap();
  return 0;
}
