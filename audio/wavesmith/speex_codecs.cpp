// The Speex encoder and decoder (raw or in Ogg), the noise suppressor and the sample-rate
// converter.
#include <speex/speex_preprocess.h>
#include <speex/speex_resampler.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "audio/wavesmith/codecs.h"

namespace {

// Largest encoded Speex frame is well under this.
constexpr int kMaxFrameBytes = 2000;

// Appends x lowest byte first, as the lengths in a Speex comment packet are stored: 300 (0x12C)
// becomes 2C 01 00 00.
void putU32(std::vector<char>& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<char>(x >> (8 * i)));
}

// Builds the lookup table for the Ogg checksum: polynomial 0x04c11db7, highest bit first, no bit
// reversal. Entry 1 comes out as the polynomial itself, since its single bit reaches the top after
// seven shifts and is replaced on the eighth.
const std::uint32_t* crcTable() {
  static std::uint32_t table[256];
  // The initializer of a function-local static runs once, so the table is filled on the first call
  // and only read later.
  static bool ready = [] {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
      table[i] = r;
    }
    return true;
  }();
  (void)ready;
  return table;
}

}  // namespace

// Picks the narrowest mode that suits the rate: 8000 gives narrowband, 16000 wideband, 32000
// ultra-wideband, and 5999 or less gives null. There is no upper limit here; the callers refuse
// rates above 48000 themselves.
const SpeexMode* speexModeForRate(int rate) {
  if (rate > 25000) return speex_lib_get_mode(SPEEX_MODEID_UWB);
  if (rate > 12500) return speex_lib_get_mode(SPEEX_MODEID_WB);
  if (rate >= 6000) return speex_lib_get_mode(SPEEX_MODEID_NB);
  return nullptr;
}

// Checksum of a whole Ogg page, header and body together. The caller must pass at least the
// complete page, since len bytes are read without further checks.
std::uint32_t oggPageCrc(const unsigned char* page, int len) {
  const std::uint32_t* t = crcTable();
  std::uint32_t crc = 0;
  for (int i = 0; i < len; ++i) {
    // Bytes 22 to 25 hold the page's own checksum. They count as zero, because the value was
    // computed before it was written there.
    unsigned char b = (i >= 22 && i < 26) ? 0 : page[i];
    crc = (crc << 8) ^ t[((crc >> 24) & 0xFF) ^ b];
  }
  return crc;
}

// ---- SpeexEnc ----------------------------------------------------------------------------------

SpeexEnc::SpeexEnc() { removeRequiredParam("bitRate"); }
SpeexEnc::~SpeexEnc() { unInit(); }

// Builds the encoder from the parameters. Starting with unInit lets it run again on a used
// instance, and the failures after that point call unInit too, so that no half-built state is left
// behind.
int SpeexEnc::init() {
  if (!checkParams()) return WS_NOT_READY;
  unInit();
  bits_ = new SpeexBits{};
  header_ = new SpeexHeader{};
  if (withOgg()) {
    ogg_ = new ogg_stream_state;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    if (ogg_stream_init(ogg_, std::rand()) != 0) {
      // The stream state is freed and nulled here, before unInit, which would otherwise call
      // ogg_stream_clear on a state whose setup failed.
      delete ogg_;
      ogg_ = nullptr;
      wsSay("ogg stream init error");
      unInit();
      return WS_NOT_READY;
    }
  }
  int rate = param("sampleRate");
  if (rate > 48000) {
    wsSay("sampleRate too high ,try down-sampling");
    unInit();
    return WS_NOT_READY;
  }
  const SpeexMode* mode = speexModeForRate(rate);
  if (!mode) {
    wsSay("sampleRate too low ,no speex mode below 6000");
    unInit();
    return WS_NOT_READY;
  }
  int channels = param("channels");
  if (channels != 1 && channels != 2) {
    wsSay("unSupport channels , must 1 or 2");
    unInit();
    return WS_NOT_READY;
  }
  // The header is set up for one channel because Speex codes one channel plus side data; the real
  // channel count goes in below, where a decoder reads it.
  speex_init_header(header_, rate, 1, mode);
  // One frame in each packet. The granule position and packet number in processFrame count on
  // this.
  header_->frames_per_packet = 1;
  header_->vbr = param("useVbr");  // the header's flag only: the encoder stays at a fixed rate
  header_->nb_channels = channels;

  codec_ = speex_encoder_init(mode);
  if (!codec_) {
    unInit();
    return WS_NOT_READY;
  }
  // The mode fixes the frame length, for example 320 samples per channel (20 ms) in wideband. It
  // is stored because frameInputBytes and processFrame take their sizes from it.
  int frameSize = 0;
  speex_encoder_ctl(codec_, SPEEX_GET_FRAME_SIZE, &frameSize);
  store("frameSize", frameSize);
  speex_encoder_ctl(codec_, SPEEX_SET_SAMPLING_RATE, &rate);
  // The bit rate is optional, as the constructor takes it off the required list. Without it the
  // encoder keeps the library's default quality.
  if (findParam("bitRate")) {
    int bitRate = param("bitRate");
    speex_encoder_ctl(codec_, SPEEX_SET_BITRATE, &bitRate);
  }
  int lookahead = 0;
  speex_encoder_ctl(codec_, SPEEX_GET_LOOKAHEAD, &lookahead);
  store("lookahead", lookahead);

  speex_bits_init(bits_);
  const char* version = "";
  speex_lib_ctl(SPEEX_LIB_GET_VERSION_STRING, &version);
  // The comment packet is the length of the text, the text, then the count of user comments. A
  // text of 24 characters gives 4 + 24 + 4 = 32 bytes, which is the len + 8 stored as
  // commentLength. The length is taken after formatting, so it matches the buffer even if the
  // version string was cut.
  char text[64];
  std::snprintf(text, sizeof text, "Encoded with Speex %s", version);
  std::uint32_t len = static_cast<std::uint32_t>(std::strlen(text));
  comment_.clear();
  putU32(comment_, len);
  comment_.insert(comment_.end(), text, text + len);
  putU32(comment_, 0);  // no user comments
  store("commentLength", static_cast<int>(len + 8));
  return WS_OK;
}

