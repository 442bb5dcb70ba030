// The alignment sub-modules on real inputs: the text module's paper of a sentence with the staged
// dictionary's readings, the staged English CI model in the package "en", and the engine's MFCC
// of espeak-ng speech put into the item's feature buffer frame by frame.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/data/feature_buffer.h"
#include "engine/data/heap/element_heap.h"
#include "engine/data/inner/user_model.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/decode/decinvoke/submod_factory.h"
#include "engine/decode/search/gmm_frame_scorer.h"
#include "engine/decode/search/network_mngr.h"
#include "tests/engine/decode/search/testutil/real_inputs.h"
#include "engine/decode/search/viterbi_decode.h"
#include "engine/decode/submods/adp.h"
#include "engine/decode/submods/auto_track.h"
#include "engine/decode/submods/decoder_wrappers.h"
#include "engine/decode/submods/fa_submods.h"
#include "engine/framework/getters.h"
#include "engine/framework/srconf.h"
#include "engine/res/models/matrix_res.h"
#include "engine/decode/submods/user_hmm_helper.h"
#include "tests/engine/decode/submods/testutil/fa_item.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/acmodel/refalign/aligner.h"
#include "tools/acmodel/refalign/features.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

using decinvoke::offline_fa;
using decinvoke::online_fa;

using submods_test::fa_item;

std::vector<std::string> speech_labels(const std::vector<TPathLabel>& path) {
  std::vector<std::string> out;
  for (const auto& r : path)
    if (std::string(r.label) != "sil" && std::string(r.label) != "fil") out.push_back(r.label);
  return out;
}

TEST(FaSubmods, StreamingAlignmentFollowsTheFramesAndPublishesItsPath) {
  fa_item item;
  ASSERT_TRUE(item.ready);
  auto fa = item.make<online_fa>("on_1st_fa");
  EXPECT_EQ(fa->beam(), 300);
  // Before any frame: the search starts and a run passes nothing.
  ASSERT_EQ(fa->first_run(0), 0);
  EXPECT_EQ(fa->run(0), 0);
  EXPECT_EQ(fa->frame_counter(), 0);
  // Published under its name from first_run on.
  ASSERT_EQ(item.data.work_list.size(), 1u);
  EXPECT_EQ(item.data.work_list[0].name, "on_1st_fa");
  EXPECT_EQ(decinvoke::find_worked_data(item.data.work_list, "on_1st_fa"), &fa->results());
  EXPECT_EQ(item.data.max_beam, 300);
  // Frames arrive in pieces; each run passes exactly those.
  const std::size_t n = item.frames.size();
  item.put_frames(0, n / 3);
  EXPECT_EQ(fa->run(0), 0);
  EXPECT_EQ(fa->frame_counter(), static_cast<int>(n / 3));
  item.put_frames(n / 3, n);
  ASSERT_EQ(fa->final_run(0), 0);
  EXPECT_EQ(fa->frame_counter(), static_cast<int>(n));
  const auto& path = fa->results();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front().start, 0);
  EXPECT_EQ(path.back().end, static_cast<int>(n));
  for (std::size_t i = 1; i < path.size(); ++i) EXPECT_EQ(path[i].start, path[i - 1].end) << i;
  // "good morning" (g uh|ih d m ao r n ih ng): the phones in the paper's order.
  const auto labels = speech_labels(path);
  ASSERT_GE(labels.size(), 4u);
  const std::vector<std::string> expected = {"g", labels[1], "d", "m", "ao", "r", "n", "ih", "ng"};
  EXPECT_TRUE(labels[1] == "uh" || labels[1] == "ih") << labels[1];
  for (std::size_t i = 0; i < labels.size() && i < expected.size(); ++i) EXPECT_EQ(labels[i], expected[i]) << i;
  // The next item starts counting again.
  EXPECT_EQ(fa->clear(), 0);
  EXPECT_EQ(fa->frame_counter(), 0);
  EXPECT_TRUE(fa->results().empty());
  EXPECT_EQ(fa->package(), "en");
  EXPECT_EQ(fa->fini(), 0);
}

// The engine's aligner and the reference aligner of tools/acmodel, on the same model, features and
// pronunciations, find the same words at nearly the same boundaries (unpadded speech: the end of
// the text is reached only at the last frame).
TEST(FaSubmods, WordsMatchTheReferenceAligner) {
  for (const std::string text : {"the weather is lovely this morning", "she sells sea shells", "open the window please"}) {
    fa_item item(text);
    ASSERT_TRUE(item.ready) << text;
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    refalign::Dictionary dict;
    std::string error;
    ASSERT_TRUE(refalign::read_dictionary((search_test::staged_dir() / "trellis_dict.txt").string(), &dict, &error,
                                          std::set<std::string>(words.begin(), words.end())))
        << error;
    // The same pronunciations as the paper's readings.
    const textproc_test::paper_reader reader(item.paper->tree);
    const auto nodes = reader.below(reader.root(), "word");
    ASSERT_EQ(nodes.size(), words.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      seri::str_arr list;
      for (const auto& pron : dict.at(words[i])) {
        std::string joined;
        for (const auto& ph : pron) joined += (joined.empty() ? "" : " ") + ph;
        list.items.push_back(joined);
      }
      ASSERT_EQ(textproc::put_heap_str_arr(nodes[i], "symbol", list, &item.paper->w.heap, 0x11), 0);
    }
    refalign::Alignment ref;
    ASSERT_TRUE(refalign::align(*item.model, dict, words, item.frames, &ref, &error)) << error;
    auto fa = item.make<online_fa>("on_1st_fa");
    item.put_frames(0, item.frames.size());
    ASSERT_EQ(fa->first_run(0), 0);
    ASSERT_EQ(fa->final_run(0), 0);
    std::vector<std::pair<int, int>> ours(words.size(), {-1, -1});
    for (const auto& r : fa->results()) {
      const auto* w = r.find_item("word");
      if (!w || std::string(r.label) == "sil" || std::string(r.label) == "fil") continue;
      auto& span = ours.at(static_cast<std::size_t>(w->v[1]));
      if (span.first < 0) span.first = r.start;
      span.second = r.end;
    }
    ASSERT_EQ(ref.words.size(), words.size()) << text;
    // Every word is aligned (the path is the end node's, not the best partial one); boundaries
    // agree within 100 ms (the pauses allowed at the edges and between words differ), most of
    // them within 30 ms.
    int close = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
      EXPECT_NEAR(ours[i].first, ref.words[i].first, 10) << text << ": " << words[i];
      EXPECT_NEAR(ours[i].second, ref.words[i].last + 1, 10) << text << ": " << words[i];
      close += (std::abs(ours[i].first - ref.words[i].first) <= 3) + (std::abs(ours[i].second - ref.words[i].last - 1) <= 3);
    }
    EXPECT_GE(close, static_cast<int>(words.size())) << text;
  }
}

