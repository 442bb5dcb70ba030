// The Trellis wrapper over libTrellis.so with a record filled through the stand-in resources'
// assign_to from the decoder fixture's blobs, and over a scripted library standing in for the
// neural-score row 4: the edge cases of every operation, the row-4 score preparation, the text,
// file and message writers, and whole decodes.
#include "engine/decode/trellis_dec/trellis_wrapper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/data/com_data_fmt/cn_mesh.pb.h"
#include "engine/data/com_data_fmt/onebest_mlf.pb.h"
#include "tests/engine/decode/trellis_dec/testutil/hand_lattice.h"
#include "tests/engine/decode/trellis_dec/testutil/trvd_home.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/models/dbn_res.h"
#include "tests/engine/trellis/decoder/testutil/decode_fixture.h"
#include "tools/fake_res_pack/fake_trvd_res.h"

namespace trellis_wrapper_test {

using decinvoke_family::decinvoke_trellis_dec;
// The most negative int. The wrapper answers it for failures while a frame is processed; the
// refusals of open() and of calls made too early have positive codes.
constexpr int k_fail = static_cast<int>(0x80000000u);

// A neural-network resource: `n` outputs and a state map.
struct test_dnn final : sres::dbn_res_i {
  // The number of network outputs, and so of scores expected per frame.
  std::int32_t n = 0;
  // Indexed by model state, holding the output that scores it; -1 marks a state without a score.
  std::vector<std::int16_t> map;
  void* head_text_2() override { return nullptr; }
  void* head_text_1() override { return nullptr; }
  void* get_data() override { return nullptr; }
  std::int32_t get_data_size() override { return 0; }
  // Points into the vector, so growing the map can invalidate an address fetched earlier. The
  // tests finish the map before open().
  const std::int16_t* get_id_map() override { return map.data(); }
  const float* get_values() override { return nullptr; }
  std::int32_t get_id_count() override { return static_cast<std::int32_t>(map.size()); }
  std::int32_t get_fea_dim() override { return 40; }
  std::int32_t get_hidden_size() override { return 0; }
  std::int32_t get_output_size() override { return n; }
  std::int32_t get_window_size() override { return 0; }
  std::int32_t get_mutil_frame() override { return 0; }
  std::int32_t get_task_delay() override { return 0; }
  std::int32_t get_task_step() override { return 0; }
  std::int32_t get_use_type() override { return 0; }
};

// The libraries (row 3 absent, row 4 scripted), the fixture's model in an HMM set and the stand-in
// resources holding the fixture's blobs.
struct world {
  // Declared first, so the libraries are in place before the other members are built and go away
  // after them.
  trvd_home::home_table home{
      {trvd_home::ssse3_build(), trvd_home::sse2_build(), {"libTrellisb.so", TRVD_SCRIPTED_PATH}},
      trvd_home::k_sse3 | trvd_home::k_ssse3};
  // Shared by all worlds; the blobs below are each world's own, so a case can clear or cut one
  // without affecting the next case.
  trvd_testkit::Resources& res = decode_fixture::resources();
  sres::hmm_res hmm;
  fake_res::trvd_dict dict;
  fake_res::trvd_lexnet lexnet;
  fake_res::trvd_lm forward, backward;
  test_dnn dnn;

