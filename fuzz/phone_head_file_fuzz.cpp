// The phone ear's head file (a safetensors file with its metadata) as the engine reads it, and,
// when it loads, the ear on rows made from the input: the posteriors, the phones' path and each
// phone's goodness.
// Input: u8 frames (below 64), u8 phones in the sequence (below 16), then the file's bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/nn/phone/phone_ear.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const int frames = in.byte() % 64;
  const int count = in.byte() % 16;
  const std::string bytes = in.rest();
  std::string error;
  std::unique_ptr<phone::head> h = phone::head::load(vekfuzz::WriteInput("phone_head.safetensors", bytes), &error);
  if (!h || h->width() > 4096) return 0;
  std::vector<float> rows(static_cast<std::size_t>(frames) * h->width());
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<float>(bytes[i % bytes.size()]) / 64.0f - 2.0f;
  phone::phone_posteriors post;
  if (!h->posteriors(rows.data(), frames, h->width(), &post, &error)) return 0;
  std::vector<std::string> word;
  const int phones = static_cast<int>(h->phones().size());
  for (int i = 0; i < count; ++i) word.push_back(h->phones()[1 + (bytes[i % bytes.size()] & 0xff) % (phones - 1)]);
  const phone::ear ear(std::move(h));
  phone::ear_judgement j;
  ear.judge(post, {word}, &j, &error);
  return 0;
}
