// AMR narrow band (opencore-amrnb) and wide band (vo-amrwbenc to encode, opencore-amrwb to
// decode), in the AMR and AMR-WB file formats.
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>
#include <opencore-amrwb/dec_if.h>
#include <vo-amrwbenc/enc_if.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/wavesmith/codecs.h"

namespace {

// The sample rates the two AMR kinds code (the codecs' own, whatever the suite records).
constexpr int kAmrWbSampleRate = 16000;
constexpr int kAmrNbSampleRate = 8000;
const int kNbRates[] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
const int kWbRates[] = {6600, 8850, 12650, 14250, 15850, 18250, 19850, 23050, 23850};
// Payload bytes by frame type (without the table-of-contents byte); -1: no such frame.
const int kNbSizes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 6, 5, 5, 0, 0, 0, 0};
const int kWbSizes[16] = {17, 23, 32, 36, 40, 46, 50, 58, 60, 5, -1, -1, -1, -1, -1, 0};

// The mode with the bit rate nearest to `rate`, the lower one on a tie.
int nearestMode(const int* rates, int count, int rate, bool* exact) {
  // Only a strictly smaller distance moves the choice, so with ascending rates a tie stays on the
  // lower one. For 5000 the distance to 4750 is 250 and to 5150 is 150, which gives index 1; for
  // 4950 both are 200 and index 0 stays. The index is also the mode number handed to the encoder,
  // so the order of the rate tables matters.
  int best = 0;
  for (int i = 0; i < count; ++i) {
    if (std::abs(rates[i] - rate) < std::abs(rates[best] - rate)) best = i;
  }
  *exact = rates[best] == rate;
  return best;
}

// The type sits in bits 3 to 6 of the table-of-contents byte. For example, 0x3C >> 3 is 7, and
// type 7 in the narrow band table means 31 payload bytes. The mask keeps the result within the 16
// entries of either table.
int frameType(unsigned char toc) { return (toc >> 3) & 0x0F; }

}  // namespace

// ---- AmrEnc ------------------------------------------------------------------------------------

AmrEnc::AmrEnc() { addRequiredParam("AMRType"); }
AmrEnc::~AmrEnc() { unInit(); }

int AmrEnc::init() {
  // The parameters are checked before the old encoder is released, so a call that lacks one leaves
  // a running encoder as it was.
  if (!checkParams()) return WS_NOT_READY;
  unInit();
  int dtx = param("dtx");
  int type = param("AMRType");
  bool exact = false;
  if (type == 0) {
    if (param("sampleRate") != kAmrNbSampleRate || param("channels") != 1) {
      wsSay("sampleRate must be %d and channles must 1 under nb mode", kAmrNbSampleRate);
      return WS_NOT_READY;
    }
    // The mode goes into the parameters because processFrame reads it from there for each frame.
    store("mode", nearestMode(kNbRates, 8, param("bitRate"), &exact));
    codec_ = Encoder_Interface_init(dtx);
    return codec_ ? WS_OK : WS_NOT_READY;
  }
  if (type == 1) {
    if (param("sampleRate") != kAmrWbSampleRate || param("channels") != 1) {
      wsSay("sampleRate must be %d and channles must 1 under wb mode", kAmrWbSampleRate);
      return WS_NOT_READY;
    }
    int mode = nearestMode(kWbRates, 9, param("bitRate"), &exact);
    if (!exact) std::fprintf(stderr, "Using bitrate %d\n", kWbRates[mode]);
    store("mode", mode);
    wb_ = E_IF_init();
    return wb_ ? WS_OK : WS_NOT_READY;
  }
  wsSay("AMRType %d not supported, must 0 (nb) or 1 (wb)\n", type);
  return WS_NOT_READY;
}

int AmrEnc::unInit() {
  if (codec_) Encoder_Interface_exit(codec_);
  codec_ = nullptr;
  if (wb_) E_IF_exit(wb_);
  wb_ = nullptr;
  return WS_OK;
}

// One frame is 20 ms of 16-bit mono: 320 samples or 640 bytes at 16000, 160 samples or 320 bytes
// at 8000.
int AmrEnc::frameInputBytes() { return param("AMRType") != 0 ? 640 : 320; }