  world() {
    // Lent, not owned: the model and phone table belong to the shared fixture.
    hmm.m_pACHMMSet = const_cast<trvd::AcModel*>(&res.ac());
    hmm.m_pACHMMPhone = const_cast<trvd::AcPhoneTable*>(&res.phones());
    dict.blob = res.dict_blob();
    lexnet.blob = res.lex_blob();
    forward.blob = res.forward_lm_blob();
    backward.blob = res.backward_lm_blob();
    // Row 4: state j scored by output j.
    dnn.n = states();
    for (int j = 0; j < states(); ++j) dnn.map.push_back(static_cast<std::int16_t>(j));
  }
  // Runs before hmm's own destructor, which therefore finds no pointers to the fixture's model.
  ~world() {
    hmm.m_pACHMMSet = nullptr;
    hmm.m_pACHMMPhone = nullptr;
  }
  int states() const { return res.ac().state_count; }
  // Hands over addresses only, so the world must outlive the decoder; the tests declare it first.
  // It does not open, which lets a case replace one resource afterwards. The 0 selects the map of
  // the neural resource over the state-map resource.
  void wire(decinvoke_trellis_dec& d) {
    d.set_hmm_res(&hmm);
    d.set_dict_res(&dict, &lexnet);
    d.set_lm_res(&forward, &backward);
    d.set_dnn_res(&dnn);
    d.set_use_state_map(0);
  }
  // The scripted library's answers to non-last and last frames.
  void script(int mid, int last) {
    // The control function is looked up by name because it belongs to the scripted library alone,
    // not to the bound procedures. ASSERT_NE leaves only this helper, so a failed lookup does not
    // end the calling test.
    auto* f = reinterpret_cast<void (*)(int, int)>(home.row(4).library->get_proc("TrellisScript"));
    ASSERT_NE(f, nullptr);
    f(mid, last);
  }
};

// The content does not matter to the callers, only the length.
std::vector<std::int16_t> frame_values(int n) { return std::vector<std::int16_t>(static_cast<std::size_t>(n), 7); }

// Runs a table of misuse and failure cases, each checked for its return code and its log line. A
// step returns -1 when its own preparation fails, a value that no case expects.
TEST(TrellisWrapper, EdgeCases) {
  ASSERT_TRUE(decode_fixture::resources().ok()) << decode_fixture::resources().error();
  using step = std::function<int(world&, decinvoke_trellis_dec&)>;
  const std::vector<std::int16_t> frame = frame_values(40);
  std::vector<trvd_word_result> words;
  std::vector<trvd_lat_node> nodes;
  std::vector<trvd_lat_arc> arcs;
  // Wires everything, then returns the code of open(), so it can serve as a whole step or as the
  // preparation of one.
  const auto opened = [](world& w, decinvoke_trellis_dec& d) {
    w.wire(d);
    return d.open();
  };
  struct {
    const char* what;
    int type;
    // Performs the calls of the case and returns the code of the last one, the one under test.
    step run;
    int rc;
    const char* line;  // logged (null: nothing logged at the error level of this wrapper)
  } cases[] = {
      {"start before open", 1, [](world&, decinvoke_trellis_dec& d) { return d.start(); }, 17,
       "trvd::start please open first!"},
      {"stop before open", 1, [](world&, decinvoke_trellis_dec& d) { return d.stop(); }, 17,
       "trvd::stop please open first!"},
      {"set_param before open", 1, [](world&, decinvoke_trellis_dec& d) { return d.set_param(DEC_AC_SCALE, 100); },
       17, "trvd::set_param please open first!"},
      {"get_one_best before open", 1, [&](world&, decinvoke_trellis_dec& d) { return d.get_one_best(words); }, 17,
       "trvd::get_one_best please open first!"},
      {"get_lattice before open", 1, [&](world&, decinvoke_trellis_dec& d) { return d.get_lattice(nodes, arcs); }, 17,
       "trvd::get_lattice please open first!"},
      {"process_frame before open", 1, [&](world&, decinvoke_trellis_dec& d) { return d.process_frame(frame, false); },
       17, "trvd::process_frame please open first!"},
      {"close before open runs free and uninitialise", 1, [](world&, decinvoke_trellis_dec& d) { return d.close(); }, 0,
       nullptr},
      {"open of an absent row", 3, opened, 48, "trvd::open loading \"Trellisg.dll\" is failed!"},
      {"close of an absent row", 3, [](world&, decinvoke_trellis_dec& d) { return d.close(); }, 48,
       "trvd::close loading \"Trellisg.dll\" is failed!"},
      {"a type outside the table", 7, opened, 48, "trvd::open loading \"\" is failed!"},
      {"open without an HMM set", 1,
       [](world& w, decinvoke_trellis_dec& d) {
         w.wire(d);
         // Comes after wire(), which would otherwise set the resource again.
         d.set_hmm_res(nullptr);
         return d.open();
       },
       1282, "trvd::open::TrellisInitialize-->trvd_inst_->m_pAcModel is NULL!"},
      {"a dictionary without data: its own code", 1,
       [](world& w, decinvoke_trellis_dec& d) {
         // Emptied before open(), which is where the dictionary is loaded and the failure must
         // appear.
         w.dict.blob.clear();
         w.wire(d);
         return d.open();
       },
       517, "trvd_dict_->assign_to --> \"trvd::open trvd_dict load failed!\""},
      {"a backward model that does not read", 1,
       [](world& w, decinvoke_trellis_dec& d) {
         // Only the backward model is cut, to eight elements. The dictionary and the forward model
         // still load, so the code and message must name the backward one.
         w.backward.blob.resize(8);
         w.wire(d);
         return d.open();
       },
       1281, "trvd_backward_lm_->assign_to --> \"trvd::open trvd_backward_lm_ load failed!\""},
      {"row 4 without neural resource", 4,
       [](world& w, decinvoke_trellis_dec& d) {
         w.wire(d);
         d.set_dnn_res(nullptr);
         return d.open();
       },
       1294, "trvd::open dbn res is NULL, set dbn res first!"},
      {"row 4 with a map index beyond the scores", 4,
       [](world& w, decinvoke_trellis_dec& d) {
         // Valid outputs run from 0 to n - 1, so n is the first index that does not fit. It has to
         // be refused at open(), before any frame could read past the scores.
         w.dnn.map[3] = static_cast<std::int16_t>(w.dnn.n);
         return w.wire(d), d.open();
       },
       1294, "does not fit"},
      {"row 4 with a map shorter than the model", 4,
       [](world& w, decinvoke_trellis_dec& d) {
         // Leaves one model state without a map entry, which open() refuses with the same code as
         // a bad index.
         w.dnn.map.pop_back();
         return w.wire(d), d.open();
       },
       1294, "does not fit"},
      {"row 4: a second frame without scores", 4,
       [&](world& w, decinvoke_trellis_dec& d) {
         std::vector<float> s(static_cast<std::size_t>(w.dnn.n), 0.5f);
         // The chain stops at the first non-zero code. One set of scores serves one frame: the
         // first process_frame uses it up, and the next one fails without a new update_dbn_score.
         if (opened(w, d) || d.start() || d.update_dbn_score(s.data()) || d.process_frame(frame, false)) return -1;
         return d.process_frame(frame, false);
       },
       k_fail, "trvd::process_frame please update dbn_score first!"},
      {"a last frame answered 1 (no path)", 4,
       [&](world& w, decinvoke_trellis_dec& d) {
         std::vector<float> s(static_cast<std::size_t>(w.dnn.n), 0.5f);
         // The answer for the last frame becomes 1 in place of the usual 2, which the wrapper must
         // report as a failure.
         w.script(0, 1);
         if (opened(w, d) || d.start() || d.update_dbn_score(s.data())) return -1;
         const int rc = d.process_frame(frame, true);
         // Puts the usual answers back before returning, since the script belongs to the library
         // and not to this decoder.
         w.script(0, 2);
         return rc;
       },
       k_fail, "trvd::process_frame trellis TrellisProcessFrame failed! trellis error code[0x1]"},
      {"a frame before start (decoder answers 3)", 1,
       [&](world& w, decinvoke_trellis_dec& d) { return opened(w, d) ? -1 : d.process_frame(frame, false); }, k_fail,
       "trvd::process_frame trellis TrellisProcessFrame failed! trellis error code[0x3]"},
      {"a vector of 39 values", 1,
       [&](world& w, decinvoke_trellis_dec& d) {
         // One value short of the 40 needed; the wrapper refuses the vector with 6.
         return opened(w, d) || d.start() ? -1 : d.process_frame(frame_values(39), false);
       },
       6, "a frame of 39 values, 40 needed!"},
      {"the 3001st frame is refused before the stores", 4,
       [&](world& w, decinvoke_trellis_dec& d) {
         std::vector<float> s(static_cast<std::size_t>(w.dnn.n), 0.5f);
         if (opened(w, d) || d.start()) return -1;
         // Frames 1 to 3000 must be accepted; -2 tells an early refusal from a failed preparation.
         for (int f = 0; f < 3000; ++f) {
           d.update_dbn_score(s.data());
           if (d.process_frame(frame, false)) return -2;
         }
         d.update_dbn_score(s.data());
         // Being marked as the last frame does not exempt it from the limit, and the message
         // counts from 1.
         return d.process_frame(frame, true);
       },
       k_fail, "trvd::process_frame frame 3001 is beyond the 3000 frames of an utterance!"},
  };
  // Each case gets a fresh log, world and decoder, so no message or altered resource carries over.
  // The decoder is built last and therefore destroyed first, while its resources still exist.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pexapi_test::test_log log;
    world w;
    decinvoke_trellis_dec d(c.type);
    EXPECT_EQ(c.run(w, d), c.rc);
    const std::string text = log.text();
    // For a case without a line, even one message with the wrapper's prefix is a failure.
    if (c.line) EXPECT_NE(text.find(c.line), std::string::npos) << text;
    else EXPECT_EQ(text.find("trvd::"), std::string::npos) << text;
    // A refused open() (48 or 1294 on the rows other than 1) must not leave the decoder open. The
    // codes k_fail and 6 are exempt because they come from frames sent to a decoder that did open.
    EXPECT_FALSE(d.opened() && c.rc != k_fail && c.rc != 6 && c.rc != 0 && c.type != 1);
  }
}