// Frees what init made and nulls each pointer, so it can run twice or after an init that stopped
// halfway.
int SpeexEnc::unInit() {
  if (codec_) speex_encoder_destroy(codec_);
  codec_ = nullptr;
  if (bits_) {
    // init can fail before speex_bits_init has run. The struct starts zeroed, so a null chars
    // means that there is no buffer to destroy.
    if (bits_->chars) speex_bits_destroy(bits_);
    delete bits_;
    bits_ = nullptr;
  }
  if (ogg_) {
    ogg_stream_clear(ogg_);
    delete ogg_;
    ogg_ = nullptr;
  }
  delete header_;
  header_ = nullptr;
  comment_.clear();
  return WS_OK;
}

// Bytes of one full frame of 16-bit samples: 320 samples in stereo give 320 * 2 * 2 = 1280. It is
// 0 until init has stored a frame size.
int SpeexEnc::frameInputBytes() {
  return findParam("frameSize") ? param("frameSize") * param("channels") * 2 : 0;
}

// Moves the pages waiting in the stream to out, starting at *pos and advancing it.
// ogg_stream_flush closes a page even when it is not full, so a packet does not wait for later
// ones. False means that a page did not fit; a page must be smaller than the space left, not equal
// to it.
bool SpeexEnc::flushPages(char* out, int cap, int* pos) {
  ogg_page page;
  while (ogg_stream_flush(ogg_, &page)) {
    if (page.header_len + page.body_len >= cap - *pos) return false;
    std::memcpy(out + *pos, page.header, page.header_len);
    std::memcpy(out + *pos + page.header_len, page.body, page.body_len);
    *pos += static_cast<int>(page.header_len + page.body_len);
  }
  return true;
}

// Encodes one window of PCM as one Speex frame. *outLen is the capacity of out on entry and the
// bytes written on success. With Ogg, the two header packets go out ahead of the first frame.
int SpeexEnc::processFrame(char* in, int inLen, char* out, int* outLen) {
  if (!codec_ || !bits_) return WS_NOT_READY;
  bool ogg = withOgg() && ogg_;
  int cap = *outLen;
  int pos = 0;
  if (ogg && framesProcessed_ == 0) {
    int size = 0;
    char* packet = speex_header_to_packet(header_, &size);
    ogg_packet op{};
    op.packet = reinterpret_cast<unsigned char*>(packet);
    op.bytes = size;
    op.b_o_s = 1;
    op.granulepos = 0;
    op.packetno = 0;
    ogg_stream_packetin(ogg_, &op);
    // ogg_stream_packetin copies the packet's bytes, so the header packet can be freed before its
    // page is written.
    speex_header_free(packet);
    // Ogg wants the stream's first packet alone on its page, so the header is flushed before the
    // comment packet goes in.
    bool fits = flushPages(out, cap, &pos);
    if (fits) {
      op = ogg_packet{};
      op.packet = reinterpret_cast<unsigned char*>(comment_.data());
      op.bytes = static_cast<long>(comment_.size());
      op.granulepos = 0;
      op.packetno = 1;
      ogg_stream_packetin(ogg_, &op);
      fits = flushPages(out, cap, &pos);
    }
    if (!fits) {
      wsSay("not enough mem to store ogg Header");
      return WS_OUT_TOO_SMALL;
    }
  }
  int samples = inLen / 2;
  // The encoder reads a full frame whatever inLen says. The buffer has at least that size and
  // starts as zeros, so a short last window does not cause a read past its end.
  std::vector<spx_int16_t> pcm(std::max(samples, param("frameSize") * std::max(param("channels"), 1)));
  std::memcpy(pcm.data(), in, static_cast<std::size_t>(samples) * 2);
  // This writes the stereo side data into bits_ and folds the two channels into one in place. It
  // must come before speex_encode_int, which reads pcm as mono.
  if (param("channels") == 2) speex_encode_stereo_int(pcm.data(), inLen / 4, bits_);
  speex_encode_int(codec_, pcm.data(), bits_);
  char frame[kMaxFrameBytes];
  int n = speex_bits_write(bits_, frame, sizeof frame);
  // Empties the bit buffer for the next frame; without this the next packet would begin with this
  // frame's bits again.
  speex_bits_reset(bits_);
  if (!ogg) {
    n = std::min(n, cap - pos);
    std::memcpy(out + pos, frame, n);
    *outLen = pos + n;
    return WS_OK;
  }
  ogg_packet op{};
  op.packet = reinterpret_cast<unsigned char*>(frame);
  op.bytes = n;
  // The granule position is the number of samples complete after this frame, less the encoder's
  // delay. With 320 samples a frame and a lookahead of 40, the first frame gets 280 and the second
  // 600.
  op.granulepos = static_cast<ogg_int64_t>(framesProcessed_ + 1) * param("frameSize") - param("lookahead");
  // Packets 0 and 1 are the header and the comment, so audio starts at number 2.
  op.packetno = framesProcessed_ + 2;
  ogg_stream_packetin(ogg_, &op);
  if (!flushPages(out, cap, &pos)) return WS_OUT_TOO_SMALL;
  *outLen = pos;
  return WS_OK;
}

