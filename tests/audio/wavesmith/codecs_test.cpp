// AMR, AAC and MP3 instances: encoder output read back by the decoders, and hand-made frames
// for the header paths.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include "audio/wavesmith/codecs.h"

namespace fs = std::filesystem;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Interleaved 16-bit tone, a different pitch on each channel.
std::string Tone(int rate, int channels, int samplesPerChannel) {
  std::string s;
  for (int i = 0; i < samplesPerChannel; ++i) {
    for (int c = 0; c < channels; ++c) {
      // Channel c gets 300 + 150 * c Hz, so channel 0 is at 300 Hz and channel 5 at 1050 Hz. The
      // peak of 8000 gives an RMS near 5657, well above the 1000 that the round-trip tests ask
      // for.
      auto v = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * (300 + 150 * c) * i / rate));
      s.append(reinterpret_cast<const char*>(&v), 2);
    }
  }
  return s;
}

// Runs data through an instance in chunks, collecting the output; the last call says last.
std::string Feed(AudioProcessBase& p, const std::string& data, int chunk, int* lastResult = nullptr) {
  std::string all;
  std::vector<char> out(AudioProcessBase::kWorkBytes);
  std::size_t pos = 0;
  // A do-while makes one call even for empty data: 0 + 0 >= 0 holds, so that single call already
  // carries the last flag.
  do {
    int n = static_cast<int>(std::min<std::size_t>(chunk, data.size() - pos));
    // outLen goes in as the room in the buffer and comes back as the bytes written, so it has to
    // be set again before every call.
    int outLen = static_cast<int>(out.size());
    int r = p.processStream(const_cast<char*>(data.data() + pos), n, out.data(), outLen, pos + n >= data.size());
    if (lastResult) *lastResult = r;
    all.append(out.data(), outLen);
    // The position moves on whatever the call returned, and lastResult is overwritten each time,
    // so after the loop it holds the result of the final chunk.
    pos += n;
  } while (pos < data.size());
  return all;
}

// Root mean square over all 16-bit samples, channels mixed together. Empty input gives 0 instead
// of dividing by zero, so a check for a minimum level fails plainly when a decoder produced
// nothing.
double Rms(const std::string& pcm) {
  double sum = 0;
  std::size_t n = pcm.size() / 2;
  for (std::size_t i = 0; i < n; ++i) {
    std::int16_t v;
    std::memcpy(&v, pcm.data() + 2 * i, 2);
    sum += double(v) * v;
  }
  return n ? std::sqrt(sum / n) : 0;
}

// ---- AMR ---------------------------------------------------------------------------------------

TEST(AmrTest, EncoderPicksModeAndWritesTheMagicOnce) {
  // 6000 lies between the narrow-band rates 5900 and 6700 and must land on mode 2, which is 5900,
  // without a message. 24000 is above the highest wide-band rate, so it becomes mode 8 at 23850
  // and the encoder says so on stderr.
  struct Case {
    int type, rate, bitRate, mode;
    const char* magic;
    const char* stderrText;
  } cases[] = {{0, 8000, 12200, 7, "#!AMR\n", ""},
               {0, 8000, 6000, 2, "#!AMR\n", ""},
               {1, 16000, 24000, 8, "#!AMR-WB\n", "Using bitrate 23850\n"},
               {1, 16000, 12650, 2, "#!AMR-WB\n", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bitRate);
    AmrEnc enc;
    enc.setParam("AMRType", c.type);
    enc.setParam("sampleRate", c.rate);
    enc.setParam("channels", 1);
    enc.setParam("bitRate", c.bitRate);
    // Capturing starts before init because the bit-rate message is written there. An empty
    // expected text therefore also proves that init stayed quiet.
    CaptureStderr();
    ASSERT_EQ(0, enc.init());
    EXPECT_EQ(c.stderrText, GetCapturedStderr());
    EXPECT_EQ(c.mode, enc.getParam("mode"));
    // A fifth of a second is ten frames of 20 ms. The 1000-byte chunks match neither the 320-byte
    // narrow-band nor the 640-byte wide-band frame, so the encoder has to carry a partial frame
    // from call to call.
    std::string out = Feed(enc, Tone(c.rate, 1, c.rate / 5), 1000);  // 10 frames
    std::string magic = c.magic;
    EXPECT_EQ(magic, out.substr(0, magic.size()));
    // Searching from index 1 steps over the magic at the start. "#!AMR" is also the beginning of
    // the wide-band magic, so one pattern covers both types.
    EXPECT_EQ(std::string::npos, out.find("#!AMR", 1));
  }
}

