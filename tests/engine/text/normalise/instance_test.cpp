#include "engine/text/normalise/instance.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/text/normalise/testutil/fe_fixtures.h"

namespace {

using fe_test::memory_file;
using fe_test::scripted;
using fe_test::scripted_engine;
using fe_test::work_area;

struct created {
  memory_file file = fe_test::basic_file();
  work_area work{200000};
  tfe_instance* handle = nullptr;
  std::uint32_t code = 0;
  explicit created(std::size_t size = 200000) : work(size) {
    resource_desc d = file.desc();
    code = tfe_create(&handle, work.data(), work.size, &work, &d, 1);
  }
  fe_word get(std::uint32_t id) {
    fe_word v = -12345;
    EXPECT_EQ(tfe_get_param(handle, id, &v), tfe_ok) << id;
    return v;
  }
};

TEST(FrontInstance, CreationChecksItsArguments) {
  scripted_engine engine;
  memory_file f = fe_test::basic_file();
  resource_desc d = f.desc();
  work_area work(100000);
  tfe_instance* h = reinterpret_cast<tfe_instance*>(1);
  EXPECT_EQ(tfe_create(nullptr, work.data(), work.size, nullptr, &d, 1), tfe_bad_handle);
  EXPECT_EQ(tfe_create(&h, nullptr, work.size, nullptr, &d, 1), tfe_missing_argument);
  EXPECT_EQ(h, nullptr);  // the out handle is cleared first
  EXPECT_EQ(tfe_create(&h, work.data(), work.size, nullptr, nullptr, 1), tfe_missing_argument);
  EXPECT_EQ(tfe_create(&h, work.data(), work.size, nullptr, &d, 0), tfe_missing_argument);
  EXPECT_EQ(tfe_create(&h, work.data(), 99999, nullptr, &d, 1), tfe_work_too_small);
  resource_desc bad = d;
  std::int32_t tags[4];
  bad.cache_tags = tags;  // no block memory
  EXPECT_EQ(tfe_create(&h, work.data(), work.size, nullptr, &bad, 1), tfe_missing_argument);
  EXPECT_EQ(h, nullptr);
}

TEST(FrontInstance, CreationFailsOnResourcesItCannotUse) {
  scripted_engine engine;
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint32_t code;
  } cases[] = {
      {"not Is", [] { auto b = fe_test::basic_file().bytes; b[1] = 'x'; return b; }(), tfe_bad_resource_head},
      {"no rule set or lexicon",
       feres::container({fe_test::data_section(fe_test::english_rules, fe_test::empty_rules())}), tfe_no_resources},
      {"size 0", [] { auto b = fe_test::basic_file().bytes; b[8] = b[9] = b[10] = b[11] = 0; return b; }(),
       tfe_no_resources},
      {"directory cut short", [] { auto b = fe_test::basic_file().bytes; b.resize(30); return b; }(), tfe_read_failed},
      {"unreadable", {}, tfe_no_resources},
  };
  for (const auto& c : cases) {
    memory_file f;
    f.bytes = c.bytes;
    resource_desc d = f.desc();
    work_area work(100000);
    tfe_instance* h = nullptr;
    EXPECT_EQ(tfe_create(&h, work.data(), work.size, nullptr, &d, 1), c.code) << c.what;
    EXPECT_EQ(h, nullptr) << c.what;
  }
}

TEST(FrontInstance, NoInterpreterMeansNoInstance) {
  scripted_engine engine;
  fe_makers.interpreter = nullptr;
  created c;
  EXPECT_EQ(c.code, tfe_no_resources);
  EXPECT_EQ(c.handle, nullptr);
}

TEST(FrontInstance, BlockCacheIsCarvedFromTheEndOfTheWorkArea) {
  scripted_engine engine;
  created none(100000);
  ASSERT_EQ(none.code, tfe_ok);
  EXPECT_EQ(none.handle->records[0].cache_tags, nullptr);
  EXPECT_EQ(none.handle->work_size, 100000u);

  created nine(109252);
  ASSERT_EQ(nine.code, tfe_ok);
  const resource_record& r = nine.handle->records[0];
  EXPECT_EQ(r.tag_slots, 9u);  // d = 1 block plus 8 extra
  EXPECT_EQ(r.block_size, 1024u);
  EXPECT_EQ(nine.handle->work_size, 109252u - 9252u);
  auto* end = static_cast<unsigned char*>(nine.work.data()) + 100000;
  EXPECT_EQ(reinterpret_cast<unsigned char*>(r.cache_tags), end);
  EXPECT_EQ(r.cache_blocks, end + 36);
  EXPECT_EQ(nine.handle->special_speaker, 99u);

  created big(100000 + 1028 * 40);  // n = 40: d = 32
  ASSERT_EQ(big.code, tfe_ok);
  EXPECT_EQ(big.handle->records[0].tag_slots, 40u);
  EXPECT_EQ(big.handle->work_size, 100000u + 1028 * 40 - 8224 - 1028 * 32);
}