// processFrame flushes after each packet, so there is normally nothing left and *outLen becomes 0.
// Raw output keeps nothing back.
int SpeexEnc::flushTail(char* out, int* outLen) {
  int pos = 0;
  if (withOgg() && ogg_ && !flushPages(out, *outLen, &pos)) return WS_OUT_TOO_SMALL;
  *outLen = pos;
  return WS_OK;
}

// ---- SpeexDec ----------------------------------------------------------------------------------
//
// A frame that fails (corrupt data, or bits read past the end of its packet) leaves the decoder
// in an unknown state. The library offers no copy of its state to restore from, so the decoder
// is reset (SPEEX_RESET_STATE) instead; decoding goes on with the next packet.

SpeexDec::SpeexDec() = default;
SpeexDec::~SpeexDec() { unInit(); }

// Prepares for either kind of stream. With Ogg, codec_ stays null until readHeaderPacket has seen
// the stream's rate and channels; without it the decoder is made at once.
int SpeexDec::init() {
  unInit();
  bits_ = new SpeexBits{};
  stereo_ = speex_stereo_state_init();
  probeStereo_ = speex_stereo_state_init();
  if (!stereo_ || !probeStereo_) {
    wsSay("not enough mem");
    return WS_NOT_READY;
  }
  ogg_ = new ogg_stream_state;
  // ogg_ is only allocated here, since ogg_stream_init needs the serial number of the first page.
  // Until processFrame sets this flag, the contents of ogg_ must not be used.
  oggStarted_ = false;
  if (withOgg()) {
    speex_bits_init(bits_);
    return WS_OK;  // the decoder is made from the stream's header packet
  }
  // Raw frames say nothing about rate or channels, so the caller must set those. The bit rate is
  // not needed: decodeOne measures it.
  removeRequiredParam("bitRate");
  if (checkParams()) {
    wsSay("without ogg , decoder can only process frame-separated-stream , make sure this is a "
          "frame-separated-stream, and frameSize less than 200 bytes");
    if (createDecoder()) {
      speex_bits_init(bits_);
      return WS_OK;
    }
  }
  unInit();
  return WS_NOT_READY;
}

int SpeexDec::unInit() {
  if (codec_) speex_decoder_destroy(codec_);
  codec_ = nullptr;
  if (probe_) speex_decoder_destroy(probe_);
  probe_ = nullptr;
  if (probeStereo_) speex_stereo_state_destroy(probeStereo_);
  probeStereo_ = nullptr;
  if (bits_) {
    if (bits_->chars) speex_bits_destroy(bits_);
    delete bits_;
    bits_ = nullptr;
  }
  if (stereo_) speex_stereo_state_destroy(stereo_);
  stereo_ = nullptr;
  if (ogg_) {
    // Before the first page ogg_ holds uninitialized memory, and clearing it would free stray
    // pointers.
    if (oggStarted_) ogg_stream_clear(ogg_);
    delete ogg_;
    ogg_ = nullptr;
  }
  oggStarted_ = false;
  return WS_OK;
}

