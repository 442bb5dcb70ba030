// AAC-LC through libavcodec, framed in ADTS headers of our own.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstring>

#include "audio/wavesmith/codecs.h"

namespace {

const int kAdtsRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

int adtsRateIndex(int rate) {
  for (int i = 0; i < 13; ++i) {
    if (kAdtsRates[i] == rate) return i;
  }
  return -1;
}

// 7 bytes: no CRC, MPEG-4, buffer fullness 0x7FF (variable rate), one raw data block.
void writeAdts(unsigned char* h, int aot, int rateIndex, int channels, int frameLen) {
  int profile = aot - 1;
  h[0] = 0xFF;
  h[1] = 0xF1;
  h[2] = static_cast<unsigned char>((profile << 6) | (rateIndex << 2) | ((channels >> 2) & 1));
  h[3] = static_cast<unsigned char>(((channels & 3) << 6) | ((frameLen >> 11) & 3));
  h[4] = static_cast<unsigned char>((frameLen >> 3) & 0xFF);
  h[5] = static_cast<unsigned char>(((frameLen & 7) << 5) | 0x1F);
  h[6] = 0xFC;
}

AVCodecContext* ctxOf(void* p) { return static_cast<AVCodecContext*>(p); }

}  // namespace

// ---- AACEnc ------------------------------------------------------------------------------------

AACEnc::AACEnc() = default;
AACEnc::~AACEnc() { unInit(); }

int AACEnc::init() {
  if (!checkParams()) return WS_NOT_READY;
  unInit();
  int rate = param("sampleRate");
  int channels = param("channels");
  aot_ = findParam("encodeType") ? param("encodeType") : 2;
  if (channels < 1 || channels > 6) {
    wsSay("Unsupported channels %d\n", channels);
    return WS_NOT_READY;
  }
  const AVCodec* codec = avcodec_find_encoder_by_name("aac");
  AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!ctx) {
    wsSay("Unable to open encoder\n");
    return WS_NOT_READY;
  }
  codec_ = ctx;
  if (aot_ != 2) {  // the encoder does AAC-LC only
    wsSay("Unable to set the AOT:%d\n", aot_);
    unInit();
    return WS_NOT_READY;
  }
  rateIndex_ = adtsRateIndex(rate);
  if (rateIndex_ < 0) {
    unInit();
    return WS_NOT_READY;
  }
  ctx->profile = FF_PROFILE_AAC_LOW;
  ctx->sample_rate = rate;
  ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
  ctx->bit_rate = param("bitRate");
  // Channels in the wav order: the first layout the encoder offers for this count.
  av_channel_layout_default(&ctx->ch_layout, channels);
  for (const AVChannelLayout* l = codec->ch_layouts; l && l->nb_channels; ++l) {
    if (l->nb_channels == channels) {
      av_channel_layout_copy(&ctx->ch_layout, l);
      break;
    }
  }
  if (avcodec_open2(ctx, codec, nullptr) < 0) {
    wsSay("Unable to initialize the encoder\n");
    unInit();
    return WS_NOT_READY;
  }
  AVFrame* frame = av_frame_alloc();
  frame_ = frame;
  packet_ = av_packet_alloc();
  frame->nb_samples = ctx->frame_size;
  frame->format = ctx->sample_fmt;
  frame->sample_rate = rate;
  av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
  if (!packet_ || av_frame_get_buffer(frame, 0) < 0) {
    wsSay("Unable to get the encoder info\n");
    unInit();
    return WS_NOT_READY;
  }
  frameBytes_ = channels * ctx->frame_size * 2;
  return WS_OK;
}

int AACEnc::unInit() {
  if (codec_) {
    AVCodecContext* ctx = ctxOf(codec_);
    avcodec_free_context(&ctx);
  }
  codec_ = nullptr;
  if (frame_) {
    auto* f = static_cast<AVFrame*>(frame_);
    av_frame_free(&f);
  }
  frame_ = nullptr;
  if (packet_) {
    auto* p = static_cast<AVPacket*>(packet_);
    av_packet_free(&p);
  }
  packet_ = nullptr;
  frameBytes_ = 0;
  return WS_OK;
}

int AACEnc::processFrame(char* in, int inLen, char* out, int* outLen) {
  if (!codec_ || !frame_ || !packet_) return WS_NOT_READY;
  AVCodecContext* ctx = ctxOf(codec_);
  auto* frame = static_cast<AVFrame*>(frame_);
  auto* pkt = static_cast<AVPacket*>(packet_);
  int channels = ctx->ch_layout.nb_channels;
  int samples = std::min(inLen / (2 * channels), ctx->frame_size);
  if (av_frame_make_writable(frame) < 0) return WS_ENCODE_FAILED;
  frame->nb_samples = samples;
  for (int c = 0; c < channels; ++c) {
    auto* plane = reinterpret_cast<float*>(frame->data[c]);
    for (int i = 0; i < samples; ++i) {
      std::int16_t s;
      std::memcpy(&s, in + (static_cast<std::size_t>(i) * channels + c) * 2, 2);
      plane[i] = s / 32768.0f;
    }
  }
  frame->pts = static_cast<std::int64_t>(framesProcessed_) * ctx->frame_size;
  int r = avcodec_send_frame(ctx, frame);
  if (r < 0 && r != AVERROR_EOF) {
    pending_->skip(inLen);
    wsSay("Encoding failed\n");
    return WS_ENCODE_FAILED;
  }
  int pos = 0;
  while ((r = avcodec_receive_packet(ctx, pkt)) == 0) {
    int len = 7 + pkt->size;
    if (len > 0x1FFF || pos + len > *outLen) {
      av_packet_unref(pkt);
      wsSay("OutBuf too small\n");
      return WS_OUT_TOO_SMALL;
    }
    writeAdts(reinterpret_cast<unsigned char*>(out + pos), aot_, rateIndex_, channels, len);
    std::memcpy(out + pos + 7, pkt->data, pkt->size);
    pos += len;
    av_packet_unref(pkt);
  }
  if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) {
    pending_->skip(inLen);
    wsSay("Encoding failed\n");
    return WS_ENCODE_FAILED;
  }
  *outLen = pos;
  return WS_OK;
}

