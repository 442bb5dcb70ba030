// CRC, WAV header records, embedded version texts and timing.
#include <gtest/gtest.h>

#include <memory>

#include <cstring>
#include <fstream>
#include <string>

#include "engine/framework/crc32.h"
#include "engine/framework/if_base.h"
#include "engine/framework/trace.h"
#include "engine/framework/version.h"
#include "engine/framework/wav.h"

namespace {

TEST(Crc32, EngineTable) {
  crc_32 crc;
  struct Case {
    std::string data;
    std::uint32_t value;
  } cases[] = {{"123456789", 0x889A9615u}, {"abc", 0x3A06543Eu}, {"", 0u}};
  for (const Case& c : cases) EXPECT_EQ(crc.calc(c.data.data(), c.data.size()), c.value) << c.data;
  EXPECT_EQ(crc.calc(nullptr, 0), 0u);
  // Another polynomial rebuilds the object's table; polynomial 0 still means the engine's.
  EXPECT_EQ(crc.calc("123456789", 9, 0x04C11DB7u), 0x89A1897Fu);
  // A table left over from the call above would give 0x89A1897F here, so the object has to rebuild
  // it when it goes back to the default polynomial too.
  EXPECT_EQ(crc.calc("123456789", 9), 0x889A9615u);
}

// A header of a layout with the given fields.
template <class H>
H make_header(std::uint16_t channels, std::uint32_t rate, std::uint32_t byte_rate) {
  // Only the tags and three numeric fields are filled in below. The header's own bits-per-sample
  // field stays as value initialisation leaves it, so the tests can tell that the width comes from
  // the byte rate.
  H h{};
  std::memcpy(h.bytes, "RIFF", 4);
  std::memcpy(h.bytes + 8, "WAVEfmt ", 8);
  std::memcpy(h.bytes + 22, &channels, 2);
  std::memcpy(h.bytes + 24, &rate, 4);
  std::memcpy(h.bytes + 28, &byte_rate, 4);
  std::memcpy(h.bytes + H::data_at, "data", 4);
  return h;
}

TEST(Wav, FieldsOfEachLayout) {
  auto pcm = make_header<se::wave_pcm_hdr>(1, 16000, 32000);
  se::audio_wav<se::wave_pcm_hdr> a(pcm.bytes);
  EXPECT_EQ(a.header_size(), 44);
  EXPECT_EQ(a.sample_rate(), 16000);
  // The byte rate is divided by rate and channels and the result turned into bits: 32000 / 16000 /
  // 1 = 2 bytes, so 16.
  EXPECT_EQ(a.bits_per_sample(), 16);
  EXPECT_EQ(a.channels(), 1);

  auto ulaw = make_header<se::wave_aulaw_hdr>(1, 8000, 8000);
  se::audio_wav<se::wave_aulaw_hdr> u(ulaw.bytes);
  EXPECT_EQ(u.header_size(), 58);
  EXPECT_EQ(u.bits_per_sample(), 8);

  // The division has to come before the factor 8: 3250 * 8 / 8000 / 2 would give 1, while whole
  // bytes per sample give 0 and the width stays 0.
  auto gsm = make_header<se::wave_gsm_hdr>(2, 8000, 3250);
  se::audio_wav<se::wave_gsm_hdr> g(gsm.bytes);
  EXPECT_EQ(g.header_size(), 60);
  EXPECT_EQ(g.channels(), 2);
  EXPECT_EQ(g.bits_per_sample(), 0);  // 3250 / 8000 / 2 in integers

  auto adpcm = make_header<se::wave_adpcm_hdr>(1, 16000, 48000);
  se::audio_wav<se::wave_adpcm_hdr> d(adpcm.bytes);
  EXPECT_EQ(d.header_size(), 90);
  EXPECT_EQ(d.bits_per_sample(), 24);  // from the byte rate, not the header's own field
}

TEST(Wav, BuiltInHeaderAndBrokenFields) {
  se::audio_wav<se::wave_pcm_hdr> def;
  // header_size tells how many bytes of the chunk the header takes. The default object holds a
  // header record but has no chunk it came from, so the size is 0.
  EXPECT_EQ(def.header_size(), 0);
  EXPECT_EQ(def.sample_rate(), 16000);
  EXPECT_EQ(def.bits_per_sample(), 16);
  EXPECT_EQ(def.channels(), 1);
  EXPECT_EQ(std::memcmp(def.header().bytes, "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(def.header().bytes + 36, "data", 4), 0);
  // No rate or no channels: no sample width, and no division by zero.
  auto no_rate = make_header<se::wave_pcm_hdr>(1, 0, 32000);
  EXPECT_EQ(se::audio_wav<se::wave_pcm_hdr>(no_rate.bytes).bits_per_sample(), 0);
  auto no_channels = make_header<se::wave_pcm_hdr>(0, 16000, 32000);
  EXPECT_EQ(se::audio_wav<se::wave_pcm_hdr>(no_channels.bytes).bits_per_sample(), 0);
}

// The rows cover both conditions for a match: the tags in place for one layout, and a chunk longer
// than that layout's header. When either fails, the result has size 0 and the built-in 16 bits.
TEST(Wav, MakeHeaderPicksTheLayoutFromTheChunk) {
  auto pcm = make_header<se::wave_pcm_hdr>(1, 16000, 32000);
  auto adpcm = make_header<se::wave_adpcm_hdr>(1, 16000, 48000);
  auto gsm = make_header<se::wave_gsm_hdr>(1, 8000, 1625);
  auto ulaw = make_header<se::wave_aulaw_hdr>(1, 8000, 8000);
  // Copies the n bytes of a header and pads the chunk to total. The filler is 0x01, so it can't
  // spell a tag by accident.
  auto bytes = [](const unsigned char* b, std::size_t n, std::size_t total) {
    std::string s(reinterpret_cast<const char*>(b), n);
    s.resize(total, '\x01');
    return s;
  };
  std::string no_riff = bytes(adpcm.bytes, 90, 120);
  no_riff[0] = 'X';
  std::string pcm_spelling_data = bytes(pcm.bytes, 44, 120);
  // A 90-byte header ends with the four-byte tag and a four-byte size, so its tag is at 82. With a
  // valid tag at 36 as well, the 44-byte layout has to win.
  pcm_spelling_data.replace(82, 4, "data");
  struct row {
    const char* what;
    std::string chunk;
    int header_size;
    int bits;
  } rows[] = {
      {"canonical header alone", bytes(pcm.bytes, 44, 44), 0, 16},
      {"header and one byte", bytes(pcm.bytes, 44, 45), 44, 16},
      {"pcm in a long chunk", bytes(pcm.bytes, 44, 100), 44, 16},
      {"adpcm", bytes(adpcm.bytes, 90, 91), 90, 24},
      {"adpcm without RIFF", no_riff, 0, 16},
      {"pcm whose samples spell the adpcm tag", pcm_spelling_data, 44, 16},
      {"gsm", bytes(gsm.bytes, 60, 61), 60, 0},
      {"a-law", bytes(ulaw.bytes, 58, 59), 58, 8},
      {"raw audio", std::string(3200, '\0'), 0, 16},
      {"empty", std::string(), 0, 16},
  };
  for (const row& r : rows) {
    std::unique_ptr<se::audio_i> h(se::make_wav_header(static_cast<int>(r.chunk.size()), r.chunk.data()));
    ASSERT_NE(h, nullptr) << r.what;
    EXPECT_EQ(h->header_size(), r.header_size) << r.what;
    EXPECT_EQ(h->bits_per_sample(), r.bits) << r.what;
  }
}

TEST(WavHeader, ShortFirstChunksAreRawAudio) {
  // Chunks of one to three bytes on the heap, exactly as long as they say.
  for (int n = 1; n <= 3; ++n) {
    std::unique_ptr<char[]> chunk(new char[static_cast<std::size_t>(n)]);
    // These bytes are a prefix of the RIFF tag, so their values don't rule the tag out. The length
    // has to be checked before four bytes are compared, or the read leaves the allocation.
    std::memcpy(chunk.get(), "RIF", static_cast<std::size_t>(n));
    std::unique_ptr<se::audio_i> h(se::make_wav_header(n, chunk.get()));
    ASSERT_NE(h, nullptr) << n;
    EXPECT_EQ(h->header_size(), 0) << n;
    EXPECT_EQ(h->bits_per_sample(), 16) << n;
  }
}

std::string write_file(const std::string& name, const std::string& data) {
  std::string path = std::string(VEK_TEST_BIN_DIR) + "/" + name;
  // The temporary stream is closed at the end of this statement, so the data is in the file before
  // the path is handed to a reader.
  std::ofstream(path, std::ios::binary) << data;
  return path;
}

TEST(Version, EmbeddedInEngineBinaries) {
  std::string plugin = std::string(VEK_TEST_BIN_DIR) + "/libtest_mod_alpha.so";
  EXPECT_EQ(scom::product_version(plugin.c_str()), VEK_VERSION_EXPECTED);
  EXPECT_EQ(scom::embedded_version(plugin.c_str(), "FileVersion"), VEK_VERSION_EXPECTED);
  EXPECT_EQ(scom::product_version(nullptr), VEK_VERSION_EXPECTED);
  EXPECT_EQ(scom::embedded_version(plugin.c_str(), "ProductName"), VEK_PRODUCT_NAME_EXPECTED);
  EXPECT_EQ(scom::embedded_version(plugin.c_str(), "LegalCopyright"), VEK_COPYRIGHT_EXPECTED);
  EXPECT_EQ(scom::embedded_version(plugin.c_str(), "CompanyName"), VEK_COMPANY_EXPECTED);
  EXPECT_EQ(scom::embedded_version(plugin.c_str(), "Product"), "");  // whole keys only
  // The '\' form of engine paths reaches the file too.
  std::string win_form = plugin;
  for (char& c : win_form)
    if (c == '/') c = '\\';
  EXPECT_EQ(scom::product_version(win_form.c_str()), VEK_VERSION_EXPECTED);
}

TEST(Version, EmptyForFilesWithoutIt) {
  std::ifstream in(std::string(VEK_TEST_BIN_DIR) + "/libtest_mod_alpha.so", std::ios::binary);
  std::string elf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Stops the test if the library was not read: the patches at 0x28 and 0x3C below write into
  // copies of this string and need those bytes to exist.
  ASSERT_GT(elf.size(), 4096u);
  std::string bad_shoff = elf;
  // This is 0xFFFFFFFFFFFFFFF7, so adding the 64 bytes of one section header wraps to 0x37. A
  // bounds check by plain addition would let it pass.
  std::uint64_t huge = ~0ull - 8;
  std::memcpy(bad_shoff.data() + 0x28, &huge, 8);  // e_shoff
  // The 100-byte file still has the whole 64-byte ELF header, so it passes a check of the header
  // alone and fails only where the section table should be.
  const std::string paths[] = {
      write_file("version_text.txt", "not an elf file"),
      write_file("version_truncated.so", elf.substr(0, 100)),
      write_file("version_bad_shoff.so", bad_shoff),
      write_file("version_empty.so", ""),
      std::string(VEK_TEST_BIN_DIR),
      std::string(VEK_TEST_BIN_DIR) + "/nosuch.so",
      "/bin/sh",
  };
  for (const std::string& p : paths) EXPECT_EQ(scom::product_version(p.c_str()), "") << p;
  // A section count past the end of the file: the sections that are there are still read.
  std::string many_sections = elf;
  std::uint16_t count = 0xFFFF;
  std::memcpy(many_sections.data() + 0x3C, &count, 2);  // e_shnum
  EXPECT_EQ(scom::product_version(write_file("version_many_sections.so", many_sections).c_str()),
            VEK_VERSION_EXPECTED);
}

TEST(PerfTimer, ReportMeasuresOnce) {
  double out1 = -1, out2 = -1;
  perf_timer t("load");
  t.set_output(&out1);
  t.report();
  double* e = t.elapsed_ns();
  EXPECT_GE(*e, 0.0);
  EXPECT_EQ(out1, *e);
  t.set_output(&out2);
  t.report();
  // The second report hands the first measurement to the new output instead of reading the clock
  // again, so the two values are exactly equal.
  EXPECT_EQ(out2, out1);
  EXPECT_EQ(t.elapsed_ns(), e);
  // Labels keep at most 59 characters.
  perf_timer long_label(std::string(100, 'L').c_str());
  EXPECT_EQ(std::strlen(long_label.label()), 59u);
}

TEST(OwnedMap, DestroyDeletesValuesAndMap) {
  // Static because a member function of a local class can't use an automatic variable of the
  // enclosing function.
  static int deleted = 0;
  struct value : sr::if_base {
    ~value() override { ++deleted; }
  };
  auto* m = new std::map<int, sr::if_base*>{{1, new value}, {2, new value}};
  scom::destroy_owned_map(m);
  EXPECT_EQ(deleted, 2);
  // A null map is accepted. The type has to be spelled out since it can't be deduced from nullptr.
  scom::destroy_owned_map<std::map<int, sr::if_base*>>(nullptr);
}

}  // namespace
