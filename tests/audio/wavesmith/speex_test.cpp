// Speex: the Ogg Speex stream the scoring service receives, decoding it back, and Speex
// without Ogg.
#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <speex/speex.h>
#include <speex/speex_header.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/wavesmith/codecs.h"
#include "audio/wavesmith/wavesmith.h"

namespace fs = std::filesystem;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// A 16 kHz mono 16-bit signal: a 440 Hz tone under a slow sweep.
std::string Tone(int bytes) {
  std::string s;
  for (int i = 0; i < bytes / 2; ++i) {
    double t = i / 16000.0;
    // The two amplitudes add up to at most 12000, so the cast to 16 bits cannot overflow.
    auto v = static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * 440 * t) + 3000 * std::sin(2 * M_PI * (200 + 50 * t) * t));
    s.append(reinterpret_cast<const char*>(&v), 2);
  }
  // An odd request gets one zero byte, so the result is exactly as long as asked.
  if (bytes % 2) s.push_back(0);
  return s;
}

// One Ogg page as raw bytes. The accessors read fixed header offsets and copy the numbers as they
// are, which matches Ogg's little-endian fields on a little-endian machine.
struct Page {
  std::string bytes;
  int headerLen = 0;
  std::string body() const { return bytes.substr(headerLen); }
  unsigned char flags() const { return static_cast<unsigned char>(bytes[5]); }
  std::int64_t granule() const {
    std::int64_t g;
    std::memcpy(&g, bytes.data() + 6, 8);
    return g;
  }
  // The tests use it for the serial number at 14, the sequence number at 18 and the checksum at
  // 22.
  std::uint32_t u32(int at) const {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  }
};

// Splits an Ogg stream into its pages; fails the test on anything that is not a page.
std::vector<Page> Pages(const std::string& s) {
  std::vector<Page> pages;
  std::size_t pos = 0;
  while (pos < s.size()) {
    // EXPECT is used because ASSERT cannot return from a function with a result. After a mismatch
    // the loop goes on, and still ends since each round moves at least 27 bytes or breaks.
    EXPECT_EQ("OggS", s.substr(pos, 4)) << "at " << pos;
    // 27 bytes is the fixed part of a page header. With less left, reading the segment count would
    // run past the string.
    if (s.size() - pos < 27) break;
    int segs = static_cast<unsigned char>(s[pos + 26]);
    int body = 0;
    // The body length is the sum of the segment table. An 80-byte packet takes one entry of 80, so
    // its header is 28 bytes and its page 108.
    for (int i = 0; i < segs; ++i) body += static_cast<unsigned char>(s[pos + 27 + i]);
    Page p;
    p.headerLen = 27 + segs;
    p.bytes = s.substr(pos, p.headerLen + body);
    pages.push_back(p);
    pos += p.bytes.size();
  }
  return pages;
}

// The checksum libogg computes for the page.
std::uint32_t OggCrc(const Page& p) {
  // ogg_page_checksum_set writes its result into the header, so it works on a copy and the page
  // under test keeps its own checksum. The old value does not matter, as libogg clears the field
  // before computing.
  std::string copy = p.bytes;
  ogg_page og;
  og.header = reinterpret_cast<unsigned char*>(copy.data());
  og.header_len = p.headerLen;
  og.body = reinterpret_cast<unsigned char*>(copy.data()) + p.headerLen;
  og.body_len = static_cast<long>(copy.size()) - p.headerLen;
  ogg_page_checksum_set(&og);
  std::uint32_t v;
  std::memcpy(&v, copy.data() + 22, 4);
  return v;
}

// Asking the library, instead of writing a number here, keeps the expected values right for
// whichever Speex build is linked.
int LibraryLookahead() {
  void* enc = speex_encoder_init(speex_lib_get_mode(SPEEX_MODEID_WB));
  int la = 0;
  speex_encoder_ctl(enc, SPEEX_GET_LOOKAHEAD, &la);
  speex_encoder_destroy(enc);
  return la;
}

int DecoderLookahead() {
  void* dec = speex_decoder_init(speex_lib_get_mode(SPEEX_MODEID_WB));
  int la = 0;
  speex_decoder_ctl(dec, SPEEX_GET_LOOKAHEAD, &la);
  speex_decoder_destroy(dec);
  return la;
}

