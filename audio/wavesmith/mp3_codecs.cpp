// MP3: LAME to encode, libmad to decode.
#include <lame/lame.h>
#include <mad.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "audio/wavesmith/codecs.h"

namespace {
// Bytes after a frame that libmad reads as the start of the next one.
constexpr int kGuard = 8;

// The first byte is widened to unsigned before the shift, since a value of 0x80 or more would
// otherwise reach the sign bit of an int. The bytes 00 00 01 02 give 258.
std::uint32_t be32(const unsigned char* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// libmad samples are fixed point with 28 fraction bits, so the shift is 13: 0.5 is 134217728 and
// becomes 16384. Full scale would become 32768, which a short cannot hold, and louder samples
// would wrap around; hence the clipping first.
short toPcm(mad_fixed_t s) {
  if (s >= MAD_F_ONE) return 32767;
  if (s <= -MAD_F_ONE) return -32767;
  return static_cast<short>(s >> (MAD_F_FRACBITS + 1 - 16));
}
}  // namespace

// ---- Mp3Enc ------------------------------------------------------------------------------------

Mp3Enc::Mp3Enc() = default;
Mp3Enc::~Mp3Enc() { unInit(); }

int Mp3Enc::init() {
  if (!checkParams()) return WS_NOT_READY;
  unInit();
  lame_global_flags* gf = lame_init();
  if (!gf) {
    wsSay("lame_init error");
    return WS_NOT_READY;
  }
  lame_set_num_channels(gf, param("channels"));
  lame_set_in_samplerate(gf, param("sampleRate"));
  lame_set_out_samplerate(gf, param("sampleRate"));
  lame_set_brate(gf, param("bitRate"));  // kilobits per second
  // LAME's scale runs from 0, best and slowest, to 9; 5 applies when the caller set nothing. The
  // findParam test is needed because param returns 0 for an absent value, which would select the
  // slowest setting.
  lame_set_quality(gf, findParam("quality") ? param("quality") : 5);
  lame_set_bWriteVbrTag(gf, 0);
  if (param("vbr") == 1) {
    lame_set_VBR(gf, vbr_rh);
    lame_set_bWriteVbrTag(gf, 1);
  }
  if (lame_init_params(gf) < 0) {
    // The handle is not in codec_ yet, so unInit could not release it; it has to be closed here.
    lame_close(gf);
    return WS_NOT_READY;
  }
  codec_ = gf;
  return WS_OK;
}

int Mp3Enc::unInit() {
  if (codec_) lame_close(static_cast<lame_global_flags*>(codec_));
  codec_ = nullptr;
  return WS_OK;
}

// This is 576 samples of 16 bits per channel, 2304 bytes for stereo. LAME gathers samples
// internally, so a call may well return 0 bytes, which processFrame passes on as success.
int Mp3Enc::frameInputBytes() { return param("channels") * 1152; }

int Mp3Enc::processFrame(char* in, int inLen, char* out, int* outLen) {
  if (!codec_) return WS_NOT_READY;
  auto* gf = static_cast<lame_global_flags*>(codec_);
  int channels = param("channels");
  // The extra element keeps the vector non-empty for tiny input, and the copy gives LAME aligned
  // samples.
  std::vector<short> pcm(inLen / 2 + 1);
  std::memcpy(pcm.data(), in, static_cast<std::size_t>(inLen / 2) * 2);
  auto* mp3 = reinterpret_cast<unsigned char*>(out);
  int n;
  if (channels == 1) {
    n = lame_encode_buffer(gf, pcm.data(), pcm.data(), inLen / 2, mp3, *outLen);
  } else if (channels == 2) {
    // LAME counts samples per channel: a stereo pair is 4 bytes, so 2304 bytes are 576 samples. On
    // entry *outLen holds the room in the output buffer.
    n = lame_encode_buffer_interleaved(gf, pcm.data(), inLen / 4, mp3, *outLen);
  } else {
    wsSay("unSupport channels , must 1 or 2");
    *outLen = 0;
    return WS_STOP;
  }
  if (n < 0) {
    wsSay("lame encode error");
    return WS_ENCODE_FAILED;
  }
  *outLen = n;
  return WS_OK;
}

// ---- Mp3Dec ------------------------------------------------------------------------------------

struct Mp3Dec::State {
  mad_stream stream;
  mad_frame frame;
  mad_synth synth;
  mad_timer_t total;
  int counted = 0;
  int bitRates[50] = {};
  int byteCount = 0;
  bool firstFrame = true;
};

Mp3Dec::Mp3Dec() = default;
Mp3Dec::~Mp3Dec() { unInit(); }

int Mp3Dec::init() {
  unInit();
  st_ = new (std::nothrow) State;
  if (!st_) {
    wsSay("no enough mem");
    return WS_NOT_READY;
  }
  mad_stream_init(&st_->stream);
  mad_frame_init(&st_->frame);
  mad_synth_init(&st_->synth);
  st_->total = mad_timer_zero;
  // The alias lets code that looks only at codec_ see that the decoder exists; st_ remains the
  // owner.
  codec_ = st_;
  return WS_OK;
}

int Mp3Dec::unInit() {
  if (st_) {
    mad_synth_finish(&st_->synth);
    mad_frame_finish(&st_->frame);
    mad_stream_finish(&st_->stream);
    delete st_;
  }
  st_ = nullptr;
  codec_ = nullptr;
  return WS_OK;
}

int Mp3Dec::findSync() {
  int n = pending_->available();
  // The loop stops one byte short of the end so that parseHeader has a second byte to test.
  for (int i = 0; i + 1 < n; ++i) {
    if (pending_->byteAt(i) == 0xFF) return i;
  }
  return -1;
}

// The sync word is eleven set bits, so the second byte must have its top three bits set: FF FB
// passes, FF D8 does not. Finer checks are left to frameInputBytes.
bool Mp3Dec::parseHeader() { return pending_->byteAt(0) == 0xFF && pending_->byteAt(1) >= 0xE0; }

// n includes the guard bytes that frameInputBytes added. For a frame of 425 bytes only 417 are
// dropped, and the other 8 begin the next frame.
void Mp3Dec::consumeInput(int n) { pending_->skip(n - kGuard); }

int Mp3Dec::frameInputBytes() {
  for (;;) {
    if (pending_->available() < 12) return -1;
    unsigned char head[12];
    pending_->peek(reinterpret_cast<char*>(head), 12);
    mad_stream s;
    mad_header h;
    mad_stream_init(&s);
    mad_header_init(&h);
    mad_stream_buffer(&s, head, 12);
    int r = mad_header_decode(&h, &s);
    // The error is saved before the stream is finished. MAD_ERROR_BUFLEN counts as success below:
    // the 12 bytes cannot hold a whole frame, but the header fields are already filled in by then.
    mad_error err = s.error;
    mad_stream_finish(&s);
    if ((r == 0 || err == MAD_ERROR_BUFLEN) && h.samplerate > 0 && h.bitrate > 0) {
      int pad = (h.flags & MAD_FLAG_PADDING) ? 1 : 0;
      long len;
      if (h.layer == MAD_LAYER_I) {
        len = (12L * h.bitrate / h.samplerate + pad) * 4;
      } else {
        long slots = (h.layer == MAD_LAYER_III && (h.flags & MAD_FLAG_LSF_EXT)) ? 72 : 144;
        len = slots * h.bitrate / h.samplerate + pad;
      }
      return static_cast<int>(len) + kGuard;
    }
    // A header libmad rejects (lost sync, bad layer, rate or emphasis, free format): step past
    // its first bytes and look for the next sync in this same call, so the stream never stalls.
    pending_->skip(err == MAD_ERROR_LOSTSYNC ? 2 : 1);
    if (!findHeader()) return -1;
  }
}

int Mp3Dec::processFrame(char* in, int inLen, char* out, int* outLen) {
  if (!st_) return WS_NOT_READY;
  auto* bytes = reinterpret_cast<unsigned char*>(in);
  mad_stream_buffer(&st_->stream, bytes, inLen);
  if (mad_frame_decode(&st_->frame, &st_->stream) != 0) {
    // A failed frame never reaches consumeInput, so something must be dropped here or
    // processStream would give up on unchanged input. Two bytes remove the sync, and findHeader
    // then looks for the next one.
    pending_->skip(2);
    return WS_DECODE_FAILED;
  }
  const mad_header& h = st_->frame.header;
  int frameBytes = inLen - kGuard;
  long frameMs = mad_timer_count(h.duration, MAD_UNITS_MILLISECONDS);

  if (st_->firstFrame) {
    st_->firstFrame = false;
    bool mono = h.mode == MAD_MODE_SINGLE_CHANNEL;
    bool mpeg1 = !(h.flags & MAD_FLAG_LSF_EXT);
    // The Xing or Info tag follows the 4 header bytes and the side information, whose length
    // depends on version and channel mode: for MPEG-1 stereo it starts at 4 + 32 = 36. Bit 0 of
    // the flags at tag + 7 says that a frame count follows at tag + 8.
    int at = 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    long duration = -1;
    if (at + 12 <= frameBytes &&
        (strncasecmp(in + at, "Xing", 4) == 0 || strncasecmp(in + at, "Info", 4) == 0) && (bytes[at + 7] & 1)) {
      // Frame count times whole milliseconds per frame: 1000 frames of 26 ms give 26000.
      duration = static_cast<long>(be32(bytes + at + 8)) * frameMs;
    }
    if (36 + 18 <= frameBytes && std::memcmp(in + 36, "VBRI", 4) == 0) {
      duration = static_cast<long>(be32(bytes + 36 + 14)) * frameMs;
    }
    if (duration >= 0 && duration <= 0x7FFFFFFF) store("duration", static_cast<int>(duration));
  }

  if (st_->counted < 50) {
    st_->byteCount += frameBytes;
    st_->bitRates[st_->counted] = static_cast<int>(h.bitrate);
    mad_timer_add(&st_->total, h.duration);
    if (++st_->counted == 50) {
      // The first frame is left out of the comparison, so a differing rate there does not make the
      // stream count as variable.
      bool constant = std::all_of(st_->bitRates + 1, st_->bitRates + 50, [&](int b) { return b == st_->bitRates[1]; });
      int bitRate;
      if (constant) {
        bitRate = st_->bitRates[1];
      } else {
        long ms = mad_timer_count(st_->total, MAD_UNITS_MILLISECONDS);
        // Bytes times 8000 over milliseconds gives bits per second: 50 frames of 417 bytes lasting
        // 1306 ms come to about 127718.
        bitRate = ms > 0 ? static_cast<int>(static_cast<float>(st_->byteCount) * 8.0f * 1000.0f / static_cast<float>(ms)) : 0;
      }
      store("bitRate", bitRate);
      // A duration taken from a tag or set by the caller wins over this estimate from the file
      // size.
      if (!findParam("duration") && findParam("fileSize") && bitRate > 0) {
        float d = static_cast<float>(param("fileSize")) * 8.0f / static_cast<float>(bitRate) * 1000.0f;
        if (d >= 0 && d < 2147483648.0f) store("duration", static_cast<int>(d));
      }
    }
  }

  mad_synth_frame(&st_->synth, &st_->frame);
  const mad_pcm& pcm = st_->synth.pcm;
  bool mono = h.mode == MAD_MODE_SINGLE_CHANNEL;
  // Bytes per output sample: mono stays single-channel, so 1152 samples need 2304 bytes, or 4608
  // for stereo.
  int per = mono ? 2 : 4;
  int need = pcm.length * per;
  if (need > *outLen) return WS_OUT_TOO_SMALL;
  auto* dst = reinterpret_cast<unsigned char*>(out);
  for (unsigned i = 0; i < pcm.length; ++i) {
    short l = toPcm(pcm.samples[0][i]);
    short r = pcm.channels > 1 ? toPcm(pcm.samples[1][i]) : l;
    std::memcpy(dst, &l, 2);
    dst += 2;
    if (!mono) {
      std::memcpy(dst, &r, 2);
      dst += 2;
    }
  }
  *outLen = need;
  return WS_OK;
}
