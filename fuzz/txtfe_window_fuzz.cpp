// The paper-text front end's segment window and English rules: the input's first byte picks the
// code page (GBK, UTF-8, UTF-16 in either order, Big5), text marks, pinyin recognition, the
// number strategy and the language; the rest is the text, read the way the text processor reads
// an English window (fill, tags as items, the rules on the head, shift) into recording
// processors. The window's counts and offsets must stay within its arrays and buffer.
#include <cstdint>
#include <string>

#include "tests/engine/text/txtfe/testutil/recording.h"

namespace {

void window_fuzz_check(const txtfe::fe_window& w) {
  if (w.start + w.count > txtfe::fe_window_slots) __builtin_trap();
  if (w.front + w.live > txtfe::fe_window_bytes) __builtin_trap();
  int at = w.front;
  for (int i = w.start; i < w.start + w.count; ++i) {
    const txtfe::fe_segment& s = w.segments[i];
    if (s.offset != at || s.offset + s.length > txtfe::fe_window_bytes) __builtin_trap();
    at += s.length;
  }
  if (at != w.front + w.live) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace txtfe;
  if (size < 1 || size > 4096) return 0;
  const std::uint8_t flags = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  txtfe_testutil::recording_world world;
  if (world.created != fe_ok) __builtin_trap();
  fe_set_param(0x0102, world.instance, flags >> 3 & 1);
  fe_set_param(0x0302, world.instance, (flags >> 4 & 3) % 3);
  fe_set_codepage((flags & 0x40) != 0 ? 1 : 2, world.instance, 0x2003);
  if ((flags & 0x80) != 0) fe_notify(&world.instance->listeners, -1, world.context(), fe_name_pinyin_input);
  world.put(text, static_cast<std::uint16_t>((flags & 7) % 5));
  fe_window& w = world.window();
  fe_context* c = world.context();
  fe_window_fill(c, &w);
  window_fuzz_check(w);
  for (int guard = 0; w.count > 0 && c->status != 0; ++guard) {
    if (guard > 100000) __builtin_trap();  // every step consumes at least one segment
    if (w.ended == 0 && w.count < 20) {
      const int before = w.count;
      fe_window_fill(c, &w);
      window_fuzz_check(w);
      if (w.count != before || w.ended != 0) continue;
    }
    fe_window_language(&w);
    const fe_segment& head = w.segments[w.start];
    if (head.type == fe_seg_tag) {
      w.sink->ops->emit(c, w.sink, fe_item_tag, w.text + head.offset, head.length);
      w.consumed = 1;
    } else {
      fe_en_rules_apply(&w, c);
    }
    if (w.consumed < 1 || w.consumed > w.count) __builtin_trap();
    fe_window_shift(w.consumed, &w);
    window_fuzz_check(w);
  }
  if (c->status == 0) __builtin_trap();  // the readers of memory never fail
  w.sink->ops->flush(c, w.sink);
  return 0;
}