TEST(FaSubmods, ASecondItemAlignsWithTheSettingsKeptFromInit) {
  fa_item item;
  ASSERT_TRUE(item.ready);
  auto fa = item.make<online_fa>("on_1st_fa");
  item.put_frames(0, item.frames.size());
  ASSERT_EQ(fa->first_run(0), 0);
  ASSERT_EQ(fa->final_run(0), 0);
  const auto first = fa->results();
  ASSERT_EQ(fa->clear(), 0);
  // The flow empties the shared record between items (its settings included).
  item.data.empty(true);
  feature_buffer<float> next;
  next.set_dims(13, 3, 6000);
  for (const auto& f : item.frames) next.write(f.data(), static_cast<std::uint32_t>(f.size() * sizeof(float)));
  item.bind();
  item.data.params = nullptr;
  item.data.mfcc_buf_ = &next;
  ASSERT_EQ(fa->first_run(0), 0);
  ASSERT_EQ(fa->final_run(0), 0);
  ASSERT_EQ(fa->results().size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(fa->results()[i].end, first[i].end);
}

TEST(FaSubmods, LabelFileAndPerFrameSums) {
  fa_item item;
  ASSERT_TRUE(item.ready);
  testutil::ScratchDir dir("/tmp/vek-fa-XXXXXX");
  item.cfg.sub_module_strategy.is_output_result = true;
  item.data.frame_values.assign(item.frames.size(), std::vector<float>{1, 2, 3, 4, 5});
  auto fa = item.make<online_fa>("on_1st_fa");
  fa->set_label_folder(dir.path());
  item.put_frames(0, item.frames.size());
  ASSERT_EQ(fa->first_run(0), 0);
  ASSERT_EQ(fa->final_run(0), 0);
  const auto& path = fa->results();
  ASSERT_FALSE(path.empty());
  for (const auto& r : path) {
    const float span = static_cast<float>(r.end - r.start);
    const bool speech = std::string(r.label) != "sil" && std::string(r.label) != "fil";
    EXPECT_EQ(r.abn_sing_like, speech ? span : 0.0f) << r.label;
    EXPECT_EQ(r.abn_common_like, speech ? 5 * span : 0.0f) << r.label;  // value 4 in sums 2
  }
  std::ifstream in(std::string(dir.path()) + "/on_1st_fa_fa_1st.mlf");
  ASSERT_TRUE(in.good());
  std::string line;
  std::size_t lines = 0;
  while (std::getline(in, line)) ++lines;
  EXPECT_EQ(lines, path.size());
}

// The frame loop with a decoder that records what it is given.
struct recorder : decinvoke_family::decinvoke_decoder_base {
  std::vector<std::pair<float, const void*>> seen;
  int process_feature(const decinvoke_family::frame_record* f) override {
    seen.emplace_back(f->features[0], f->second);
    return 0;
  }
};

struct loop_probe : decinvoke::fa_decoder_base {
  explicit loop_probe(decinvoke::submod_data* d, feature_buffer<float>* b) : fa_decoder_base("on_1st_fa") {
    set_submod_data(d);
    init();
    reader_ = static_cast<ring_reader<float>*>(b->reader_by_kind(feature_buffer<float>::k_frame_reader, "for_vc"));
    auto r = std::make_unique<recorder>();
    rec = r.get();
    decoder_ = std::move(r);
  }
  void vector_mode(const std::vector<const float*>* rows, std::int32_t* computed, std::int32_t* flag) {
    score_vector_ = rows;
    calc_size_ = computed;
    skip_flag_ = flag;
    dbn_skip_ = 1;
  }
  recorder* rec = nullptr;
};

void put_numbered(feature_buffer<float>* b, int from, int to) {
  std::vector<float> frame(39);
  for (int f = from; f < to; ++f) {
    frame[0] = static_cast<float>(f);
    b->write(frame.data(), static_cast<std::uint32_t>(frame.size() * sizeof(float)));
  }
}

TEST(FaSubmods, TheLabelFileGoesBelowTheEnginesLogFolder) {
  fa_item item;
  ASSERT_TRUE(item.ready);
  item.cfg.sub_module_strategy.is_output_result = true;
  auto* conf = static_cast<cfg::srconf_i*>(*pexa::get_srconf());
  ASSERT_NE(conf, nullptr);
  // The engine names its log folder in the '\' form; the file is in that folder on disk.
  const std::string log = win::NormalizePath(conf->log_folder());
  ASSERT_FALSE(log.empty());
  item.put_frames(0, item.frames.size());
  for (const char* name : {"on_1st_fa", "../on_1st_fa"}) {
    auto fa = item.make<online_fa>(name);
    ASSERT_EQ(fa->first_run(0), 0);
    ASSERT_EQ(fa->final_run(0), 0);
  }
  char sub[32];
  std::snprintf(sub, sizeof sub, "fa_0x%lx", static_cast<unsigned long>(pthread_self()));
  const std::filesystem::path folder = std::filesystem::path(log) / sub;
  EXPECT_TRUE(std::filesystem::exists(folder / "on_1st_fa_fa_1st.mlf"));
  // A name that would lead out of the folder writes nothing.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(log) / "on_1st_fa_fa_1st.mlf"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
  std::filesystem::remove_all(folder);
}

TEST(FaSubmods, TheFrameLoopPassesWhatHasArrived) {
  cfghelper_decinvoke cfg;
  cfg.sub_module_strategy.decode_type = 1;
  decinvoke::submod_data d;
  d.params = &cfg;
  feature_buffer<float> b;
  b.set_dims(13, 3, 100);
  loop_probe p(&d, &b);
  EXPECT_EQ(p.fa_calc(), 0);  // before any frame
  EXPECT_TRUE(p.rec->seen.empty());
  put_numbered(&b, 0, 3);
  EXPECT_EQ(p.fa_calc(), 0);
  put_numbered(&b, 3, 5);
  EXPECT_EQ(p.fa_calc(), 0);
  ASSERT_EQ(p.rec->seen.size(), 5u);
  for (int f = 0; f < 5; ++f) EXPECT_EQ(p.rec->seen[static_cast<std::size_t>(f)].first, static_cast<float>(f));
  EXPECT_EQ(p.frame_counter(), 5);
}

TEST(FaSubmods, VectorModeWaitsForScoreRowsAndSkipsByPhase) {
  cfghelper_decinvoke cfg;
  cfg.sub_module_strategy.decode_type = 2;
  cfg.sub_module_strategy.is_use_vec_buf = true;
  decinvoke::submod_data d;
  d.params = &cfg;
  feature_buffer<float> b;
  b.set_dims(13, 3, 100);
  put_numbered(&b, 0, 10);
  std::vector<float> values(10);
  std::vector<const float*> rows;
  for (auto& v : values) rows.push_back(&v);
  std::int32_t computed = 6, flag = 1;
  loop_probe p(&d, &b);
  p.vector_mode(&rows, &computed, &flag);
  // Skip flag set: frames 2k and 2k + 1 read row 2k + 1; row 7 is not computed yet.
  EXPECT_EQ(p.fa_calc(), 0);
  ASSERT_EQ(p.rec->seen.size(), 6u);
  const int set_rows[] = {1, 1, 3, 3, 5, 5};
  for (int f = 0; f < 6; ++f) EXPECT_EQ(p.rec->seen[static_cast<std::size_t>(f)].second, rows[static_cast<std::size_t>(set_rows[f])]) << f;
  // Flag clear: frames 2k and 2k + 1 read row 2k.
  computed = 10;
  flag = 0;
  EXPECT_EQ(p.fa_calc(), 0);
  ASSERT_EQ(p.rec->seen.size(), 10u);
  const int clear_rows[] = {6, 6, 8, 8};
  for (int f = 6; f < 10; ++f) EXPECT_EQ(p.rec->seen[static_cast<std::size_t>(f)].second, rows[static_cast<std::size_t>(clear_rows[f - 6])]) << f;
}

TEST(FaSubmods, FramesAreSoughtByIndexWhoeverMovedTheReader) {
  feature_buffer<float> b;
  b.set_dims(13, 3, 100);
  auto* r = static_cast<ring_reader<float>*>(b.reader_by_kind(feature_buffer<float>::k_frame_reader, "for_vc"));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(decinvoke::seek_frame(r, 0), nullptr);  // nothing arrived
  std::vector<float> frame(39);
  for (int f = 0; f < 5; ++f) {
    frame[0] = static_cast<float>(f);
    ASSERT_EQ(b.write(frame.data(), static_cast<std::uint32_t>(frame.size() * sizeof(float))), 0);
  }
  for (int f : {3, 0, 4, 1}) {
    const float* x = decinvoke::seek_frame(r, f);
    ASSERT_NE(x, nullptr) << f;
    EXPECT_EQ(x[0], static_cast<float>(f));
  }
  EXPECT_EQ(decinvoke::seek_frame(r, 5), nullptr);
  EXPECT_EQ(decinvoke::seek_frame(r, -1), nullptr);
  EXPECT_EQ(decinvoke::seek_frame(nullptr, 0), nullptr);
}

// Neural score rows read through the item's score reader (decode_type 2): the fixture's rows are
// the model's own state scores of each frame, so the alignment finds the phones and nearly the
// boundaries of the model's alignment (transitions are not added inside HMMs on neural scores).
// The rows arrive behind the frames, as a network's scores do; the aligner and its search share
// the reader, the aligner seeking it to each frame and the search reading the row it needs.
TEST(FaSubmods, ScoreRowsThroughTheSharedReaderAlignAsTheModel) {
  fa_item gmm;
  ASSERT_TRUE(gmm.ready);
  auto by_model = gmm.make<online_fa>("on_1st_fa");
  gmm.put_frames(0, gmm.frames.size());
  ASSERT_EQ(by_model->first_run(0), 0);
  ASSERT_EQ(by_model->final_run(0), 0);
  const std::vector<TPathLabel> want = by_model->results();
  ASSERT_FALSE(want.empty());

  fa_item item;
  ASSERT_TRUE(item.ready);
  const int n = static_cast<int>(item.frames.size());
  const int width = static_cast<int>(item.model->GetStateNum());
  ASSERT_GT(width, 0);
  // The state scores of every frame, one column per state id.
  frame_source source;
  gmm_frame_scorer scorer(&source);
  std::vector<std::vector<float>> rows(static_cast<std::size_t>(n), std::vector<float>(static_cast<std::size_t>(width)));
  alignas(16) float frame[40] = {};
  for (int f = 0; f < n; ++f) {
    std::copy(item.frames[f].begin(), item.frames[f].end(), frame);
    for (int s = 0; s < width; ++s) {
      const sres::hmm_state* state = item.model->GetState(s);
      ASSERT_NE(state, nullptr);
      ASSERT_LT(state->id, width);
      rows[f][state->id] = scorer.mixture_score(state, frame, frame + 13, frame + 26);
    }
  }
  // Any resource stands for the network: the search reads the rows, not the network.
  item.pack->resources["dbn_fix"] = item.model.get();
  item.cfg.sub_module_strategy.decode_type = 2;
  item.cfg.sub_module_res.dbn_res = "dbn_fix";
  feature_buffer<float> scores;
  scores.set_dims(width, 1, 6000);
  item.data.dbn_score_buf_ = &scores;
  item.data.dbn_score_ite_ = scores.reader_by_kind(feature_buffer<float>::k_frame_reader, "dbn_for_trvd");
  ASSERT_NE(item.data.dbn_score_ite_, nullptr);
  const auto put_rows = [&](int from, int to) {
    for (int f = from; f < to; ++f)
      scores.write(rows[f].data(), static_cast<std::uint32_t>(rows[f].size() * sizeof(float)));
  };
  auto fa = item.make<online_fa>("on_1st_fa");
  ASSERT_EQ(fa->first_run(0), 0);
  item.put_frames(0, n / 2);
  put_rows(0, n / 4);
  EXPECT_EQ(fa->run(0), 0);
  EXPECT_EQ(fa->frame_counter(), n / 4);  // a frame waits for its row
  put_rows(n / 4, n / 2);
  EXPECT_EQ(fa->run(0), 0);
  EXPECT_EQ(fa->frame_counter(), n / 2);
  item.put_frames(n / 2, n);
  put_rows(n / 2, n);
  ASSERT_EQ(fa->final_run(0), 0);
  EXPECT_EQ(fa->frame_counter(), n);
  const std::vector<TPathLabel>& got = fa->results();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().end, n);
  EXPECT_EQ(speech_labels(got), speech_labels(want));
  // Each phone of the speech within 50 ms of the model's own alignment.
  std::vector<std::pair<int, int>> a, b;
  for (const auto& r : want)
    if (std::string(r.label) != "sil" && std::string(r.label) != "fil") a.emplace_back(r.start, r.end);
  for (const auto& r : got)
    if (std::string(r.label) != "sil" && std::string(r.label) != "fil") b.emplace_back(r.start, r.end);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(b[i].first, a[i].first, 5) << i;
    EXPECT_NEAR(b[i].second, a[i].second, 5) << i;
  }
  item.pack->resources.erase("dbn_fix");
}

