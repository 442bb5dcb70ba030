// The ring buffers: storage and growth, readers across the end of the storage, dumps with and
// without the frame head, the feature and audio formats, and a writer racing two readers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/audio_buffer.h"
#include "engine/data/feature_buffer.h"
#include "engine/framework/log.h"
#include "engine/framework/log_impl.h"

namespace fs = std::filesystem;

namespace {

constexpr int k_fail = static_cast<int>(0x80000000u);

fs::path fresh_dir(const std::string& name) {
  fs::path d = fs::path(VEK_TEST_BIN_DIR) / ("data_buffer_" + name);
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<float> ramp(int n, float from = 0) {
  std::vector<float> v(n);
  std::iota(v.begin(), v.end(), from);
  return v;
}

template <class T>
std::uint32_t bytes_of(const std::vector<T>& v) {
  return static_cast<std::uint32_t>(v.size() * sizeof(T));
}

template <class T>
std::vector<T> held_values(data_buffer<T>& b) {
  std::vector<char> out(b.data_size() + 12);
  std::uint32_t size = static_cast<std::uint32_t>(out.size());
  EXPECT_TRUE(b.copy_out(out.data(), &size, false, true));
  std::vector<T> v(size / sizeof(T));
  std::memcpy(v.data(), out.data(), v.size() * sizeof(T));
  return v;
}

float big_endian_float(const char* p) {
  std::uint32_t u;
  std::memcpy(&u, p, 4);
  u = __builtin_bswap32(u);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Buffers whose readers release what all of them have passed, so the data wraps round the end
// of the storage.
class consuming_features : public feature_buffer<float> {
 public:
  consuming_features() { set_consume_mode(true); }
};

class small_audio : public audio_buffer {
 public:
  small_audio(std::int32_t first, bool consume) {
    init_capacity_ = first;
    set_consume_mode(consume);
  }
};

// ---------------------------------------------------------------------------------------------
// Storage and growth

TEST(FeatureBuffer, FormatSizesTheFirstStorage) {
  feature_buffer<float> b;
  EXPECT_EQ(b.set_dims(13, 3, 6000), 936000);
  EXPECT_EQ(b.capacity(), 0u);
  std::vector<float> frame = ramp(39);
  ASSERT_EQ(b.write(frame.data(), bytes_of(frame)), 0);
  EXPECT_EQ(b.capacity(), 936000u);
  EXPECT_EQ(b.data_size(), 156u);

  std::unique_ptr<feature_buffer<float>> copy(b.make_new());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->dim(), 13);
  EXPECT_EQ(copy->order(), 3);
  EXPECT_EQ(copy->init_capacity(), 936000);
  EXPECT_EQ(copy->data_size(), 0u);

  // Formats that give no positive size leave nothing to start from.
  EXPECT_EQ(b.set_dims(0, 3, 6000), 0);
  EXPECT_EQ(b.set_dims(400, 400, 1 << 20), 0);
}

TEST(FeatureBuffer, WritesThatCannotBeTakenAreRefused) {
  feature_buffer<float> unconfigured;
  float v = 1;
  EXPECT_EQ(unconfigured.write(&v, 4), 6);  // no size to start from: never grows from 0
  EXPECT_EQ(unconfigured.capacity(), 0u);
  feature_buffer<float> b;
  b.set_dims(1, 1, 4);
  EXPECT_EQ(b.write(nullptr, 4), 6);
  EXPECT_EQ(b.write(&v, 0), 6);
  EXPECT_EQ(b.capacity(), 0u);
  EXPECT_EQ(b.total(), 0);
}

struct growth_case {
  int first;            // bytes of the first storage
  std::uint32_t write;  // bytes written at once
  std::uint32_t capacity;
};

class Growth : public testing::TestWithParam<growth_case> {};

TEST_P(Growth, DoublesThenGrowsByAFifth) {
  const growth_case& c = GetParam();
  feature_buffer<float> b;
  ASSERT_EQ(b.set_dims(1, 1, c.first / 4), c.first);
  std::vector<char> data(c.write, 0x5A);
  ASSERT_EQ(b.write(data.data(), c.write), 0);
  EXPECT_EQ(b.capacity(), c.capacity);
  EXPECT_EQ(b.data_size(), c.write);
}

INSTANTIATE_TEST_SUITE_P(Cases, Growth,
                         testing::Values(growth_case{40, 36, 40},  // free space above the length: no growth
                                         growth_case{40, 40, 80},  // exactly the free space: grows first
                                         growth_case{1000, 1000, 2000},
                                         growth_case{1000, 4000, 8000},  // grows until it fits
                                         growth_case{60000000, 60000000, 72000000}));

TEST(FeatureBuffer, RewindClearAndFinish) {
  feature_buffer<float> b;
  b.set_dims(1, 1, 10);
  std::vector<float> v = ramp(5);
  ASSERT_EQ(b.write(v.data(), bytes_of(v)), 0);
  auto* r = b.reader_by_kind(3, "r");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->advance(), 0);
  EXPECT_EQ(b.rewind(), 0);
  EXPECT_EQ(b.data_size(), 0u);
  EXPECT_EQ(b.total(), 0);
  EXPECT_EQ(b.capacity(), 40u);
  EXPECT_EQ(b.find_reader("r"), r);
  EXPECT_EQ(r->position(), b.buffer_begin());

  EXPECT_EQ(b.finish(), 0);
  EXPECT_TRUE(b.ended());
  EXPECT_EQ(b.capacity(), 0u);
  EXPECT_EQ(b.find_reader("r"), nullptr);
  // The next write allocates the first storage again; its rewind clears the ended flag.
  ASSERT_EQ(b.write(v.data(), bytes_of(v)), 0);
  EXPECT_EQ(b.capacity(), 40u);
  EXPECT_FALSE(b.ended());
  EXPECT_EQ(held_values(b), v);
}

// ---------------------------------------------------------------------------------------------
// Readers and the ring

TEST(FeatureBuffer, ReadersByNameAndShape) {
  feature_buffer<float> b;
  b.set_dims(13, 3, 10);
  auto* r = b.reader_by_kind(3, "x");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->frame_bytes(), 156u);
  EXPECT_EQ(r->frame_samples(), 13);
  EXPECT_EQ(r->channels(), 3);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r->frame()), 0u);
  EXPECT_EQ(b.open_reader(156, 156, "x"), r);
  EXPECT_EQ(b.open_reader(156, 12, "x"), nullptr);
  EXPECT_EQ(b.find_reader("x"), r);  // left as it was
  EXPECT_EQ(b.reader_by_kind(1, "y"), nullptr);
  EXPECT_EQ(b.open_reader(8, 12, "too_small"), nullptr);  // not one whole row
  EXPECT_EQ(b.open_reader(156, 0, "no_step"), nullptr);

  // A window of a size that is not whole rows is cut to whole rows.
  auto* cut = b.open_reader(160, 12, "cut");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->frame_bytes(), 156u);

  // The 39-value frame's scratch is 16-byte aligned, padded and zeroed.
  std::vector<float> frame = ramp(39, 1);
  ASSERT_EQ(b.write(frame.data(), bytes_of(frame)), 0);
  ASSERT_EQ(r->fetch(), 0);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r->frame()) % 16, 0u);
  EXPECT_EQ(r->frame()[38], 39.0f);
  EXPECT_EQ(r->frame()[39], 0.0f);

  auto* gone = r;
  EXPECT_EQ(b.close_reader(&gone), 0);
  EXPECT_EQ(gone, nullptr);
  EXPECT_EQ(b.find_reader("x"), nullptr);
  feature_buffer<float> other;
  other.set_dims(13, 3, 10);
  auto* foreign = other.reader_by_kind(3, "x");
  EXPECT_EQ(b.close_reader(&foreign), 0);  // not a reader of b: nothing changes
  EXPECT_NE(foreign, nullptr);
  EXPECT_EQ(other.find_reader("x"), foreign);
}