// Makes the live decoder and its trial twin from the stored rate and channels, replacing older
// ones. It serves init for raw streams and readHeaderPacket for Ogg, and needs stereo_ and
// probeStereo_ to exist already.
bool SpeexDec::createDecoder() {
  int rate = param("sampleRate");
  int channels = param("channels");
  const SpeexMode* mode = rate <= 48000 ? speexModeForRate(rate) : nullptr;
  if (!mode || (channels != 1 && channels != 2)) {
    wsSay("Decoder initialization failed");
    return false;
  }
  if (codec_) speex_decoder_destroy(codec_);
  if (probe_) speex_decoder_destroy(probe_);
  codec_ = speex_decoder_init(mode);
  // The probe must have the same mode as the live decoder, or it would measure a frame's length
  // wrongly in decodeRaw.
  probe_ = speex_decoder_init(mode);
  if (!codec_ || !probe_) {
    wsSay("Decoder initialization failed");
    return false;
  }
  int frameSize = 0;
  speex_decoder_ctl(codec_, SPEEX_GET_FRAME_SIZE, &frameSize);
  store("outFrameSize", frameSize);
  speex_decoder_ctl(codec_, SPEEX_SET_SAMPLING_RATE, &rate);
  // Stereo side data travels as an in-band message inside the frames. The handler stores it in a
  // stereo state, which decodeOne then uses to spread the mono signal over two channels.
  if (channels != 1) {
    stereoCallback_ = SpeexCallback{};
    stereoCallback_.callback_id = SPEEX_INBAND_STEREO;
    stereoCallback_.func = speex_std_stereo_request_handler;
    stereoCallback_.data = stereo_;
    speex_decoder_ctl(codec_, SPEEX_SET_HANDLER, &stereoCallback_);
    probeCallback_ = stereoCallback_;
    // The probe gets a stereo state of its own, so that a trial decode does not alter the balance
    // that the live decoder is using.
    probeCallback_.data = probeStereo_;
    speex_decoder_ctl(probe_, SPEEX_SET_HANDLER, &probeCallback_);
  }
  int lookahead = 0;
  speex_decoder_ctl(codec_, SPEEX_GET_LOOKAHEAD, &lookahead);
  store("lookahead", lookahead);
  return true;
}

// Gives the offset at which the next unit may start, or -1 if there is none. The first call also
// settles the container: the bytes OggS mean Ogg, anything else (or fewer than four bytes) means
// raw, whatever the caller had set.
int SpeexDec::findSync() {
  if (firstCall_) {
    firstCall_ = false;
    bool ogg = pending_->available() >= 4 && pending_->byteAt(0) == 'O' && pending_->byteAt(1) == 'g' &&
               pending_->byteAt(2) == 'g' && pending_->byteAt(3) == 'S';
    store("withOgg", ogg ? 1 : 0);
  }
  if (!withOgg()) return 0;
  int n = pending_->available();
  for (int i = 0; i < n; ++i) {
    // A single O is only a candidate; parseHeader checks the full OggS mark.
    if (pending_->byteAt(i) == 'O') return i;
  }
  return -1;
}

bool SpeexDec::parseHeader() {
  if (!withOgg()) return true;
  if (pending_->byteAt(0) == 'O' && pending_->byteAt(1) == 'g' && pending_->byteAt(2) == 'g' &&
      pending_->byteAt(3) == 'S') {
    store("withOgg", 1);
    return true;
  }
  return false;
}

// Size of the next window: a fixed one for raw data, exactly one page for Ogg, or -1 while the
// page is incomplete. A page is a 27-byte header, whose last byte counts the segments, then one
// size byte per segment, then the body. Two segments of 255 and 45 give 27 + 2 + 300 = 329.
int SpeexDec::frameInputBytes() {
  if (!withOgg()) return kRawWindow;
  std::vector<unsigned char> page;
  while (pending_->available() >= 27) {
    int segments = pending_->byteAt(26);
    int headerLen = 27 + segments;
    if (pending_->available() < headerLen) return -1;
    int body = 0;
    for (int i = 0; i < segments; ++i) body += pending_->byteAt(27 + i);
    int total = headerLen + body;
    if (pending_->available() < total) return -1;
    page.resize(total);
    pending_->peek(reinterpret_cast<char*>(page.data()), total);
    // The stored checksum is little-endian. The top byte is widened to unsigned first, because
    // shifting it as an int could run into the sign bit.
    std::uint32_t stored = page[22] | (page[23] << 8) | (page[24] << 16) | (static_cast<std::uint32_t>(page[25]) << 24);
    if (oggPageCrc(page.data(), total) == stored) return total;
    pending_->skip(total);  // a damaged page is dropped; look for the next one
    if (!findHeader()) return -1;
  }
  return -1;
}