TEST(AmrTest, NarrowBandFramesDecodeTo320BytesEach) {
  AmrEnc enc;
  enc.setParam("AMRType", 0);
  enc.setParam("sampleRate", 8000);
  enc.setParam("channels", 1);
  enc.setParam("bitRate", 12200);
  ASSERT_EQ(0, enc.init());
  std::string amr = Feed(enc, Tone(8000, 1, 160 * 20), 700);
  // 6 bytes of magic, then 20 frames of 32 bytes: one type byte and 31 bytes that hold the 244
  // speech bits of mode 7.
  ASSERT_EQ(6u + 20 * 32, amr.size());
  // The frame type sits in bits 3 to 6 of the byte that opens each frame. For mode 7 that byte is
  // 0x3C, and (0x3C >> 3) & 15 gives 7.
  for (int f = 0; f < 20; ++f) EXPECT_EQ(7, (static_cast<unsigned char>(amr[6 + 32 * f]) >> 3) & 15);

  AmrDec dec;
  ASSERT_EQ(0, dec.init());
  // Chunks of 45 bytes against frames of 32 make most frames straddle two calls, so the decoder
  // has to join the pieces.
  std::string pcm = Feed(dec, amr, 45);
  // frameSize counts the speech bytes without the type byte, hence 31 and not 32.
  EXPECT_EQ(31, dec.getParam("frameSize"));
  EXPECT_EQ(0, dec.getParam("AMRType"));
  EXPECT_EQ(8000, dec.getParam("sampleRate"));
  EXPECT_EQ(20u * 320, pcm.size());
  // The first five frames, 100 ms, are left out so that the codec's start-up does not pull the
  // measured level down.
  EXPECT_GT(Rms(pcm.substr(320 * 5)), 1000);  // the tone comes back
}

TEST(AmrTest, WideBandRoundTrip) {
  AmrEnc enc;
  enc.setParam("AMRType", 1);
  enc.setParam("sampleRate", 16000);
  enc.setParam("channels", 1);
  enc.setParam("bitRate", 23850);
  ASSERT_EQ(0, enc.init());
  // An odd chunk size splits samples as well as frames: 999 bytes end in the middle of a 16-bit
  // value.
  std::string amr = Feed(enc, Tone(16000, 1, 320 * 10), 999);
  AmrDec dec;
  ASSERT_EQ(0, dec.init());
  std::string pcm = Feed(dec, "garbage" + amr, 100);  // bytes before the magic are skipped
  EXPECT_EQ(1, dec.getParam("AMRType"));
  // A wide-band frame is 20 ms at 16000 Hz, so 320 samples or 640 bytes.
  EXPECT_EQ(10u * 640, pcm.size());
}

TEST(AmrTest, UnknownAmrTypeIsRefusedAndNeverEncodes) {
  AmrEnc enc;
  enc.setParam("AMRType", 2);
  enc.setParam("sampleRate", 16000);
  enc.setParam("channels", 1);
  enc.setParam("bitRate", 12200);
  CaptureStdout();
  EXPECT_EQ(1, enc.init());
  EXPECT_NE(std::string::npos, GetCapturedStdout().find("AMRType 2"));
  std::string pcm = Tone(16000, 1, 320 * 3);
  std::vector<char> out(AudioProcessBase::kWorkBytes);
  int outLen = static_cast<int>(out.size());
  // Three whole frames are offered, so the missing output cannot come from too little input. After
  // a refused init the call must return 1 and bring outLen down from the buffer size to 0.
  EXPECT_EQ(1, enc.processStream(pcm.data(), static_cast<int>(pcm.size()), out.data(), outLen, false));
  EXPECT_EQ(0, outLen);

  // Here the type is valid and the rate does not fit it: narrow band accepts 8000 Hz. The whole
  // printed text is compared, so any change of wording in the encoder shows up here.
  AmrEnc wrongRate;
  wrongRate.setParam("AMRType", 0);
  wrongRate.setParam("sampleRate", 16000);
  wrongRate.setParam("channels", 1);
  wrongRate.setParam("bitRate", 12200);
  CaptureStdout();
  EXPECT_EQ(1, wrongRate.init());
  EXPECT_EQ("sampleRate must be 8000 and channles must 1 under nb mode", GetCapturedStdout());
}

