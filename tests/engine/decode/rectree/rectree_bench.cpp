// Benchmark: the decoding module's per-item tree work. One item is a paper of 6 sentences of 10
// words (4 phones each, one short pause before every word); its units arrive sentence by
// sentence: the English tree maker's incremental build runs after each sentence (not final) and
// once more at the end (final, with the sentence repair), on a fresh recognition paper. Also the
// whole-paper build on the same units, and the word-string alignment of two 60-word strings with
// and without the jump-scan shortcut. Prints median, minimum and maximum over the runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/decode/rectree/tree_en_common.h"
#include "engine/text/paper/string_dp.h"
#include "engine/text/textproc/seri_arrays.h"

namespace {

constexpr int k_sentences = 6, k_words = 10, k_phones = 4;

struct item_world {
  heap_mgr heap;
  paper_info_mgr paper;
  std::vector<decinvoke::decoded_unit> units;
  std::vector<std::size_t> sentence_end;  // units after each sentence

  item_world() {
    DOMElement* root = nullptr;
    paper.create_root("read_chapter", &root, &heap);
    DOMElement* node = paper.create_child(root, -1, "node", 1, 1, 1);
    put_heap_string(&heap, "content", node, "node_name", 0x101);
    put_heap_string(&heap, "paper text", node, "content", 0x101);
    int global = 0, frame = 0;
    for (int s = 0; s < k_sentences; ++s) {
      DOMElement* sn = paper.create_child(node, -1, "sentence", 1, 1, 1);
      put_heap_string(&heap, "sentence", sn, "content", 0x101);
      for (int w = 0; w < k_words; ++w, ++global) {
        DOMElement* wn = paper.create_child(sn, -1, "word", 1, 1, 1);
        const std::string text = "w" + std::to_string(global);
        put_heap_string(&heap, text.c_str(), wn, "content", 0x101);
        put_heap_value(&heap, "index", wn, std::int32_t{w}, 0x101);
        put_heap_value(&heap, "global_index", wn, std::int32_t{global}, 0x101);
        put_heap_value(&heap, "fuzzy_phone_count", wn, std::uint32_t{k_phones}, 0x101);
        seri::str_arr sym;
        sym.items = {"p0 p1 - 'p2 p3"};
        put_private_value(&heap, wn, "symbol", sym, 0x11);
        decinvoke::decoded_unit sp;
        sp.set_label("sp");
        sp.start = frame;
        sp.end = frame + 4;
        frame += 5;
        units.push_back(sp);
        for (int p = 0; p < k_phones; ++p) {
          decinvoke::decoded_unit u;
          u.set_label(("p" + std::to_string(p)).c_str());
          u.start = frame;
          u.end = frame + 7;
          frame += 8;
          u.gwpp = 0.8f;
          u.total_likelihood = -20.0f;
          u.set_item("sentence", s);
          u.set_item("word", w, global);
          u.set_item("phone", p, 0, k_phones - p - 1);
          units.push_back(u);
        }
      }
      sentence_end.push_back(units.size());
    }
  }
};

double time_ms(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void report(const char* what, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::printf("%-48s median %8.3f ms  min %8.3f ms  max %8.3f ms  (%zu runs)\n", what, v[v.size() / 2], v.front(),
              v.back(), v.size());
}

}  // namespace

int main() {
  item_world world;
  const int runs = 50;
  std::vector<double> incremental, whole, dp_short, dp_full;
  for (int r = 0; r < runs; ++r) {
    paper_info_mgr rec;
    decinvoke::rec_tree_context ctx;
    ctx.paper = &world.paper;
    ctx.rec_paper = &rec;
    ctx.heap = &world.heap;
    std::vector<decinvoke::decoded_unit> arrived;
    incremental.push_back(time_ms([&] {
      decinvoke::tree_en_common maker;
      maker.set_context(&ctx);
      for (std::size_t end : world.sentence_end) {
        arrived.assign(world.units.begin(), world.units.begin() + static_cast<std::ptrdiff_t>(end));
        maker.set_rec_units(&arrived);
        maker.create_rec_by_sent(false);
      }
      maker.create_rec_by_sent(true);
    }));
    paper_info_mgr rec2;
    ctx.rec_paper = &rec2;
    whole.push_back(time_ms([&] {
      decinvoke::tree_en_common maker;
      maker.set_context(&ctx);
      maker.set_rec_units(&world.units);
      maker.create_rec_paper();
    }));
  }
  dp::align_input in;
  for (int i = 0; i < 60; ++i) {
    in.first.push_back("w" + std::to_string(i));
    in.second.push_back("w" + std::to_string(i % 7 == 3 ? i + 100 : i));
  }
  for (int r = 0; r < runs; ++r) {
    dp::string_dp d(-1.0f, -1.0f, -1000.0f, 0.1f, 0.1f, 0.1f);
    dp_short.push_back(time_ms([&] { d.align(in); }));
    dp_full.push_back(time_ms([&] { d.align_full_scan(in); }));
  }
  report("incremental build, 6 calls + final (1 item)", incremental);
  report("whole-paper build (1 item)", whole);
  report("string_dp 60 x 60, jump scan left out", dp_short);
  report("string_dp 60 x 60, full scan", dp_full);
  return 0;
}