TEST(FrontInstance, StartingValuesAndDestruction) {
  scripted_engine engine;
  created c;
  ASSERT_EQ(c.code, tfe_ok);
  EXPECT_EQ(scripted::made, 1);
  EXPECT_EQ(c.get(256), 0);      // automatic language
  EXPECT_EQ(c.get(1281), 1);     // style
  EXPECT_EQ(c.get(1024), 1);     // output on
  EXPECT_EQ(c.get(1793), 0);     // default user mode
  EXPECT_EQ(c.get(1280), 3);     // the first available speaker
  EXPECT_EQ(c.get(257), 936);
  EXPECT_EQ(c.get(12289), 528);
  EXPECT_EQ(c.get(4101), 257);
  EXPECT_EQ(c.handle->state, 1);
  EXPECT_EQ(c.handle->speaker_mask, 1u << (31 - 2));
  EXPECT_EQ(c.handle->modes, 1u | 8u);  // modes 0 and 3 share the rule set

  EXPECT_EQ(tfe_destroy(c.handle), tfe_ok);
  EXPECT_EQ(scripted::destroyed, 1);
  fe_word v = 0;
  EXPECT_EQ(tfe_destroy(c.handle), tfe_bad_handle);
  EXPECT_EQ(tfe_set_param(c.handle, 770, 1), tfe_bad_handle);
  EXPECT_EQ(tfe_get_param(c.handle, 770, &v), tfe_bad_handle);
  EXPECT_EQ(tfe_run(c.handle), tfe_bad_handle);
  EXPECT_EQ(tfe_process_text(c.handle, "a", 1), tfe_bad_handle);
  EXPECT_EQ(tfe_run(nullptr), tfe_bad_handle);
}

TEST(FrontInstance, ParameterCodes) {
  scripted_engine engine;
  created c;
  ASSERT_EQ(c.code, tfe_ok);
  const struct {
    std::uint32_t id;
    fe_word value;
    std::uint32_t code;
  } cases[] = {
      {256, 3, tfe_language_unavailable}, {256, 4, tfe_out_of_range}, {257, 1252, tfe_out_of_range},
      {257, 65001, tfe_ok},               {1536, 0, tfe_unsupported}, {258, 0, tfe_unsupported},
      {9999, 0, tfe_unknown_param},       {1282, 40000, tfe_out_of_range}, {1282, -32768, tfe_ok},
      {1285, 11, tfe_out_of_range},       {1285, 10, tfe_ok},          {770, 3, tfe_out_of_range},
      {770, 2, tfe_ok},                   {259, 4, tfe_out_of_range},  {259, 2, tfe_ok},
      {512, 1, tfe_unsupported},          {512, 2, tfe_out_of_range},  {1296, 1, tfe_unsupported},
      {1296, 100, tfe_out_of_range},      {1296, 40, tfe_unsupported}, {1296, 99, tfe_out_of_range},
      {1296, 3, tfe_ok},                  {1793, 5, tfe_out_of_range}, {1793, 1, tfe_unsupported},
      {1793, 3, tfe_ok},                  {4096, 1, tfe_out_of_range}, {4353, 8, tfe_out_of_range},
      {12289, 1, tfe_out_of_range},       {12289, 556, tfe_ok},        {4100, 16, tfe_out_of_range},
      {4354, 2, tfe_out_of_range},        {4354, 1, tfe_ok},
  };
  for (const auto& p : cases) EXPECT_EQ(tfe_set_param(c.handle, p.id, p.value), p.code) << p.id << "=" << p.value;
  fe_word v = 0;
  EXPECT_EQ(tfe_get_param(c.handle, 1536, &v), tfe_unsupported);
  EXPECT_EQ(tfe_get_param(c.handle, 9999, &v), tfe_unknown_param);
  EXPECT_EQ(tfe_get_param(c.handle, 4096, &v), tfe_unknown_param);
  EXPECT_EQ(tfe_get_param(c.handle, 770, nullptr), tfe_missing_argument);
  EXPECT_EQ(c.get(257), 65001);
  EXPECT_EQ(c.get(770), 2);
  EXPECT_EQ(c.get(259), 2);
  EXPECT_EQ(c.get(1296), 3);
  EXPECT_EQ(c.get(1285), 10);
  EXPECT_EQ(c.get(12289), 556);
  EXPECT_EQ(c.get(4354), 1);
  EXPECT_EQ(c.handle->special_speaker, 0u);  // 99 found no special voice

  // An input text type other than 1, 2 and 4 stores 1; 8 stores nothing.
  EXPECT_EQ(tfe_set_param(c.handle, 4353, 2), tfe_ok);
  EXPECT_EQ(c.get(261), 1);
  EXPECT_EQ(tfe_set_param(c.handle, 4353, 8), tfe_out_of_range);
  EXPECT_EQ(c.get(4353), 2);
  EXPECT_EQ(tfe_set_param(c.handle, 4353, 3), tfe_out_of_range);
  EXPECT_EQ(c.get(4353), 1);
}

