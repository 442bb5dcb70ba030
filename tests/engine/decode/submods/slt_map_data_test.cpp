// Selected-data mapping: which sentences are selected and the spans and lines they give, the
// three texts and two HTK images stored on the selection paper, and the refusals of the paper
// types and of items without their buffers.
#include "engine/decode/submods/slt_map_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/feature_buffer.h"
#include "engine/data/heap/element_heap.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_world.h"

namespace {

constexpr int k_slt_fail = static_cast<int>(0x80000000u);

// A recognition paper of sentences, each of words {content, dp, gwpp of its phones, frames}; a
// word's phones split its frames in two, named "<content>_p1" and "<content>_p2".
struct slt_word {
  std::string content;
  int dp = 0;
  float gwpp = 0.0f;
  int beg = 0, len = 0;
};
using slt_sentence_def = std::vector<slt_word>;

struct slt_world {
  decinvoke_test::world w;
  decinvoke::submod_data d;
  paper_info_mgr* rec = nullptr;
  feature_buffer<float>* mfcc = nullptr;
  feature_buffer<float> bn;
  decinvoke::slt_map_data m;

  explicit slt_world(int paper_type = 0, float threshold = 0.5f) {
    w.set("slt_map_data", "slt_paper_type", std::to_string(paper_type));
    w.set("slt_map_data", "slt_thred", std::to_string(threshold));
    EXPECT_EQ(w.load(), 0);
    d.set_refs(w.refs());
    bn.set_dims(8, 1, 6000);
  }
  void paper(const std::vector<slt_sentence_def>& sentences) {
    rec = w.make_tree(true, false, "read_chapter");
    DOMElement* root = rec->get_root();
    for (const slt_sentence_def& s : sentences) {
      DOMElement* sn = rec->create_child(root, -1, "sentence", 1, 1, 1);
      for (const slt_word& wd : s) {
        const bool pause = wd.content == "sil" || wd.content == "silv" || wd.content == "fil";
        DOMElement* wn = rec->create_child(sn, -1, "word", pause ? 2 : 1, 1, 1);
        put_private_attr_text(&w.heap, wn, "content", wd.content.c_str());
        if (wd.dp >= 0) put_heap_value(&w.heap, "dp_message", wn, std::int32_t{wd.dp}, 0x101);
        put_heap_value(&w.heap, "beg_pos", wn, static_cast<std::uint32_t>(wd.beg), 0x101);
        put_heap_value(&w.heap, "end_pos", wn, static_cast<std::uint32_t>(wd.beg + wd.len), 0x101);
        put_heap_value(&w.heap, "time_len", wn, static_cast<std::uint32_t>(wd.len), 1);
        if (pause) continue;
        DOMElement* syll = rec->create_child(wn, -1, "syll", 1, 1, 1);
        for (int k = 0; k < 2; ++k) {
          DOMElement* p = rec->create_child(syll, -1, "phone", 1, 1, 1);
          const std::string name = wd.content + "_p" + std::to_string(k + 1);
          put_private_attr_text(&w.heap, p, "triphone_name", name.c_str());
          put_private_value(&w.heap, p, "gwpp", wd.gwpp, 0x101);
          const int half = wd.len / 2;
          put_heap_value(&w.heap, "beg_pos", p, static_cast<std::uint32_t>(wd.beg + k * half), 0x101);
          put_heap_value(&w.heap, "end_pos", p, static_cast<std::uint32_t>(k ? wd.beg + wd.len : wd.beg + half), 0x101);
        }
      }
    }
    d.rec_trees.push_back({"on_1st_rec", rec, 1, false});
  }
  void buffers(int frames, int bn_frames) {
    mfcc = w.put_features("NODE_WORKED_MFCC", frames);
    std::vector<float> v(8);
    for (int f = 0; f < bn_frames; ++f) {
      for (int k = 0; k < 8; ++k) v[static_cast<std::size_t>(k)] = static_cast<float>(100 * f + k);
      bn.write(v.data(), static_cast<std::uint32_t>(v.size() * sizeof(float)));
    }
    d.bn_buf_ = &bn;
  }
  // The sub-module on this record through init and first_run: first_run's code.
  int start() {
    m.set_submod_data(&d);
    EXPECT_EQ(m.init(), 0);
    return m.first_run(0);
  }
  std::string root_text(const char* name) {
    std::string v = "<none>";
    get_private_attr_text(name, rec->get_root(), &v);
    return v;
  }
};

std::uint32_t slt_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

TEST(SltSelection, SpansAndLinesOfOneSentence) {
  struct row {
    const char* what;
    std::vector<slt_sentence_def> paper;
    int begin, end;
    std::string labels, words;
    bool selected;
  } rows[] = {
      {"plain", {{{"good", 0, 0.8f, 10, 20}, {"day", 0, 0.6f, 30, 10}}}, 10, 40,
       "good_p1 good_p2 day_p1 day_p2", "good day", true},
      // A leading pause keeps at most 50 frames: 80 frames from 100 begin at 130, 40 at 100.
      {"long leading sil", {{{"sil", 0, 0, 100, 80}}, {{"ab", 0, 0.9f, 180, 10}}}, 130, 190, "sil ab_p1 ab_p2", "ab",
       true},
      {"short leading sil", {{{"sil", 0, 0, 100, 40}}, {{"ab", 0, 0.9f, 140, 10}}}, 100, 150, "sil ab_p1 ab_p2", "ab",
       true},
      // A trailing pause likewise from its end.
      {"long trailing sil", {{{"ab", 0, 0.9f, 0, 10}}, {{"sil", 0, 0, 10, 70}}}, 0, 60, "ab_p1 ab_p2 sil", "ab", true},
      // A missing word gives nothing; "sil" inside the sentence is a label line; "silv" ends the words.
      {"missing and pauses", {{{"ab", 0, 0.9f, 0, 10}, {"cd", 16, 0.1f, 10, 0}, {"sil", 0, 0, 10, 5},
                              {"ef", 0, 0.3f, 15, 10}, {"silv", 0, 0, 25, 5}, {"gh", 0, 0.1f, 30, 10}}},
       0, 25, "ab_p1 ab_p2 sil ef_p1 ef_p2", "ab ef", true},
      // Mean gwpp at the threshold is not above it.
      {"at the threshold", {{{"ab", 0, 0.5f, 0, 10}}}, 0, 10, "ab_p1 ab_p2", "ab", false},
      // A sentence of no phones is never selected.
      {"no phones", {{{"cd", 16, 0.9f, 0, 0}}}, 0, 0, "", "", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    slt_world t;
    t.paper(r.paper);
    DOMElement* s = t.rec->get_descendant(t.rec->get_root(), -1, "sentence", 0);
    if (r.paper.size() == 2 && r.paper[1][0].content == "sil") s = t.rec->get_descendant(t.rec->get_root(), 0, "sentence", 0);
    const decinvoke::slt_sentence got = decinvoke::select_sentence(t.rec, s, 0.5f);
    EXPECT_EQ(got.begin, r.begin);
    EXPECT_EQ(got.end, r.end);
    std::string labels, words;
    for (const std::string& l : got.labels) labels += (labels.empty() ? "" : " ") + l;
    for (const std::string& w : got.words) words += (words.empty() ? "" : " ") + w;
    EXPECT_EQ(labels, r.labels);
    EXPECT_EQ(words, r.words);
    EXPECT_EQ(got.selected, r.selected);
  }
}

TEST(SltMapData, OneOfTwoSentencesGivesTheThreeTextsAndTheImages) {
  slt_world t;
  t.paper({{{"good", 0, 0.8f, 10, 20}}, {{"bad", 0, 0.3f, 30, 10}}});
  t.buffers(5, 3);
  ASSERT_EQ(t.start(), 0);
  ASSERT_EQ(t.m.run(0), 0);
  ASSERT_EQ(t.m.final_run(0), 0);
  EXPECT_EQ(t.root_text("sel_label_str"), "\"*wav_name-10.lab\"\ngood_p1\ngood_p2\n.\n");
  EXPECT_EQ(t.root_text("sel_mfcc_scp"), "wav_name-10.mfc=wav_path_name.mfc[10,29]\n");
  EXPECT_EQ(t.root_text("sel_lm_text"), "good  .\n");

  DOMElement* root = t.rec->get_root();
  void* data = nullptr;
  std::int32_t size = 0;
  ASSERT_EQ(get_private_attr_data("mfcc_htk_data", root, &data), 0);
  ASSERT_EQ(get_private_value("mfcc_size", root, &size), 0);
  ASSERT_EQ(size, 12 + 4 * 5 * 39);
  const auto* image = static_cast<const std::uint8_t*>(data);
  EXPECT_EQ(slt_be32(image), 5u);
  EXPECT_EQ(slt_be32(image + 4), 100000u);
  EXPECT_EQ((image[8] << 8) | image[9], 39 * 4);
  EXPECT_EQ((image[10] << 8) | image[11], 0x2B06);
  // The frames as the buffer holds them (frame f: every value f), each float big-endian.
  for (int f = 0; f < 5; ++f)
    for (int k = 0; k < 39; ++k) {
      const std::uint32_t bits = slt_be32(image + 12 + 4 * (39 * f + k));
      float v = 0.0f;
      std::memcpy(&v, &bits, sizeof v);
      ASSERT_EQ(v, static_cast<float>(f)) << f << " " << k;
    }
  ASSERT_EQ(get_private_attr_data("bottleneck_htk_data", root, &data), 0);
  ASSERT_EQ(get_private_value("bottleneck_size", root, &size), 0);
  ASSERT_EQ(size, 12 + 4 * 3 * 8);
  image = static_cast<const std::uint8_t*>(data);
  EXPECT_EQ(slt_be32(image), 3u);
  EXPECT_EQ((image[8] << 8) | image[9], 32);
  const std::uint32_t last = slt_be32(image + 12 + 4 * (8 * 2 + 7));
  float v = 0.0f;
  std::memcpy(&v, &last, sizeof v);
  EXPECT_EQ(v, 207.0f);
}

TEST(SltMapData, ImagesOfEmptyAndPartlyWrittenBuffers) {
  decinvoke_test::world w;
  feature_buffer<float> b;
  b.set_dims(13, 3, 6000);
  auto* reader = static_cast<ring_reader<float>*>(b.reader_by_kind(feature_buffer<float>::k_frame_reader, "for_sel_data"));
  void* data = nullptr;
  std::int32_t size = -1;
  ASSERT_EQ(decinvoke::htk_image(reader, &w.heap, &data, &size), 0);
  EXPECT_EQ(size, 12);
  EXPECT_EQ(slt_be32(static_cast<const std::uint8_t*>(data)), 0u);
  // One whole frame and part of a second: only the whole one is copied.
  std::vector<float> v(39 + 10, 1.5f);
  b.write(v.data(), static_cast<std::uint32_t>(v.size() * sizeof(float)));
  ASSERT_EQ(decinvoke::htk_image(reader, &w.heap, &data, &size), 0);
  EXPECT_EQ(size, 12 + 4 * 39);
  EXPECT_EQ(slt_be32(static_cast<const std::uint8_t*>(data)), 1u);
  EXPECT_EQ(decinvoke::htk_image(nullptr, &w.heap, &data, &size), 6);
  EXPECT_EQ(decinvoke::htk_image(reader, nullptr, &data, &size), 513);
}

TEST(SltMapData, PaperTypesAndMissingInputs) {
  {
    slt_world t(2);
    t.paper({{{"good", 0, 0.8f, 10, 20}}});
    t.buffers(2, 2);
    ASSERT_EQ(t.start(), 0);
    EXPECT_EQ(t.m.final_run(0), k_slt_fail);
    EXPECT_EQ(t.root_text("sel_label_str"), "<none>");
  }
  {
    // Type 1 reads and writes the record's pair; without it nothing is written and all is well.
    slt_world t(1);
    t.paper({{{"good", 0, 0.8f, 10, 20}}});
    t.buffers(2, 2);
    ASSERT_EQ(t.start(), 0);
    EXPECT_EQ(t.m.final_run(0), 0);
    EXPECT_EQ(t.root_text("sel_label_str"), "<none>");
    paper_info_mgr* out = t.w.make_tree(true, false, "slt_paper");
    t.d.slt_rec_paper = t.rec;
    t.d.slt_paper = out;
    EXPECT_EQ(t.m.final_run(0), 0);
    std::string label;
    EXPECT_EQ(get_private_attr_text("sel_label_str", out->get_root(), &label), 0);
    EXPECT_EQ(label, "\"*wav_name-10.lab\"\ngood_p1\ngood_p2\n.\n");
    EXPECT_EQ(t.root_text("sel_label_str"), "<none>");
  }
  {
    // Type 0 takes the last registered paper that has sentences.
    slt_world t;
    t.paper({{{"good", 0, 0.8f, 10, 20}}});
    paper_info_mgr* bare = t.w.make_tree(true, false, "bare");
    t.d.rec_trees.push_back({"later", bare, 1, false});
    t.buffers(2, 2);
    ASSERT_EQ(t.start(), 0);
    EXPECT_EQ(t.m.final_run(0), 0);
    EXPECT_NE(t.root_text("sel_label_str"), "<none>");
  }
  {
    // Without the MFCC node, or without a bottleneck buffer, first_run fails.
    slt_world t;
    EXPECT_EQ(t.start(), k_slt_fail);
    t.w.put_features("NODE_WORKED_MFCC", 2);
    EXPECT_EQ(t.m.first_run(0), k_slt_fail);
    t.d.bn_buf_ = &t.bn;
    EXPECT_EQ(t.m.first_run(0), 0);
  }
}

}  // namespace