TEST(FeatureBuffer, WrappedDataStaysInWriteOrder) {
  consuming_features b;
  b.set_dims(1, 1, 16);  // 64 bytes, 16 values
  auto* r = b.reader_by_kind(3, "r");
  ASSERT_TRUE(r);
  std::vector<float> first = ramp(10);
  ASSERT_EQ(b.write(first.data(), bytes_of(first)), 0);
  for (int i = 0; i < 8; ++i) ASSERT_EQ(r->advance(), 0);
  EXPECT_EQ(b.released(), 32u);
  EXPECT_EQ(b.data_size(), 8u);

  std::vector<float> second = ramp(10, 10);
  ASSERT_EQ(b.write(second.data(), bytes_of(second)), 0);
  EXPECT_EQ(b.capacity(), 64u);
  ASSERT_TRUE(b.is_wrapped());
  EXPECT_EQ(b.data_size(), 48u);
  EXPECT_EQ(b.head_bytes(), 32u);
  EXPECT_EQ(b.tail_bytes(), 16u);
  EXPECT_EQ(b.free_space(), 16u);
  EXPECT_EQ(held_values(b), ramp(12, 8));

  // The dump puts the head and the values big-endian, in write order.
  fs::path f = fresh_dir("wrap") / "dump.bin";
  ASSERT_TRUE(b.save_binary(f.c_str(), true, true));
  std::string dump = read_file(f);
  ASSERT_EQ(dump.size(), 12u + 48u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(big_endian_float(dump.data() + 12 + 4 * i), 8.0f + i);

  // Growth while wrapped keeps the order and the reader's place.
  std::vector<float> third = ramp(40, 20);
  ASSERT_EQ(b.write(third.data(), bytes_of(third)), 0);
  EXPECT_EQ(b.capacity(), 256u);
  EXPECT_FALSE(b.is_wrapped());
  EXPECT_EQ(held_values(b), ramp(52, 8));
  std::vector<float> seen;
  while (r->fetch() == 0) {
    seen.push_back(r->frame()[0]);
    ASSERT_EQ(r->advance(), 0);
  }
  EXPECT_EQ(seen, ramp(52, 8));
  EXPECT_EQ(r->advance(), k_fail);
  // The dump opened the "default" reader, which has not moved: everything stays held for it.
  EXPECT_EQ(b.data_size(), 208u);
}

TEST(FeatureBuffer, ReaderFetchesFramesAcrossTheEnd) {
  consuming_features b;
  b.set_dims(2, 1, 8);  // 64 bytes; frames of 2 values (8 bytes)
  auto* r = b.open_reader(8, 4, "overlap");  // 2-value frames every value
  ASSERT_TRUE(r);
  std::vector<float> a = ramp(14);
  ASSERT_EQ(b.write(a.data(), bytes_of(a)), 0);
  for (int i = 0; i < 12; ++i) ASSERT_EQ(r->advance(), 0);
  std::vector<float> more = ramp(6, 14);
  ASSERT_EQ(b.write(more.data(), bytes_of(more)), 0);  // 2 values at the end, 4 at the start
  ASSERT_TRUE(r->is_wrapped());
  EXPECT_EQ(r->readable_bytes(), 16u);
  EXPECT_EQ(r->wrapped_bytes(), 16u);
  EXPECT_EQ(r->frames_available(), 7u);
  std::vector<float> firsts;
  while (r->fetch() == 0) {
    firsts.push_back(r->frame()[0]);
    EXPECT_EQ(r->frame()[1], r->frame()[0] + 1);  // the pair that crosses the end is whole
    ASSERT_EQ(r->advance(), 0);
  }
  EXPECT_EQ(firsts, ramp(7, 12));
  EXPECT_EQ(r->frame(), nullptr);
  EXPECT_EQ(r->frames_advanced(), 19u);
}

// A reader shared by several users: one seeks frames by index while another counts rows from the
// reader's position and the frames it has advanced over. Seeking copies the frame and leaves both.
TEST(FeatureBuffer, SeekingAFrameLeavesTheReaderWhereItWas) {
  consuming_features b;
  b.set_dims(2, 1, 8);
  auto* shared = b.open_reader(8, 8, "shared");
  auto* other = b.open_reader(8, 8, "other");
  ASSERT_TRUE(shared && other);
  std::vector<float> a = ramp(12);  // frames 0..5 of (2k, 2k + 1)
  ASSERT_EQ(b.write(a.data(), bytes_of(a)), 0);
  for (int f : {4, 1, 5}) {
    const float* x = seek_frame(shared, f);
    ASSERT_NE(x, nullptr) << f;
    EXPECT_EQ(x[0], 2.0f * f);
  }
  ASSERT_EQ(shared->fetch(), 0);
  EXPECT_EQ(shared->frame()[0], 0.0f);
  EXPECT_EQ(shared->frames_advanced(), 0u);
  EXPECT_EQ(shared->frames_available(), 6u);
  // The rows both readers passed are released; the index still counts from the first frame.
  for (auto* r : {shared, other}) ASSERT_EQ(r->advance(), 0);
  EXPECT_EQ(seek_frame(shared, 0), nullptr);
  ASSERT_NE(seek_frame(shared, 3), nullptr);
  ASSERT_EQ(shared->fetch(), 0);
  EXPECT_EQ(shared->frame()[0], 2.0f);
  EXPECT_EQ(seek_frame(shared, 6), nullptr);  // not arrived
}

// ---------------------------------------------------------------------------------------------
// Frame head and dumps

TEST(FeatureBuffer, FrameHeadCountsValuesOfWholeFrames) {
  feature_buffer<float> b;
  b.set_dims(13, 3, 10);
  struct {
    int values;
    std::int32_t count;
  } cases[] = {{25, 0}, {78, 78}, {79, 78}};  // 100 bytes, 312 bytes, two frames and a value
  for (auto c : cases) {
    b.rewind();
    std::vector<float> v = ramp(c.values);
    ASSERT_EQ(b.write(v.data(), bytes_of(v)), 0);
    frame_head h;
    EXPECT_EQ(frame_head_count(*b.frame_info(&h, false)), c.count) << c.values;
    EXPECT_EQ(frame_head_frame_bytes(h), 52);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&h);
    EXPECT_EQ(std::vector<int>(p + 4, p + 12), (std::vector<int>{0x00, 0x01, 0x86, 0xA0, 0, 52, 0x2B, 0x06}));
    b.frame_info(&h, true);
    EXPECT_EQ(frame_head_frame_bytes(h), 156);
  }
  // A "default" reader of another shape: no count.
  feature_buffer<float> other;
  other.set_dims(13, 3, 10);
  ASSERT_TRUE(other.open_reader(12, 12, "default"));
  std::vector<float> v = ramp(78);
  ASSERT_EQ(other.write(v.data(), bytes_of(v)), 0);
  frame_head h;
  EXPECT_EQ(frame_head_count(*other.frame_info(&h, true)), 0);
  EXPECT_EQ(frame_head_frame_bytes(h), 156);
}