// ---- AAC ---------------------------------------------------------------------------------------

TEST(AacTest, EncoderRefusesWhatItCannotMake) {
  // Each case breaks one setting. The channel cases keep object type 2, and the type case keeps 2
  // channels, so the message tells which check refused.
  struct Case {
    int channels, type;
    const char* message;
  } cases[] = {{7, 2, "Unsupported channels 7\n"}, {0, 2, "Unsupported channels 0\n"}, {2, 5, "Unable to set the AOT:5\n"}};
  for (const auto& c : cases) {
    AACEnc enc;
    enc.setParam("sampleRate", 44100);
    enc.setParam("channels", c.channels);
    enc.setParam("bitRate", 128000);
    enc.setParam("encodeType", c.type);
    CaptureStdout();
    EXPECT_EQ(1, enc.init());
    EXPECT_EQ(c.message, GetCapturedStdout());
  }
}

TEST(AacTest, RoundTripsThroughAdtsFrames) {
  // encodeType is left unset, so the LC profile checked below is also the encoder's default. The
  // bit rate grows with the channel count to give each channel 64000.
  for (int channels : {1, 2, 6}) {
    SCOPED_TRACE(channels);
    AACEnc enc;
    enc.setParam("sampleRate", 44100);
    enc.setParam("channels", channels);
    enc.setParam("bitRate", 64000 * channels);
    ASSERT_EQ(0, enc.init());
    // An AAC frame here covers 1024 samples per channel, so this is 20 frames of input. For stereo
    // that is 4096 bytes each, which 3000-byte chunks never line up with.
    std::string pcm = Tone(44100, channels, 1024 * 20);
    std::string adts = Feed(enc, pcm, 3000);
    ASSERT_GT(adts.size(), 7u);
    // Every frame: our 7-byte header, LC, 44100 Hz, the channel count, its own length.
    std::size_t pos = 0;
    int frames = 0;
    while (pos < adts.size()) {
      auto* h = reinterpret_cast<const unsigned char*>(adts.data() + pos);
      // The first 12 bits are the sync word. The 1 that ends the second byte means no checksum
      // follows, which is why the header is 7 bytes long. These are ASSERTs because a length read
      // after lost sync would be meaningless.
      ASSERT_EQ(0xFF, h[0]);
      ASSERT_EQ(0xF1, h[1]);
      EXPECT_EQ(1, h[2] >> 6);           // profile = AOT 2 - 1
      EXPECT_EQ(4, (h[2] >> 2) & 15);    // 44100
      // The channel count is split over two bytes, its top bit in h[2] and the lower two in h[3].
      // For 6, binary 110, h[2] ends in 1 and h[3] starts with 10.
      EXPECT_EQ(channels, ((h[2] & 1) << 2) | (h[3] >> 6));
      // Buffer fullness, 11 bits over two bytes. All ones is the ADTS mark for a variable-rate
      // stream.
      EXPECT_EQ(0x7FF, ((h[5] & 0x1F) << 6) | (h[6] >> 2));
      // The 13-bit length is spread as 2, 8 and 3 bits over three bytes, and it counts the header
      // too.
      int len = ((h[3] & 3) << 11) | (h[4] << 3) | (h[5] >> 5);
      // Besides checking the encoder, this keeps the walk finite: a length of 0 would leave pos
      // where it is.
      ASSERT_GE(len, 7);
      pos += len;
      ++frames;
    }
    // The lengths must add up exactly to the stream, so nothing lies between the frames or after
    // the last one.
    EXPECT_EQ(adts.size(), pos);

    AACDec dec;
    ASSERT_EQ(0, dec.init());
    CaptureStdout();
    std::string back = Feed(dec, adts, 777);
    GetCapturedStdout();
    // Every frame found in the walk must come back as PCM, including the final one. For stereo
    // that is 1024 * 2 * 2 = 4096 bytes per frame.
    EXPECT_EQ(static_cast<std::size_t>(frames) * 1024 * channels * 2, back.size());
    EXPECT_EQ(44100, dec.getParam("sampleRate"));
    EXPECT_EQ(channels, dec.getParam("channels"));
    EXPECT_EQ(2, dec.getParam("encodeType"));
    EXPECT_EQ(16, dec.getParam("bitsPerSample"));
    EXPECT_GT(dec.getParam("bitRate"), 0);
    // The second half is measured, away from the quiet start that the encoder's delay causes.
    EXPECT_GT(Rms(back.substr(back.size() / 2)), 1000);
  }
}

