/*
 * Tests the output side of an instance: rate codes, silence, level and rate conversion of written
 * audio, unit events, the gate and the ring buffer. The fixture creates an instance over a basic
 * file and registers two callbacks, which record what they receive in the capture named by a
 * static pointer. Tests either call the audio and sink functions directly on the instance's
 * environment, or set a script that the scripted engine plays during tfe_run. A parameter set in
 * one step stays in force for later steps of the same test, so statement order matters.
 */
#include "engine/text/normalise/output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/normalise/instance.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"

namespace {

using fe_test::memory_file;
using fe_test::scripted_engine;
using fe_test::work_area;

struct capture {
  struct call {
    std::uint32_t format;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<call> audio;
  std::vector<std::pair<std::uint16_t, std::string>> units;
  int unit_answer = 0;
  // The callbacks are plain functions that ignore their first argument, so they find the recorder
  // through this pointer. It must be set before a callback can run; SetUp does that for each test.
  static capture* current;
  static int on_audio(void*, std::uint32_t format, const void* data, int length) {
    const auto* b = static_cast<const std::uint8_t*>(data);
    // Copies the bytes, so a test can compare them after the sender has reused or released its
    // buffer.
    current->audio.push_back({format, std::vector<std::uint8_t>(b, b + length)});
    return 0;
  }
  static int on_unit(void*, std::uint16_t type, const char* text, int length, const char*, int) {
    // Null text is recorded as an empty string, so an event without text and a unit with empty
    // text look alike here.
    current->units.emplace_back(type, text != nullptr ? std::string(text, static_cast<std::size_t>(length)) : "");
    return current->unit_answer;
  }
};
capture* capture::current = nullptr;

struct output_fixture : ::testing::Test {
  capture cap;
  memory_file file = fe_test::basic_file();
  work_area work{200000};
  tfe_instance* h = nullptr;
  std::unique_ptr<scripted_engine> engine;
  std::function<void(tfe_env*, fe_object*)> script;
  void SetUp() override {
    capture::current = &cap;
    engine = std::make_unique<scripted_engine>([this](tfe_env* env, fe_object* gate) {
      // Calling an empty std::function throws, so a test without a script gets a run that does
      // nothing. The member is read at call time, which lets a test assign it after SetUp.
      if (script) script(env, gate);
    });
    resource_desc d = file.desc();
    ASSERT_EQ(tfe_create(&h, work.data(), work.size, nullptr, &d, 1), tfe_ok);
    ASSERT_EQ(tfe_set_param(h, 1025, reinterpret_cast<fe_word>(&capture::on_audio)), tfe_ok);
    ASSERT_EQ(tfe_set_param(h, 1027, reinterpret_cast<fe_word>(&capture::on_unit)), tfe_ok);
  }
  void TearDown() override { EXPECT_EQ(tfe_destroy(h), tfe_ok); }
};

TEST(FrontOutput, RateCodes) {
  const struct {
    std::uint16_t code;
    // Codes with the same low byte give the same rate here: 16, 528 (0x210) and 0x110 all end in
    // 16 and give 16,000 Hz, while 556 (0x22C) ends in 44 and gives 44,100 Hz.
    std::uint32_t hz;
  } cases[] = {{556, 44100}, {528, 16000}, {16, 16000}, {22, 22050}, {11, 11025}, {520, 8000}, {0x110, 16000}};
  for (const auto& c : cases) EXPECT_EQ(fe_rate_hz(c.code), c.hz) << c.code;
}

TEST_F(output_fixture, RateAndSilence) {
  tfe_env* env = h->env;
  audio_sink* sink = &h->audio;
  sink->format = 0;
  audio_set_rate(env, sink, 16);
  EXPECT_EQ(sink->format, 528);  // a zero output format becomes 528
  EXPECT_EQ(sink->identity, 1);  // 16 kHz in, 16 kHz out
  ASSERT_EQ(tfe_set_param(h, 12289, 556), tfe_ok);
  audio_set_rate(env, sink, 528);
  EXPECT_EQ(sink->identity, 0);
  audio_set_rate(env, sink, 16);
  // Puts the output back to 16 kHz, so the silence sizes below follow from the input rate without
  // conversion.
  ASSERT_EQ(tfe_set_param(h, 12289, 528), tfe_ok);

  // 10 ms at 16,000 Hz with 2-byte samples and neutral speed: 320 zero bytes.
  audio_set_rate(env, sink, 528);
  // The pool's bottom must be the same after the call, which shows that working memory taken for
  // the silence is returned.
  unsigned char* bottom = env->pool->bottom;
  audio_silence(env, sink, 10);
  EXPECT_EQ(env->pool->bottom, bottom);
  ASSERT_EQ(cap.audio.size(), 1u);
  EXPECT_EQ(cap.audio[0].format, 528u);
  EXPECT_EQ(cap.audio[0].bytes, std::vector<std::uint8_t>(320, 0));

  // 1-byte samples are filled with 128; long silence goes in pieces of 512 bytes.
  cap.audio.clear();
  audio_set_rate(env, sink, 0x110);
  audio_silence(env, sink, 40);  // 640 samples
  ASSERT_EQ(cap.audio.size(), 2u);
  EXPECT_EQ(cap.audio[0].bytes, std::vector<std::uint8_t>(512, 128));
  // 40 ms at 16,000 Hz is 640 one-byte samples: one full piece of 512 and a rest of 128.
  EXPECT_EQ(cap.audio[1].bytes.size(), 128u);

  cap.audio.clear();
  // Two cases share the check at the end: a zero duration while output is on, then 10 ms after
  // parameter 1024 has turned output off.
  audio_silence(env, sink, 0);
  ASSERT_EQ(tfe_set_param(h, 1024, 0), tfe_ok);
  audio_silence(env, sink, 10);
  EXPECT_TRUE(cap.audio.empty());
}

TEST_F(output_fixture, WriteAppliesTheLevelAndBeginSendsOne) {
  tfe_env* env = h->env;
  audio_begin(env, &h->audio);
  ASSERT_EQ(cap.audio.size(), 1u);
  EXPECT_EQ(cap.audio[0].format, 0u);
  // The start message has format 0 and four bytes, which read as a little-endian 32-bit number
  // give 1.
  EXPECT_EQ(cap.audio[0].bytes, (std::vector<std::uint8_t>{1, 0, 0, 0}));

  cap.audio.clear();
  audio_set_rate(env, &h->audio, 528);
  ASSERT_EQ(tfe_set_param(h, 1285, 7), tfe_ok);
  std::int16_t samples[2] = {100, -20000};
  // The length is in bytes: two 16-bit samples make 4. At level 7 the samples double, so 100
  // becomes 200, while -20000 would become -40000 and is clamped to -32768.
  audio_write(env, &h->audio, samples, 4);
  ASSERT_EQ(cap.audio.size(), 1u);
  std::int16_t out[2];
  std::memcpy(out, cap.audio[0].bytes.data(), 4);
  EXPECT_EQ(out[0], 200);
  EXPECT_EQ(out[1], -32768);
  // A write of zero bytes must not reach the callback, so the count stays at 1.
  audio_write(env, &h->audio, samples, 0);
  EXPECT_EQ(cap.audio.size(), 1u);
}

TEST_F(output_fixture, WrittenSamplesAreConvertedToTheOutputRate) {
  tfe_env* env = h->env;
  ASSERT_EQ(tfe_set_param(h, 12289, 556), tfe_ok);  // 44,100 Hz out
  audio_set_rate(env, &h->audio, 528);             // 16,000 Hz in
  std::vector<std::int16_t> samples(512, 1000);
  unsigned char* bottom = env->pool->bottom;
  audio_write(env, &h->audio, samples.data(), 1024);
  EXPECT_EQ(env->pool->bottom, bottom);  // the block buffer is given back
  ASSERT_EQ(cap.audio.size(), 1u);
  EXPECT_EQ(cap.audio[0].format, 556u);
  // 512 samples times 44/16 are 1,408 samples, or 2,816 bytes. The exact ratio 44,100/16,000 would
  // give about 1,411, so the conversion works with whole kilohertz.
  EXPECT_EQ(cap.audio[0].bytes.size(), 2816u);

  // 6,000 -> 48,000 Hz makes eight outputs per input: blocks stay within the 3,072-sample buffer.
  cap.audio.clear();
  ASSERT_EQ(tfe_set_param(h, 12289, 560), tfe_ok);
  audio_set_rate(env, &h->audio, 518);
  audio_write(env, &h->audio, samples.data(), 1024);
  std::size_t total = 0;
  for (const auto& c : cap.audio) {
    EXPECT_LE(c.bytes.size(), 6144u);
    total += c.bytes.size();
  }
  // 512 samples times 8 times 2 bytes is 8,192. That is more than one block of 6,144 bytes, so the
  // output has to arrive in at least two calls with nothing lost between them.
  EXPECT_EQ(total, 8192u);
}

TEST_F(output_fixture, AUnitCallbackAnsweringOneStopsTheRunAfterThatUnit) {
  // Plays the interpreter's part: it sends three units through slot 3 of the gate and looks at the
  // state before each one.
  script = [this](tfe_env* env, fe_object* gate) {
    const char* texts[] = {"a", "b", "c"};
    for (const char* t : texts) {
      if (h->state == 0) break;  // the interpreter stops at the next check
      fe_call(env, gate, 3, reinterpret_cast<fe_word>(&h->units), fe_unit_text, reinterpret_cast<fe_word>(t), 1,
              reinterpret_cast<fe_word>("x1"), 2);
    }
  };
  cap.unit_answer = 1;
  EXPECT_EQ(tfe_run(h), 1u);
  ASSERT_EQ(cap.units.size(), 1u);
  EXPECT_EQ(cap.units[0], std::make_pair(std::uint16_t{fe_unit_text}, std::string("a")));
  EXPECT_EQ(h->state, 0);

  // The same handle runs again and delivers the three units, so a stopped run must not leave the
  // state at 0 for the next one.
  cap.units.clear();
  cap.unit_answer = 0;
  EXPECT_EQ(tfe_run(h), 0u);
  EXPECT_EQ(cap.units.size(), 3u);
}

TEST_F(output_fixture, SinkEventsAndTheGateWhenOutputIsOff) {
  tfe_env* env = h->env;
  unit_sink* units = &h->units;
  sink_end_sentence(env, units, 0);  // without the flag nothing is sent
  sink_end_sentence(env, units, 1);
  sink_end_word(env, units);
  sink_end_phrase(env, units);
  ASSERT_EQ(cap.units.size(), 3u);
  EXPECT_EQ(cap.units[0].first, fe_event_level5);
  EXPECT_EQ(cap.units[1].first, fe_event_level1);
  EXPECT_EQ(cap.units[2].first, fe_event_level3);

  cap.units.clear();
  fe_object* gate = h->gate;
  auto through_gate = [&] {
    // A nonzero marker is planted first, so the later check for 0 proves that sending through the
    // gate resets it.
    h->unit_marker = 7;
    fe_call(env, gate, 3, reinterpret_cast<fe_word>(units), fe_unit_text, reinterpret_cast<fe_word>("u"), 1, 0, 0);
    fe_call(env, gate, 4, reinterpret_cast<fe_word>(units));
    fe_call(env, gate, 5, reinterpret_cast<fe_word>(units));
    fe_call(env, gate, 6, reinterpret_cast<fe_word>(units));
  };
  through_gate();
  EXPECT_EQ(cap.units.size(), 4u);  // unit, phrase end, word end, phrase end
  EXPECT_EQ(h->unit_marker, 0);

  cap.units.clear();
  ASSERT_EQ(tfe_set_param(h, 1024, 0), tfe_ok);
  through_gate();
  EXPECT_TRUE(cap.units.empty());  // slots 3 to 6 are dropped
  EXPECT_EQ(fe_call(env, gate, 2), -1);
  fe_call(env, gate, 7, reinterpret_cast<fe_word>(fe_name_output_voice), 1);  // slot 7 still broadcasts
  // The gate holds -1 for output that is on, while parameter 1024 reads back as 1.
  EXPECT_EQ(reinterpret_cast<output_gate*>(gate)->output, -1);
  fe_word v = 0;
  ASSERT_EQ(tfe_get_param(h, 1024, &v), tfe_ok);
  EXPECT_EQ(v, 1);
}

std::vector<std::pair<std::uint32_t, fe_word>> ring_messages;
int on_buffer(void*, std::uint32_t message, fe_word value) {
  // Only the value of message 258 is kept. For 257 the value is the ring's address, which differs
  // between runs and is of no use in a comparison.
  ring_messages.emplace_back(message, message == 258 ? value : 0);
  if (message == 257) {  // data available: the consumer drains the ring
    char sink[64];
    // ring_read gets the size by address and may change it, so it is set to the full buffer again
    // before each read.
    int n = sizeof sink;
    while (ring_read(reinterpret_cast<ring*>(value), sink, &n) != 0) n = sizeof sink;
  }
  return 0;
}

TEST_F(output_fixture, AudioRingBufferTakesTheAudio) {
  std::vector<unsigned char> memory(64);
  ASSERT_EQ(tfe_set_param(h, 4097, reinterpret_cast<fe_word>(&on_buffer)), tfe_ok);
  ASSERT_EQ(tfe_set_param(h, 4100, 8), tfe_out_of_range);  // no ring yet
  ASSERT_EQ(tfe_set_param(h, 4098, reinterpret_cast<fe_word>(memory.data())), tfe_ok);
  ASSERT_EQ(tfe_set_param(h, 4099, 64), tfe_ok);
  // The ring has 64 bytes, so 65 is refused. The value 8 was refused earlier because no ring had
  // been set up.
  EXPECT_EQ(tfe_set_param(h, 4100, 65), tfe_out_of_range);
  ring_messages.clear();
  tfe_env* env = h->env;
  audio_set_rate(env, &h->audio, 528);
  std::vector<std::int16_t> samples(50, 3);  // 100 bytes: more than the ring holds
  // 100 bytes go through a 64-byte ring only because on_buffer empties it during the write; a
  // consumer that did not read would leave no room for the rest.
  audio_write(env, &h->audio, samples.data(), 100);
  EXPECT_TRUE(cap.audio.empty());  // the caller's audio callback is replaced by the ring
  ASSERT_FALSE(ring_messages.empty());
  EXPECT_EQ(ring_messages.front().first, 257u);
  EXPECT_EQ(ring_messages.back().first, 258u);

  // Setting the audio callback again clears the ring settings.
  ASSERT_EQ(tfe_set_param(h, 1025, reinterpret_cast<fe_word>(&capture::on_audio)), tfe_ok);
  audio_write(env, &h->audio, samples.data(), 4);
  EXPECT_EQ(cap.audio.size(), 1u);
}

}  // namespace