TEST(FeatureBuffer, DumpsWholeFramesAndCopiesEverything) {
  fs::path d = fresh_dir("dumps");
  feature_buffer<float> b;
  b.set_dims(13, 3, 10);
  std::vector<float> v = ramp(79);  // two frames and one value
  ASSERT_EQ(b.write(v.data(), bytes_of(v)), 0);

  // Static-only form: the first value of each row, little-endian without head.
  ASSERT_TRUE(b.save_binary((d / "static.bin").c_str(), false, false));
  std::string s = read_file(d / "static.bin");
  ASSERT_EQ(s.size(), 26u * 4);
  std::vector<float> statics(26);
  std::memcpy(statics.data(), s.data(), s.size());
  for (int i = 0; i < 26; ++i) EXPECT_EQ(statics[i], 3.0f * i);

  ASSERT_TRUE(b.save_binary((d / "full.bin").c_str(), true, true));
  std::string full = read_file(d / "full.bin");
  ASSERT_EQ(full.size(), 12u + 78 * 4);
  EXPECT_EQ(big_endian_float(full.data() + 12 + 4 * 77), 77.0f);

  // copy_out takes every held byte, the partial frame too; only whole frames are swapped.
  const std::uint32_t held = b.data_size();
  for (bool head : {false, true}) {
    std::vector<char> out(held + 12);
    std::uint32_t size = held + 11;
    EXPECT_FALSE(b.copy_out(out.data(), &size, head, true));
    EXPECT_EQ(size, held + 11);
    size = held + 12;
    ASSERT_TRUE(b.copy_out(out.data(), &size, head, true));
    EXPECT_EQ(size, head ? held + 12 : held);
  }
  std::vector<char> out(held + 12);
  std::uint32_t size = held + 12;
  ASSERT_TRUE(b.copy_out(out.data(), &size, true, false));
  EXPECT_EQ(big_endian_float(out.data() + 12 + 4 * 77), 77.0f);
  float last;
  std::memcpy(&last, out.data() + 12 + 4 * 78, 4);
  EXPECT_EQ(last, 78.0f);

  EXPECT_FALSE(b.save_binary((d / "no_such_dir" / "x.bin").c_str(), true, true));
  EXPECT_FALSE(b.save_text((d / "no_such_dir" / "x.txt").c_str(), true, 3));
}