TEST(FaSubmods, ResourcesAndSettingsGiveTheirCodes) {
  fa_item item;
  ASSERT_TRUE(item.ready);
  struct row {
    const char* what;
    std::string hmm, package, pinyin, manager;
    int code;
  };
  const row rows[] = {
      {"no hmm_res", "", "en", "", "com_manager", 52},
      {"unknown set", "hmm_none", "en", "", "com_manager", 1281},
      {"zh_cn without pinyin", "hmm_main", "zh_cn", "", "com_manager", 1281},  // no such package
      {"missing pinyin resource", "hmm_main", "en", "pinyin_none", "com_manager", 1281},
      {"unknown manager", "hmm_main", "en", "", "net_mngr", 52},
      {"expected-text manager", "hmm_main", "en", "", "eot_manager", 0},
      {"fine", "hmm_main", "en", "", "com_manager", 0},
  };
  for (const row& r : rows) {
    item.cfg.res.hmm_res = r.hmm;
    item.cfg.res.package = r.package;
    item.cfg.sub_module_res.pinyin_res = r.pinyin;
    item.cfg.fa_network.net_manager = r.manager;
    auto fa = item.make<online_fa>("on_1st_fa");
    EXPECT_EQ(fa->fa_decoder_base::first_run(0), r.code) << r.what;
  }
  // A package named "zh_cn" that holds the set but no pinyin resource: 52.
  fake_res::pack cn{"zh_cn"};
  cn.resources["hmm_main"] = item.model.get();
  auto* mngr = static_cast<fake_res::pack_mngr*>(static_cast<sres::SRes_Pack_Mngr*>(*pexa::get_res_pack_mngr()));
  mngr->packages.push_back(&cn);
  item.cfg.res.package = "zh_cn";
  item.cfg.sub_module_res.pinyin_res = "";
  auto fa = item.make<online_fa>("on_1st_fa");
  EXPECT_EQ(fa->load_res(), 52);
  mngr->packages.pop_back();
}