// Samples the decoder leaves out of the first audio frame: the granule positions give the
// encoder's delay, and the decoder's own look-ahead comes on top.
int SkippedSamples() { return LibraryLookahead() + DecoderLookahead(); }

class SpeexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's files.
    dir_ = fs::temp_directory_path() / ("wavesmith_speex_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) { return (dir_ / name).string(); }

  // The client's sequence: a wav file to an Ogg Speex file.
  std::string EncodeFile(const std::string& input) {
    // The input is written as given, with no wav header added, since the encoder treats every byte
    // of the file as sample data. The temporary closes the file before the encoder opens it.
    std::ofstream(Path("in.wav"), std::ios::binary) << input;
    Wavesmith ws;
    int id = ws.createInstance(SPEEX_ENC);
    ws.setParam(id, "sampleRate", 16000);
    ws.setParam(id, "channels", 1);
    ws.setParam(id, "bitRate", 32000);
    ws.setParam(id, "vbr", 0);
    ws.setParam(id, "withOgg", 1);
    EXPECT_EQ(0, ws.init(id));
    EXPECT_EQ(0, ws.setProgressCb(id, nullptr, nullptr));
    EXPECT_EQ(0, ws.procssFile(id, Path("in.wav"), Path("out.ogg")));
    // Has to be read while the instance still exists. The tests need the value for the granule
    // positions after the instance is gone.
    EXPECT_TRUE(ws.getParam(id, "lookahead", lookahead_) == 0);
    ws.unInit(id);
    ws.destroyInstance(id);
    std::ifstream in(Path("out.ogg"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Decodes a whole stream in chunks of `chunk` bytes.
  std::string Decode(AudioProcessBase& dec, const std::string& data, int chunk, int* result = nullptr) {
    std::string pcm;
    std::vector<char> out(AudioProcessBase::kWorkBytes);
    // The extra pos == 0 gives empty data one call, which is then also the last one.
    for (std::size_t pos = 0; pos < data.size() || pos == 0; pos += chunk) {
      int n = static_cast<int>(std::min<std::size_t>(chunk, data.size() - pos));
      int outLen = static_cast<int>(out.size());
      bool last = pos + n >= data.size();
      int r = dec.processStream(const_cast<char*>(data.data() + pos), n, out.data(), outLen, last);
      // Unlike a plain assignment, this keeps the latest non-zero result, so a later successful
      // call does not hide an error.
      if (result && r) *result = r;
      pcm.append(out.data(), outLen);
      if (last) break;
    }
    return pcm;
  }

  fs::path dir_;
  // -1 means not read yet and cannot be mistaken for a real look-ahead.
  int lookahead_ = -1;
};

TEST_F(SpeexTest, ClientEncodingIsTheOggSpeexStreamTheServiceReads) {
  // 6444 bytes are ten frames of 640 plus 44 left over.
  std::string wav = Tone(6444);
  std::string ogg = EncodeFile(wav);
  std::vector<Page> pages = Pages(ogg);
  ASSERT_EQ(12u, pages.size());  // header, comment, 10 frames; the last 44 bytes not encoded
  ASSERT_EQ(LibraryLookahead(), lookahead_);

  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(i, pages[i].u32(18));                 // sequence number
    EXPECT_EQ(pages[0].u32(14), pages[i].u32(14));  // one serial
    EXPECT_EQ(OggCrc(pages[i]), pages[i].u32(22));
    EXPECT_EQ(i == 0 ? 0x02 : 0x00, pages[i].flags());  // BOS on the first page only, never EOS
    EXPECT_EQ(1, static_cast<unsigned char>(pages[i].bytes[26]) >= 1);
    if (i >= 2) {
      // Page 2 carries the first audio frame. The position counts the samples finished so far less
      // the encoder's delay: page 2 has 320 - lookahead_ and page 11 has 3200 - lookahead_.
      EXPECT_EQ(static_cast<std::int64_t>(320 * (i - 1) - lookahead_), pages[i].granule());
    } else {
      EXPECT_EQ(0, pages[i].granule());
    }
  }

  std::string head = pages[0].body();
  ASSERT_EQ(80u, head.size());
  SpeexHeader* h = speex_packet_to_header(head.data(), static_cast<int>(head.size()));
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(16000, h->rate);
  // Speex mode 1 is wide band, the mode for 16000 Hz.
  EXPECT_EQ(1, h->mode);
  EXPECT_EQ(1, h->nb_channels);
  EXPECT_EQ(0, h->vbr);
  EXPECT_EQ(1, h->frames_per_packet);
  speex_header_free(h);

  const char* version = nullptr;
  // The comment packet names the library version, so the expected text is built from the linked
  // library.
  speex_lib_ctl(SPEEX_LIB_GET_VERSION_STRING, &version);
  std::string text = std::string("Encoded with Speex ") + version;
  std::string comment;
  std::uint32_t len = static_cast<std::uint32_t>(text.size()), zero = 0;
  // The packet is a 4-byte text length, the text, and a 4-byte count of user comments, here zero.
  comment.append(reinterpret_cast<char*>(&len), 4).append(text).append(reinterpret_cast<char*>(&zero), 4);
  EXPECT_EQ(comment, pages[1].body());

  // Each audio page carries the frame the encoder makes from the next 640 input bytes,
  // wav header included: encode them with the library directly and compare.
  void* enc = speex_encoder_init(speex_lib_get_mode(SPEEX_MODEID_WB));
  // Only rate and bit rate are set on the reference encoder. Any further setting that changes the
  // frames made by SpeexEnc would break the comparison below.
  int rate = 16000, bitRate = 32000;
  speex_encoder_ctl(enc, SPEEX_SET_SAMPLING_RATE, &rate);
  speex_encoder_ctl(enc, SPEEX_SET_BITRATE, &bitRate);
  SpeexBits bits;
  speex_bits_init(&bits);
  // One encoder handles all ten frames in order, because each frame depends on the state left by
  // the ones before it.
  for (int f = 0; f < 10; ++f) {
    std::vector<spx_int16_t> pcm(320);
    std::memcpy(pcm.data(), wav.data() + f * 640, 640);
    speex_encode_int(enc, pcm.data(), &bits);
    char frame[400];
    int n = speex_bits_write(&bits, frame, sizeof frame);
    // Without the reset the next frame would be added behind this one and the write would return
    // both.
    speex_bits_reset(&bits);
    EXPECT_EQ(std::string(frame, n), pages[2 + f].body()) << f;
  }
  speex_bits_destroy(&bits);
  speex_encoder_destroy(enc);
}

TEST_F(SpeexTest, EncoderRefusesRatesItHasNoModeFor) {
  struct Case {
    int rate;
    const char* message;
  } cases[] = {{48001, "sampleRate too high ,try down-sampling"}, {5999, "sampleRate too low"}};
  for (const auto& c : cases) {
    SpeexEnc enc;
    enc.setParam("sampleRate", c.rate);
    enc.setParam("channels", 1);
    enc.setParam("withOgg", 1);
    CaptureStdout();
    EXPECT_EQ(1, enc.init());
    EXPECT_NE(std::string::npos, GetCapturedStdout().find(c.message));
  }
  // With the channel count missing, init must stop at that check. The full comparison shows that
  // nothing else is printed.
  SpeexEnc enc;
  enc.setParam("sampleRate", 16000);
  CaptureStdout();
  EXPECT_EQ(1, enc.init());
  EXPECT_EQ("you must setParam channels", GetCapturedStdout());
}

TEST_F(SpeexTest, DecoderReadsTheOggStreamBackSkippingTheEncoderDelay) {
  std::string ogg = EncodeFile(Tone(640 * 60));
  SpeexDec dec;
  dec.setParam("withOgg", 1);
  ASSERT_EQ(0, dec.init());
  CaptureStdout();
  // 333-byte chunks cut pages at changing places, so the decoder has to hold partial pages between
  // calls.
  std::string pcm = Decode(dec, ogg, 333);
  std::string said = GetCapturedStdout();
  std::size_t first = said.find("this is a comment packet\n");
  EXPECT_NE(std::string::npos, first);
  // A second search from just behind the first hit shows that audio packets are not taken for
  // comments.
  EXPECT_EQ(std::string::npos, said.find("this is a comment packet\n", first + 1));
  // Sixty frames of 640 bytes, less the skipped samples at 2 bytes each. The skip is taken once,
  // at the start of the stream.
  EXPECT_EQ(60u * 640 - SkippedSamples() * 2u, pcm.size());
  EXPECT_EQ(16000, dec.getParam("sampleRate"));
  // The parameter holds the decoder's own look-ahead, not the sum that is skipped.
  EXPECT_EQ(DecoderLookahead(), dec.getParam("lookahead"));
  EXPECT_TRUE(dec.findParam("bitRate"));
  // A range is checked because the library picks one of its own rates, which may lie below the
  // 32000 requested.
  EXPECT_GT(dec.getParam("bitRate"), 20000);
  EXPECT_LE(dec.getParam("bitRate"), 32000);
}

TEST_F(SpeexTest, PacketsAfterACorruptOneStillDecode) {
  std::string ogg = EncodeFile(Tone(640 * 12));
  std::vector<Page> pages = Pages(ogg);
  ASSERT_EQ(14u, pages.size());
  // Page 5 carries an invalid narrowband mode; the checksum is made right so the page is read.
  Page& bad = pages[5];
  // 0x60 is binary 0110 0000: a 0 for narrow band, then 1100, mode 12, which Speex does not
  // define. The reference changes the page inside the vector, so the loop below picks it up.
  bad.bytes[bad.headerLen] = 0x60;
  std::uint32_t crc = OggCrc(bad);
  // With the old checksum libogg would drop the page, and the Speex decoder would never meet the
  // bad mode.
  std::memcpy(bad.bytes.data() + 22, &crc, 4);
  std::string damaged;
  for (const auto& p : pages) damaged += p.bytes;

  SpeexDec dec;
  dec.setParam("withOgg", 1);
  ASSERT_EQ(0, dec.init());
  CaptureStdout();
  std::string pcm = Decode(dec, damaged, 1000);
  std::string said = GetCapturedStdout();
  EXPECT_NE(std::string::npos, said.find("Decoding error: corrupted stream?\n"));
  EXPECT_EQ(11u * 640 - SkippedSamples() * 2u, pcm.size());  // only the damaged frame is missing
}

TEST_F(SpeexTest, DamagedPageIsDroppedAndTheRestDecodes) {
  std::string ogg = EncodeFile(Tone(640 * 12));
  std::vector<Page> pages = Pages(ogg);
  // Page 6 holds the fifth audio frame. XOR with a non-zero value always changes the byte, and
  // since the checksum is left alone, libogg rejects the page before Speex sees it.
  pages[6].bytes[pages[6].headerLen + 3] ^= 0x55;  // checksum now wrong
  std::string damaged;
  for (const auto& p : pages) damaged += p.bytes;
  SpeexDec dec;
  dec.setParam("withOgg", 1);
  ASSERT_EQ(0, dec.init());
  CaptureStdout();
  std::string pcm = Decode(dec, damaged, 512);
  GetCapturedStdout();
  // One frame of the twelve is missing and no samples are put in its place, so the output is 640
  // bytes shorter.
  EXPECT_EQ(11u * 640 - SkippedSamples() * 2u, pcm.size());
}

TEST_F(SpeexTest, RawStreamDecodesEveryFrameOnceWhateverTheChunking) {
  const int frames = 40;
  std::string tone = Tone(640 * frames);
  SpeexEnc enc;
  enc.setParam("sampleRate", 16000);
  enc.setParam("channels", 1);
  enc.setParam("bitRate", 32000);
  // withOgg is not set, so the output is bare Speex frames one after another, with no headers and
  // no lengths between them.
  ASSERT_EQ(0, enc.init());
  std::vector<char> out(AudioProcessBase::kWorkBytes);
  int outLen = static_cast<int>(out.size());
  ASSERT_EQ(0, enc.processStream(tone.data(), static_cast<int>(tone.size()), out.data(), outLen, true));
  std::string raw(out.data(), outLen);

  // The reference: the library decoding the frames one by one.
  std::string reference;
  {
    void* dec = speex_decoder_init(speex_lib_get_mode(SPEEX_MODEID_WB));
    SpeexBits bits;
    speex_bits_init(&bits);
    speex_bits_read_from(&bits, raw.data(), static_cast<int>(raw.size()));
    for (int f = 0; f < frames; ++f) {
      spx_int16_t pcm[320];
      ASSERT_EQ(0, speex_decode_int(dec, &bits, pcm));
      // Every frame starts on a whole byte, so the padding bits are skipped first. With bitPtr at
      // 3, 5 bits are passed over; at 0 the reader is already in place.
      if (bits.bitPtr) speex_bits_advance(&bits, 8 - bits.bitPtr);
      reference.append(reinterpret_cast<char*>(pcm), sizeof pcm);
    }
    speex_bits_destroy(&bits);
    speex_decoder_destroy(dec);
  }

  // The sizes go from a piece of a frame to the whole stream in one call. The output must not
  // depend on where the cuts fall.
  for (int chunk : {37, 200, 641, 100000}) {
    SCOPED_TRACE(chunk);
    SpeexDec dec;
    dec.setParam("sampleRate", 16000);
    dec.setParam("channels", 1);
    CaptureStdout();
    ASSERT_EQ(0, dec.init());
    std::string pcm = Decode(dec, raw, chunk);
    GetCapturedStdout();
    // All 40 frames come out in full: without Ogg there are no granule positions, and no
    // look-ahead is skipped.
    EXPECT_EQ(frames * 640u, pcm.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing thousands of bytes of binary
    // data.
    EXPECT_TRUE(pcm == reference);
    EXPECT_EQ(0, dec.pendingBytes());
  }
}

TEST_F(SpeexTest, RawWindowThatDecodesNothingIsDroppedWith7) {
  SpeexDec dec;
  dec.setParam("sampleRate", 16000);
  dec.setParam("channels", 1);
  CaptureStdout();
  ASSERT_EQ(0, dec.init());
  GetCapturedStdout();
  std::string junk(450, '\x66');  // 0 1100 ...: an invalid mode at every frame start
  std::vector<char> out(AudioProcessBase::kWorkBytes);
  int outLen = static_cast<int>(out.size());
  // 450 bytes make two windows of 200 with 50 left over. The call reports 7, yet the dropped bytes
  // are consumed, so the caller can go on with new data.
  EXPECT_EQ(7, dec.processStream(junk.data(), static_cast<int>(junk.size()), out.data(), outLen, false));
  EXPECT_EQ(0, outLen);
  EXPECT_EQ(50, dec.pendingBytes());  // two windows dropped, the rest waits
}

TEST_F(SpeexTest, OggSetUpDecoderGivenRawDataStopsWithoutCrashing) {
  SpeexDec dec;
  dec.setParam("withOgg", 1);
  ASSERT_EQ(0, dec.init());
  // One repeated byte never spells "OggS", so no page can be found in it.
  std::string raw(400, '\x12');
  std::vector<char> out(AudioProcessBase::kWorkBytes);
  int outLen = static_cast<int>(out.size());
  CaptureStdout();
  EXPECT_EQ(9, dec.processStream(raw.data(), static_cast<int>(raw.size()), out.data(), outLen, false));
  GetCapturedStdout();
  EXPECT_EQ(0, outLen);
}

TEST_F(SpeexTest, GainCompensationMultipliesTheSuppressedOutput) {
  std::string tone = Tone(640 * 20);
  std::vector<char> plain(AudioProcessBase::kWorkBytes), gained(AudioProcessBase::kWorkBytes);
  int plainLen = static_cast<int>(plain.size()), gainedLen = static_cast<int>(gained.size());
  AudioDenoise a, b;
  // Both instances get the same settings apart from the gain flag. Each sees the tone once from a
  // fresh state, which makes their outputs comparable sample by sample.
  for (AudioDenoise* d : {&a, &b}) {
    d->setParam("sampleRate", 16000);
    d->setParam("channels", 1);
  }
  a.setParam("useGainCompensation", 0);
  b.setParam("useGainCompensation", 1);
  ASSERT_EQ(0, a.init());
  ASSERT_EQ(0, b.init());
  ASSERT_EQ(0, a.processStream(tone.data(), static_cast<int>(tone.size()), plain.data(), plainLen, false));
  ASSERT_EQ(0, b.processStream(tone.data(), static_cast<int>(tone.size()), gained.data(), gainedLen, false));
  ASSERT_EQ(plainLen, gainedLen);
  for (int i = 0; i < plainLen / 2; ++i) {
    std::int16_t x, y;
    std::memcpy(&x, plain.data() + 2 * i, 2);
    std::memcpy(&y, gained.data() + 2 * i, 2);
    // The product is clamped before the cast, which then cuts towards zero: 101 gives 121.2 and so
    // 121, while 30000 gives 36000 and so 32767. Casting an out-of-range double would be
    // undefined.
    ASSERT_EQ(static_cast<std::int16_t>(std::clamp(x * 1.2, -32768.0, 32767.0)), y) << i;
  }
}

TEST_F(SpeexTest, UseVbrSetsOnlyTheHeaderFlag) {
  std::string tone = Tone(640 * 5);
  std::string streams[2];
  for (int vbr = 0; vbr < 2; ++vbr) {
    SpeexEnc enc;
    enc.setParam("sampleRate", 16000);
    enc.setParam("channels", 1);
    enc.setParam("withOgg", 1);
    enc.setParam("useVbr", vbr);
    ASSERT_EQ(0, enc.init());
    std::vector<char> out(AudioProcessBase::kWorkBytes);
    int outLen = static_cast<int>(out.size());
    ASSERT_EQ(0, enc.processStream(tone.data(), static_cast<int>(tone.size()), out.data(), outLen, true));
    streams[vbr].assign(out.data(), outLen);
  }
  std::vector<Page> p0 = Pages(streams[0]), p1 = Pages(streams[1]);
  ASSERT_EQ(p0.size(), p1.size());
  std::string h0 = p0[0].body(), h1 = p1[0].body();
  SpeexHeader* a = speex_packet_to_header(h0.data(), static_cast<int>(h0.size()));
  SpeexHeader* b = speex_packet_to_header(h1.data(), static_cast<int>(h1.size()));
  // speex_packet_to_header returns null for a packet it cannot read, so both pointers are checked
  // before use.
  ASSERT_TRUE(a && b);
  EXPECT_EQ(0, a->vbr);
  EXPECT_EQ(1, b->vbr);
  speex_header_free(a);
  speex_header_free(b);
  // Starts at the first audio page, since page 0 differs by the flag. Equal bodies show that the
  // frames were encoded the same way with either setting.
  for (std::size_t i = 2; i < p0.size(); ++i) EXPECT_EQ(p0[i].body(), p1[i].body()) << i;
}

TEST_F(SpeexTest, ConverterHalvesAndDenoiserKeepsTheByteCount) {
  std::string tone = Tone(32000);
  std::vector<char> out(AudioProcessBase::kWorkBytes);

  AudioSampleRateConverter conv;
  conv.setParam("sampleRate", 16000);
  conv.setParam("outSampleRate", 8000);
  conv.setParam("channels", 1);
  ASSERT_EQ(0, conv.init());
  int outLen = static_cast<int>(out.size());
  ASSERT_EQ(0, conv.processStream(tone.data(), static_cast<int>(tone.size()), out.data(), outLen, false));
  // Half the rate gives half the bytes. The margin of 200 bytes, 100 samples, allows for what the
  // resampler's filter holds back.
  EXPECT_NEAR(16000, outLen, 200);

  AudioDenoise dn;
  dn.setParam("sampleRate", 16000);
  dn.setParam("channels", 1);
  ASSERT_EQ(0, dn.init());
  // frameSize is in samples: 320 at 16000 Hz is 20 ms or 640 bytes. The 6400 bytes below are ten
  // whole frames, so no remainder waits for another call.
  EXPECT_EQ(320, dn.getParam("frameSize"));
  outLen = static_cast<int>(out.size());
  ASSERT_EQ(0, dn.processStream(tone.data(), 6400, out.data(), outLen, false));
  EXPECT_EQ(6400, outLen);

  AudioDenoise stereo;
  stereo.setParam("sampleRate", 16000);
  stereo.setParam("channels", 2);
  CaptureStdout();
  // The same rate as above with two channels must be refused, so the channel count alone decides.
  EXPECT_EQ(1, stereo.init());
  GetCapturedStdout();
}

}  // namespace