TEST(FeatureBuffer, TextDump) {
  fs::path d = fresh_dir("text");
  feature_buffer<float> b;
  b.set_dims(1, 1, 10);
  std::vector<float> v = {1.0f, -2.5f, 0.125f};
  ASSERT_EQ(b.write(v.data(), bytes_of(v)), 0);
  ASSERT_TRUE(b.save_text((d / "two.txt").c_str(), false, 2));
  EXPECT_EQ(read_file(d / "two.txt"), "1.000\t -2.500\t \n0.125\t ");
  ASSERT_TRUE(b.save_text((d / "zero.txt").c_str(), false, 0));
  EXPECT_EQ(read_file(d / "zero.txt"), "1.000\t \n-2.500\t \n0.125\t \n");
}

TEST(FeatureBuffer, TestDataFromFiles) {
  fs::path d = fresh_dir("load");
  std::ofstream(d / "log.ini") << "[logger]\nfile = " << (d / "engine.log").string() << "\n";
  ASSERT_EQ(log_cfg_read_section(nullptr, (d / "log.ini").c_str(), "logger"), 0);

  std::ofstream(d / "empty.bin", std::ios::binary).flush();
  std::ofstream(d / "short.bin", std::ios::binary) << "0123456789";
  // A head, then 2.0 and 3.0 big-endian.
  std::string be(12, '\0');
  for (float f : {2.0f, 3.0f}) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    u = __builtin_bswap32(u);
    be.append(reinterpret_cast<const char*>(&u), 4);
  }
  std::ofstream(d / "head.bin", std::ios::binary) << be;

  feature_buffer<float> b;
  b.set_dims(1, 1, 10);
  EXPECT_FALSE(b.test_load_data((d / "missing.bin").c_str(), false, false));
  EXPECT_FALSE(b.test_load_data((d / "empty.bin").c_str(), false, false));
  EXPECT_FALSE(b.test_load_data((d / "short.bin").c_str(), true, true));  // shorter than its head
  EXPECT_EQ(b.data_size(), 0u);
  ASSERT_TRUE(b.test_load_data((d / "head.bin").c_str(), true, true));
  EXPECT_EQ(held_values(b), (std::vector<float>{2.0f, 3.0f}));
  ASSERT_TRUE(b.test_load_data((d / "short.bin").c_str(), false, false));
  EXPECT_EQ(b.data_size(), 8u + 8u);  // ten bytes: two whole values taken
  log_release();

  std::string log = read_file(d / "engine.log");
  const std::string line = "feature_buffer<_Type>::test_load_data read file \"" + (d / "empty.bin").string() + "\" is empty.";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_NE(log.find((d / "short.bin").string() + "\" is empty."), std::string::npos) << log;
}