void SpeexDec::consumeInput(int n) {
  // An Ogg window is one whole page and goes completely.
  if (withOgg()) {
    pending_->skip(n);
  } else {
    // Only the frames decoded go; a frame cut by the window stays for the next one.
    pending_->skip(rawUsed_);
    rawUsed_ = 0;
  }
}

// Decodes the next frame from bits_ into pcm and keeps the bit-rate statistics. pcm must have room
// for twice outFrameSize, since stereo is expanded in place from the mono frame.
bool SpeexDec::decodeOne(short* pcm) {
  bool ogg = withOgg();
  int r = speex_decode_int(codec_, bits_, pcm);
  // -1 is the library's normal end of the packet's data, not damage, so the decoder keeps its
  // state.
  if (r == -1) return false;
  if (r == -2) {
    if (ogg) wsSay("Decoding error: corrupted stream?\n");
    speex_decoder_ctl(codec_, SPEEX_RESET_STATE, nullptr);
    return false;
  }
  // A negative count means that the frame took more bits than the packet had. The samples are
  // partly made up, so they are not passed on.
  if (speex_bits_remaining(bits_) < 0) {
    if (ogg) wsSay("Decoding overflow: corrupted stream?\n");
    speex_decoder_ctl(codec_, SPEEX_RESET_STATE, nullptr);
    return false;
  }
  if (param("channels") == 2) speex_decode_stereo_int(pcm, param("outFrameSize"), stereo_);
  int rate = 0;
  speex_decoder_ctl(codec_, SPEEX_GET_BITRATE, &rate);
  // The first 50 frames are averaged once to give a bit rate; later frames leave it alone.
  if (decodedFrames_ < 50) {
    bitRates_[decodedFrames_++] = rate;
    if (decodedFrames_ == 50) {
      float sum = 0;
      for (int b : bitRates_) sum += static_cast<float>(b);
      float mean = sum / 50.0f;
      store("bitRate", static_cast<int>(mean));
      if (findParam("fileSize") && mean > 0) {
        // Estimated length in milliseconds: 40000 bytes at 32000 bit/s are 40000 * 8 / 32000 *
        // 1000 = 10000. A result too large for an int is not stored.
        double d = static_cast<double>(param("fileSize")) * 8.0 / mean * 1000.0;
        if (d < 2147483647.0) store("duration", static_cast<int>(d));
      }
    }
  }
  return true;
}

// Checks the stream's first packet, stores its values as parameters and makes the decoder from
// them. The branches share one exit, so the header is freed on failure too.
int SpeexDec::readHeaderPacket(const ogg_packet& op) {
  SpeexHeader* h = speex_packet_to_header(reinterpret_cast<char*>(op.packet), static_cast<int>(op.bytes));
  if (!h) {
    wsSay("can't read speexHeader");
    return WS_STOP;
  }
  int result = WS_OK;
  // The mode number comes from the stream and must be in range before speex_lib_get_mode is called
  // with it below.
  if (h->mode < 0 || h->mode >= SPEEX_NB_MODES) {
    wsSay("Mode number %d does not (yet/any longer) exist in this version\n", h->mode);
    result = WS_STOP;
  } else if (h->speex_version_id > 1) {
    wsSay("This file was encoded with Speex bit-stream version %d, which I don't know how to decode\n",
          h->speex_version_id);
    result = WS_STOP;
  } else if (h->frames_per_packet < 0 || h->frames_per_packet > 10 || h->extra_headers < 0 ||
             h->extra_headers > 1000) {
    wsSay("can't read speexHeader");
    result = WS_STOP;
  } else {
    store("sampleRate", h->rate);
    store("channels", h->nb_channels);
    // A header may give 0 frames per packet, which is taken as 1.
    store("numFramePerPacket", h->frames_per_packet == 0 ? 1 : h->frames_per_packet);
    store("extraHeaderNum", h->extra_headers);
    if (!createDecoder()) {
      wsSay("initSpeexCore error");
      result = WS_STOP;
    } else if (speex_lib_get_mode(h->mode)->bitstream_version != h->mode_bitstream_version) {
      wsSay("The file was encoded with a newer/older version of Speex. You need to upgrade/downgrade in order to "
            "play it.\n");
      result = WS_STOP;
    }
  }
  speex_header_free(h);
  return result;
}