// The using-declaration makes the inherited member public here, so the test can read the length
// the decoder took from a header.
struct AacDecProbe : AACDec {
  using AACDec::frameInputBytes;
};

TEST(AacTest, LongAdtsFrameLengthIsReadWhole) {
  AacDecProbe dec;
  ASSERT_EQ(0, dec.init());
  // 0x50 and 0x80 stand for LC, 44100 Hz and 2 channels. The length bits are still zero and are
  // filled in below.
  unsigned char h[7] = {0xFF, 0xF1, 0x50, 0x80, 0, 0, 0xFC};
  int len = 2300;
  // 2300 is 1 * 2048 + 31 * 8 + 4, so h[3] becomes 0x81, h[4] 0x1F and h[5] 0x9F. A decoder that
  // dropped the top two bits would read 252.
  h[3] = static_cast<unsigned char>((h[3] & 0xFC) | (len >> 11));
  h[4] = static_cast<unsigned char>((len >> 3) & 0xFF);
  h[5] = static_cast<unsigned char>(((len & 7) << 5) | 0x1F);
  std::vector<char> out(AudioProcessBase::kWorkBytes);
  int outLen = static_cast<int>(out.size());
  EXPECT_EQ(0, dec.processStream(reinterpret_cast<char*>(h), 7, out.data(), outLen, false));
  // The header alone has arrived, so the 7 bytes stay pending until the rest of the frame comes.
  EXPECT_EQ(7, dec.pendingBytes());
  EXPECT_EQ(2300, dec.frameInputBytes());

  // A length shorter than the header is no frame: the decoder moves on instead of waiting.
  AacDecProbe bad;
  ASSERT_EQ(0, bad.init());
  // The length bits of this header are all zero, so it announces a frame of 0 bytes. The trailing
  // 1 to 5 hold no sync word, so all 12 bytes can be dropped.
  unsigned char junk[12] = {0xFF, 0xF1, 0x50, 0x80, 0x00, 0x1F, 0xFC, 1, 2, 3, 4, 5};
  outLen = static_cast<int>(out.size());
  CaptureStdout();
  EXPECT_EQ(0, bad.processStream(reinterpret_cast<char*>(junk), 12, out.data(), outLen, false));
  GetCapturedStdout();
  EXPECT_EQ(0, bad.pendingBytes());
}

// ---- MP3 ---------------------------------------------------------------------------------------

// A silent MPEG-1 Layer III frame, 44100 Hz stereo, 128 kbit/s, 417 bytes.
std::string SilentFrame() {
  // 144 * 128000 / 44100 is 417.96, cut to 417 because the padding bit is clear. The zeros after
  // the 4-byte header serve as side information and data, and decode to silence.
  std::string f(417, '\0');
  f[0] = '\xFF';
  f[1] = '\xFB';
  f[2] = '\x90';
  f[3] = '\x00';
  return f;
}

// Writes the highest byte first: 1000 becomes 00 00 03 E8. The string must already reach to at +
// 3, because nothing is appended.
void PutBe32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

TEST(Mp3Test, LameStreamGivesItsBitRateAndDurationAfterFiftyFrames) {
  Mp3Enc enc;
  enc.setParam("sampleRate", 44100);
  enc.setParam("channels", 2);
  enc.setParam("bitRate", 128);  // LAME counts kilobits
  ASSERT_EQ(0, enc.init());
  std::string mp3 = Feed(enc, Tone(44100, 2, 1152 * 70), 5000);
  // Makes sure clearly more than fifty frames reach the decoder, as the bit rate and duration
  // checks below depend on that many.
  ASSERT_GT(mp3.size(), 417u * 55);

  Mp3Dec dec;
  ASSERT_EQ(0, dec.init());
  // The duration follows from this value and not from the bytes fed: 1280000 * 8 / 128000 is 80
  // seconds, the 80000 ms expected below.
  dec.setParam("fileSize", 1280000);
  CaptureStdout();
  std::string pcm = Feed(dec, mp3, 1500);
  GetCapturedStdout();
  EXPECT_EQ(128000, dec.getParam("bitRate"));
  EXPECT_EQ(80000, dec.getParam("duration"));
  EXPECT_GT(pcm.size(), 1152u * 4 * 55);
  EXPECT_EQ(0u, pcm.size() % (1152 * 4));
  EXPECT_GT(Rms(pcm.substr(pcm.size() / 2)), 1000);  // the tone comes back
}

