/*
 * Builds WAV bytes in memory and checks both directions of the audio header code: the header
 * written for a format and data size, and what the readers report for whole, cut or foreign input.
 * Expected numbers are spelled out in case tables, so a mistake shared by writer and reader still
 * shows. The little-endian helpers decode header fields independently of the library, while the
 * chunk and RIFF builders nest to form complete files whose declared sizes match their bytes
 * unless a case breaks them on purpose.
 */
#include "audio/format/wav_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Least significant byte first: 80 3E 00 00 gives 16000. The top byte is widened to unsigned
// before its shift, because a value of 0x80 or more shifted by 24 would reach the sign bit of int.
std::uint32_t U32(const std::uint8_t* b) { return b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t(b[3]) << 24); }
std::uint16_t U16(const std::uint8_t* b) { return static_cast<std::uint16_t>(b[0] | (b[1] << 8)); }

// The size counts the body alone, and no pad byte is added after an odd body. A caller that puts
// another chunk behind one has to append the zero itself.
std::string Chunk(const std::string& tag, const std::string& body) {
  std::string s = tag;
  for (int i = 0; i < 4; ++i) s += static_cast<char>(body.size() >> (8 * i));
  return s + body;
}

std::string Riff(const std::string& chunks) {
  std::string s = "RIFF";
  // The RIFF size leaves out the tag and the size field, but counts the four bytes of "WAVE".
  const std::size_t size = chunks.size() + 4;
  for (int i = 0; i < 4; ++i) s += static_cast<char>(size >> (8 * i));
  return s + "WAVE" + chunks;
}

TEST(WavFile, TheSpeechFormatIsMono16kHz16Bit) {
  // Checked at compile time, so a changed speech format stops the build rather than failing a run.
  static_assert(audio::kSpeechFormat == audio::PcmFormat{1, 16000, 16});
  static_assert(audio::kSpeechByteRate == 32000 && audio::kSpeechFormat.BlockAlign() == 2);
}

TEST(WavFile, PcmHeadCarriesTheFormatAndSizes) {
  struct Case {
    audio::PcmFormat format;
    std::uint32_t data;
    // Sample rate times block alignment: 44100 frames of 4 bytes give 176400.
    std::uint32_t byteRate;
    std::uint16_t align;
  } cases[] = {{audio::kSpeechFormat, 0, 32000, 2}, {audio::kSpeechFormat, 32000, 32000, 2},
               {{2, 44100, 16}, 1000, 176400, 4}, {{1, 8000, 8}, 7, 8000, 1}};
  for (const Case& c : cases) {
    const audio::PcmHead h = audio::MakePcmHead(c.format, c.data);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data()), 4), "RIFF");
    // 36 is the 44-byte head less its first 8 bytes. The odd data size 7 gives 43, so no pad byte
    // is counted.
    EXPECT_EQ(U32(h.data() + audio::kRiffSizeAt), c.data + 36);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data()) + 8, 8), "WAVEfmt ");
    EXPECT_EQ(U32(h.data() + 16), 16u);
    EXPECT_EQ(U16(h.data() + 20), 1u);
    EXPECT_EQ(U16(h.data() + 22), c.format.channels);
    EXPECT_EQ(U32(h.data() + 24), c.format.sampleRate);
    EXPECT_EQ(U32(h.data() + 28), c.byteRate);
    EXPECT_EQ(U16(h.data() + 32), c.align);
    EXPECT_EQ(U16(h.data() + 34), c.format.bitsPerSample);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data()) + 36, 4), "data");
    EXPECT_EQ(U32(h.data() + audio::kDataSizeAt), c.data);
    // What the writer writes, the reader reads back.
    const audio::HeadFields f = audio::ReadHeadFields(h.data(), h.size());
    EXPECT_TRUE(f.riff);
    EXPECT_EQ(f.channels, c.format.channels);
    EXPECT_EQ(f.sampleRate, c.format.sampleRate);
    EXPECT_EQ(f.byteRate, c.byteRate);
    EXPECT_EQ(f.bitsPerSample, c.format.bitsPerSample);
  }
  // A size near the 32-bit limit does not wrap the RIFF size.
  EXPECT_EQ(audio::RiffSizeFor(0xFFFFFFF0u), 0xFFFFFFFFu);
}