// Follows one set of scores from update_dbn_score into the decoder's table and the feature store,
// on the second frame of an utterance.
TEST(TrellisWrapper, RowFourScoresReachTheStores) {
  pexapi_test::test_log log;
  world w;
  decinvoke_trellis_dec d(4);
  // Set before open(), which reads the map.
  w.dnn.map[1] = -1;  // state 1 has no score
  w.wire(d);
  ASSERT_EQ(d.open(), 0);
  EXPECT_EQ(d.record()->m_nDbnScoreNum, w.states());
  EXPECT_EQ(d.record()->m_nStateMapLen, w.states());
  ASSERT_EQ(d.start(), 0);
  const int n = w.states();
  // Scores are stored times 256 and limited to 16 bits: 0.5 gives 128, while 200 gives 51200 and
  // is held at 32767. The product -0.5 must become -1 and 0.4864 must become 0, so plain
  // truncation would fail on the first of these two.
  struct {
    float score;
    std::int16_t stored;
  } values[] = {{1.0f, 256}, {-0.001953125f, -1}, {0.0019f, 0}, {-40000.0f, -32768}, {200.0f, 32767}, {0.5f, 128}};
  std::vector<float> scores(static_cast<std::size_t>(n), 0.0f);
  // The values go to outputs 2 to 7, which the map assigns to the states of the same numbers;
  // state 1 is kept apart for the check without a score.
  for (std::size_t i = 0; i < std::size(values); ++i) scores[i + 2] = values[i].score;
  // Would be stored as 768 if the -1 in the map were ignored.
  scores[1] = 3.0f;
  // A second frame first, so the table row written is the decoder's current frame (1).
  std::vector<float> zero(static_cast<std::size_t>(n), 0.0f);
  d.update_dbn_score(zero.data());
  ASSERT_EQ(d.process_frame(frame_values(40), false), 0);
  // A marker in the second row, which starts at n.
  d.record()->m_psScoreCache[n + 1] = 99;  // state 1 keeps what the table holds
  ASSERT_EQ(d.update_dbn_score(scores.data()), 0);
  std::vector<std::int16_t> frame(40);
  // Forty different values, 0 to 117, so a shifted or shortened copy in the feature store shows
  // up. The comparison below covers 40 x 2 = 80 bytes.
  for (int i = 0; i < 40; ++i) frame[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i * 3);
  ASSERT_EQ(d.process_frame(frame, true), 2);
  // The table has one row of n states per frame, so the second frame's row begins n entries in.
  const std::int16_t* row = d.record()->m_psScoreCache + n;
  for (std::size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(row[i + 2], values[i].stored) << values[i].score;
  EXPECT_EQ(row[1], 99);
  // Index 5 is output 3 + 2, the one given -40000.
  EXPECT_EQ(d.record()->m_pDbnScore[5], -32768);  // the low clamp is written back
  EXPECT_EQ(std::memcmp(d.record()->m_pFeatStore[1].feat, frame.data(), 80), 0);
  EXPECT_EQ(d.frame_count(), 2);
  EXPECT_EQ(d.stop(), 0);
  EXPECT_EQ(d.close(), 0);
  // The record can still be read after close(), and its map pointer must not be left dangling.
  EXPECT_EQ(d.record()->m_pStateMap, nullptr);
}

// The state-map resource of row 4: state i scored by output `offset` + i for the model's states.
struct test_state_map final : decinvoke_family::trvd_state_map_i {
  // States below `states` have an entry; the one for state i is offset + i + 0.75, so offset 100
  // gives 100.75 for state 0.
  int states = 0, offset = 0;
  float value = 0;
  const float* entry(int i) override {
    // Null means no entry for this state.
    if (i >= states) return nullptr;
    value = static_cast<float>(offset + i) + 0.75f;  // truncated toward zero
    // Points at the single member that the next call overwrites, so a caller has to use the value
    // before asking for another.
    return &value;
  }
};

TEST(TrellisWrapper, RowFourMapFromTheStateMapResource) {
  // The first offset fits. With the second, state 0 already maps to 6559, one past the last valid
  // index 6558.
  for (int offset : {100, 6559}) {
    SCOPED_TRACE(offset);
    pexapi_test::test_log log;
    world w;
    test_state_map map;
    map.states = w.states();
    map.offset = offset;
    decinvoke_trellis_dec d(4);
    w.wire(d);
    // Must follow wire(), which sets the neural resource; the same holds for the flag two lines
    // down, which wire() sets to 0.
    d.set_dnn_res(nullptr);  // not needed with the state-map resource
    d.set_state_map_res(&map);
    d.set_use_state_map(1);
    if (offset == 6559) {  // indexes past the 6559 scores are refused at open
      EXPECT_EQ(d.open(), 1294);
      continue;
    }
    ASSERT_EQ(d.open(), 0);
    // With the state-map resource the counts are the wrapper's fixed constants, not those of the
    // model. The map is therefore longer than the model's states, which is what lets the check at
    // index states() read an entry.
    EXPECT_EQ(d.record()->m_nDbnScoreNum, decinvoke_trellis_dec::k_map_scores);
    EXPECT_EQ(d.record()->m_nStateMapLen, decinvoke_trellis_dec::k_map_states);
    EXPECT_EQ(d.record()->m_pStateMap[0], 100);
    EXPECT_EQ(d.record()->m_pStateMap[w.states() - 1], 100 + w.states() - 1);
    EXPECT_EQ(d.record()->m_pStateMap[w.states()], 0);  // no entry: 0
  }
}

// A confusion entry of the tests.
trvd_cn_entry cn_entry(const char* word, float posterior) {
  // Zeroed first, so the fields not set here are 0; snprintf cuts a long word and still terminates
  // it.
  trvd_cn_entry e{};
  std::snprintf(e.word, sizeof e.word, "%s", word);
  e.posterior = posterior;
  return e;
}

// Pins the output forms byte for byte. The decoder is never opened: the writers work from the
// vectors they are given.
TEST(TrellisWrapper, TextFileAndMessageForms) {
  world w;
  decinvoke_trellis_dec d(1);
  testutil::ScratchDir dir{"/tmp/vek-trvd-out-XXXXXX"};
  // The parent directories of `missing` are never created, so opening that path for writing fails.
  const std::string one_best_path = dir.path() + "/trvd_one_best.mlf", cn_path = dir.path() + "/trvd_cn.mesh",
                    lat_path = dir.path() + "/trvd_lattice.lat", missing = dir.path() + "/no/such/file";
  const auto read = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // One-best.
  trvd_word_result word{};
  std::snprintf(word.text, sizeof word.text, "word");
  // Frame numbers are printed times 100000: 12 becomes 1200000 and 40 becomes 4000000.
  word.start = 12, word.end = 40, word.confidence = 0.5f;
  trvd_word_result full{};
  std::memset(full.text, 'x', sizeof full.text);  // 28 bytes without a terminator
  const std::vector<trvd_word_result> words{word, full};
  // Shows that the text is appended to the string. These five characters are cut off again before
  // the comparison with the file.
  std::string text = "kept\n";
  EXPECT_EQ(d.one_best_to_text(words, text, nullptr), 0);
  EXPECT_EQ(text, "kept\n1200000 4000000 word 0.500000\n0 0 " + std::string(28, 'x') + " 0.000000\n.\n");
  EXPECT_EQ(d.write_one_best(words, one_best_path.c_str()), 0);
  EXPECT_EQ(read(one_best_path), text.substr(5));
  // The same path fails on the next line with a non-empty list, so the empty list must return
  // before the file is opened.
  EXPECT_EQ(d.write_one_best({}, missing.c_str()), 0);  // nothing to write: no file, no error
  EXPECT_EQ(d.write_one_best(words, missing.c_str()), 771);
  data_format::onebest_file ob;
  EXPECT_EQ(d.one_best_to_proto(words, &ob), 0);
  data_format::onebest_file ob_back;
  ASSERT_TRUE(ob_back.ParseFromString(ob.SerializeAsString()));
  ASSERT_EQ(ob_back.line_size(), 2);
  EXPECT_EQ(ob_back.line(0).beg(), 12);
  EXPECT_EQ(ob_back.line(0).end(), 40);
  EXPECT_EQ(ob_back.line(0).name(), "word");
  EXPECT_FLOAT_EQ(ob_back.line(0).wpp(), 0.5f);
  // The full 28 bytes must arrive, with nothing read beyond the array.
  EXPECT_EQ(ob_back.line(1).name(), std::string(28, 'x'));
  // A word before the recording's start: its negative begin is the tag and a 10-byte varint.
  data_format::onebest_line early;
  early.set_beg(-1);
  const std::string early_bytes = early.SerializeAsString();
  EXPECT_EQ(early_bytes.size(), 11u);
  data_format::onebest_line early_back;
  ASSERT_TRUE(early_back.ParseFromString(early_bytes));
  EXPECT_EQ(early_back.beg(), -1);
  // An unset field stays distinguishable from one set to 0.
  EXPECT_FALSE(early_back.has_end());
  EXPECT_EQ(ob_back.terminator(), ".");

  // Confusion network: a lone "<s>" bin is skipped without a number; "-" is "*DELETE*".
  trvd_cn_entry s = cn_entry("<s>", 1.0f), cat = cn_entry("cat", 0.6f), del = cn_entry("-", 0.4f),
                sat = cn_entry("sat", 0.9f), end = cn_entry("</s>", 1.0f);
  // Bins hold pointers to the entries above, which must outlive them. Numbers go only to bins that
  // are written: the second bin is 0 and the fourth is 1, as the lone markers and the empty bin do
  // not count. Within the fourth, "</s>" is left out and "sat" stays.
  const std::vector<trvd_cn_bin> bins{{&s}, {&cat, &del}, {}, {&sat, &end}, {&end}};
  text.clear();
  EXPECT_EQ(d.cn_to_text(bins, text, nullptr), 0);
  EXPECT_EQ(text, "align 0 cat 0.600000 *DELETE* 0.400000 \nalign 1 sat 0.900000 \n.\n");
  EXPECT_EQ(d.write_cn(bins, cn_path.c_str()), 0);
  EXPECT_EQ(read(cn_path), text);
  // Here an unwritable path still gives 0, unlike the one-best and lattice writers, which return
  // 771.
  EXPECT_EQ(d.write_cn(bins, missing.c_str()), 0);
  EXPECT_EQ(d.write_cn({}, (dir.path() + "/empty.mesh").c_str()), 0);
  // An empty network leaves no file behind, whereas an empty lattice below still writes its
  // header.
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/empty.mesh"));
  data_format::cn_file cn;
  EXPECT_EQ(d.cn_to_proto(bins, &cn), 0);
  data_format::cn_file cn_back;
  ASSERT_TRUE(cn_back.ParseFromString(cn.SerializeAsString()));
  // The message skips the same bins as the text and numbers them the same way, so five bins give
  // two lines.
  ASSERT_EQ(cn_back.line_size(), 2);
  EXPECT_EQ(cn_back.line(1).index(), 1);
  EXPECT_EQ(cn_back.line(0).keyword(), "align");
  ASSERT_EQ(cn_back.line(0).word_size(), 2);
  EXPECT_EQ(cn_back.line(0).word(1).name(), "*DELETE*");
  EXPECT_FLOAT_EQ(cn_back.line(0).word(1).wpp(), 0.4f);
  EXPECT_EQ(cn_back.terminator(), ".");
  // A line read without field 1 reports the schema's default keyword.
  data_format::cn_line bare;
  bare.set_index(3);
  data_format::cn_line bare_back;
  ASSERT_TRUE(bare_back.ParseFromString(bare.SerializeAsString()));
  EXPECT_FALSE(bare_back.has_keyword());
  EXPECT_EQ(bare_back.keyword(), "align");

  // Lattice: an empty word is "!NULL"; scores are divided by 256.
  hand_lattice::lattice l({0, 12}, {{0, 1, 7, 0.75f, "cat"}, {0, 1, 0, 0.25f, ""}});
  // Printed as -512 / 256 = -2; the language score on the next line gives 128 / 256 = 0.5.
  l.arcs[0].ac_score = -512;
  l.arcs[0].lm_score = 128;
  EXPECT_EQ(d.write_lattice(l.nodes, l.arcs, lat_path.c_str()), 0);
  EXPECT_EQ(read(lat_path),
            "N=2\tL=2\nI=0\tt=0\nI=1\tt=12\n"
            "J=0\tS=0\tE=1\tW=cat\ta=-2.000000\tl=0.500000\tcm=0.750000\n"
            "J=1\tS=0\tE=1\tW=!NULL\ta=0.000000\tl=0.000000\tcm=0.250000\n");
  EXPECT_EQ(d.write_lattice({}, {}, (dir.path() + "/empty.lat").c_str()), 0);
  EXPECT_EQ(read(dir.path() + "/empty.lat"), "N=0\tL=0\n");
  EXPECT_EQ(d.write_lattice(l.nodes, l.arcs, missing.c_str()), 771);
}

std::string word_text(const trvd_word_result& w) { return std::string(w.text, strnlen(w.text, sizeof w.text)); }

// Decodes sampled sentences with types 1, 2 and 0 over one world. Two sentences per decoder show
// that start() after stop() begins afresh without another open().
TEST(TrellisWrapper, DecodesThroughTheLibrary) {
  pexapi_test::test_log log;
  world w;
  for (int type : {1, 2, 0}) {
    SCOPED_TRACE(type);
    decinvoke_trellis_dec d(type);
    w.wire(d);
    ASSERT_EQ(d.open(), 0);
    for (const std::vector<std::string>& sentence :
         std::vector<std::vector<std::string>>{{"test", "desk"}, {"bad", "cod", "sad"}}) {
      const decode_fixture::Sampled s = decode_fixture::sample(sentence, 5);
      ASSERT_EQ(d.start(), 0);
      ASSERT_EQ(d.set_param(DEC_AC_SCALE, 100), 0);
      ASSERT_EQ(d.set_param(DEC_LM_SCALE, 46), 0);
      int rc = -1;
      for (std::size_t i = 0; i < s.frames.size(); ++i) {
        const bool last = i + 1 == s.frames.size();
        // Odd frames use the pointer overload and even ones the vector overload, so both must feed
        // the same utterance in order.
        rc = i % 2 ? d.process_frame(s.frames[i].data(), last)
                   : d.process_frame(std::vector<std::int16_t>(s.frames[i].begin(), s.frames[i].end()), last);
        ASSERT_EQ(rc, last ? 2 : 0) << i;
      }
      EXPECT_EQ(d.frame_count(), static_cast<int>(s.frames.size()));
      // The one-best appends after what the vector holds, sentence markers included.
      std::vector<trvd_word_result> words(1);
      ASSERT_EQ(d.get_one_best(words), 0);
      // One element was there before, and the two markers are added: two words give 5 entries,
      // three give 6.
      ASSERT_EQ(words.size(), sentence.size() + 3);
      EXPECT_EQ(word_text(words[1]), "<s>");
      EXPECT_EQ(words[1].confidence, 0.0f);
      EXPECT_EQ(word_text(words.back()), "</s>");
      EXPECT_EQ(words.back().confidence, 1.0f);
      std::vector<std::string> best;
      // Starts after the old element and "<s>" and stops before "</s>": of five entries, 2 and 3
      // are taken.
      for (std::size_t k = 2; k + 1 < words.size(); ++k) best.push_back(word_text(words[k]));
      EXPECT_EQ(best, sentence);
      // The lattice copies, and a confusion network whose best path is the one-best.
      std::vector<trvd_lat_node> nodes(2);
      std::vector<trvd_lat_arc> arcs;
      ASSERT_EQ(d.get_lattice(nodes, arcs), 0);
      // The two nodes already in the vector are kept and the lattice's are added behind them.
      EXPECT_EQ(nodes.size(), 2 + d.lattice_nodes().size());
      EXPECT_EQ(static_cast<int>(d.lattice_arcs().size()), d.record()->m_nLatArcNum);
      std::vector<trvd_cn_bin> bins(3);
      // The vector starts with three empty bins, yet the loop below takes front() of every bin,
      // which is valid only because get_cn_net replaces the old content.
      ASSERT_EQ(d.get_cn_net(bins), 0);
      std::vector<std::string> cn_best;
      for (const trvd_cn_bin& b : bins) {
        const std::string top = b.front()->word;
        // Bins the text forms skip: sentence markers and the silences' empty words.
        if (!top.empty() && top != "<s>" && top != "</s>") cn_best.push_back(top);
      }
      EXPECT_EQ(cn_best, sentence);
      std::string cn_text;
      d.cn_to_text(bins, cn_text, nullptr);
      // Number 0 goes to the first spoken word because the "<s>" bin before it takes none.
      EXPECT_EQ(cn_text.rfind("align 0 " + sentence[0] + " ", 0), 0u) << cn_text;
      EXPECT_EQ(d.stop(), 0);
    }
    // reset() leaves the decoder open; only close() ends that state.
    EXPECT_EQ(d.reset(), 0);
    EXPECT_TRUE(d.opened());
    EXPECT_EQ(d.close(), 0);
    EXPECT_FALSE(d.opened());
  }
  // Looks over the log of all three types at once, catching a failure that was logged but not
  // returned.
  EXPECT_EQ(log.text().find("failed"), std::string::npos) << log.text();
}

}  // namespace trellis_wrapper_test
