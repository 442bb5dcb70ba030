/*
 * Declares the encoders, decoders and sound filters that plug into AudioProcessBase, whose
 * processStream drives them all. Input collects in the base's ring; for each frame the base calls
 * findHeader, then frameInputBytes for the size, processFrame for the work and consumeInput to
 * drop what was used. The decoders override headerBytes, findSync and parseHeader to locate frames
 * in a byte stream, while the other classes keep the defaults and cut their input purely by size.
 * Parameters, the ring and the codec_ handle are shared state held by the base, and values a
 * decoder learns from its stream can go back into the same parameter map.
 */
#pragma once
// The ten kinds of Wavesmith instance.
#include <ogg/ogg.h>
#include <speex/speex.h>
#include <speex/speex_callbacks.h>
#include <speex/speex_header.h>
#include <speex/speex_stereo.h>

#include <vector>

#include "audio/wavesmith/process_base.h"

// The Speex mode for a sample rate: ultra-wideband above 25000, wideband above 12500,
// narrowband from 6000; none below.
const SpeexMode* speexModeForRate(int rate);

// The Ogg page checksum (CRC-32, polynomial 0x04c11db7, over the page with its checksum field
// taken as zero).
std::uint32_t oggPageCrc(const unsigned char* page, int len);

class SpeexEnc : public AudioProcessBase {
 public:
  SpeexEnc();
  ~SpeexEnc() override;
  int init() override;
  int unInit() override;

 protected:
  int frameInputBytes() override;
  int processFrame(char* in, int inLen, char* out, int* outLen) override;
  // Called by processStream when the caller marks the last chunk, even if no whole frame was
  // pending.
  int flushTail(char* out, int* outLen) override;

 private:
  bool flushPages(char* out, int cap, int* pos);
  ogg_stream_state* ogg_ = nullptr;
  SpeexHeader* header_ = nullptr;
  SpeexBits* bits_ = nullptr;
  std::vector<char> comment_;
};

class SpeexDec : public AudioProcessBase {
 public:
  // Bytes a stream without Ogg is decoded in; its frames must be shorter.
  static constexpr int kRawWindow = 200;
  SpeexDec();
  ~SpeexDec() override;
  int init() override;
  int unInit() override;

 protected:
  void consumeInput(int n) override;
  int flushTail(char* out, int* outLen) override;
  int frameInputBytes() override;
  bool parseHeader() override;
  int findSync() override;
  // findHeader does not call findSync until this many bytes are pending.
  int headerBytes() override { return 4; }
  int processFrame(char* in, int inLen, char* out, int* outLen) override;

 private:
  bool createDecoder();
  int readHeaderPacket(const ogg_packet& op);
  int decodePacket(int p, int skip, char* out, int cap, int* pos);
  bool decodeOne(short* pcm);
  // Decodes whole frames of raw Speex from data; *used = bytes of the frames decoded.
  int decodeRaw(const char* data, int len, char* out, int cap, int* pos, int* used, bool* any);

  ogg_stream_state* ogg_ = nullptr;
  bool oggStarted_ = false;
  SpeexBits* bits_ = nullptr;
  SpeexStereoState* stereo_ = nullptr;
  SpeexCallback stereoCallback_{};
  // A second decoder of the same mode that tries raw frames before the live one decodes them.
  void* probe_ = nullptr;
  SpeexStereoState* probeStereo_ = nullptr;
  SpeexCallback probeCallback_{};
  std::int64_t prevGranule_ = 0;
  int decodedFrames_ = 0;
  int packets_ = 0;
  int bitRates_[50] = {};
  bool firstCall_ = true;
  int rawUsed_ = 0;
};

// With no header hooks overridden, findHeader succeeds at once at offset 0, so every byte of input
// counts as sound and only frameInputBytes decides where it is cut.
class AudioDenoise : public AudioProcessBase {
 public:
  AudioDenoise();
  ~AudioDenoise() override;
  int init() override;
  int unInit() override;

 protected:
  int frameInputBytes() override;
  int processFrame(char* in, int inLen, char* out, int* outLen) override;
};