TEST(FrontInstance, SpecialSpeakerIsMatchedByItsNumber) {
  scripted_engine engine;
  auto voice = [](std::uint8_t low) {
    return fe_test::container_section("{07589bb0-456e-4a2a-965d-627bc831f840}",
                                      {fe_test::data_section("{b6dd9b54-be8d-4070-bcad-9b1078c4e0fb}", {low, 0xc3, 0, 0})});
  };
  memory_file f;
  // Voices 50002 (0xc352) and 50003 (0xc353).
  f.bytes = feres::container({fe_test::data_section(fe_test::mode0_rules, fe_test::empty_rules()), voice(0x52), voice(0x53)});
  resource_desc d = f.desc();
  work_area work(100000);
  tfe_instance* h = nullptr;
  ASSERT_EQ(tfe_create(&h, work.data(), work.size, nullptr, &d, 1), tfe_ok);
  EXPECT_EQ(h->speaker_mask, 1u);  // only the special speaker
  fe_word v = 0;
  ASSERT_EQ(tfe_get_param(h, 1280, &v), tfe_ok);
  EXPECT_EQ(v, 99);  // the first available speaker was broadcast at creation
  EXPECT_EQ(tfe_set_param(h, 1296, 50003), tfe_ok);
  EXPECT_EQ(h->special_speaker, 50003u);
  ASSERT_EQ(tfe_get_param(h, 1296, &v), tfe_ok);
  EXPECT_EQ(v, 99);
  EXPECT_EQ(tfe_set_param(h, 1297, 50004), tfe_out_of_range);
  EXPECT_EQ(h->special_speaker, 0u);
  EXPECT_EQ(tfe_set_param(h, 1297, 3), tfe_unsupported);
  EXPECT_EQ(tfe_destroy(h), tfe_ok);
}

TEST(FrontInstance, SpeedScaleAndSpeedBroadcast) {
  EXPECT_EQ(speed_scale(1024, 0), 1024u);
  EXPECT_EQ(speed_scale(1024, -32768), 2048u);
  EXPECT_EQ(speed_scale(1024, 32767), 512u);
  EXPECT_EQ(speed_scale_wide(3 * 0x4000 + 100, 0), 3u * 0x4000 + 100);
  EXPECT_EQ(speed_scale_wide(0x4000, -32768), 2u * 0x4000);

  scripted_engine engine;
  created c;
  ASSERT_EQ(c.code, tfe_ok);
  tfe_env* env = c.handle->env;
  // Before a reset the speed is factor B; the stored value is the caller's.
  ASSERT_EQ(tfe_set_param(c.handle, 1282, -32768), tfe_ok);
  EXPECT_EQ(env->speed_b, 2048);
  EXPECT_EQ(c.get(1282), -32768);
  // The reset turns the split on for good: speeds then go to factor A, and the mirror follows.
  ASSERT_EQ(tfe_set_param(c.handle, 4096, 0), tfe_ok);
  EXPECT_EQ(env->speed_split, 1);
  EXPECT_EQ(env->speed_a, 1024);
  ASSERT_EQ(tfe_set_param(c.handle, 1282, 32767), tfe_ok);
  EXPECT_EQ(env->speed_a, 512);
  EXPECT_EQ(c.get(1282), 512 * 2048 / 1024);
  EXPECT_EQ(c.get(1281), 1);
  EXPECT_EQ(c.get(1284), 0);
}