TEST(FaSubmods, NetworkTypes) {
  fa_item item;
  ASSERT_TRUE(item.ready);
  for (const auto& [type, code] : std::vector<std::pair<std::string, int>>{
           {"track", 0}, {"linear_test", 0}, {"", static_cast<int>(0x80000000u)}, {"lattice", static_cast<int>(0x80000000u)}}) {
    item.cfg.fa_network.net_type = type;
    auto fa = item.make<online_fa>("on_1st_fa");
    ASSERT_EQ(fa->fa_decoder_base::first_run(0), 0) << type;
    EXPECT_EQ(fa->build_network("network"), code) << type;
    if (code == 0) {
      EXPECT_NE(fa->manager()->get_network(), nullptr) << type;
    }
  }
}

TEST(FaSubmods, PhoneEventsMarkTheItem) {
  fa_item item;
  ASSERT_TRUE(item.ready);
  auto fa = item.make<online_fa>("on_1st_fa");
  DOMElement* node = item.paper->w.data->current_item();
  ASSERT_NE(node, nullptr);
  std::int32_t v = 0;
  EXPECT_EQ(fa->mark_phone_event(7), 0);
  EXPECT_NE(get_heap_value("ATTR_PHONE_BEGIN", node, &v), 0);
  online_fa::on_phone_event(4, nullptr, fa.get(), 0);
  EXPECT_EQ(get_heap_value("ATTR_PHONE_BEGIN", node, &v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_NE(get_heap_value("ATTR_PHONE_END", node, &v), 0);
  online_fa::on_phone_event(5, nullptr, fa.get(), 0);
  EXPECT_EQ(get_heap_value("ATTR_PHONE_END", node, &v), 0);
  EXPECT_EQ(v, 1);
  // The path callback appends copies in delivery order.
  std::vector<TPathLabel> part(2);
  std::snprintf(part[0].label, sizeof part[0].label, "a");
  std::snprintf(part[1].label, sizeof part[1].label, "b");
  online_fa::on_path(0, &part, fa.get(), 0);
  online_fa::on_path(0, &part, fa.get(), 0);
  ASSERT_EQ(fa->results().size(), 4u);
  EXPECT_STREQ(fa->results()[2].label, "a");
}

TEST(FaSubmods, WholeItemPassRunsOnlyWhenAskedAndWithAWiderBeam) {
  fa_item item;
  ASSERT_TRUE(item.ready);
  item.put_frames(0, item.frames.size());
  auto make = [&](int beam, bool needed) {
    for (auto& p : item.cfg.offline_fa_params.instances) {
      p.beam_thre = beam;
      p.needed_result_of_beam = needed;
      p.using_beam_module = "off_1strec_after_adp";
    }
    auto fa = item.make<offline_fa>("off_1stfa_after_adp");
    EXPECT_EQ(fa->first_run(0), 0);
    EXPECT_EQ(fa->run(0), 0);
    return fa;
  };
  // Without the adaptation's flag: OK and nothing aligned.
  {
    auto fa = make(300, false);
    EXPECT_EQ(fa->final_run(0), 0);
    EXPECT_TRUE(fa->results().empty());
  }
  item.data.user_model_updated = true;
  // Needed, the watched recognition's flag clear: nothing.
  {
    auto fa = make(500, true);
    EXPECT_EQ(fa->final_run(0), 0);
    EXPECT_TRUE(fa->results().empty());
  }
  item.data.submod_flags["off_1strec_after_adp"] = true;
  item.data.max_beam = 400;
  {
    auto fa = make(300, true);
    EXPECT_EQ(fa->final_run(0), 0);
    EXPECT_TRUE(fa->results().empty());
    EXPECT_EQ(item.data.max_beam, 400);
  }
  {
    auto fa = make(500, true);
    EXPECT_EQ(fa->final_run(0), 0);
    EXPECT_TRUE(fa->second_pass());
    EXPECT_FALSE(fa->results().empty());
    EXPECT_EQ(fa->beam(), 500);
    EXPECT_EQ(item.data.max_beam, 500);
    EXPECT_EQ(fa->results().back().end, static_cast<int>(item.frames.size()));
  }
}

TEST(FaSubmods, UserModelNeedsTheItemsTransform) {
  fa_item item;
  ASSERT_TRUE(item.ready);
  auto fa = item.make<offline_fa>("off_1stfa_after_adp");
  ASSERT_EQ(fa->first_run(0), 0);
  sres::hmm_res_i* base = item.model.get();
  // No NODE_USER_MODEL: nothing.
  EXPECT_EQ(fa->get_user_model(base, base), nullptr);
  // A user model without the configured entry: nothing.
  eva_data_mgr_i* dm = item.paper->w.data;
  DOMElement* node = dm->create_by_path("NODE_USER_MODEL", dm->current_item(), 1, 0, 0);
  ASSERT_NE(node, nullptr);
  usm::user_model_t um;
  ASSERT_EQ(put_slot_data(&item.paper->w.heap, node, dm, reinterpret_cast<float*>(&um)), 0);
  EXPECT_EQ(fa->get_user_model(base, base), nullptr);
  // An entry whose matrix is not the package's resource of that name: nothing.
  ASSERT_EQ(um.set_adapt("user_model", "user_matrix", reinterpret_cast<sres::matrix_res_i*>(&um)), 0);
  EXPECT_EQ(fa->get_user_model(base, base), nullptr);
  EXPECT_EQ(fa->user_hmm(), nullptr);
}

// A set whose transform applies as the identity, counted; the package makes these.
struct identity_hmm : sres::hmm_res {
  static inline int updates = 0;
  bool Updata_HMMSet(void*, bool, const std::map<std::string, int>*) override { return ++updates > 0; }
  bool Updata_HMMSet(void*, bool, const std::vector<std::string>&) override { return ++updates > 0; }
};

// A set whose update by transforms fails.
struct refusing_hmm : sres::hmm_res {
  bool Updata_HMMSet(void*, bool, const std::map<std::string, int>*) override { return false; }
  bool Updata_HMMSet(void*, bool, const std::vector<std::string>&) override { return false; }
};

// A speaker transform with one matrix and the identity text "spk1".
struct one_matrix : sres::matrix_res {
  int matrix_count() override { return 1; }
  void* head_text_1() override { return text; }
  char text[65] = "spk1";
};

struct user_world {
  fa_item item;
  one_matrix matrix;
  usm::user_model_t um;
  bool ready = false;
  user_world() {
    if (!item.ready) return;
    item.model->set_package(item.pack);
    item.model->set_type(1);
    item.pack->make_typed = [](const char*, int) { return std::make_unique<identity_hmm>(); };
    item.pack->resources["user_matrix"] = &matrix;
    item.cfg.flow.user_model_name = "user_model";
    eva_data_mgr_i* dm = item.paper->w.data;
    DOMElement* node = dm->create_by_path("NODE_USER_MODEL", dm->current_item(), 1, 0, 0);
    if (!node || put_slot_data(&item.paper->w.heap, node, dm, reinterpret_cast<float*>(&um)) != 0) return;
    if (um.set_adapt("user_model", "user_matrix", &matrix) != 0) return;
    item.data.user_model_updated = true;
    ready = true;
  }
  ~user_world() {
    if (!item.pack) return;
    item.pack->resources.erase("user_matrix");
    item.pack->make_typed = nullptr;
    if (auto* h = submods::get_user_hmm_helper()) h->release_hmm();
    item.model->set_package(nullptr);
  }
};

TEST(FaSubmods, TheUserSetIsACopyOfTheBaseWithTheTransformApplied) {
  user_world u;
  ASSERT_TRUE(u.ready);
  u.item.put_frames(0, u.item.frames.size());
  // The base set's path.
  auto first = u.item.make<online_fa>("on_1st_fa");
  ASSERT_EQ(first->first_run(0), 0);
  ASSERT_EQ(first->final_run(0), 0);
  const auto base_path = first->results();
  ASSERT_FALSE(base_path.empty());
  // The second pass on the identity-transformed copy gives the same path.
  u.item.cfg.fa_strategy.is_check_same_user_hmm = false;
  identity_hmm::updates = 0;
  auto fa = u.item.make<offline_fa>("off_1stfa_after_adp");
  ASSERT_EQ(fa->first_run(0), 0);
  ASSERT_EQ(fa->final_run(0), 0);
  ASSERT_NE(fa->user_hmm(), nullptr);
  EXPECT_NE(fa->user_hmm(), static_cast<sres::hmm_res_i*>(u.item.model.get()));
  EXPECT_EQ(fa->hmm(), fa->user_hmm());
  EXPECT_EQ(identity_hmm::updates, 1);
  auto* made = dynamic_cast<sres::SRes_Resource*>(fa->user_hmm());
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->name(), "hmm_res_spk1");
  EXPECT_TRUE(u.item.pack->check_resource_ptr(made));
  ASSERT_EQ(fa->results().size(), base_path.size());
  for (std::size_t i = 0; i < base_path.size(); ++i) {
    EXPECT_STREQ(fa->results()[i].label, base_path[i].label) << i;
    EXPECT_EQ(fa->results()[i].end, base_path[i].end) << i;
  }
  // Without the same-set check the instance releases its copy when it clears.
  EXPECT_EQ(fa->clear(), 0);
  EXPECT_FALSE(u.item.pack->check_resource_ptr(made));
}

TEST(FaSubmods, TheSameUsersSetIsMadeOnceAndOutlivesTheInstanceThatMadeIt) {
  user_world u;
  ASSERT_TRUE(u.ready);
  u.item.cfg.fa_strategy.is_check_same_user_hmm = true;
  identity_hmm::updates = 0;
  sres::hmm_res_i* base = u.item.model.get();
  auto a = u.item.make<offline_fa>("off_1stfa_after_adp");
  ASSERT_EQ(a->first_run(0), 0);
  sres::hmm_res_i* set = a->get_user_model(base, base);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(identity_hmm::updates, 1);
  // A second item (and a second instance) with the same transform reuse it without a copy.
  auto b = u.item.make<offline_fa>("off_2ndfa_after_adp");
  ASSERT_EQ(b->first_run(0), 0);
  EXPECT_EQ(b->get_user_model(base, base), set);
  EXPECT_EQ(a->get_user_model(base, base), set);
  EXPECT_EQ(identity_hmm::updates, 1);
  auto* made = dynamic_cast<sres::SRes_Resource*>(set);
  // The first instance clears and the helper lets the set go: the second still holds it.
  EXPECT_EQ(a->clear(), 0);
  submods::get_user_hmm_helper()->release_hmm();
  EXPECT_TRUE(u.item.pack->check_resource_ptr(made));
  EXPECT_EQ(b->clear(), 0);
  EXPECT_FALSE(u.item.pack->check_resource_ptr(made));
}

// The speaker's transform as a matrix set: one transform (identity matrix, bias `shift` in every
// dimension) for every HMM of the staged model.
struct shift_world {
  fa_item item;
  sres::matrix_res matrix;
  std::vector<float> cells = std::vector<float>(39 * 39, 0.0f), bias;
  usm::user_model_t um;
  bool ready = false;
  explicit shift_world(float shift) : bias(39, shift) {
    if (!item.ready) return;
    for (int d = 0; d < 39; ++d) cells[static_cast<std::size_t>(d * 39 + d)] = 1.0f;
    sres::matrix_block block{39, cells.data()};
    sres::matrix_transform t{};
    t.block_count = 1;
    t.block_size = 39;
    t.blocks = &block;
    t.bias = bias.data();
    std::vector<const char*> names;
    const sres::hmm_set_head* set = item.model->GetHMMSet();
    for (std::uint32_t h = 0; set && h < set->hmm_count; ++h) names.push_back(set->hmms[h]->name);
    matrix.initialise(39);
    if (names.empty() || matrix.AddMatrix(&t, names.data(), static_cast<int>(names.size())) != 0) return;
    item.model->set_package(item.pack);
    item.model->set_type(1);
    item.pack->make_typed = [](const char*, int) { return std::make_unique<sres::hmm_res>(); };
    item.pack->resources["user_matrix"] = &matrix;
    eva_data_mgr_i* dm = item.paper->w.data;
    DOMElement* node = dm->create_by_path("NODE_USER_MODEL", dm->current_item(), 1, 0, 0);
    if (!node || put_slot_data(&item.paper->w.heap, node, dm, reinterpret_cast<float*>(&um)) != 0) return;
    if (um.set_adapt("user_model", "user_matrix", &matrix) != 0) return;
    item.data.user_model_updated = true;
    item.cfg.fa_strategy.is_check_same_user_hmm = false;
    ready = true;
  }
  ~shift_world() {
    if (!item.pack) return;
    item.pack->resources.erase("user_matrix");
    item.pack->make_typed = nullptr;
    item.model->set_package(nullptr);
  }
  std::vector<TPathLabel> align(const char* name, float frame_shift) {
    for (auto& f : item.frames)
      for (float& v : f) v += frame_shift;
    item.put_frames(0, item.frames.size());
    auto fa = item.make<offline_fa>(name);
    EXPECT_EQ(fa->first_run(0), 0);
    EXPECT_EQ(fa->final_run(0), 0);
    EXPECT_NE(fa->user_hmm(), nullptr);
    return fa->results();
  }
};

TEST(FaSubmods, TheUsersTransformMovesTheRealSet) {
  // The base set's path on the frames as spoken.
  shift_world base_world(0.0f);
  ASSERT_TRUE(base_world.ready);
  base_world.item.put_frames(0, base_world.item.frames.size());
  auto first = base_world.item.make<online_fa>("on_1st_fa");
  ASSERT_EQ(first->first_run(0), 0);
  ASSERT_EQ(first->final_run(0), 0);
  const auto base_path = first->results();
  ASSERT_FALSE(base_path.empty());
  struct shift_case {
    const char* what;
    float shift;
    int frames;  // allowed distance of every boundary
  };
  for (const shift_case& c : {shift_case{"identity", 0.0f, 0}, shift_case{"features and means moved alike", 0.75f, 1}}) {
    SCOPED_TRACE(c.what);
    shift_world w(c.shift);
    ASSERT_TRUE(w.ready);
    const auto path = w.align("off_1stfa_after_adp", c.shift);
    ASSERT_EQ(path.size(), base_path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
      EXPECT_STREQ(path[i].label, base_path[i].label) << i;
      EXPECT_LE(std::abs(static_cast<int>(path[i].end) - static_cast<int>(base_path[i].end)), c.frames) << i;
    }
  }
}

TEST(FaSubmods, AUserSetThatCannotBeMadeLeavesTheBase) {
  user_world u;
  ASSERT_TRUE(u.ready);
  // The package makes sets whose update fails: the copy is let go.
  u.item.pack->make_typed = [](const char*, int) { return std::make_unique<refusing_hmm>(); };
  u.item.cfg.fa_strategy.is_check_same_user_hmm = false;
  u.item.put_frames(0, u.item.frames.size());
  auto fa = u.item.make<offline_fa>("off_1stfa_after_adp");
  ASSERT_EQ(fa->first_run(0), 0);
  const std::size_t held = u.item.pack->held.size();
  ASSERT_EQ(fa->final_run(0), 0);
  EXPECT_EQ(fa->user_hmm(), nullptr);
  EXPECT_EQ(fa->hmm(), static_cast<sres::hmm_res_i*>(u.item.model.get()));
  EXPECT_EQ(u.item.pack->held.size(), held);
  EXPECT_FALSE(fa->results().empty());
}

// The log-likelihood per frame of a path (its records' scores over its frames).
double per_frame(const std::vector<TPathLabel>& path) {
  double sum = 0.0;
  int frames = 0;
  for (const auto& r : path) {
    sum += r.total_likelihood;
    frames += r.end - r.start;
  }
  return frames ? sum / frames : 0.0;
}

// The mean distance in frames of the speech records' ends from a reference path of the same labels.
double boundary_error(const std::vector<TPathLabel>& path, const std::vector<TPathLabel>& truth) {
  if (path.size() != truth.size() || path.empty()) return 1e9;
  double sum = 0.0;
  for (std::size_t i = 0; i < path.size(); ++i) sum += std::abs(path[i].end - truth[i].end);
  return sum / static_cast<double>(path.size());
}

// A reading whose frames went through a known affine map (a speaker the model has not heard):
// the streaming alignment, a recognition tree of its phones, the adaptation, and the second
// alignment on the user's set; the second pass scores the reading higher per frame and finds
// boundaries no worse than the first.
TEST(FaSubmods, AdaptationToAMovedReadingRaisesTheSecondPass) {
  const std::string text =
      "good morning the weather is lovely this morning open the window please she sells sea shells good morning "
      "the weather is lovely this morning";
  // The boundaries on the reading as spoken.
  std::vector<TPathLabel> truth;
  {
    fa_item plain(text);
    ASSERT_TRUE(plain.ready);
    plain.put_frames(0, plain.frames.size());
    auto fa = plain.make<online_fa>("on_1st_fa");
    ASSERT_EQ(fa->first_run(0), 0);
    ASSERT_EQ(fa->final_run(0), 0);
    truth = fa->results();
  }
  fa_item item(text);
  ASSERT_TRUE(item.ready);
  for (auto& f : item.frames)
    for (float& v : f) v = 0.85f * v + 1.0f;
  item.put_frames(0, item.frames.size());
  item.prepare_adaptation();
  item.cfg.fa_strategy.is_check_same_user_hmm = false;
  eva_data_mgr_i* dm = item.paper->w.data;
  usm::user_model_t um;
  DOMElement* node = dm->create_by_path("NODE_USER_MODEL", dm->current_item(), 1, 0, 0);
  ASSERT_EQ(put_slot_data(&item.paper->w.heap, node, dm, reinterpret_cast<float*>(&um)), 0);
  // First pass.
  auto first = item.make<online_fa>("on_1st_fa");
  ASSERT_EQ(first->first_run(0), 0);
  ASSERT_EQ(first->final_run(0), 0);
  const std::vector<TPathLabel> path1 = first->results();
  ASSERT_FALSE(path1.empty());
  // Its phones as a recognition tree read correctly (gwpp 1): one word a phone, pauses as words.
  paper_info_mgr rec;
  DOMElement* root = nullptr;
  rec.create_root("read_chapter", &root, &item.paper->w.heap);
  submods_test::add_read_sentence(&rec, &item.paper->w.heap, path1);
  item.data.rec_trees.push_back({"on_1st_rec", &rec, 1, false});
  // The adaptation.
  auto adapt = item.make<decinvoke::adp>("adp");
  ASSERT_EQ(adapt->first_run(0), 0);
  ASSERT_EQ(adapt->final_run(0), 0);
  ASSERT_TRUE(item.data.user_model_updated);
  ASSERT_GT(adapt->user_matrix()->matrix_count(), 0);
  ASSERT_NE(um.find_adapt("user_model"), nullptr);
  // Second pass on the user's set.
  auto second = item.make<offline_fa>("off_2ndfa_after_adp");
  ASSERT_EQ(second->first_run(0), 0);
  ASSERT_EQ(second->final_run(0), 0);
  ASSERT_NE(second->user_hmm(), nullptr);
  const std::vector<TPathLabel> path2 = second->results();
  ASSERT_FALSE(path2.empty());
  const double ll1 = per_frame(path1), ll2 = per_frame(path2);
  const double e1 = boundary_error(path1, truth), e2 = boundary_error(path2, truth);
  std::printf("adapted reading: log-likelihood per frame %.2f -> %.2f, mean boundary distance %.2f -> %.2f frames\n", ll1,
              ll2, e1, e2);
  EXPECT_GT(ll2, ll1 + 1.0);
  EXPECT_LE(e2, e1 + 0.5);
  // No matrix stays in the package once the instances end.
  EXPECT_EQ(second->clear(), 0);
  EXPECT_EQ(adapt->fini(), 0);
  for (const auto& r : item.pack->held) EXPECT_EQ(dynamic_cast<sres::matrix_res*>(r.get()), nullptr);
}

// Event 7 as the module's callback receives it, with the items the tracking reported.
struct track_events {
  std::vector<int> positions;
  static int on_event(int event, int position, int, void* self) {
    if (event == 7) static_cast<track_events*>(self)->positions.push_back(position);
    return 0;
  }
};

// The reading position of an espeak-ng reading streamed in 100 ms chunks: the tracking reports
// the words in the paper's order as they are read, each finished before the next begins, and
// every word of the text ends finished.
TEST(FaSubmods, TrackingFollowsAStreamedReading) {
  const std::string text = "the weather is lovely this morning";
  fa_item item(text);
  ASSERT_TRUE(item.ready);
  // The simplified stream: the item's features under NODE_SIMP_MFCC.
  ASSERT_TRUE(item.prepare_tracking());
  track_events events;
  item.data.callback = reinterpret_cast<void*>(&track_events::on_event);
  item.data.owner = &events;
  auto t = item.make<decinvoke::auto_track>("auto_track");
  EXPECT_EQ(t->track_type(), 1);
  ASSERT_EQ(t->first_run(0), 0);
  for (std::size_t f = 0; f < item.frames.size(); f += 10) {
    item.put_simp(f, f + 10);
    ASSERT_EQ(t->run(0), 0);
  }
  ASSERT_EQ(t->final_run(0), 0);
  const auto& items = t->reported();
  ASSERT_FALSE(items.empty());
  ASSERT_EQ(events.positions.size(), items.size());
  for (std::size_t i = 0; i < events.positions.size(); ++i) EXPECT_EQ(events.positions[i], static_cast<int>(i));
  // What stands at the end: the last report's items, every word of the text once, in order,
  // finished.
  const auto& last = t->final_path();
  ASSERT_FALSE(last.empty());
  const std::vector<decinvoke::track_item> words = decinvoke::track_report::items_of(last);
  ASSERT_EQ(words.size(), 6u);
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(words[i].word, static_cast<int>(i));
    EXPECT_EQ(words[i].state, 2);
    if (i) EXPECT_GE(words[i].first_frame, words[i - 1].end_frame);
  }
  // Streaming reported words before the end: more than the final report alone.
  int finished_early = 0;
  for (const auto& it : items) finished_early += it.state == 2;
  EXPECT_GE(finished_early, 6);
  // No word was sent finished before an earlier word of the text was.
  int highest = -1;
  for (const auto& it : items) {
    if (it.state != 2) continue;
    EXPECT_LE(it.word, highest + 1) << "word " << it.word << " finished before word " << highest + 1;
    highest = std::max(highest, it.word);
  }
  EXPECT_EQ(t->fini(), 0);
  // With the path by sentence the search's last path is dropped: the final report is the list
  // left from before (none here), which leaves only finished sentences standing.
  item.cfg.auto_track.is_get_path_by_sent = true;
  auto by_sent = item.make<decinvoke::auto_track>("auto_track");
  ASSERT_EQ(by_sent->first_run(0), 0);
  ASSERT_EQ(by_sent->run(0), 0);
  const std::size_t before = by_sent->reported().size();
  ASSERT_EQ(by_sent->final_run(0), 0);
  EXPECT_TRUE(by_sent->final_path().empty());
  for (std::size_t i = before; i < by_sent->reported().size(); ++i) EXPECT_EQ(by_sent->reported()[i].state, 0);
  EXPECT_EQ(by_sent->fini(), 0);
}

}  // namespace