// ---------------------------------------------------------------------------------------------
// Audio

TEST(AudioBuffer, FirstWriteAllocatesAMinuteOfAudio) {
  audio_buffer b;
  EXPECT_EQ(b.capacity(), 0u);
  short s = 7;
  ASSERT_EQ(b.write(&s, 2), 0);
  EXPECT_EQ(b.capacity(), 1920480u);
  // An odd length: the even part is held, the whole length counted.
  const char odd[5] = {1, 0, 2, 0, 3};
  ASSERT_EQ(b.write(odd, 5), 0);
  EXPECT_EQ(b.data_size(), 6u);
  EXPECT_EQ(b.total(), 7);
  EXPECT_EQ(held_values(b), (std::vector<short>{7, 1, 2}));

  EXPECT_EQ(b.release(), 0);
  EXPECT_TRUE(b.ended());
  EXPECT_EQ(b.capacity(), 0u);
  ASSERT_EQ(b.write(&s, 2), 0);
  EXPECT_EQ(b.capacity(), 1920480u);
  EXPECT_FALSE(b.ended());
}

TEST(AudioBuffer, OddWriteEndingAtTheEndStaysInsideTheStorage) {
  small_audio b(16, true);
  auto* r = b.reader_by_kind(0, "r");
  ASSERT_TRUE(r);
  const short first[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(b.write(first, 10), 0);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(r->advance(), 0);
  // Seven bytes at offset 10 of 16: the even part ends exactly at the end of the storage, and
  // the odd byte must not land behind it.
  const char odd[7] = {6, 0, 7, 0, 8, 0, 9};
  ASSERT_EQ(b.write(odd, 7), 0);
  EXPECT_EQ(b.capacity(), 16u);
  EXPECT_EQ(b.write_position(), b.buffer_begin());
  EXPECT_EQ(held_values(b), (std::vector<short>{5, 6, 7, 8}));
}

TEST(AudioBuffer, ReaderKinds) {
  audio_buffer b;
  struct {
    int kind;
    std::uint32_t frame, step;
  } kinds[] = {{0, 2, 2}, {1, 800, 320}, {2, 320, 320}};
  for (auto k : kinds) {
    auto* r = b.reader_by_kind(k.kind, ("kind" + std::to_string(k.kind)).c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->frame_bytes(), k.frame);
    EXPECT_EQ(r->step(), k.step);
  }
  EXPECT_EQ(b.reader_by_kind(3, "x"), nullptr);
  auto* audio = b.open_reader(800, 320, "audio");
  EXPECT_EQ(b.open_reader(800, 320, "audio"), audio);
  EXPECT_EQ(b.open_reader(320, 320, "audio"), nullptr);

  std::vector<short> samples(350);
  ASSERT_EQ(b.write(samples.data(), 700), 0);
  EXPECT_EQ(audio->frames_available(), 0u);
  EXPECT_EQ(audio->fetch(), k_fail);
  EXPECT_EQ(audio->frame(), nullptr);
  EXPECT_EQ(audio->advance(), k_fail);
  EXPECT_EQ(audio->position(), b.buffer_begin());
  samples.resize(2000 - 350);
  ASSERT_EQ(b.write(samples.data(), bytes_of(samples)), 0);
  EXPECT_EQ(b.data_size(), 4000u);
  EXPECT_EQ(audio->frames_available(), 11u);
  EXPECT_EQ(audio->frames_in(4000), 11u);
  EXPECT_EQ(audio->frames_in(799), 0u);
  EXPECT_EQ(audio->frames_in(800), 1u);
}

TEST(AudioBuffer, HeadAndBigEndianSamples) {
  audio_buffer b;
  std::vector<short> samples(16000);
  std::iota(samples.begin(), samples.end(), 0);
  ASSERT_EQ(b.write(samples.data(), bytes_of(samples)), 0);
  for (bool flag : {false, true}) {
    frame_head h;
    b.frame_info(&h, flag);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&h);
    EXPECT_EQ(std::vector<int>(p, p + 12),
              (std::vector<int>{0x00, 0x00, 0x3E, 0x80, 0x00, 0x01, 0x86, 0xA0, 0x00, 0x02, 0x23, 0x06}));
  }
  std::vector<unsigned char> out(32000 + 12);
  std::uint32_t size = static_cast<std::uint32_t>(out.size());
  ASSERT_TRUE(b.copy_out(out.data(), &size, true, false));
  EXPECT_EQ(size, 32012u);
  EXPECT_EQ(out[12 + 2 * 258], 0x01);  // sample 258 = 0x0102, big-endian
  EXPECT_EQ(out[12 + 2 * 258 + 1], 0x02);
  size = 32011;
  EXPECT_FALSE(b.copy_out(out.data(), &size, false, false));

  fs::path f = fresh_dir("audio") / "a.pcm";
  ASSERT_TRUE(b.save_binary(f.c_str(), false, true));
  std::string pcm = read_file(f);
  ASSERT_EQ(pcm.size(), 32000u);
  EXPECT_EQ(std::memcmp(pcm.data(), samples.data(), 32000), 0);
}