// Decodes the frames of one packet and appends their samples to out at *pos. p is the packet's
// index within its page. A positive skip trims the start of the page's first frame, a negative one
// shortens the end.
int SpeexDec::decodePacket(int p, int skip, char* out, int cap, int* pos) {
  int frameSize = param("outFrameSize");
  int perPacket = std::max(param("numFramePerPacket"), 1);
  int lookahead = param("lookahead");
  int channels = param("channels");
  std::vector<short> pcm(static_cast<std::size_t>(frameSize) * 2);
  for (int j = 0; j < perPacket; ++j) {
    int offset = 0;
    int n = frameSize;
    if (p == 0 && j == 0 && skip >= 1) {
      wsSay("chopping first packet\n");
      // With 320 samples a frame, a lookahead of 40 and a skip of 40, the copy starts at sample 80
      // and takes 240.
      offset = skip + lookahead;
      n = frameSize - lookahead - skip;
    }
    if (p == perPacket - 1 && skip < 0) {
      int h = frameSize * perPacket + lookahead + skip;
      // Frame j gets what is left of h after the frames before it. With one frame of 320, a
      // lookahead of 40 and a skip of -60, h and n are both 300.
      n = std::clamp(h - j * frameSize, 0, frameSize);
      wsSay("chopping end: %d %d %d\n", n, h, p);
    }
    // Granule positions come from the stream: keep the copy inside the decoded frame.
    offset = std::clamp(offset, 0, frameSize);
    n = std::clamp(n, 0, frameSize - offset);
    // The frame is decoded even when n is 0, because the following frames depend on the decoder's
    // state. A failure ends this packet only; samples already copied stay.
    if (!decodeOne(pcm.data())) break;
    if (n > 0) {
      int bytes = n * channels * 2;
      if (*pos + bytes > cap) {
        wsSay("outLen too small\n");
        return WS_OUT_TOO_SMALL;
      }
      // offset counts samples per channel, so it is multiplied by the channels to index
      // interleaved data.
      std::memcpy(out + *pos, pcm.data() + static_cast<std::size_t>(offset) * channels, bytes);
      *pos += bytes;
    }
  }
  return WS_OK;
}

// Decodes frames lying back to back until the data runs out, a frame fails or out is full. *used
// is the number of bytes up to the end of the last good frame, and *any tells whether there was
// one.
int SpeexDec::decodeRaw(const char* data, int len, char* out, int cap, int* pos, int* used, bool* any) {
  *used = 0;
  *any = false;
  int frameSize = param("outFrameSize");
  int frameBytes = frameSize * param("channels") * 2;
  std::vector<short> pcm(static_cast<std::size_t>(frameSize) * 2);
  speex_bits_read_from(bits_, const_cast<char*>(data), len);
  while (speex_bits_remaining(bits_) > 0) {
    // Checked before the frame is decoded, so a full buffer does not cost the live decoder a
    // frame.
    if (*pos + frameBytes > cap) return WS_OUT_TOO_SMALL;
    // How many bits a frame takes depends on the bits alone, not on the decoder's state: a
    // second decoder tries the frame first, so a frame cut by the end of the data (or a
    // corrupt one) never reaches the live decoder and stays for the next call.
    SpeexBits probe = *bits_;
    if (speex_decode_int(probe_, &probe, pcm.data()) != 0 || speex_bits_remaining(&probe) < 0) break;
    if (!decodeOne(pcm.data())) break;
    std::memcpy(out + *pos, pcm.data(), frameBytes);
    *pos += frameBytes;
    *any = true;
    // Frames are byte-aligned: the next starts at the next whole byte.
    if (bits_->bitPtr != 0) speex_bits_advance(bits_, 8 - bits_->bitPtr);
    *used = bits_->charPtr;
  }
  return WS_OK;
}

