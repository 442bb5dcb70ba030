/*
 * Turns recordings and feature files into rows of 39 floats, and writes such rows back out. Raw
 * frames are copied as they are; source cepstra are reordered and get their dynamics from
 * with_dynamics here; audio samples go window by window through the MFCC front end into raw_sink,
 * whose buffer the offline normaliser then turns into the final frames. The readers and
 * engine_features return false with a reason in *error when they refuse their input.
 */
#include "tools/acmodel/refalign/features.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/speech/featbuf/cmn.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "engine/speech/frontend/mfcc.h"

namespace refalign {

namespace {

bool read_bytes(const std::string& path, std::string* out, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    *error = "cannot read " + path;
    return false;
  }
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

// Regression over +-2 frames of column block [from, from + 13) into [to, to + 13).
void regress(Frames& f, int from, int to) {
  // Works in place: the source and target columns do not overlap, so writing row t never disturbs
  // a value that a later row still reads. The divisor 10 is 2 * (1*1 + 2*2), which makes the
  // result a slope per frame: a column rising by 1 a frame gives 1*2 + 2*4 = 10, so 1.0. At t = 0
  // the left neighbour is clamped to row 0, and the same ramp gives 1*1 + 2*2 = 5, so 0.5.
  const int T = static_cast<int>(f.size());
  for (int t = 0; t < T; ++t) {
    for (int d = 0; d < 13; ++d) {
      double num = 0;
      for (int k = 1; k <= 2; ++k) {
        const int a = std::min(T - 1, t + k), b = std::max(0, t - k);
        num += k * (f[a][from + d] - f[b][from + d]);
      }
      f[t][to + d] = static_cast<float>(num / 10.0);
    }
  }
}

// The caller must have checked that four bytes exist at `at`. Going through unsigned char stops a
// byte above 127 from being sign-extended over the higher ones: 80 3E 00 00 reads as 16000.
std::uint32_t le32(const std::string& b, std::size_t at) {
  return std::uint32_t(static_cast<unsigned char>(b[at])) | std::uint32_t(static_cast<unsigned char>(b[at + 1])) << 8 |
         std::uint32_t(static_cast<unsigned char>(b[at + 2])) << 16 |
         std::uint32_t(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}


// Receives the front end's frames through plain function pointers, so `owner` carries the object.
// Each frame goes both to the raw buffer and to the normaliser's running statistics, and the count
// lets engine_features check that none was lost.
struct raw_sink {
  mfcc_buffer raw;
  cmn_ns::cmn norm;
  std::size_t frames = 0;
  static int take(mfcc_ns::frame_record* f, void* owner) {
    auto* self = static_cast<raw_sink*>(owner);
    self->raw.write(f->stat, 39 * sizeof(float));
    self->norm.add_frame(f->stat);
    ++self->frames;
    return 0;
  }
  static int drop(mfcc_ns::frame_record*, void*) { return 0; }
};

}  // namespace

// Each row needs at least 13 values on entry. The mean must come off before the regressions, and
// the second regression must follow the first because it reads the deltas just written to columns
// 13 to 25. With no frames the divisor is 1 and the result is empty.
Frames with_dynamics(Frames statics) {
  const std::size_t T = statics.size();
  std::vector<double> mean(13, 0.0);
  for (const auto& f : statics)
    for (int d = 0; d < 13; ++d) mean[d] += f[d];
  for (auto& m : mean) m /= T ? static_cast<double>(T) : 1.0;
  for (auto& f : statics) {
    f.resize(39, 0.0f);
    for (int d = 0; d < 13; ++d) f[d] = static_cast<float>(f[d] - mean[d]);
  }
  regress(statics, 0, 13);
  regress(statics, 13, 26);
  return statics;
}

bool read_raw_frames(const std::string& path, Frames* out, std::string* error) {
  std::string bytes;
  if (!read_bytes(path, &bytes, error)) return false;
  if (bytes.size() % (39 * 4) != 0) {
    *error = path + ": not a whole number of 39-value frames";
    return false;
  }
  // An empty file passes the size check and gives zero frames.
  out->assign(bytes.size() / (39 * 4), std::vector<float>(39));
  for (std::size_t t = 0; t < out->size(); ++t) std::memcpy((*out)[t].data(), bytes.data() + t * 39 * 4, 39 * 4);
  return true;
}

bool read_source_cepstra(const std::string& path, Frames* out, std::string* error) {
  std::string bytes;
  if (!read_bytes(path, &bytes, error)) return false;
  std::int32_t count = 0;
  if (bytes.size() < 4) {
    *error = path + ": too short";
    return false;
  }
  std::memcpy(&count, bytes.data(), 4);
  // The count is in floats, not frames: two frames mean a count of 26 and a file of 4 + 104 = 108
  // bytes. The sign is tested first, since a negative count would turn huge in the cast.
  if (count < 0 || static_cast<std::size_t>(count) * 4 + 4 != bytes.size() || count % 13 != 0) {
    *error = path + ": size does not match its count";
    return false;
  }
  Frames statics(static_cast<std::size_t>(count / 13), std::vector<float>(13));
  for (std::size_t t = 0; t < statics.size(); ++t) {
    float c[13];
    std::memcpy(c, bytes.data() + 4 + t * 13 * 4, sizeof c);
    // c1..c12 move down to places 0..11, which leaves place 12 for the scaled c0.
    for (int d = 1; d < 13; ++d) statics[t][d - 1] = c[d];
    statics[t][12] = static_cast<float>(c[0] * std::sqrt(2.0));
  }
  *out = with_dynamics(std::move(statics));
  return true;
}

bool read_wav16k(const std::string& path, std::vector<std::int16_t>* out, std::string* error) {
  std::string b;
  if (!read_bytes(path, &b, error)) return false;
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
    *error = path + ": not a RIFF WAVE file";
    return false;
  }
  bool format_ok = false, have_format = false;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    // Held in 64 bits so that comparing and adding a claimed size near 4 GiB cannot wrap.
    const std::uint64_t size = le32(b, at + 4);
    const std::size_t body = at + 8;
    if (id == "fmt ") {
      if (size < 16 || body + 16 > b.size()) break;
      have_format = true;
      format_ok = le16(b, body) == 1 && le16(b, body + 2) == 1 && le32(b, body + 4) == 16000 &&
                  le16(b, body + 14) == 16;
    } else if (id == "data") {
      // The format chunk has to come before the data; a data chunk met first is refused with the
      // same message as a wrong format.
      if (!have_format || !format_ok) {
        *error = path + ": only 16-bit PCM, one channel, 16 kHz is read";
        return false;
      }
      // A size larger than the rest of the file is cut to what is there, and an odd last byte is
      // dropped by the division.
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, b.size() - body)) / 2;
      if (n == 0) {
        *error = path + ": no samples";
        return false;
      }
      out->resize(n);
      for (std::size_t i = 0; i < n; ++i) (*out)[i] = static_cast<std::int16_t>(le16(b, body + 2 * i));
      return true;
    }
    // Chunks are padded to an even length, and the pad byte is not in the size: a chunk of 3 bytes
    // takes up 4.
    at = body + size + (size & 1);
  }
  *error = path + (have_format && !format_ok ? ": only 16-bit PCM, one channel, 16 kHz is read"
                                             : ": no format or data chunk");
  return false;
}