TEST(Mp3Test, XingOrVbriFrameCountGivesTheDuration) {
  struct Case {
    const char* tag;
    // The tag follows the 4-byte header and 32 bytes of stereo side information, so it is at 36. A
    // Xing count comes after the tag and 4 flag bytes, at 44. A VBRI count comes 14 bytes after
    // the tag starts, at 50.
    std::size_t at, countAt;
  } cases[] = {{"Xing", 36, 44}, {"Info", 36, 44}, {"xInG", 36, 44}, {"VBRI", 36, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    std::string first = SilentFrame();
    std::memcpy(first.data() + c.at, c.tag, 4);
    // The flags are a big-endian number, so their lowest bit is in the fourth flag byte, at offset
    // 43.
    if (std::string(c.tag) != "VBRI") first[c.at + 7] = 1;  // frames field present
    PutBe32(first, c.countAt, 1000);
    Mp3Dec dec;
    ASSERT_EQ(0, dec.init());
    std::string pcm = Feed(dec, first + SilentFrame(), 2000);
    EXPECT_EQ(26000, dec.getParam("duration"));  // 1000 frames of 26 whole milliseconds
    // Two frames go in and one comes out, because the final frame has no guard bytes behind it.
    EXPECT_EQ(1152u * 4, pcm.size());
  }
  // Without the flag bit the Xing count is not read.
  std::string first = SilentFrame();
  // The four flag bytes at 40 stay zero here. The parameter must then be absent, not present with
  // the value 0.
  std::memcpy(first.data() + 36, "Xing", 4);
  PutBe32(first, 44, 1000);
  Mp3Dec dec;
  ASSERT_EQ(0, dec.init());
  Feed(dec, first + SilentFrame(), 2000);
  EXPECT_FALSE(dec.findParam("duration"));
}

TEST(Mp3Test, FileWithADamagedFrameKeepsEveryGoodFrame) {
  // Frame 3 fails to decode (a Layer III frame whose data points back before the stream).
  std::string damaged = SilentFrame();
  // The side information opens with a 9-bit distance back to the frame's data. Setting all nine
  // bits makes it 511 bytes.
  damaged[4] = '\xFF';
  damaged[5] = '\xFF';
  std::string stream;
  for (int i = 0; i < 40; ++i) stream += (i == 3 ? damaged : SilentFrame());
  fs::path dir = fs::temp_directory_path() / ("wavesmith_mp3_" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before processFile opens it.
  std::ofstream((dir / "in.mp3").string(), std::ios::binary) << stream;
  Mp3Dec dec;
  ASSERT_EQ(0, dec.init());
  CaptureStdout();
  EXPECT_EQ(0, dec.processFile((dir / "in.mp3").string(), (dir / "out.pcm").string()));
  GetCapturedStdout();
  // Every frame but the damaged one and the last (no guard bytes after it) comes out.
  EXPECT_EQ(38u * 1152 * 4, fs::file_size(dir / "out.pcm"));
  fs::remove_all(dir);
}

TEST(Mp3Test, HeaderLibmadRejectsIsSkippedInTheSameCall) {
  std::string bad = SilentFrame();
  bad[2] = '\xF0';  // bit-rate index 15: no such rate
  // The 40 bytes end long before the 417 of a full frame, so the decoder has to search for the
  // next sync word instead of jumping by a frame length.
  std::string stream = bad.substr(0, 40) + SilentFrame() + SilentFrame() + SilentFrame();
  Mp3Dec dec;
  ASSERT_EQ(0, dec.init());
  std::vector<char> out(AudioProcessBase::kWorkBytes);
  int outLen = static_cast<int>(out.size());
  CaptureStdout();
  int r = dec.processStream(stream.data(), static_cast<int>(stream.size()), out.data(), outLen, false);
  GetCapturedStdout();
  EXPECT_EQ(0, r);
  EXPECT_EQ(2 * 1152 * 4, outLen);  // the frames that have their guard bytes behind them
}

}  // namespace
