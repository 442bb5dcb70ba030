// Decoders fed damaged input: every call returns, nothing crashes, and the pending input
// never piles up to the refusal limit (the stream keeps moving).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "audio/wavesmith/codecs.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Random bytes with the sync patterns of every container sprinkled in.
std::string Noise(unsigned seed, std::size_t size) {
  // A fixed seed gives the same bytes in every run, so a failure can be repeated from the seed in
  // the trace.
  std::mt19937 rng(seed);
  std::string s(size, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  // Patterns with a zero byte are built with an explicit length, as a plain literal would end at
  // that zero.
  const std::string syncs[] = {"OggS", std::string("\xFF\xFB\x90\x00", 4), std::string("\xFF\xF1\x50\x80", 4),
                               "#!AMR\n", "#!AMR-WB\n", std::string("OggS\0\x02", 6)};
  for (int i = 0; i < 400; ++i) {
    const std::string& p = syncs[rng() % 6];
    // Staying 16 bytes clear of the end leaves room for the longest pattern, 9 bytes, so replace
    // never lengthens the string. The size must be above 16.
    std::size_t at = rng() % (size - 16);
    s.replace(at, p.size(), p);
  }
  return s;
}

struct Kind {
  const char* name;
  // A factory and not an instance, because each seed needs a decoder without state from the
  // previous run. Parameters are set inside it, ahead of init.
  std::function<std::unique_ptr<AudioProcessBase>()> make;
};

TEST(MalformedInputTest, DecodersNeverCrashOrStall) {
  const Kind kinds[] = {
      {"ogg speex",
       [] {
         auto d = std::make_unique<SpeexDec>();
         d->setParam("withOgg", 1);
         return std::unique_ptr<AudioProcessBase>(std::move(d));
       }},
      {"raw speex",
       [] {
         auto d = std::make_unique<SpeexDec>();
         d->setParam("sampleRate", 16000);
         d->setParam("channels", 1);
         return std::unique_ptr<AudioProcessBase>(std::move(d));
       }},
      {"mp3", [] { return std::unique_ptr<AudioProcessBase>(new Mp3Dec()); }},
      {"aac", [] { return std::unique_ptr<AudioProcessBase>(new AACDec()); }},
      {"amr", [] { return std::unique_ptr<AudioProcessBase>(new AmrDec()); }},
  };
  std::vector<char> out(AudioProcessBase::kWorkBytes);
  for (const auto& k : kinds) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(k.name) + " seed " + std::to_string(seed));
      auto dec = k.make();
      CaptureStdout();
      int initResult = dec->init();
      std::string data = Noise(seed, 300000);
      std::size_t pos = 0;
      int refused = 0;
      while (pos < data.size()) {
        // Chunk sizes run from 1 to 9000 and depend on the position alone, so they vary but
        // repeat. The first call gets 1 byte, and the next, at position 1, gets 7920.
        int n = static_cast<int>(std::min<std::size_t>(1 + (pos * 7919) % 9000, data.size() - pos));
        int outLen = static_cast<int>(out.size());
        int r = dec->processStream(data.data() + pos, n, out.data(), outLen, pos + n >= data.size());
        // 2 means the input was refused, so pos stays and the same bytes are offered again.
        if (r == 2) {
          ++refused;
        } else {
          pos += n;
        }
        // The count is never reset, so a third refusal anywhere in the stream fails the test. This
        // also bounds the loop, which makes no progress on a refusal.
        ASSERT_LT(refused, 3) << "the decoder stopped taking input";
        if (r == 9) break;  // the stream cannot go on: a clear stop
      }
      GetCapturedStdout();
      EXPECT_EQ(0, initResult);
    }
  }
}

}  // namespace