int AmrEnc::processFrame(char* in, int inLen, char* out, int* outLen) {
  int type = param("AMRType");
  bool wide = type == 1;
  // The handle that matters depends on the type: wb_ for wide band, codec_ for narrow band. This
  // also catches an AMRType changed after init, for which no encoder exists.
  if ((wide && !wb_) || (type == 0 && !codec_) || (type != 0 && type != 1)) return WS_NOT_READY;
  *outLen = 0;
  int pos = 0;
  if (magicPending_) {
    const char* magic = wide ? "#!AMR-WB\n" : "#!AMR\n";
    pos = static_cast<int>(std::strlen(magic));
    std::memcpy(out, magic, pos);
    magicPending_ = false;
  }
  // The copy gives the encoder properly aligned samples, and the bound keeps a longer input from
  // overrunning the array.
  short pcm[320];
  std::memcpy(pcm, in, std::min<std::size_t>(inLen, sizeof pcm));
  unsigned char frame[64];
  int n;
  if (wide) {
    n = E_IF_encode(wb_, param("mode"), pcm, frame, param("dtx"));
  } else {
    // Narrow band took its dtx setting when the encoder was created, whereas the wide band call
    // above takes it with every frame.
    n = Encoder_Interface_Encode(codec_, static_cast<Mode>(param("mode")), pcm, frame, 0);
  }
  if (n < 0) return WS_ENCODE_FAILED;
  std::memcpy(out + pos, frame, n);
  *outLen = pos + n;
  return WS_OK;
}

// ---- AmrDec ------------------------------------------------------------------------------------

AmrDec::AmrDec() = default;
AmrDec::~AmrDec() { unInit(); }

int AmrDec::init() {
  unInit();
  // Both decoders are created up front because the band is known only once parseHeader has seen
  // the stream's magic.
  codec_ = Decoder_Interface_init();
  wb_ = D_IF_init();
  return codec_ && wb_ ? WS_OK : WS_NOT_READY;
}

int AmrDec::unInit() {
  if (codec_) Decoder_Interface_exit(codec_);
  codec_ = nullptr;
  if (wb_) D_IF_exit(wb_);
  wb_ = nullptr;
  return WS_OK;
}

int AmrDec::findSync() {
  int n = pending_->available();
  if (magicPending_) {
    for (int i = 0; i < n; ++i) {
      if (pending_->byteAt(i) == '#') return i;
    }
    return -1;
  }
  // Past the magic, a frame is recognised only by its payload size, which must equal the one
  // stored from the first frame. Bytes whose type maps to another size are stepped over by
  // findHeader.
  const int* sizes = param("AMRType") == 1 ? kWbSizes : kNbSizes;
  int want = param("frameSize");
  for (int i = 0; i < n; ++i) {
    if (sizes[frameType(pending_->byteAt(i))] == want) return i;
  }
  return -1;
}

bool AmrDec::parseHeader() {
  if (!magicPending_) return true;
  char head[10];
  pending_->peek(head, 10);
  if (std::memcmp(head, "#!AMR-WB\n", 9) == 0) {
    store("AMRType", 1);
    store("frameSize", kWbSizes[frameType(static_cast<unsigned char>(head[9]))]);
    store("sampleRate", kAmrWbSampleRate);
    store("channles", 1);
    // Only the magic is dropped. The table-of-contents byte just examined stays pending, since it
    // is the first byte of the frame that processFrame receives.
    pending_->skip(9);
  } else if (std::memcmp(head, "#!AMR\n", 6) == 0) {
    store("AMRType", 0);
    store("frameSize", kNbSizes[frameType(static_cast<unsigned char>(head[6]))]);
    store("sampleRate", kAmrNbSampleRate);
    store("channles", 1);
    pending_->skip(6);
  } else {
    return false;
  }
  magicPending_ = false;
  return true;
}

int AmrDec::frameInputBytes() {
  if (!findParam("frameSize")) return 1;
  // The extra byte is the table of contents, so narrow band type 7 takes 31 + 1 = 32 bytes. A size
  // of -1 becomes 1 rather than 0, because processStream hands over no frame of size 0 and
  // processFrame must run to report WS_STOP.
  return std::max(param("frameSize"), 0) + 1;
}

int AmrDec::processFrame(char* in, int inLen, char* out, int* outLen) {
  int type = param("AMRType");
  if (param("frameSize") < 0) {
    wsSay("unknown AMR frame type, the stream cannot be decoded\n");
    return WS_STOP;
  }
  // The decoders read the payload size of the frame's own type: give them a full-size copy.
  unsigned char frame[64] = {0};
  std::memcpy(frame, in, std::min<std::size_t>(inLen, sizeof frame));
  short pcm[320];
  if (type == 1 && wb_) {
    D_IF_decode(wb_, frame, pcm, 0);
    std::memcpy(out, pcm, 640);
    *outLen = 640;
    return WS_OK;
  }
  if (type == 0 && codec_) {
    Decoder_Interface_Decode(codec_, frame, pcm, 0);
    std::memcpy(out, pcm, 320);
    *outLen = 320;
    return WS_OK;
  }
  return WS_STOP;
}