// Decodes one window as measured by frameInputBytes: a run of raw frames, or one Ogg page. With
// Ogg it may succeed with *outLen at 0, as for the header pages.
int SpeexDec::processFrame(char* in, int inLen, char* out, int* outLen) {
  if (!codec_ && !withOgg()) {
    wsSay("no speex decoder: set sampleRate and channels for a stream without ogg\n");
    return WS_STOP;
  }
  int cap = *outLen;
  int pos = 0;
  if (!withOgg()) {
    int used = 0;
    bool any = false;
    int r = decodeRaw(in, inLen, out, cap, &pos, &used, &any);
    if (r != WS_OK) return r;
    if (!any) {
      pending_->skip(inLen);  // nothing decodes in this window: drop it
      return WS_DECODE_FAILED;
    }
    // Remembered for consumeInput, which removes just these bytes.
    rawUsed_ = used;
    *outLen = pos;
    return WS_OK;
  }

  auto* bytes = reinterpret_cast<unsigned char*>(in);
  int segments = bytes[26];
  int headerLen = 27 + segments;
  int body = 0;
  for (int i = 0; i < segments; ++i) body += bytes[27 + i];
  // The window must be exactly one page; otherwise the body length given to libogg would not match
  // the data.
  if (headerLen + body != inLen) {
    wsSay("pageSize error");
    return WS_STOP;
  }
  ogg_page page{};
  page.header = bytes;
  page.header_len = headerLen;
  page.body = bytes + headerLen;
  page.body_len = body;
  int serial = ogg_page_serialno(&page);
  if (!oggStarted_) {
    ogg_stream_init(ogg_, serial);
    oggStarted_ = true;
  } else if (serial != ogg_->serialno) {
    // A different serial number means another logical stream, so libogg's state is reset to accept
    // its pages.
    ogg_stream_reset_serialno(ogg_, serial);
  }
  ogg_stream_pagein(ogg_, &page);

  int skip = 0;
  std::int64_t granule = ogg_page_granulepos(&page);
  // outFrameSize has no value until createDecoder has run, so the header pages of a new stream are
  // not measured.
  if (granule >= 1 && findParam("outFrameSize")) {
    // Samples that the page's packets decode to, less the advance of the granule position. One
    // packet of 320 samples ending at granule 280, after a previous 0, gives 40 to trim.
    std::int64_t s = static_cast<std::int64_t>(param("outFrameSize")) * std::max(param("numFramePerPacket"), 1) *
                         ogg_page_packets(&page) +
                     prevGranule_ - granule;
    // Granule positions are 64-bit values from the stream. The limit makes the cast to int and the
    // sums in decodePacket stay in range.
    skip = static_cast<int>(std::clamp<std::int64_t>(s, -(1 << 20), 1 << 20));
  }
  prevGranule_ = granule;

  ogg_packet op;
  bool eos = false;
  int p = 0;
  int got;
  while (!eos && (got = ogg_stream_packetout(ogg_, &op)) != 0) {
    if (got < 0) {
      // A page went missing: go on with the packets after the gap. The granule step across
      // the gap says nothing about delay to trim, so nothing is trimmed on this page.
      skip = 0;
      continue;
    }
    if (op.bytes > 4 && std::memcmp(op.packet, "Speex", 5) == 0) store("speexSerialno", static_cast<int>(ogg_->serialno));
    // Packets are ignored until one starting with Speex has named its stream, and so are those of
    // streams with another serial number.
    if (!findParam("speexSerialno") || param("speexSerialno") != static_cast<int>(ogg_->serialno)) break;
    // packets_ runs on across pages, unlike p: 0 is the header, 1 the comment, then come the extra
    // headers. With no extra headers, audio starts at 2.
    if (packets_ == 0) {
      int r = readHeaderPacket(op);
      if (r != WS_OK) return r;
    } else if (packets_ == 1) {
      wsSay("this is a comment packet\n");
    } else if (packets_ >= 2 + param("extraHeaderNum")) {
      if (!codec_) return WS_STOP;
      if (op.e_o_s) eos = true;
      speex_bits_read_from(bits_, reinterpret_cast<char*>(op.packet), static_cast<int>(op.bytes));
      int r = decodePacket(p, skip, out, cap, &pos);
      if (r != WS_OK) return r;
    }
    ++packets_;
    ++p;
  }
  *outLen = pos;
  return WS_OK;
}

// Only raw streams have a tail to decode. Whatever still does not decode here, such as a cut last
// frame, is dropped with the rest of the pending input.
int SpeexDec::flushTail(char* out, int* outLen) {
  int cap = *outLen;
  *outLen = 0;
  if (withOgg() || !codec_) return WS_OK;
  // The end of a stream without Ogg: decode what the last windows left.
  int n = pending_->available();
  if (n <= 0) return WS_OK;
  std::vector<char> rest(n);
  pending_->peek(rest.data(), n);
  int pos = 0, used = 0;
  bool any = false;
  int r = decodeRaw(rest.data(), n, out, cap, &pos, &used, &any);
  pending_->clear();
  *outLen = pos;
  return r;
}

// ---- AudioDenoise ------------------------------------------------------------------------------

AudioDenoise::AudioDenoise() { removeRequiredParam("bitRate"); }
AudioDenoise::~AudioDenoise() { unInit(); }

// Sets up the noise suppressor for one channel at 6000 to 48000 Hz.
int AudioDenoise::init() {
  if (!checkParams()) return WS_NOT_READY;
  unInit();
  int rate = param("sampleRate");
  const SpeexMode* mode = rate <= 48000 ? speexModeForRate(rate) : nullptr;
  if (!mode) {
    wsSay("sampleRate %d not supported, must be 6000 to 48000", rate);
    return WS_NOT_READY;
  }
  if (param("channels") != 1) {
    wsSay("unSupport channels , must 1");
    return WS_NOT_READY;
  }
  // This encoder exists only to ask for the mode's frame length, which then becomes the
  // suppressor's block size.
  void* enc = speex_encoder_init(mode);
  int frameSize = 0;
  speex_encoder_ctl(enc, SPEEX_GET_FRAME_SIZE, &frameSize);
  speex_encoder_destroy(enc);
  store("frameSize", frameSize);
  codec_ = speex_preprocess_state_init(frameSize, rate);
  return codec_ ? WS_OK : WS_NOT_READY;
}

int AudioDenoise::unInit() {
  if (codec_) speex_preprocess_state_destroy(static_cast<SpeexPreprocessState*>(codec_));
  codec_ = nullptr;
  return WS_OK;
}