TEST(WavFile, HeadFieldsOfShortOrForeignBytes) {
  // A null pointer has to be refused even when the length claims a full head.
  EXPECT_FALSE(audio::ReadHeadFields(nullptr, 44).riff);
  const audio::PcmHead h = audio::MakePcmHead(audio::kSpeechFormat, 0);
  // Fields past the end read as 0; the tags are checked where they are.
  const audio::HeadFields cut = audio::ReadHeadFields(h.data(), 24);
  EXPECT_TRUE(cut.riff);
  // The channel count occupies bytes 22 and 23 and just fits into 24 bytes; the sample rate starts
  // at byte 24 and is therefore cut off.
  EXPECT_EQ(cut.channels, 1u);
  EXPECT_EQ(cut.sampleRate, 0u);
  std::string raw(44, '\x11');
  EXPECT_FALSE(audio::ReadHeadFields(raw.data(), raw.size()).riff);
  EXPECT_FALSE(audio::StartsWithRiff(raw.data(), raw.size()));
  // Four bytes are enough for the tag, so three must be refused without reading a fourth.
  EXPECT_TRUE(audio::StartsWithRiff(h.data(), 4));
  EXPECT_FALSE(audio::StartsWithRiff(h.data(), 3));
}

// The head ends 8 bytes after the start of its "data" tag, past the tag and the size field, and at
// least one sample byte must follow. A tag at 36 thus gives 44, but only from a length of 45 on. A
// tag at 40 is not at one of the fixed places and gives 0.
TEST(WavFile, StreamHeadLengthFindsTheFixedHeads) {
  struct Case {
    std::size_t tagAt;  // where "data" is written (0: nowhere)
    std::size_t length;
    std::size_t expected;
  } cases[] = {{36, 45, 44}, {50, 59, 58}, {52, 61, 60}, {82, 91, 90},
               {36, 44, 0},   // the head with no sample after it is no head of a first chunk
               {82, 90, 0}, {0, 200, 0}, {40, 200, 0}};
  for (const Case& c : cases) {
    std::string b(c.length, '\0');
    if (c.tagAt) b.replace(c.tagAt, 4, "data");
    EXPECT_EQ(audio::StreamHeadLength(b.data(), b.size()), c.expected) << c.tagAt << " " << c.length;
  }
  // A PCM head whose samples happen to spell "data" where an ADPCM head's tag would sit stays PCM.
  std::string both(200, '\0');
  both.replace(36, 4, "data");
  both.replace(82, 4, "data");
  // The tag at 36 wins over the one at 82, which would have given 90.
  EXPECT_EQ(audio::StreamHeadLength(both.data(), both.size()), 44u);
  EXPECT_EQ(audio::StreamHeadLength(nullptr, 100), 0u);
}

TEST(WavFile, FindDataChunkWalksTheChunks) {
  // Skips the 12 bytes of RIFF header and copies the format chunk, 8 bytes of chunk header and 16
  // of body. The temporary head lives until the end of this statement, long enough for the copy.
  const std::string fmt = std::string(reinterpret_cast<const char*>(audio::MakePcmHead(audio::kSpeechFormat, 0).data()) + 12, 24);
  struct Case {
    const char* name;
    std::string file;
    bool found;
    // Offset of the data body, not of its tag. With the list first: 12 + 24 + 11 + 1 pad byte puts
    // the tag at 48 and the body at 56. A declared size of 16 with two bytes present is cut to 2.
    std::size_t offset, size;
  } cases[] = {
      {"plain", Riff(fmt + Chunk("data", "abcd")), true, 44, 4},
      {"list first, odd size padded", Riff(fmt + Chunk("LIST", "xyz") + std::string(1, '\0') + Chunk("data", "ab")), true, 56, 2},
      {"data cut short", Riff(fmt + "data" + std::string("\x10\0\0\0", 4) + "ab"), true, 44, 2},
      {"no data chunk", Riff(fmt), false, 0, 0},
      {"chunk larger than the file", Riff(fmt + "LIST" + std::string("\xff\xff\xff\x7f", 4) + "data"), false, 0, 0},
      {"not wave", "RIFF\4\0\0\0AVI " + Chunk("data", "ab"), false, 0, 0},
      {"too short", "RIFF", false, 0, 0},
  };
  for (const Case& c : cases) {
    std::size_t offset = 0, size = 0;
    EXPECT_EQ(audio::FindDataChunk(c.file.data(), c.file.size(), &offset, &size), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(offset, c.offset) << c.name;
      EXPECT_EQ(size, c.size) << c.name;
    }
  }
}

