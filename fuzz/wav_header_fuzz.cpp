// The first chunk of a recording as the engine takes it: a WAV header of a known layout, or raw
// audio under the built-in header; and the chunk walk that finds any WAV file's format and data.
#include <memory>
#include <vector>

#include "audio/format/wav_file.h"
#include "engine/framework/wav.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The chunk on the heap at its exact size, so a read past it is seen.
  std::vector<char> chunk(data, data + size);
  const audio::WaveLayout layout = audio::ReadWaveLayout(chunk.empty() ? nullptr : chunk.data(), chunk.size());
  // The data it finds lies inside the bytes.
  if (layout.data && (layout.dataOffset > chunk.size() || layout.dataSize > chunk.size() - layout.dataOffset))
    __builtin_trap();
  std::unique_ptr<se::audio_i> head(se::make_wav_header(static_cast<int>(chunk.size()), chunk.empty() ? nullptr : chunk.data()));
  if (!head) return 0;
  if (head->header_size() > static_cast<int>(chunk.size())) __builtin_trap();
  head->sample_rate();
  head->bits_per_sample();
  head->channels();
  return 0;
}