int AudioDenoise::frameInputBytes() { return param("frameSize") * param("channels") * 2; }

// Cleans one block. The output has the same length as the input, so out must hold at least inLen
// bytes.
int AudioDenoise::processFrame(char* in, int inLen, char* out, int* outLen) {
  if (!codec_) return WS_NOT_READY;
  if (*outLen < inLen) return WS_STOP;
  int samples = inLen / 2;
  // The suppressor works on a full frame in place, so a short last block is filled up with zeros;
  // only the real samples are copied out.
  std::vector<spx_int16_t> pcm(std::max(samples, param("frameSize")));
  std::memcpy(pcm.data(), in, static_cast<std::size_t>(samples) * 2);
  // Lowers the level to three quarters first. This only shrinks values, so it needs no clamp.
  for (int i = 0; i < samples; ++i) pcm[i] = static_cast<spx_int16_t>(pcm[i] * 0.75);
  speex_preprocess_run(static_cast<SpeexPreprocessState*>(codec_), pcm.data());
  if (param("useGainCompensation") != 0) {
    // Restores part of the level: 0.75 * 1.2 is 0.9 of the input. The clamp is needed because
    // 30000 * 1.2 = 36000 does not fit 16 bits.
    for (int i = 0; i < samples; ++i) pcm[i] = static_cast<spx_int16_t>(std::clamp(pcm[i] * 1.2, -32768.0, 32767.0));
  }
  std::memcpy(out, pcm.data(), static_cast<std::size_t>(samples) * 2);
  *outLen = inLen;
  return WS_OK;
}

// ---- AudioSampleRateConverter ------------------------------------------------------------------

AudioSampleRateConverter::AudioSampleRateConverter() {
  removeRequiredParam("bitRate");
  // The target rate has no counterpart in the other classes here, so this one adds it to the
  // parameters that checkParams demands.
  addRequiredParam("outSampleRate");
}
AudioSampleRateConverter::~AudioSampleRateConverter() { unInit(); }

int AudioSampleRateConverter::init() {
  if (!checkParams()) return WS_NOT_READY;
  unInit();
  int channels = param("channels");
  int in = param("sampleRate"), out = param("outSampleRate");
  if ((channels != 1 && channels != 2) || in <= 0 || out <= 0) {
    wsSay("handle init error");
    return WS_NOT_READY;
  }
  int err = 0;
  // The 3 is the resampler's quality on its scale of 0 to 10; higher values cost more time.
  codec_ = speex_resampler_init(static_cast<spx_uint32_t>(channels), static_cast<spx_uint32_t>(in),
                                static_cast<spx_uint32_t>(out), 3, &err);
  if (!codec_) {
    wsSay("handle init error");
    return WS_NOT_READY;
  }
  return WS_OK;
}

int AudioSampleRateConverter::unInit() {
  if (codec_) speex_resampler_destroy(static_cast<SpeexResamplerState*>(codec_));
  codec_ = nullptr;
  return WS_OK;
}

// Limits the input so that the grown output stays near kWorkBytes. From 8000 to 48000 the ratio is
// 6, so at most a sixth of it is taken at once. When the rate goes down the ratio is 0, the test
// holds and the division by it is not reached.
int AudioSampleRateConverter::frameInputBytes() {
  int in = param("sampleRate");
  int ratio = in > 0 ? param("outSampleRate") / in : 0;
  int pending = pending_->available();
  if (static_cast<std::int64_t>(ratio) * pending <= kWorkBytes) return pending;
  return kWorkBytes / ratio;
}

// Resamples one window; the resampler's state carries the filter history from one call to the
// next.
int AudioSampleRateConverter::processFrame(char* in, int inLen, char* out, int* outLen) {
  if (!codec_) return WS_NOT_READY;
  auto* st = static_cast<SpeexResamplerState*>(codec_);
  int channels = param("channels");
  int unit = channels == 1 ? 2 : 4;
  std::vector<spx_int16_t> src(inLen / 2 + 1);
  std::memcpy(src.data(), in, static_cast<std::size_t>(inLen / 2) * 2);
  std::vector<spx_int16_t> dst(*outLen / 2 + 1);
  // The library counts samples per channel, so bytes are divided by 2 for mono and 4 for stereo.
  // Both counts are updated by the call: outCount goes in as room and comes back as samples
  // written.
  spx_uint32_t inCount = inLen / unit, outCount = *outLen / unit;
  if (channels == 1) {
    lastError_ = speex_resampler_process_int(st, 0, src.data(), &inCount, dst.data(), &outCount);
  } else {
    lastError_ = speex_resampler_process_interleaved_int(st, src.data(), &inCount, dst.data(), &outCount);
  }
  *outLen = static_cast<int>(outCount) * unit;
  std::memcpy(out, dst.data(), *outLen);
  return WS_OK;
}