// The layout a file's chunks give: its format chunk's fields wherever it lies (an extensible
// format's tag is its sub-format's, as a 24-bit file of sox carries it), its data as the file holds
// it, and whether the sizes its head declares are the file's.
TEST(WavFile, ReadWaveLayoutSaysWhatTheFileHolds) {
  const std::string fmt = std::string(reinterpret_cast<const char*>(audio::MakePcmHead(audio::kSpeechFormat, 0).data()) + 12, 24);
  // A 24-bit mono 16 kHz extensible format chunk (40 bytes, PCM sub-format) and a fact chunk.
  const std::string ext("\xfe\xff\x01\x00\x80\x3e\x00\x00\x80\xbb\x00\x00\x03\x00\x18\x00\x16\x00\x18\x00"
                        "\x04\x00\x00\x00\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71",
                        40);
  // These chunks take 48 and 12 bytes, so behind the 12-byte RIFF header the data tag lies at 72
  // and its body at 80.
  const std::string extensible = Chunk("fmt ", ext) + Chunk("fact", std::string(4, '\x02'));
  std::string wrong_riff = Riff(fmt + Chunk("data", "abcd"));
  // Only the low byte of the size changes: the 48-byte file should declare 40 and now declares
  // 100.
  wrong_riff[4] = 100;
  struct Case {
    const char* name;
    std::string file;
    bool format, data;
    std::uint16_t tag, bits;
    std::size_t offset, size;
    // A data size counts as right when the file holds that many bytes, even if more follow; 0 with
    // samples behind it does not. The RIFF size is judged separately, so a bad data size leaves it
    // right.
    bool data_right, riff_right;
  } cases[] = {
      {"plain", Riff(fmt + Chunk("data", "abcd")), true, true, 1, 16, 44, 4, true, true},
      {"24-bit extensible", Riff(extensible + Chunk("data", "abcdef")), true, true, 1, 24, 80, 6, true, true},
      {"data size 0 (never written)", Riff(fmt + "data" + std::string(4, '\0') + "abcd"), true, true, 1, 16, 44, 4, false, true},
      {"data size past the end", Riff(fmt + "data" + std::string("\x10\0\0\0", 4) + "ab"), true, true, 1, 16, 44, 2, false, true},
      {"data size short of the file", Riff(fmt + "data" + std::string("\x02\0\0\0", 4) + "abcd"), true, true, 1, 16, 44, 2, true, true},
      {"RIFF size wrong", wrong_riff, true, true, 1, 16, 44, 4, true, false},
      {"no data chunk", Riff(fmt), true, false, 1, 16, 0, 0, false, true},
      {"no format chunk", Riff(Chunk("data", "abcd")), false, false, 0, 0, 0, 0, false, true},
      {"not wave", "RIFF\4\0\0\0AVI " + Chunk("data", "ab"), false, false, 0, 0, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const audio::WaveLayout w = audio::ReadWaveLayout(c.file.data(), c.file.size());
    EXPECT_EQ(w.format, c.format);
    // A data chunk without a format chunk is expected to be reported as no data.
    EXPECT_EQ(w.data, c.data);
    EXPECT_EQ(w.riffSizeRight, c.riff_right);
    if (c.format) {
      EXPECT_EQ(w.fields.formatTag, c.tag);
      EXPECT_EQ(w.fields.bitsPerSample, c.bits);
      EXPECT_EQ(w.fields.sampleRate, 16000u);
      EXPECT_EQ(w.fields.channels, 1u);
    }
    if (c.data) {
      EXPECT_EQ(w.dataOffset, c.offset);
      EXPECT_EQ(w.dataSize, c.size);
      EXPECT_EQ(w.dataSizeRight, c.data_right);
    }
  }
}

}  // namespace