// ---------------------------------------------------------------------------------------------
// One writer, two readers

class WriterAndReaders : public testing::TestWithParam<bool> {};

TEST_P(WriterAndReaders, EveryReaderSeesEverySampleInOrder) {
  const bool consume = GetParam();
  small_audio b(4000, consume);
  constexpr int k_chunks = 2500;  // 80 samples each: 200,000 samples, 1,250 kind-2 frames
  auto* r1 = b.reader_by_kind(2, "first");
  auto* r2 = b.reader_by_kind(2, "second");
  ASSERT_TRUE(r1 && r2);
  std::atomic<bool> readers_go{false};
  std::atomic<bool> wrapped{false};
  std::atomic<bool> write_failed{false};

  std::thread writer([&] {
    std::vector<short> chunk(80);
    for (int c = 0; c < k_chunks; ++c) {
      for (int i = 0; i < 80; ++i) chunk[i] = static_cast<short>(c * 80 + i);
      // Held data stays within half the storage once the readers run, so it must wrap.
      while (consume && readers_go && b.data_size() > b.capacity() / 2) std::this_thread::yield();
      if (b.write(chunk.data(), 160) != 0) {
        write_failed = true;
        break;
      }
      if (b.is_wrapped()) wrapped = true;
      if (c == 100) readers_go = true;  // 16,000 bytes written: the storage has grown
    }
    readers_go = true;
  });
  auto read_all = [&](ring_reader<short>* r, std::vector<int>* errors) {
    while (!readers_go) std::this_thread::yield();
    int expected = 0;
    while (expected < k_chunks * 80 && !write_failed) {
      if (r->fetch() != 0) {
        std::this_thread::yield();
        continue;
      }
      for (int i = 0; i < 160; ++i)
        if (r->frame()[i] != static_cast<short>(expected + i)) errors->push_back(expected + i);
      expected += 160;
      ASSERT_EQ(r->advance(), 0);
    }
  };
  std::vector<int> e1, e2;
  std::thread t1(read_all, r1, &e1), t2(read_all, r2, &e2);
  writer.join();
  t1.join();
  t2.join();
  ASSERT_FALSE(write_failed);
  EXPECT_TRUE(e1.empty()) << e1.size() << " samples out of order, first " << e1.front();
  EXPECT_TRUE(e2.empty()) << e2.size() << " samples out of order, first " << e2.front();
  EXPECT_EQ(r1->frames_advanced(), 1250u);
  EXPECT_GT(b.capacity(), 4000u);
  if (consume) {
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(b.data_size(), 0u);
    EXPECT_EQ(b.released(), 400000u);
  } else {
    EXPECT_EQ(b.data_size(), 400000u);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, WriterAndReaders, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "consuming" : "keeping"; });

}  // namespace
