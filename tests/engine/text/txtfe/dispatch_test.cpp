#include "engine/text/txtfe/dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/text/txtfe/testutil/recording.h"

namespace dispatch_test {

using namespace txtfe;
using txtfe_testutil::recording_world;
using strings = std::vector<std::string>;

int dispatch_l3_heard = 0;
std::intptr_t dispatch_count_l3(fe_context*, void*, const char* name, std::intptr_t value) {
  if (name == fe_name_no_l3 && value == -1) ++dispatch_l3_heard;
  return 0;
}

int dispatch_send(recording_world& w, std::uint8_t kind, const std::string& gbk) {
  return fe_dispatch_item(w.context(), w.dispatcher(), kind, reinterpret_cast<const std::uint8_t*>(gbk.data()),
                          static_cast<int>(gbk.size()));
}

TEST(TxtfeDispatch, CreationPicksEveryProcessorAndHandsThemTheRegion) {
  recording_world w;
  ASSERT_EQ(w.created, fe_ok);
  EXPECT_EQ(w.rec.log, (strings{"M create", "P create", "C create", "E create"}));
  const fe_dispatcher* d = w.dispatcher();
  EXPECT_EQ(d->picked[fe_pick_q1], 0);
  EXPECT_EQ(d->picked[fe_pick_q2], fe_no_processor);  // no factory serves query 2
  EXPECT_EQ(d->picked[fe_pick_q3], 1);
  EXPECT_EQ(d->picked[fe_pick_q12], 2);
  EXPECT_EQ(d->picked[fe_pick_q13], 3);
  // The buffer is all the region holds besides its head and the four processors.
  EXPECT_EQ(d->buffer_size, fe_region_size - 16 - 4 * fe_round8(sizeof(txtfe_testutil::recording_processor)));
  EXPECT_EQ(d->language[0], 1);  // English applied at the end of creation
  EXPECT_EQ(d->repick, 1);
}

TEST(TxtfeDispatch, ALanguageChangeFlushesReleasesAndPicksAgain) {
  recording_world w;
  w.rec.log.clear();
  EXPECT_EQ(dispatch_send(w, fe_item_word, "hello"), 1);
  EXPECT_EQ(w.rec.log, (strings{"E release", "C release", "P release", "M release", "M create", "P create", "C create",
                                "E create", "E attach room", "E 4 hello"}));
  w.rec.log.clear();
  dispatch_send(w, fe_item_word, "again");  // the same processor: offered first, consumed
  EXPECT_EQ(w.rec.log, strings{"E 4 again"});

  ASSERT_EQ(fe_set_codepage(1, w.instance, 0x2003), fe_ok);  // Chinese
  w.rec.log.clear();
  w.instance->unit_flags = 0;
  dispatch_send(w, fe_item_word, "hello");  // an English word under Chinese: the Chinese processor
  EXPECT_EQ(w.rec.log, (strings{"E flush", "E release", "C release", "P release", "M release", "M create", "P create",
                                "C create", "E create", "C attach room", "C 4 hello"}));
  EXPECT_EQ(w.instance->unit_flags, 0);  // it read the word: nothing was skipped
}

TEST(TxtfeDispatch, RoutesByKindAndLanguage) {
  struct row {
    std::uint8_t language;  // 1 Chinese, 2 English (selector 8195)
    std::uint8_t kind;
    const char* who;  // the processor that consumes it, "" when dropped
    std::uint16_t flags;
  };
  const row rows[] = {
      {2, fe_item_hanzi, "", fe_unit_skipped},     {2, fe_item_pinyin, "", fe_unit_skipped},
      {2, fe_item_kana, "", fe_unit_skipped},      {1, fe_item_hanzi, "C", 0},
      {2, fe_item_word, "E", 0},                   {2, fe_item_phrase_word, "E", 0},
      {2, fe_item_pinyin_letters, "E", 0},         {1, fe_item_word, "C", 0},
      {2, fe_item_number, "E", 0},                 {1, fe_item_number, "C", 0},
      {2, fe_item_symbol, "P", 0},                 {2, fe_item_tag, "M", 0},
      {2, fe_item_range, "", 0},                   {2, fe_item_ordinal, "", 0},
      {2, 15, "", 0},
  };
  for (const row& r : rows) {
    recording_world w;
    ASSERT_EQ(fe_set_codepage(r.language, w.instance, 0x2003), fe_ok);
    w.rec.log.clear();
    w.instance->unit_flags = 0;
    dispatch_send(w, r.kind, "\xd6\xd0");
    std::string who;
    for (const std::string& l : w.rec.log)
      if (l.size() > 2 && l[2] >= '0' && l[2] <= '9') who += l.substr(0, 1);
    EXPECT_EQ(who, r.who) << int(r.kind) << " under " << int(r.language);
    EXPECT_EQ(w.instance->unit_flags, r.flags) << int(r.kind) << " under " << int(r.language);
  }
}

TEST(TxtfeDispatch, TagsSwitchesAndTheL3Notice) {
  recording_world w;
  dispatch_l3_heard = 0;
  ASSERT_TRUE(fe_listen(w.context(), &w.instance->listeners, dispatch_count_l3, nullptr));
  dispatch_send(w, fe_item_word, "a");
  EXPECT_EQ(dispatch_l3_heard, 1);  // from none to the English processor
  dispatch_send(w, fe_item_tag, "\xa3\xdbw\xa3\xdd");
  EXPECT_EQ(dispatch_l3_heard, 2);  // switching to the markup sink
  EXPECT_EQ(w.rec.log.back(), "M 1 \uff3bw\uff3d");
  dispatch_send(w, fe_item_word, "b");
  EXPECT_EQ(dispatch_l3_heard, 2);  // back from the markup sink: no notice
  // A tag the current processor consumes never reaches the markup sink.
  w.rec.english_takes_tags = true;
  w.rec.log.clear();
  dispatch_send(w, fe_item_tag, "\xa3\xdbw\xa3\xdd");
  EXPECT_EQ(w.rec.log, strings{"E 1 \uff3bw\uff3d"});
  EXPECT_EQ(dispatch_l3_heard, 2);

  // Reset notifies and forgets without a flush; flush writes the current one out.
  w.rec.log.clear();
  w.dispatcher()->ops->reset(w.context(), w.dispatcher());
  EXPECT_EQ(dispatch_l3_heard, 3);
  EXPECT_EQ(w.dispatcher()->current, fe_no_processor);
  EXPECT_TRUE(w.rec.log.empty());
  dispatch_send(w, fe_item_word, "c");
  w.rec.log.clear();
  w.dispatcher()->ops->flush(w.context(), w.dispatcher());
  EXPECT_EQ(w.rec.log, strings{"E flush"});
  EXPECT_EQ(w.dispatcher()->current, fe_no_processor);
  fe_unlisten(&w.instance->listeners, w.context()->heap);
}

TEST(TxtfeDispatch, TheTextRangePicksItsProcessor) {
  recording_world w;
  dispatch_send(w, fe_item_word, "a");
  ASSERT_EQ(fe_set_param(0x0103, w.instance, 1), fe_ok);  // 0x10001: the Chinese factory's range
  w.rec.log.clear();
  dispatch_send(w, fe_item_word, "b");
  // The Chinese processor already exists and serves the range; the English one is flushed.
  EXPECT_EQ(w.rec.log, (strings{"E flush", "C attach room", "C 4 b"}));
  EXPECT_EQ(w.dispatcher()->range_new, 0);
  EXPECT_EQ(w.dispatcher()->range_picked, 0x10001);
  ASSERT_EQ(fe_set_param(0x0103, w.instance, 2), fe_ok);  // 0x10002: picked again
  w.rec.log.clear();
  dispatch_send(w, fe_item_word, "c");
  EXPECT_EQ(w.rec.log, (strings{"C flush", "C attach room", "C 4 c"}));
  EXPECT_EQ(w.dispatcher()->range_picked, 0x10002);
}

TEST(TxtfeDispatch, AnItemLongerThanTheBufferIsCutAtACharacter) {
  recording_world w;
  dispatch_send(w, fe_item_word, "a");
  w.dispatcher()->buffer_size = 4;
  w.instance->unit_flags = 0;
  w.rec.log.clear();
  dispatch_send(w, fe_item_word, "ab\xd6\xd0" "c");
  EXPECT_EQ(w.rec.log, strings{"E 4 ab\u4e2d"});
  dispatch_send(w, fe_item_word, "a\xd6\xd0");  // fits
  EXPECT_EQ(w.rec.log.back(), "E 4 a\u4e2d");
  w.dispatcher()->buffer_size = 2;
  dispatch_send(w, fe_item_word, "a\xd6\xd0");
  EXPECT_EQ(w.rec.log.back(), "E 4 a");
  EXPECT_EQ(w.instance->unit_flags, fe_unit_cut);
}

}  // namespace dispatch_test
