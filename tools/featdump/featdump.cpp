/*
 * Turns a 16 kHz recording into feature frames and packs frames into the engine's binary dump.
 * read_wav yields the samples; worked_frames and raw_statics both push them through run_front_end,
 * which hands each frame to a callback that appends it to the owner it was given. worked_frames
 * then runs a mean pass over the collected frames, while raw_statics interleaves two separately
 * collected streams. dump_bytes is a separate last step that takes any flat vector of floats.
 */
#include "tools/featdump/featdump.h"

#include <algorithm>
#include <cstring>

#include "engine/speech/featbuf/cmn.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "engine/speech/frontend/mfcc.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "engine/speech/submodules/feature_frames.h"
#include "engine/speech/submodules/mfcc_base.h"

namespace featdump {

namespace {
// Each byte passes through unsigned char first, since a negative char would sign-extend and set
// the higher bits. The caller must make sure that at + 3 is inside the string.
std::uint32_t le32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// The byte count is fixed at 39 floats, the stride that worked_frames uses when it walks the
// collected values.
int collect(mfcc_ns::frame_record* frame, void* owner) {
  auto* buf = static_cast<mfcc_buffer*>(owner);
  buf->write(frame->stat, 39 * sizeof(float));
  return 0;
}

struct statics {
  std::vector<float> mfcc, ftbk;  // 13 and 40 values a frame
};
int collect_mfcc_statics(mfcc_ns::frame_record* frame, void* owner) {
  auto& v = static_cast<statics*>(owner)->mfcc;
  v.insert(v.end(), frame->stat, frame->stat + 13);
  return 0;
}
int collect_ftbk_statics(mfcc_ns::frame_record* frame, void* owner) {
  auto& v = static_cast<statics*>(owner)->ftbk;
  v.insert(v.end(), frame->stat, frame->stat + 40);
  return 0;
}

// The samples through a front end of those settings, 400-sample windows every 160 samples.
bool run_front_end(const mfcc_cfg& settings, const std::vector<std::int16_t>& samples,
                   mfcc_ns::mfcc_frame_callback on_mfcc, mfcc_ns::mfcc_frame_callback on_ftbk, void* owner,
                   std::string* error) {
  mfcc_cfg cfg;
  speechproc::fill_mfcc_cfg(settings, &cfg);
  mfcc_ns::mfcc front;
  if (const int rc = front.init(&cfg)) {
    *error = "the front end refuses the settings: " + std::to_string(rc);
    return false;
  }
  // The callbacks are set before start_input, so they are in place when the first window goes in.
  // A null on_ftbk leaves the filter-bank callback unset.
  front.set_mfcc_frame_callback(on_mfcc, owner);
  if (on_ftbk) front.set_ftbk_frame_callback(on_ftbk, owner);
  front.start_input();
  // 399 samples give no window, 400 to 559 give one and 560 give two.
  for (std::size_t at = 0; at + 400 <= samples.size(); at += 160) front.input_data(samples.data() + at, -1.0f);
  front.end_input();
  front.fini();
  return true;
}
}  // namespace

bool read_wav(const std::string& b, std::vector<std::int16_t>* samples, std::string* error) {
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
    *error = "not a RIFF WAVE file";
    return false;
  }
  bool have_fmt = false;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    const std::uint32_t size = le32(b, at + 4);
    const std::size_t body = at + 8;
    // Only the data chunk may claim more bytes than remain. The subtraction cannot wrap, because
    // the loop condition guarantees body <= b.size().
    if (size > b.size() - body) {
      if (id != "data") {
        *error = "chunk " + id + " runs past the end";
        return false;
      }
    }
    if (id == "fmt ") {
      if (size < 16) {
        *error = "short fmt chunk";
        return false;
      }
      if (le16(b, body) != 1 || le16(b, body + 2) != 1 || le32(b, body + 4) != 16000 || le16(b, body + 14) != 16) {
        *error = "not 16-bit mono PCM at 16000 Hz";
        return false;
      }
      have_fmt = true;
    } else if (id == "data") {
      if (!have_fmt) {
        *error = "data before fmt";
        return false;
      }
      // A streamed file may give a size past its end: the bytes that are there count.
      const std::size_t n = std::min<std::size_t>(size, b.size() - body) / 2;
      samples->resize(n);
      std::memcpy(samples->data(), b.data() + body, n * 2);
      return true;
    }
    // Chunks are padded to an even length, so a 3-byte chunk moves the position on by 4 after its
    // head.
    at = body + size + (size & 1u);
  }
  *error = "no data chunk";
  return false;
}

bool worked_frames(const mfcc_cfg& settings, const std::vector<std::int16_t>& samples,
                   std::vector<float>* frames, std::string* error) {
  mfcc_buffer raw, worked;
  if (!run_front_end(settings, samples, &collect, nullptr, &raw, error)) return false;
  cmn_ns::cmn norm;
  norm.init();
  const std::vector<float> raw_frames = speechproc::all_frames(&raw);
  // Every frame has to be added before offlineCMN runs, because the mean is taken over the whole
  // recording.
  for (std::size_t f = 0; f + 39 <= raw_frames.size(); f += 39) norm.add_frame(&raw_frames[f]);
  norm.input = &raw;
  norm.output = &worked;
  norm.offlineCMN();
  *frames = speechproc::all_frames(&worked);
  return true;
}

bool raw_statics(const mfcc_cfg& settings, const std::vector<std::int16_t>& samples,
                 std::vector<float>* frames, std::string* error) {
  statics s;
  if (!run_front_end(settings, samples, &collect_mfcc_statics, &collect_ftbk_statics, &s, error)) return false;
  // The two streams are filled by separate callbacks and paired by frame number, so the shorter
  // one sets the count.
  const std::size_t n = std::min(s.mfcc.size() / 13, s.ftbk.size() / 40);
  frames->clear();
  frames->reserve(n * 53);
  for (std::size_t f = 0; f < n; ++f) {
    frames->insert(frames->end(), s.mfcc.begin() + static_cast<std::ptrdiff_t>(f * 13),
                   s.mfcc.begin() + static_cast<std::ptrdiff_t>(f * 13 + 13));
    frames->insert(frames->end(), s.ftbk.begin() + static_cast<std::ptrdiff_t>(f * 40),
                   s.ftbk.begin() + static_cast<std::ptrdiff_t>(f * 40 + 40));
  }
  return true;
}

std::string dump_bytes(const std::vector<float>& frames) {
  mfcc_buffer buf;
  speechproc::append_frames(&buf, frames);
  // The buffer has 16 bytes beyond the values, room for the 12-byte head; copy_out gets the
  // capacity in size, and the string is then cut to the value left there.
  std::uint32_t size = static_cast<std::uint32_t>(frames.size() * sizeof(float) + 16);
  std::string out(size, '\0');
  if (!buf.copy_out(out.data(), &size, true, true)) return std::string();
  out.resize(size);
  return out;
}

}  // namespace featdump