bool engine_features(const std::vector<std::int16_t>& samples, Frames* out, std::string* error) {
  out->clear();
  const mfcc_cfg cfg = acoustic_model_mfcc_cfg();
  mfcc_ns::mfcc front;
  if (front.init(&cfg) != 0) {
    *error = "the MFCC front end did not start";
    return false;
  }
  const std::size_t n = static_cast<std::size_t>(front.frame_samples());
  // Clearing `out` first makes this early success return no frames. The test also has to precede
  // the unsigned subtraction below, which would wrap for a shorter recording.
  if (samples.size() < n) {
    front.fini();
    return true;
  }
  // Counts the windows before any work is done: 16000 samples with a 400-sample window give 15600
  // / 160 + 1 = 98.
  if ((samples.size() - n) / 160 + 1 > 6000) {
    front.fini();
    *error = "recordings of more than 60 s are not aligned";
    return false;
  }
  raw_sink sink;
  sink.norm.init();
  sink.norm.input = &sink.raw;
  mfcc_buffer normalised;
  sink.norm.output = &normalised;
  front.set_mfcc_frame_callback(&raw_sink::take, &sink);
  front.set_ftbk_frame_callback(&raw_sink::drop, nullptr);
  front.start_input();
  // No length is passed with the pointer, so the loop condition keeps a full window of n samples
  // behind it. Samples after the last full window are not used.
  for (std::size_t at = 0; at + n <= samples.size(); at += 160) front.input_data(samples.data() + at, -1.0f);
  front.end_input();
  front.fini();
  // Has to wait until end_input, because the mean is taken over all frames.
  sink.norm.offlineCMN();
  std::uint32_t size = normalised.data_size() + 12;
  std::vector<char> bytes(size);
  // 156 is 39 floats of 4 bytes. The size test comes first, so the copies below stay inside
  // `bytes`.
  if (normalised.data_size() != sink.frames * 156 || !normalised.copy_out(bytes.data(), &size, false, true)) {
    *error = "the mean normalisation lost frames";
    return false;
  }
  out->assign(sink.frames, std::vector<float>(39));
  for (std::size_t t = 0; t < sink.frames; ++t) std::memcpy((*out)[t].data(), bytes.data() + t * 156, 156);
  return true;
}

bool write_raw_frames(const std::string& path, const Frames& frames, std::string* error) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  for (const auto& fr : frames) {
    if (fr.size() != 39) {
      *error = "frames of 39 values expected";
      return false;
    }
    f.write(reinterpret_cast<const char*>(fr.data()), 39 * sizeof(float));
  }
  // Flushing before the test brings out errors of buffered writes; a file that could not be opened
  // is caught here too.
  f.flush();
  if (!f) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace refalign