class AudioSampleRateConverter : public AudioProcessBase {
 public:
  AudioSampleRateConverter();
  ~AudioSampleRateConverter() override;
  int init() override;
  int unInit() override;
  int lastError() const { return lastError_; }

 protected:
  int frameInputBytes() override;
  int processFrame(char* in, int inLen, char* out, int* outLen) override;

 private:
  int lastError_ = 0;
};

class AACEnc : public AudioProcessBase {
 public:
  AACEnc();
  ~AACEnc() override;
  int init() override;
  int unInit() override;

 protected:
  // While the size is still 0, processStream hands over no frame and the input simply stays
  // pending.
  int frameInputBytes() override { return frameBytes_; }
  int processFrame(char* in, int inLen, char* out, int* outLen) override;

 private:
  int frameBytes_ = 0;
  int aot_ = 2;
  int rateIndex_ = 0;
  // Kept as void pointers so that this header needs no FFmpeg includes; the real types must be
  // restored by a cast before use.
  void* frame_ = nullptr;   // AVFrame
  void* packet_ = nullptr;  // AVPacket
};

class AACDec : public AudioProcessBase {
 public:
  AACDec();
  ~AACDec() override;
  int init() override;
  int unInit() override;

 protected:
  int headerBytes() override { return 2; }
  int findSync() override;
  bool parseHeader() override;
  int frameInputBytes() override;
  int processFrame(char* in, int inLen, char* out, int* outLen) override;

 private:
  void* frame_ = nullptr;   // AVFrame
  void* packet_ = nullptr;  // AVPacket
};

class Mp3Enc : public AudioProcessBase {
 public:
  Mp3Enc();
  ~Mp3Enc() override;
  int init() override;
  int unInit() override;

 protected:
  int frameInputBytes() override;
  int processFrame(char* in, int inLen, char* out, int* outLen) override;
};

class Mp3Dec : public AudioProcessBase {
 public:
  Mp3Dec();
  ~Mp3Dec() override;
  int init() override;
  int unInit() override;

 protected:
  // Needed because frameInputBytes asks for more bytes than the frame itself holds; the surplus
  // has to stay pending for the next frame.
  void consumeInput(int n) override;
  int headerBytes() override { return 2; }
  int findSync() override;
  bool parseHeader() override;
  int frameInputBytes() override;
  int processFrame(char* in, int inLen, char* out, int* outLen) override;

 private:
  // Defined in the source file, which keeps the libmad headers out of every file that includes
  // this one.
  struct State;
  // Owned here and freed by unInit. The base's codec_ points to the same object and must not be
  // freed separately.
  State* st_ = nullptr;
};

class AmrEnc : public AudioProcessBase {
 public:
  AmrEnc();
  ~AmrEnc() override;
  int init() override;
  int unInit() override;

 protected:
  int frameInputBytes() override;
  int processFrame(char* in, int inLen, char* out, int* outLen) override;

 private:
  // The wide band encoder. The narrow band one lives in the base's codec_, and init creates just
  // the one that AMRType selects.
  void* wb_ = nullptr;
  // True until processFrame has put the file magic in front of the first frame's output.
  bool magicPending_ = true;
};

class AmrDec : public AudioProcessBase {
 public:
  AmrDec();
  ~AmrDec() override;
  int init() override;
  int unInit() override;

 protected:
  // Ten bytes cover the longer magic, nine bytes for wide band, plus the first table-of-contents
  // byte, from which parseHeader reads the frame size. Once the magic is gone a single byte
  // identifies a frame. The value therefore changes inside findHeader, which asks for it again
  // after each step.
  int headerBytes() override { return magicPending_ ? 10 : 1; }
  int findSync() override;
  bool parseHeader() override;
  int frameInputBytes() override;
  int processFrame(char* in, int inLen, char* out, int* outLen) override;

 private:
  // The wide band decoder. Unlike the encoder, init creates it together with the narrow band one
  // in codec_.
  void* wb_ = nullptr;
  bool magicPending_ = true;
};