TEST(FrontInstance, PcmGainSaturates) {
  const struct {
    int level;
    std::int16_t in, out;
  } cases[] = {{7, 1000, 2000}, {9, 20000, 32767}, {7, -20000, -32768}, {4, 400, 700}, {2, 100, 150},
               {1, 400, 500},   {0, 1234, 1234},  {-3, 1234, 1234},    {1, -3, -4}};
  for (const auto& c : cases) {
    std::int16_t s = c.in;
    pcm_gain(&s, 1, c.level);
    EXPECT_EQ(s, c.out) << c.level << " " << c.in;
  }
}

TEST(FrontInstance, RunRefusesBusyCallsAndMeasuresWideText) {
  tfe_instance* self = nullptr;
  std::vector<std::uint32_t> codes;
  fe_word length = 0;
  scripted_engine engine([&](tfe_env*, fe_object*) {
    codes.push_back(tfe_set_param(self, 256, 1));
    codes.push_back(tfe_set_param(self, 1027, 0));
    codes.push_back(tfe_run(self));
    codes.push_back(tfe_destroy(self));
    codes.push_back(tfe_process_text(self, "x", 1));
    codes.push_back(tfe_set_param(self, 770, 1));  // named parameters may change during a run
    fe_word v = 0;
    tfe_get_param(self, 4101, &v);
    codes.push_back(static_cast<std::uint32_t>(v));
    tfe_get_param(self, 514, &length);
  });
  created c;
  ASSERT_EQ(c.code, tfe_ok);
  self = c.handle;
  ASSERT_EQ(tfe_set_param(c.handle, 257, 1200), tfe_ok);
  const char16_t wide[] = u"abc";
  EXPECT_EQ(tfe_process_text(c.handle, wide, -1), tfe_ok);
  EXPECT_EQ(length, 6);  // twice the 16-bit units before the terminator
  EXPECT_EQ(codes, (std::vector<std::uint32_t>{tfe_busy, tfe_busy, tfe_busy, tfe_busy, tfe_busy, tfe_ok, 256}));
  EXPECT_EQ(c.get(4101), 257);
  ASSERT_EQ(tfe_set_param(c.handle, 257, 936), tfe_ok);
  EXPECT_EQ(tfe_process_text(c.handle, "abcd", -1), tfe_ok);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(tfe_process_text(c.handle, nullptr, 3), tfe_missing_argument);
  EXPECT_EQ(tfe_process_text(c.handle, "abc", 0), tfe_missing_argument);
}

struct notes {
  std::vector<std::pair<std::uint32_t, fe_word>> seen;
  int answer = 0;
  static int notify(void* user, std::uint32_t id, fe_word value) {
    auto* n = *static_cast<notes**>(user);
    n->seen.emplace_back(id, value);
    return n->answer;
  }
};

TEST(FrontInstance, ComponentChangesNotifyTheCallerAndANonzeroAnswerStopsTheRun) {
  notes n;
  std::vector<fe_word> states;
  scripted_engine engine([&](tfe_env* env, fe_object* gate) {
    fe_call(env, gate, 7, reinterpret_cast<fe_word>(fe_name_number_strategy), 2);
    states.push_back(env->instance->state);
    fe_call(env, gate, 7, reinterpret_cast<fe_word>(fe_name_display_form), 1);
  });
  memory_file f = fe_test::basic_file();
  resource_desc d = f.desc();
  work_area work(200000);
  tfe_instance* h = nullptr;
  notes* user = &n;
  ASSERT_EQ(tfe_create(&h, work.data(), work.size, &user, &d, 1), tfe_ok);
  ASSERT_EQ(tfe_set_param(h, 0, reinterpret_cast<fe_word>(&notes::notify)), tfe_ok);
  ASSERT_EQ(tfe_set_param(h, 770, 1), tfe_ok);
  EXPECT_TRUE(n.seen.empty());  // nothing is reported back during the caller's own set

  EXPECT_EQ(tfe_run(h), tfe_ok);
  EXPECT_EQ(n.seen, (std::vector<std::pair<std::uint32_t, fe_word>>{{770, 2}, {1026, 1}}));
  EXPECT_EQ(states, std::vector<fe_word>{1});

  n.seen.clear();
  states.clear();
  n.answer = 5;
  EXPECT_EQ(tfe_run(h), 5u);
  EXPECT_EQ(states, std::vector<fe_word>{0});  // "TTS 状态" = 0 was broadcast
  EXPECT_EQ(tfe_destroy(h), tfe_ok);
}

}  // namespace
