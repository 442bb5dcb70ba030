/*
 * Feeds bracketed control tags to fe_markup_tag, first directly and then inside whole texts run by
 * a recording_world, and judges each tag by the notifications it causes. The factory behind a
 * hand-made sink points at the instance's own listener list, so a watcher on that instance sees
 * what the tag sets. A watcher listens from construction to destruction, so it has to be declared
 * after its world and go out of scope first.
 */
#include "engine/text/txtfe/markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/txtfe/names.h"
#include "tests/engine/text/txtfe/testutil/recording.h"

namespace markup_test {

using namespace txtfe;
using txtfe_testutil::recording_world;

// Every notification on the instance's list, as "name=value" (descriptors by their number).
struct watcher {
  std::vector<std::string> seen;
  fe_instance* instance = nullptr;

  // The user pointer is the watcher handed to fe_listen. The context status is left alone, so the
  // notification counts as delivered.
  static std::intptr_t on(fe_context*, void* user, const char* name, std::intptr_t value) {
    auto* w = static_cast<watcher*>(user);
    std::string v = std::to_string(value);
    // Language values arrive as descriptor addresses, which would differ between builds; comparing
    // them with fe_languages gives a stable text such as "lang2".
    for (int k = 0; k < 4; ++k)
      if (value == reinterpret_cast<std::intptr_t>(fe_languages[k])) v = "lang" + std::to_string(k);
    w->seen.push_back(std::string(name) + "=" + v);
    return 0;
  }
  // Registers its own address as the user pointer, so a watcher must not be copied or moved while
  // it listens.
  explicit watcher(fe_instance* i) : instance(i) { fe_listen(i->context, &i->listeners, on, this); }
  ~watcher() { fe_unlisten(&instance->listeners, instance->context->heap); }
  // A non-null skip leaves out the entries that begin with it: rfind from position 0 can match
  // only at the start of the string.
  std::string joined(const char* skip = nullptr) const {
    std::string out;
    for (const std::string& s : seen)
      if (skip == nullptr || s.rfind(skip, 0) != 0) out += (out.empty() ? "" : " ") + s;
    return out;
  }
};

std::string gbk(const std::string& utf8) { return txtfe_testutil::utf8_to_gbk(utf8); }

TEST(TxtfeMarkup, TagsSetTheirParameters) {
  recording_world w(txtfe_testutil::front_resource_bytes(true), true);
  ASSERT_EQ(w.created, fe_ok);
  fe_markup_factory factory{};
  factory.listeners = &w.instance->listeners;
  fe_markup_sink sink{};
  sink.factory = &factory;
  struct row {
    const char* tag;  // UTF-8, full-width brackets
    const char* seen;
  };
  const std::string marks = fe_name_read_marks;
  // An empty second column means that the tag is still consumed (return 1) but notifies nothing,
  // as with values out of range such as ［b2］. Note that o is inverted: ［o0］ gives 1 and ［o1］ gives
  // 0.
  const row rows[] = {
      {"［b1］", "TTS 朗读标点=-1"},
      {"［b0］", "TTS 朗读标点=0"},
      {"［b2］", ""},
      {"［f2］", "TTS 发音风格=2"},
      {"［f3］", ""},
      {"［k4］", ""},
      {"［k2］", "TTS 控制用户模式=2"},
      {"［e5］", ""},
      {"［o0］", "TTS 英文号码0读法=1"},
      {"［o1］", "TTS 英文号码0读法=0"},
      {"［g0］", "语种=lang0"},
      {"［g2］", "语种=lang2 内部使用语种=lang2"},
      {"［g3］", "语种=lang3 内部使用语种=lang3"},
      {"［g4］", ""},
      {"［w］", "TTS 禁用 L3=0"},
      {"［w1］", ""},
      {"［h2］", "TTS 英文单词发音方式=2"},
      {"［j1］", "TTS 台湾文本规则=-1"},
      {"［n1］", "TTS 数字处理策略=1"},
      {"［r1］", "TTS 姓名读法=-1"},
      {"［rA］", "TTS 姓名读法=0"},
      {"［r5］", ""},
      {"［y1］", "TTS 汉语号码1读法=1"},
      {"［z1］", "TTS 指定韵律=-1"},
      {"［x1］", ""},
      {"［b11］", ""},  // length 7: not a tag of the table
      {"［d］",
       "TTS 朗读标点=0 TTS 发音风格=1 TTS 数字处理策略=0 TTS 姓名读法=0 TTS 指定韵律=0 TTS 英文单词发音方式=0 "
       "TTS 控制用户模式=0"},
  };
  for (const row& r : rows) {
    // A fresh watcher for each row keeps the notifications of earlier tags out of the comparison.
    watcher seen(w.instance);
    const std::string t = gbk(r.tag);
    // The length is in GBK bytes: ［b1］ is 2 + 1 + 1 + 2 = 6.
    EXPECT_EQ(fe_markup_tag(w.context(), &sink.base, fe_item_tag, reinterpret_cast<const std::uint8_t*>(t.data()),
                            static_cast<std::uint32_t>(t.size())),
              1)
        << r.tag;
    EXPECT_EQ(seen.joined(), r.seen) << r.tag;
  }
  // Other kinds are not consumed; short tags are, without effect.
  const std::string t = gbk("［b1］");
  EXPECT_EQ(fe_markup_tag(w.context(), &sink.base, fe_item_symbol, reinterpret_cast<const std::uint8_t*>(t.data()), 6), 0);
  EXPECT_EQ(fe_markup_tag(w.context(), &sink.base, fe_item_tag, reinterpret_cast<const std::uint8_t*>(t.data()), 4), 1);
}

TEST(TxtfeMarkup, AFailingListenerLeavesTheTagUnconsumed) {
  recording_world w(txtfe_testutil::front_resource_bytes(true), true);
  ASSERT_EQ(w.created, fe_ok);
  struct failing {
    static std::intptr_t on(fe_context* context, void*, const char*, std::intptr_t) {
      // Clearing the context status is what signals the failure; the return value 0 is the same as
      // the succeeding watcher's.
      context->status = 0;
      return 0;
    }
  };
  fe_listen(w.context(), &w.instance->listeners, failing::on, nullptr);
  fe_markup_factory factory{};
  factory.listeners = &w.instance->listeners;
  fe_markup_sink sink{};
  sink.factory = &factory;
  const std::string t = gbk("［d］");
  EXPECT_EQ(fe_markup_tag(w.context(), &sink.base, fe_item_tag, reinterpret_cast<const std::uint8_t*>(t.data()), 5), 0);
  EXPECT_EQ(w.context()->status, 0);
  fe_unlisten(&w.instance->listeners, w.context()->heap);
  // The status stays 0 until it is put back, so this is done before the world is torn down.
  w.context()->status = 1;
}

TEST(TxtfeMarkup, TagsInTheTextReachTheSinkAndLeaveNoOutput) {
  recording_world w(txtfe_testutil::front_resource_bytes(true), true);
  ASSERT_EQ(w.created, fe_ok);
  for (const char* text : {"a [b1] b", "a ［b1］ b"}) {
    watcher seen(w.instance);
    w.rec.clear();
    w.run_units(text);
    EXPECT_NE(seen.joined().find("TTS 朗读标点=-1"), std::string::npos) << text;
    // The two P items are the spaces on either side of the tag; the tag itself adds none.
    EXPECT_EQ(w.rec.joined(), "a | P:\u3000 P:\u3000 b |") << text;
  }
  watcher seen(w.instance);
  w.rec.clear();
  w.run_units("x[f3]y[k4]z[e5]");
  // Even a tag without effect separates words: x, y and z do not join into one.
  EXPECT_EQ(w.rec.joined(), "x | y | z |");
  EXPECT_EQ(seen.joined("TTS 状态").find("风格"), std::string::npos);
  EXPECT_EQ(seen.joined("TTS 状态").find("用户模式"), std::string::npos);
  // [g2] changes the language for the rest of this text.
  w.rec.clear();
  ASSERT_EQ(fe_set_codepage(1, w.instance, 0x2003), fe_ok);
  w.run_units("中[g2]中b");
  EXPECT_EQ(w.instance->language, 2);
  EXPECT_EQ(w.rec.joined(), "C:中 b |");
  EXPECT_NE(w.instance->unit_flags & fe_unit_skipped, 0);  // the second hanzi is dropped
}

}  // namespace markup_test
