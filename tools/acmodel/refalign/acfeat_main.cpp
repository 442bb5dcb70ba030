// acfeat: the engine's features of a recording, for comparing front ends and fitting the model's
// gains (tools/acmodel/bench_align.py).
//   acfeat WAV OUT
// WAV is 16-bit PCM, one channel, 16 kHz; OUT receives raw little-endian float32 frames of 39
// values (c1..c12, c0, deltas, accelerations; mean over all frames taken off the statics).
#include <cstdio>
#include <string>

#include "tools/acmodel/refalign/features.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: acfeat WAV OUT\n");
    return 2;
  }
  std::string error;
  std::vector<std::int16_t> samples;
  refalign::Frames frames;
  if (!refalign::read_wav16k(argv[1], &samples, &error) || !refalign::engine_features(samples, &frames, &error) ||
      !refalign::write_raw_frames(argv[2], frames, &error)) {
    std::fprintf(stderr, "acfeat: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