// ---- AACDec ------------------------------------------------------------------------------------

AACDec::AACDec() = default;
AACDec::~AACDec() { unInit(); }

int AACDec::init() {
  unInit();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
  AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!ctx) return WS_NOT_READY;
  codec_ = ctx;
  if (avcodec_open2(ctx, codec, nullptr) < 0) {
    unInit();
    return WS_NOT_READY;
  }
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!frame_ || !packet_) {
    unInit();
    return WS_NOT_READY;
  }
  return WS_OK;
}

int AACDec::unInit() {
  if (codec_) {
    AVCodecContext* ctx = ctxOf(codec_);
    avcodec_free_context(&ctx);
  }
  codec_ = nullptr;
  if (frame_) {
    auto* f = static_cast<AVFrame*>(frame_);
    av_frame_free(&f);
  }
  frame_ = nullptr;
  if (packet_) {
    auto* p = static_cast<AVPacket*>(packet_);
    av_packet_free(&p);
  }
  packet_ = nullptr;
  return WS_OK;
}

int AACDec::findSync() {
  int n = pending_->available();
  for (int i = 0; i < n; ++i) {
    if (pending_->byteAt(i) == 0xFF) return i;
  }
  return -1;
}

bool AACDec::parseHeader() { return pending_->byteAt(0) == 0xFF && pending_->byteAt(1) >= 0xF0; }

int AACDec::frameInputBytes() {
  for (;;) {
    if (pending_->available() < 6) {
      wsSay("cacheLen < 6 , not enough data for adtsHeader");
      return -1;
    }
    int len = ((pending_->byteAt(3) & 3) << 11) | (pending_->byteAt(4) << 3) | (pending_->byteAt(5) >> 5);
    if (len >= 7) return len;
    // Shorter than its own header: not a frame. Step past it and look for the next sync.
    pending_->skip(1);
    if (!findHeader()) return -1;
  }
}

int AACDec::processFrame(char* in, int inLen, char* out, int* outLen) {
  if (!codec_ || !frame_ || !packet_) return WS_NOT_READY;
  AVCodecContext* ctx = ctxOf(codec_);
  auto* frame = static_cast<AVFrame*>(frame_);
  auto* pkt = static_cast<AVPacket*>(packet_);
  int result = WS_OK;
  if (av_new_packet(pkt, inLen) < 0) return WS_NOT_READY;
  std::memcpy(pkt->data, in, inLen);
  if (avcodec_send_packet(ctx, pkt) < 0) {
    wsSay("Fill Decode buffer failed\n");
    result = WS_STOP;
  }
  av_packet_unref(pkt);
  if (avcodec_receive_frame(ctx, frame) < 0) {
    wsSay("Decode frame failed\n");
    pending_->skip(inLen);
    *outLen = 0;
    return WS_DECODE_FAILED;
  }
  int rate = frame->sample_rate;
  int channels = frame->ch_layout.nb_channels;
  if (rate <= 0 || channels <= 0) {
    wsSay("No stream info\n");
    av_frame_unref(frame);
    *outLen = 0;
    return result;
  }
  auto* head = reinterpret_cast<unsigned char*>(in);
  int bitRate = static_cast<int>(static_cast<std::int64_t>(inLen) * 8 * rate / 1024);
  store("sampleRate", rate);
  store("channels", channels);
  store("bitsPerSample", 16);
  store("bitRate", bitRate);
  store("encodeType", (head[2] >> 6) + 1);
  if (findParam("fileSize") && bitRate / 8 != 0) {
    float d = static_cast<float>(param("fileSize")) / static_cast<float>(bitRate / 8) * 1000.0f;
    if (d >= 0 && d < 2147483648.0f) store("duration", static_cast<int>(d));
  }
  int samples = frame->nb_samples;
  int need = samples * channels * 2;
  if (need > *outLen) {
    av_frame_unref(frame);
    return WS_OUT_TOO_SMALL;
  }
  bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format));
  for (int i = 0; i < samples; ++i) {
    for (int c = 0; c < channels; ++c) {
      float v = planar ? reinterpret_cast<float*>(frame->data[c])[i]
                       : reinterpret_cast<float*>(frame->data[0])[i * channels + c];
      auto s = static_cast<std::int16_t>(std::clamp(v * 32768.0f, -32768.0f, 32767.0f));
      std::memcpy(out + (static_cast<std::size_t>(i) * channels + c) * 2, &s, 2);
    }
  }
  av_frame_unref(frame);
  *outLen = need;
  return result;
}
