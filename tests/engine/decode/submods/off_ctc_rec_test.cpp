// The speech network's evidence in the shipped sentence chain (textproc, speechproc, decinvoke
// with "on_1st_fa|on_1st_rec|off_ctc_rec", empty, outputctl) over an espeak-ng reading of "The
// weather is lovely this morning." that the alignment reads right word by word. A fake network
// hears a designed reading (hand-made letter posteriors): what it heard decides the marks, and a
// word it heard that the paper lacks is a word coded 32 at its place (and noted on the word before
// it). Without
// the network (a model that is not there, a truncated weights file, a config naming another
// architecture) the reason is logged once and the paper stays as the alignment wrote it. The
// recording arriving in pieces feeds the network's stream while it comes.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/pools/network_evidence.h"
#include "tests/engine/decode/ctc/testutil/ctc_world.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_chain.h"
#include "engine/decode/submods/w2v_shared_model.h"
#include "tests/engine/nn/phone/testutil/head_file.h"
#include "tests/engine/nn/w2v/testutil/tiny_model.h"
#include "tests/engine/res/models/testutil/models_fixture.h"
#include "engine/res/models/w2v_model_res.h"
#include "tests/engine/speech/frontend/testutil/signals.h"
#include "tests/engine/speech/module/testutil/staged_vad.h"

namespace {

using decinvoke_test::decinvoke_chain;

const std::vector<std::string> k_paper = {"the", "weather", "is", "lovely", "this", "morning"};

// Hears `heard` (upper-case words) in any audio: every letter two frames and a blank.
class fake_network : public w2v::model {
 public:
  explicit fake_network(std::vector<std::string> heard) : heard_(std::move(heard)) {}
  const w2v::letter_set& letters() const override { return letters_; }
  int sample_rate() const override { return 16000; }
  int forward(const float*, std::size_t count, int threads, w2v::letter_posteriors* out, std::string*) const override {
    ++calls;
    last_threads = threads;
    last_count = count;
    *out = ctc_test::posteriors_of(letters_, ctc_test::reading(heard_, 40));
    return 0;
  }
  // A pass that keeps a layer has rows of kept_width zeros a frame there (a phone head over them
  // is sure of no phone).
  int forward_with(const float* samples, std::size_t count, const w2v::pass_options& how, w2v::letter_posteriors* out,
                   std::string* error) const override {
    last_keep_layer = how.keep_layer;
    const int rc = forward(samples, count, how.threads, out, error);
    if (rc == 0 && how.keep_layer > 0) {
      out->row_layer = how.keep_layer;
      out->row_width = kept_width;
      out->rows.assign(static_cast<std::size_t>(out->frames) * kept_width, 0.0f);
      if (kept_phone >= 0)
        for (int t = 0; t < out->frames; ++t) out->rows[static_cast<std::size_t>(t) * kept_width + kept_phone] = 1.0f;
    }
    return rc;
  }
  static inline int calls = 0;
  static inline int last_keep_layer = -1;
  static inline int kept_width = 40;
  static inline int kept_phone = -1;  // the one phone the rows say on every frame (-1: none)
  static inline int last_threads = 0;
  static inline std::size_t last_count = 0;

 private:
  w2v::letter_set letters_ = ctc_test::english_letters();
  std::vector<std::string> heard_;
};

// The pieces of audio written so far (ctc_chain::run with pieces); a loader thread reads it.
std::atomic<int> pieces_written{0};

// A stream that runs a window every second of audio: what it was given, after how many pieces, and
// whether it finished; it fails at its append fail_at (0 = the first) when that is set.
struct stream_log {
  std::vector<std::size_t> appended;
  std::vector<int> after_pieces;
  std::vector<std::thread::id> on_thread;  // the thread of each append
  int finished = 0;
  int fail_at = -1;
};
stream_log streams;

class recording_stream : public w2v::stream_pass {
 public:
  explicit recording_stream(std::vector<std::string> heard) : heard_(std::move(heard)) {}
  int append(const float*, std::size_t count, std::string* error) override {
    if (static_cast<int>(streams.appended.size()) == streams.fail_at) {
      *error = "forward: the pass ran past its bound of 20.0 s for 1.0 s of audio";
      failed_ = true;
    }
    streams.appended.push_back(count);
    streams.after_pieces.push_back(pieces_written);
    streams.on_thread.push_back(std::this_thread::get_id());
    total_ += count;
    return failed_ ? w2v::forward_timed_out : 0;
  }
  std::size_t samples() const override { return total_; }
  std::size_t samples_wanted() const override { return (total_ / 16000 + 1) * 16000; }
  int finish(w2v::letter_posteriors* out, std::string*) override {
    ++streams.finished;
    *out = ctc_test::posteriors_of(ctc_test::english_letters(), ctc_test::reading(heard_, 40));
    return 0;
  }

 private:
  std::vector<std::string> heard_;
  std::size_t total_ = 0;
  bool failed_ = false;
};

// fake_network whose stream is a recording_stream.
class streaming_network : public fake_network {
 public:
  explicit streaming_network(std::vector<std::string> heard) : fake_network(heard), heard_(std::move(heard)) {}
  std::unique_ptr<w2v::stream_pass> open_stream(const w2v::pass_options&, const w2v::stream_options&) const override {
    return std::make_unique<recording_stream>(heard_);
  }

 private:
  std::vector<std::string> heard_;
};

struct word_view {
  std::string content, outcome, heard, replace, inserted;
  std::int32_t dp = -1;
  std::int32_t align_dp = -1;  // the alignment's code where the network's verdict differs
  std::int32_t property = -1;
  std::int32_t beg = -1, end = -1;
  std::int32_t ear_mark = -1;  // the phone ear's judgement of the word (-1: none)
  int ear_phones = 0;          // its phones the ear judged
  std::string judge, ear_judge;  // a single word's judgement: the verdict, and the phone ear's call
};

std::string text_of(DOMElement* n, const char* name) {
  std::string s;
  get_private_attr_text(name, n, &s);
  return s;
}

// The chain with the package's "w2v_model" resource whose head names `source`.
struct ctc_chain {
  explicit ctc_chain(const std::string& source, bool marks = true) {
    sres::test::write_file(dir.file("w2v_model.txt"),
                           "Norvane Resource File\n[head]\nname = w2v_model\nres_type = 33\nsource = " + source + "\n[data]\n");
    sres::sr_res_cfg cfg;
    cfg.set_file(dir.file("w2v_model.txt").c_str());
    cfg.set_mode(sres::res_mode_text);
    EXPECT_EQ(res.load(&cfg), 0);
    if (c.pack) c.pack->resources["w2v_model"] = &res;
    textproc_test::unit_at(&c.s.w.category, "module\\decinvoke\\sub_module")
        ->put_item("value", "on_1st_fa|on_1st_rec|off_ctc_rec", 0);
    textproc_test::unit_at(&c.s.w.category, "module\\decinvoke\\off_ctc_rec")->put_item("threads", "2", 0);
    textproc_test::unit_at(&c.s.w.category, "module\\decinvoke\\off_ctc_rec")->put_item("mark_words", marks ? "true" : "false", 0);
  }
  ~ctc_chain() {
    if (c.pack) c.pack->resources.erase("w2v_model");
  }

  // The words of the hung recognition paper (kind paper), in order; empty when the chain failed.
  // With piece > 0 the recording is written piece samples at a time, a pass of the chain after
  // each, as while it is recorded.
  std::vector<word_view> run(const std::string& text = "The weather is lovely this morning.",
                             const std::vector<std::string>& paper = k_paper, std::size_t piece = 0) {
    textproc_test::world& w = c.s.w;
    w.put_paper("[content]" + text + "\n" + search_test::vocabulary_element(paper));
    if (c.open() != 0 || c.s.chain.process(1000, 0) != 0) return {};
    DOMElement* item = w.data->current_item();
    const auto samples = speech_test::read_wav(speech_test::fixture_path("en-gb_weather_r150_padded.wav"));
    std::vector<audio_buffer*> buffers;
    for (const char* name : {"NODE_ORI_WAV", "NODE_WORKED_WAV"}) {
      audio_buffer* buffer = nullptr;
      if (alloc_pooled(&w.heap, &buffer) != 0) return {};
      if (put_audio_buffer(&w.heap, w.data->create_by_path(name, item, 1, 0, 0), buffer) != 0) return {};
      buffers.push_back(buffer);
    }
    w.data->create_by_path("NODE_RESULT", item, 1, 1, 0);
    const std::size_t step = piece ? piece : samples.size();
    pieces_written = 0;
    for (std::size_t at = 0; at < samples.size(); at += step) {
      const std::size_t n = std::min(step, samples.size() - at);
      for (audio_buffer* b : buffers) b->write(samples.data() + at, static_cast<std::uint32_t>(n * 2));
      ++pieces_written;
      if (piece && c.s.chain.process(100, 0) != 0) return {};
    }
    std::vector<word_view> out;
    final_code = c.s.chain.process(1000, 0);
    if (final_code == 0) final_code = c.s.chain.process(1000, 1);
    if (final_code == 0 && c.s.chain.is_finished()) {
      DOMElement* hung = w.data->find_by_path("rec_paper", item);
      paper_info_mgr_i* rec = hung ? w.data->get_paper_info(hung) : nullptr;
      DOMElement* root = rec ? rec->get_root() : nullptr;
      note = netev::read_answer_evidence(root);
      const int n = root ? rec->count_descendants(root, "word", 1) : 0;
      for (int i = 0; i < n; ++i) {
        DOMElement* node = rec->get_descendant(root, i, "word", 1);
        word_view v;
        v.content = text_of(node, "content");
        v.outcome = text_of(node, "ctc_outcome");
        v.heard = text_of(node, "ctc_heard");
        v.replace = text_of(node, "replace");
        v.inserted = text_of(node, "ctc_inserted");
        v.judge = text_of(node, "ctc_judge");
        v.ear_judge = text_of(node, "ear_judge");
        get_heap_value("dp_message", node, &v.dp);
        get_heap_value("align_dp_message", node, &v.align_dp);
        get_heap_value("property", node, &v.property);
        get_heap_value("beg_pos", node, &v.beg);
        get_heap_value("end_pos", node, &v.end);
        // The word's phones carry the word's code (the alignment's, where the network's differs).
        get_heap_value("ear_mark", node, &v.ear_mark);
        const int phones = rec->count_descendants(node, "phone", 1);
        for (int k = 0; k < phones; ++k) {
          std::int32_t pdp = -1, ear = -1;
          get_heap_value("dp_message", rec->get_descendant(node, k, "phone", 1), &pdp);
          if (get_heap_value("ear_mark", rec->get_descendant(node, k, "phone", 1), &ear) == 0) ++v.ear_phones;
          EXPECT_EQ(pdp, v.align_dp >= 0 ? v.align_dp : v.dp) << v.content << " phone " << k;
        }
        out.push_back(v);
      }
    }
    c.s.chain.close();
    return out;
  }

  netev::answer_evidence note;  // the network's note on the recognised paper's root (run)
  int final_code = 0;           // the chain's code at the end (run)
  sres::test::temp_folder dir;
  decinvoke_chain c;
  sres::w2v_model_res res;
};

std::string contents(const std::vector<word_view>& words) {
  std::string s;
  for (const auto& w : words) s += w.content + "/" + std::to_string(w.dp) + " ";
  return s;
}

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(OffCtcRec, WhatTheNetworkHeardMarksTheWords) {
  speech_test::staged_vad vad;
  const struct {
    const char* what;
    std::vector<std::string> heard;
    std::vector<std::string> words;  // the result's words
    std::vector<std::int32_t> codes;
    std::vector<const char*> outcomes;
  } cases[] = {
      {"the paper read right",
       {"THE", "WEATHER", "IS", "LOVELY", "THIS", "MORNING"},
       {"the", "weather", "is", "lovely", "this", "morning"},
       {0, 0, 0, 0, 0, 0},
       {"matched", "matched", "matched", "matched", "matched", "matched"}},
      {"a word swapped",
       {"THE", "WEATHER", "IS", "LOVELY", "THIS", "EVENING"},
       {"the", "weather", "is", "lovely", "this", "morning"},
       {0, 0, 0, 0, 0, 128},
       {"matched", "matched", "matched", "matched", "matched", "substituted"}},
      {"a word dropped",
       {"THE", "WEATHER", "IS", "THIS", "MORNING"},
       {"the", "weather", "is", "lovely", "this", "morning"},
       {0, 0, 0, 16, 0, 0},
       {"matched", "matched", "matched", "deleted", "matched", "matched"}},
      {"a word inserted",
       {"THE", "WEATHER", "IS", "VERY", "LOVELY", "THIS", "MORNING"},
       {"the", "weather", "is", "very", "lovely", "this", "morning"},
       {0, 0, 0, 32, 0, 0, 0},
       {"matched", "matched", "matched", "inserted", "matched", "matched", "matched"}},
      {"two words inserted, one before the first",
       {"OH", "THE", "WEATHER", "IS", "SO", "VERY", "LOVELY", "THIS", "MORNING"},
       {"oh", "the", "weather", "is", "so", "very", "lovely", "this", "morning"},
       {32, 0, 0, 0, 32, 32, 0, 0, 0},
       {"inserted", "matched", "matched", "matched", "inserted", "inserted", "matched", "matched", "matched"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    decinvoke::w2v_shared_model::set_loader_for_tests(
        [heard = c.heard](const std::string&, std::string*) { return std::make_unique<fake_network>(heard); });
    fake_network::calls = 0;
    ctc_chain chain("folder " + std::filesystem::temp_directory_path().string());
    ASSERT_NE(chain.c.model, nullptr);
    const std::vector<word_view> words = chain.run();
    EXPECT_EQ(fake_network::calls, 1);
    EXPECT_EQ(fake_network::last_threads, 2);
    EXPECT_GT(fake_network::last_count, 40000u);  // the whole recording
    ASSERT_EQ(words.size(), c.words.size()) << contents(words);
    // The answer as a whole: the network ran, and heard this many words.
    EXPECT_TRUE(chain.note.present);
    EXPECT_EQ(chain.note.heard_words, static_cast<std::int32_t>(c.heard.size()));
    for (std::size_t i = 0; i < words.size(); ++i) {
      SCOPED_TRACE(words[i].content);
      EXPECT_EQ(words[i].content, c.words[i]);
      EXPECT_EQ(words[i].dp, c.codes[i]);
      EXPECT_EQ(words[i].outcome, c.outcomes[i]);
      if (c.codes[i] == 128) {
        EXPECT_EQ(words[i].replace, "evening");
        EXPECT_EQ(words[i].heard, "evening");
      }
      // A heard word the paper lacks is a word coded 32 at its place, with the network's times,
      // and is noted on the paper word it follows (the first one for those before it).
      if (c.codes[i] == 32) {
        EXPECT_EQ(words[i].heard, c.words[i]);
        EXPECT_LT(words[i].beg, words[i].end);
        // The attributes the checks read of every word (without "property" the sense-group
        // pause check failed, and with it the answer's scores).
        EXPECT_EQ(words[i].property, 0);
        if (i > 0) EXPECT_GE(words[i].beg, words[i - 1].beg) << "in the order heard";
      }
      const std::string what = c.what;
      const std::string noted = what == "a word inserted" && words[i].content == "is"   ? "very"
                                : what != "a word inserted" && words[i].content == "the" ? "oh"
                                : what != "a word inserted" && words[i].content == "is"  ? "so very"
                                                                                        : "";
      EXPECT_EQ(words[i].inserted, what.find("inserted") != std::string::npos ? noted : "");
    }
  }
  decinvoke::w2v_shared_model::set_loader_for_tests({});
}

// The phone ear on: the network's own pass keeps the head's layer and the ear judges every paper
// word's phones on it, the words' codes as without it. With a head that is not there the pass and
// the paper are as with the ear off.
TEST(OffCtcRec, ThePhoneEarJudgesThePapersPhonesOnTheSamePass) {
  speech_test::staged_vad vad;
  sres::test::temp_folder dir;
  const std::string head = dir.file("phone_head.safetensors");
  sres::test::write_file(head, phone_test::sure_head_bytes("6"));
  const std::vector<std::string> heard = {"THE", "WEATHER", "IS", "LOVELY", "THIS", "MORNING"};
  const struct {
    const char* what;
    const char* marks;  // null: the key left out
    std::string head;
    int keep_layer;
    bool judged;
  } cases[] = {
      {"off when left out", nullptr, head, 0, false},
      {"on", "true", head, 6, true},
      {"a head that is not there", "true", dir.file("no_head.safetensors"), 0, false},
      {"the same missing head again", "true", dir.file("no_head.safetensors"), 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake_network::last_keep_layer = -1;
    // A model of its own each time: no pass remembered from the case before.
    decinvoke::w2v_shared_model::set_loader_for_tests(
        [heard](const std::string&, std::string*) { return std::make_unique<fake_network>(heard); });
    ctc_chain chain("folder " + std::filesystem::temp_directory_path().string());
    auto* unit = textproc_test::unit_at(&chain.c.s.w.category, "module\\decinvoke\\off_ctc_rec\\phone");
    if (c.marks) unit->put_item("marks", c.marks, 0);
    unit->put_item("head", c.head.c_str(), 0);
    const std::vector<word_view> words = chain.run();
    ASSERT_EQ(words.size(), k_paper.size()) << contents(words);
    EXPECT_EQ(fake_network::last_keep_layer, c.keep_layer);
    for (const word_view& w : words) {
      SCOPED_TRACE(w.content);
      EXPECT_EQ(w.dp, 0);
      // The head is sure of no phone on these rows: judged, and nothing marked.
      EXPECT_EQ(w.ear_mark, c.judged ? 0 : -1);
      EXPECT_EQ(w.ear_phones > 0, c.judged);
    }
  }
  decinvoke::w2v_shared_model::set_loader_for_tests({});
}

// A paper of one word judged on the phone ear: the pass keeps the head's layer with the phone
// marks off, and the ear's call is the verdict (a head sure of no phone: the word's path is as
// good as the free reading's, so the word as heard is read). Without the head the word is not
// judged at all; with phone_ear off the letters judge it alone.
TEST(OffCtcRec, AWordAloneIsJudgedOnThePhoneEar) {
  speech_test::staged_vad vad;
  sres::test::temp_folder dir;
  const std::string head = dir.file("phone_head.safetensors");
  sres::test::write_file(head, phone_test::sure_head_bytes("6"));
  const std::vector<std::string> heard = {"WEATHER"};
  const struct {
    const char* what;
    const char* phone_ear;
    std::string head;
    int keep_layer;
    const char* judge;      // ctc_judge ("" none)
    const char* ear_judge;  // ear_judge ("" none)
  } cases[] = {
      {"on", "true", head, 6, "as_read", "as_read"},
      {"a head that is not there", "true", dir.file("no_head.safetensors"), 0, "", ""},
      {"the letters alone", "false", head, 0, "as_read", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake_network::last_keep_layer = -1;
    decinvoke::w2v_shared_model::set_loader_for_tests(
        [heard](const std::string&, std::string*) { return std::make_unique<fake_network>(heard); });
    ctc_chain chain("folder " + std::filesystem::temp_directory_path().string());
    auto* judge = textproc_test::unit_at(&chain.c.s.w.category, "module\\decinvoke\\off_ctc_rec\\judge");
    judge->put_item("single_words", "true", 0);
    judge->put_item("phone_ear", c.phone_ear, 0);
    textproc_test::unit_at(&chain.c.s.w.category, "module\\decinvoke\\off_ctc_rec\\phone")
        ->put_item("head", c.head.c_str(), 0);
    const std::vector<word_view> words = chain.run("Weather.", {"weather"});
    ASSERT_EQ(words.size(), 1u) << contents(words);
    EXPECT_EQ(fake_network::last_keep_layer, c.keep_layer);
    EXPECT_EQ(words[0].judge, c.judge);
    EXPECT_EQ(words[0].ear_judge, c.ear_judge);
    if (*c.judge) EXPECT_EQ(words[0].dp, 0);
    EXPECT_EQ(words[0].ear_mark, -1) << "the phone marks are off";
  }
  decinvoke::w2v_shared_model::set_loader_for_tests({});
}

// A letter said by its name: the letters write the name as another word ("SEE" for "c") and do
// not judge a one-letter paper, while the phone ear finds the letter's phones as good as any
// (a head sure of no phone). Within read_margin of the ear's lead the word is heard as itself
// (its evidence matched, as the features read it); without read_margin, with the phones a frame's
// worth behind their best path (the letter's S said throughout: read, not heard as itself), or
// where they say another sound throughout (another word), the evidence stays what the letters
// heard.
TEST(OffCtcRec, ALetterSaidByItsNameIsHeardAsItselfWhenTheEarFindsIt) {
  speech_test::staged_vad vad;
  sres::test::temp_folder dir;
  const std::string head = dir.file("phone_head.safetensors");
  sres::test::write_file(head, phone_test::sure_head_bytes("6"));
  const std::vector<std::string> heard = {"SEE"};
  const struct {
    const char* what;
    const char* read_margin;  // "" not set
    int kept_phone;
    const char* ear_judge;
    const char* outcome;
    std::int32_t code;
  } cases[] = {
      {"the ear finds it, read_margin set", "2", -1, "as_read", "matched", 0},
      {"read_margin not set", "", -1, "as_read", "substituted", 0},
      {"the ear finds it a phone behind the best", "2", 29 /* S */, "as_read", "substituted", 0},
      {"the phones say another sound", "2", 22 /* M */, "other", "substituted", 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake_network::kept_phone = c.kept_phone;
    decinvoke::w2v_shared_model::set_loader_for_tests(
        [heard](const std::string&, std::string*) { return std::make_unique<fake_network>(heard); });
    ctc_chain chain("folder " + std::filesystem::temp_directory_path().string());
    auto* judge = textproc_test::unit_at(&chain.c.s.w.category, "module\\decinvoke\\off_ctc_rec\\judge");
    judge->put_item("single_words", "true", 0);
    judge->put_item("phone_ear", "true", 0);
    if (*c.read_margin) judge->put_item("read_margin", c.read_margin, 0);
    textproc_test::unit_at(&chain.c.s.w.category, "module\\decinvoke\\off_ctc_rec\\phone")->put_item("head", head.c_str(), 0);
    const std::vector<word_view> words = chain.run("C.", {"c"});
    ASSERT_EQ(words.size(), 1u) << contents(words);
    EXPECT_EQ(words[0].ear_judge, c.ear_judge);
    EXPECT_EQ(words[0].outcome, c.outcome);
    EXPECT_EQ(words[0].dp, c.code);
  }
  fake_network::kept_phone = -1;
  decinvoke::w2v_shared_model::set_loader_for_tests({});
}
// A word the letters heard as another ("evening" for "morning"): misread, unless the accented
// words are on and the phone ear finds every one of its paper phones close to the best path (rows
// that say no phone); rows that say one phone throughout fit none of its phones: misread.
TEST(OffCtcRec, AWordWhosePhonesTheEarFindsIsReadInAnAccent) {
  speech_test::staged_vad vad;
  sres::test::temp_folder dir;
  const std::string head = dir.file("phone_head.safetensors");
  sres::test::write_file(head, phone_test::sure_head_bytes("6"));
  const std::vector<std::string> heard = {"THE", "WEATHER", "IS", "LOVELY", "THIS", "EVENING"};
  const struct {
    const char* what;
    const char* accent_words;
    const char* accent_variants;
    int kept_phone;
    std::int32_t code;
  } cases[] = {
      {"off", "false", "false", -1, 128},
      {"on, the phones fit", "true", "false", -1, 0},
      {"on, the phones do not fit", "true", "false", 29 /* S */, 128},
      // The learner's changes excuse a word only where one of them was heard: on rows that say no
      // phone none is, and rows of one phone are another word.
      {"the variants alone, the phones fit", "false", "true", -1, 128},
      {"the variants too, the phones do not fit", "true", "true", 29 /* S */, 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake_network::kept_phone = c.kept_phone;
    decinvoke::w2v_shared_model::set_loader_for_tests(
        [heard](const std::string&, std::string*) { return std::make_unique<fake_network>(heard); });
    ctc_chain chain("folder " + std::filesystem::temp_directory_path().string());
    auto* unit = textproc_test::unit_at(&chain.c.s.w.category, "module\\decinvoke\\off_ctc_rec\\phone");
    unit->put_item("marks", "true", 0);
    unit->put_item("accent_words", c.accent_words, 0);
    unit->put_item("accent_variants", c.accent_variants, 0);
    unit->put_item("head", head.c_str(), 0);
    const std::vector<word_view> words = chain.run();
    ASSERT_EQ(words.size(), k_paper.size()) << contents(words);
    EXPECT_EQ(words.back().content, "morning");
    EXPECT_EQ(words.back().dp, c.code);
    EXPECT_EQ(words.back().outcome, "substituted");  // the evidence stays what the letters heard
    for (std::size_t i = 0; i + 1 < words.size(); ++i) EXPECT_EQ(words[i].dp, 0) << words[i].content;
  }
  fake_network::kept_phone = -1;
  decinvoke::w2v_shared_model::set_loader_for_tests({});
}

// A network that hears nothing (a silent take): every paper word deleted, and the root's note says
// the network ran and heard no word (the scores read it as nothing said).
TEST(OffCtcRec, ANetworkThatHearsNothingNotesIt) {
  speech_test::staged_vad vad;
  decinvoke::w2v_shared_model::set_loader_for_tests(
      [](const std::string&, std::string*) { return std::make_unique<fake_network>(std::vector<std::string>{}); });
  ctc_chain chain("folder " + std::filesystem::temp_directory_path().string());
  ASSERT_NE(chain.c.model, nullptr);
  const std::vector<word_view> words = chain.run();
  ASSERT_EQ(words.size(), k_paper.size()) << contents(words);
  for (const word_view& w : words) EXPECT_EQ(w.outcome, "deleted") << w.content;
  EXPECT_TRUE(chain.note.nothing_heard());
  decinvoke::w2v_shared_model::set_loader_for_tests({});
}

// A paper word after the end of the reading, which the alignment deletes (16): when the network
// hears it as itself, the result reports it read (0), its units stay deleted and the alignment's
// code is kept for the features; when the network does not hear it, or without the marks, it
// stays 16.
TEST(OffCtcRec, AWordTheAlignmentLostIsReadWhenTheNetworkHeardIt) {
  speech_test::staged_vad vad;
  const std::string text = "The weather is lovely this morning umbrella.";
  const std::vector<std::string> paper = {"the", "weather", "is", "lovely", "this", "morning", "umbrella"};
  const std::vector<std::string> all = {"THE", "WEATHER", "IS", "LOVELY", "THIS", "MORNING", "UMBRELLA"};
  const struct {
    const char* what;
    std::vector<std::string> heard;
    bool marks;
    std::int32_t dp, align_dp;
  } cases[] = {
      {"heard", all, true, 0, 16},
      {"not heard", {"THE", "WEATHER", "IS", "LOVELY", "THIS", "MORNING"}, true, 16, -1},
      {"heard, without the marks", all, false, 16, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    decinvoke::w2v_shared_model::set_loader_for_tests(
        [heard = c.heard](const std::string&, std::string*) { return std::make_unique<fake_network>(heard); });
    ctc_chain chain("folder " + std::filesystem::temp_directory_path().string(), c.marks);
    const std::vector<word_view> words = chain.run(text, paper);
    ASSERT_EQ(words.size(), paper.size()) << contents(words);
    ASSERT_EQ(words[6].content, "umbrella");
    EXPECT_EQ(words[6].dp, c.dp) << contents(words);
    EXPECT_EQ(words[6].align_dp, c.align_dp) << contents(words);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(words[i].dp, 0) << words[i].content;
  }
  decinvoke::w2v_shared_model::set_loader_for_tests({});
}

// The same word the network did not hear, judged on the phone ear between its neighbours: on rows
// that say no phone the word and its neighbours alone fit its frames alike (a lead of 0 nats), so
// it stays left out at the skip margin and is read (0, the alignment's 16 kept) where the margin
// lets a lead of 0 through; with deleted_words off, or the three-way judgement off, it stays 16.
TEST(OffCtcRec, AWordTheAlignmentLostIsReadWhenThePhoneEarHearsIt) {
  speech_test::staged_vad vad;
  sres::test::temp_folder dir;
  const std::string head = dir.file("phone_head.safetensors");
  sres::test::write_file(head, phone_test::sure_head_bytes("6"));
  const std::string text = "The weather is lovely this morning umbrella.";
  const std::vector<std::string> paper = {"the", "weather", "is", "lovely", "this", "morning", "umbrella"};
  const struct {
    const char* what;
    const char* accent_variants;
    const char* deleted_words;  // null: the key left out
    const char* skip_margin;    // null: the key left out
    std::int32_t dp, align_dp;
  } cases[] = {
      {"at the shipped margin", "true", "true", nullptr, 16, -1},
      {"at a margin the lead meets", "true", "true", "-1", 0, 16},
      {"deleted words left out", "true", nullptr, "-1", 16, -1},
      {"without the three-way judgement", "false", "true", "-1", 16, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    decinvoke::w2v_shared_model::set_loader_for_tests([](const std::string&, std::string*) {
      return std::make_unique<fake_network>(std::vector<std::string>{"THE", "WEATHER", "IS", "LOVELY", "THIS", "MORNING"});
    });
    ctc_chain chain("folder " + std::filesystem::temp_directory_path().string());
    auto* unit = textproc_test::unit_at(&chain.c.s.w.category, "module\\decinvoke\\off_ctc_rec\\phone");
    unit->put_item("marks", "true", 0);
    unit->put_item("accent_variants", c.accent_variants, 0);
    if (c.deleted_words) unit->put_item("deleted_words", c.deleted_words, 0);
    if (c.skip_margin) unit->put_item("skip_margin", c.skip_margin, 0);
    unit->put_item("head", head.c_str(), 0);
    const std::vector<word_view> words = chain.run(text, paper);
    ASSERT_EQ(words.size(), paper.size()) << contents(words);
    ASSERT_EQ(words[6].content, "umbrella");
    EXPECT_EQ(words[6].dp, c.dp) << contents(words);
    EXPECT_EQ(words[6].align_dp, c.align_dp) << contents(words);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(words[i].dp, 0) << words[i].content;
  }
  decinvoke::w2v_shared_model::set_loader_for_tests({});
}

// The shipped setting: the evidence on the words, the alignment's codes kept.
TEST(OffCtcRec, WithoutMarksTheWordsKeepTheAlignmentsCodes) {
  speech_test::staged_vad vad;
  decinvoke::w2v_shared_model::set_loader_for_tests([](const std::string&, std::string*) {
    return std::make_unique<fake_network>(std::vector<std::string>{"THE", "WEATHER", "IS", "THIS", "EVENING"});
  });
  ctc_chain chain("folder " + std::filesystem::temp_directory_path().string(), false);
  const std::vector<word_view> words = chain.run();
  ASSERT_EQ(words.size(), k_paper.size()) << contents(words);
  const char* const outcomes[] = {"matched", "matched", "matched", "deleted", "matched", "substituted"};
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(words[i].dp, 0) << words[i].content;
    EXPECT_EQ(words[i].outcome, outcomes[i]) << words[i].content;
    EXPECT_EQ(words[i].replace, "") << words[i].content;
  }
  EXPECT_EQ(words[5].heard, "evening");
  decinvoke::w2v_shared_model::set_loader_for_tests({});
}

// The codes an evaluation ends with when the network cannot hear an item that needs it.
constexpr int k_model_unavailable = 0x502, k_engine_busy = 0x200F;

// The paper as the alignment wrote it, and no network evidence on it.
void expect_todays_path(const std::vector<word_view>& words) {
  ASSERT_EQ(words.size(), k_paper.size()) << contents(words);
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(words[i].content, k_paper[i]);
    EXPECT_EQ(words[i].dp, 0) << words[i].content;
    EXPECT_EQ(words[i].outcome, "") << words[i].content;
  }
}

// A package that has the speech model resource needs the network: a model not in the cache is
// named once with its fetch command, and each item ends with the model's code, unscored (the path
// without the network passes another text's reading). A package without the resource scores on
// that path, its own chain.
TEST(OffCtcRec, AModelNotInTheCacheIsNamedOnceAndItsItemsAreNotScored) {
  speech_test::staged_vad vad;
  sres::test::temp_folder cache;
  const char* old = std::getenv("HF_HUB_CACHE");
  const std::string kept = old ? old : "";
  ::setenv("HF_HUB_CACHE", cache.file("").c_str(), 1);
  decinvoke::w2v_shared_model::set_loader_for_tests({});
  const std::string source = "hub nobody/no-such-speech-model main";
  EXPECT_NE(decinvoke::w2v_shared_model::missing_note(source).find("snapshot_download"), std::string::npos);
  sres::test::captured_log log;
  ASSERT_TRUE(log.ok());
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ctc_chain chain(source);
    ASSERT_NE(chain.c.model, nullptr);
    EXPECT_TRUE(chain.run().empty());
    EXPECT_EQ(chain.final_code, k_model_unavailable);
  }
  const std::string text = log.text();
  EXPECT_EQ(count_of(text, "w2v_shared_model"), 1) << text;
  EXPECT_EQ(count_of(text, "from huggingface_hub import snapshot_download"), 1) << text;
  EXPECT_GE(count_of(text, "the item is not scored without it"), 1) << text;
  {
    ctc_chain chain(source);
    ASSERT_NE(chain.c.pack, nullptr);
    chain.c.pack->resources.erase("w2v_model");
    expect_todays_path(chain.run());
    EXPECT_EQ(chain.final_code, 0);
    EXPECT_FALSE(chain.note.present) << "no network, no note";
  }
  if (old) ::setenv("HF_HUB_CACHE", kept.c_str(), 1);
  else ::unsetenv("HF_HUB_CACHE");
}

TEST(OffCtcRec, ADamagedModelIsAClearErrorAndItsItemsAreNotScored) {
  speech_test::staged_vad vad;
  const struct {
    const char* what;
    std::function<void(const std::string& folder)> damage;
    const char* logged;  // a part of the logged reason
  } cases[] = {
      {"truncated weights",
       [](const std::string& folder) {
         const std::string path = folder + "/model.safetensors";
         std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
       },
       "model.safetensors"},
      {"another architecture",
       [](const std::string& folder) {
         std::string config = w2v::testutil::read_text(folder + "/config.json");
         const auto at = config.find("Wav2Vec2ForCTC");
         ASSERT_NE(at, std::string::npos);
         config.replace(at, 14, "HubertForCTCXX");
         w2v::testutil::write_text(folder + "/config.json", config);
       },
       "config.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sres::test::temp_folder model;
    w2v::testutil::write_tiny_model(model.file(""), w2v::testutil::tiny_shape{}, 7);
    c.damage(model.file(""));
    decinvoke::w2v_shared_model::set_loader_for_tests({});
    sres::test::captured_log log;
    ASSERT_TRUE(log.ok());
    {
      ctc_chain chain("folder " + model.file(""));
      ASSERT_NE(chain.c.model, nullptr);
      EXPECT_TRUE(chain.run().empty());
      EXPECT_EQ(chain.final_code, k_model_unavailable);
    EXPECT_FALSE(chain.note.present) << "no network, no note";
    }
    const std::string text = log.text();
    EXPECT_EQ(count_of(text, "w2v_shared_model"), 1) << text;
    EXPECT_NE(text.find(c.logged), std::string::npos) << text;
  }
}

// The recording written in pieces of 100 ms, a pass after each: the network's stream is given the
// audio as it comes, a second at a time once each second is there (not at the end), then the rest
// at the final run, which takes the stream's posteriors (no whole pass); its words mark the paper.
// Given whole, nothing goes to the stream and the final run makes one whole pass.
// A stream that fails (its time bound passed) ends the item with the busy code, the reason logged,
// and no whole pass is tried after it; with [off_ctc_rec] stream off the final run
// makes one whole pass and no stream is opened.
TEST(OffCtcRec, TheNetworkHearsTheRecordingWhileItComes) {
  speech_test::staged_vad vad;
  const std::vector<std::string> swapped = {"THE", "WEATHER", "IS", "LOVELY", "THIS", "EVENING"};
  decinvoke::w2v_shared_model::set_loader_for_tests(
      [&](const std::string&, std::string*) { return std::make_unique<streaming_network>(swapped); });
  const std::string source = "folder " + std::filesystem::temp_directory_path().string();
  const std::size_t total = speech_test::read_wav(speech_test::fixture_path("en-gb_weather_r150_padded.wav")).size();
  {
    // The model loaded before the answer (as after the first one).
    ASSERT_NE(decinvoke::w2v_shared_model::get(source, decinvoke_ctc_load_options{}, nullptr), nullptr);
    streams = {};
    fake_network::calls = 0;
    ctc_chain chain(source);
    const std::vector<word_view> words = chain.run("The weather is lovely this morning.", k_paper, 1600);
    ASSERT_EQ(words.size(), k_paper.size()) << contents(words);
    EXPECT_EQ(words.back().dp, 128);
    EXPECT_EQ(words.back().heard, "evening");
    EXPECT_EQ(fake_network::calls, 0);
    EXPECT_EQ(streams.finished, 1);
    ASSERT_GE(streams.appended.size(), 3u);
    std::size_t fed = 0;
    for (std::size_t k = 0; k + 1 < streams.appended.size(); ++k) {
      EXPECT_EQ(streams.appended[k], 16000u) << k;            // a second at a time
      EXPECT_EQ(streams.after_pieces[k], static_cast<int>(k + 1) * 10) << k;  // as soon as it was there
      fed += streams.appended[k];
    }
    EXPECT_EQ(fed + streams.appended.back(), total);  // the rest at the end
  }
  {
    // The answer comes while the model still loads (begun when the module started on it, ending
    // halfway through the recording): the runs before skip the network without waiting, the
    // stream then catches up a window a run, and the answer is heard whole.
    const int pieces = static_cast<int>((total + 1599) / 1600), loaded_at = pieces / 2;
    decinvoke::w2v_shared_model::set_loader_for_tests([&](const std::string&, std::string*) {
      // At most 60 s: a run that waited for the load would hold the pieces back (and fail below);
      // a loaded machine writing the pieces slowly stays well within it.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (pieces_written.load() < loaded_at && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return std::make_unique<streaming_network>(swapped);
    });
    streams = {};
    fake_network::calls = 0;
    pieces_written = 0;  // before the module starts the load
    ctc_chain chain(source);
    const std::vector<word_view> words = chain.run("The weather is lovely this morning.", k_paper, 1600);
    ASSERT_EQ(words.size(), k_paper.size()) << contents(words);
    EXPECT_EQ(words.back().dp, 128);
    EXPECT_EQ(fake_network::calls, 0);
    EXPECT_EQ(streams.finished, 1);
    ASSERT_GE(streams.appended.size(), 2u);
    EXPECT_GE(streams.after_pieces.front(), loaded_at) << "nothing fed while the model loaded";
    std::size_t fed = 0;
    for (std::size_t n : streams.appended) fed += n;
    EXPECT_EQ(fed, total);
    decinvoke::w2v_shared_model::set_loader_for_tests(
        [&](const std::string&, std::string*) { return std::make_unique<streaming_network>(swapped); });
    ASSERT_NE(decinvoke::w2v_shared_model::get(source, decinvoke_ctc_load_options{}, nullptr), nullptr);
  }
  {
    streams = {};
    streams.fail_at = 1;
    fake_network::calls = 0;
    sres::test::captured_log log;
    ASSERT_TRUE(log.ok());
    {
      ctc_chain chain("folder " + std::filesystem::temp_directory_path().string());
      EXPECT_TRUE(chain.run("The weather is lovely this morning.", k_paper, 1600).empty());
      EXPECT_EQ(chain.final_code, k_engine_busy) << "a pass past its bound: the engine busy, not a score";
    }
    EXPECT_EQ(streams.appended.size(), 2u);  // nothing more after the failure
    EXPECT_EQ(streams.finished, 0);
    EXPECT_EQ(fake_network::calls, 0);
    EXPECT_NE(log.text().find("past its bound of 20.0 s"), std::string::npos) << log.text();
  }
  {
    // Given whole (a file): nothing runs before the end; the end hears it as a stream of it
    // would have (the same windows, so a file and the same audio streamed score alike).
    decinvoke::w2v_shared_model::set_loader_for_tests(
        [&](const std::string&, std::string*) { return std::make_unique<streaming_network>(swapped); });
    streams = {};
    fake_network::calls = 0;
    pieces_written = 0;
    ctc_chain chain("folder " + std::filesystem::temp_directory_path().string());
    const std::vector<word_view> words = chain.run();
    ASSERT_EQ(words.size(), k_paper.size()) << contents(words);
    EXPECT_EQ(words.back().dp, 128);
    EXPECT_EQ(fake_network::calls, 0);
    EXPECT_EQ(streams.finished, 1);
    std::size_t fed = 0;
    for (std::size_t k = 0; k < streams.appended.size(); ++k) {
      fed += streams.appended[k];
      if (k + 1 < streams.appended.size()) EXPECT_EQ(streams.appended[k], 16000u) << k;
    }
    EXPECT_EQ(fed, total);
  }
  {
    // A model loaded again: the shared model would answer this recording from its memory.
    decinvoke::w2v_shared_model::set_loader_for_tests(
        [&](const std::string&, std::string*) { return std::make_unique<streaming_network>(swapped); });
    streams = {};
    fake_network::calls = 0;
    ctc_chain chain("folder " + std::filesystem::temp_directory_path().string());
    textproc_test::unit_at(&chain.c.s.w.category, "module\\decinvoke\\off_ctc_rec")->put_item("stream", "false", 0);
    const std::vector<word_view> words = chain.run("The weather is lovely this morning.", k_paper, 1600);
    ASSERT_EQ(words.size(), k_paper.size()) << contents(words);
    EXPECT_EQ(words.back().dp, 128);
    EXPECT_EQ(fake_network::calls, 1);
    EXPECT_TRUE(streams.appended.empty());
  }
  decinvoke::w2v_shared_model::set_loader_for_tests({});
}

// A recording given whole that holds more than the stream's first window (here a second) has its
// pass begun at the first run that sees it, on the sub-module's worker, where the process may run
// on more processors than the pass's two threads; the final run takes those posteriors, so
// the words are marked as without it and the stream ran once. Audio written after the pass was
// begun makes the recording a stream after all: the begun pass is dropped, the stream is fed as
// it comes and the final run takes the stream's posteriors.
TEST(OffCtcRec, ARecordingGivenWholeHasItsPassBegunBesideTheChain) {
  speech_test::staged_vad vad;
  const std::vector<std::string> swapped = {"THE", "WEATHER", "IS", "LOVELY", "THIS", "EVENING"};
  const std::string source = "folder " + std::filesystem::temp_directory_path().string();
  const std::size_t total = speech_test::read_wav(speech_test::fixture_path("en-gb_weather_r150_padded.wav")).size();
  ASSERT_GT(total, 32000u);
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  const bool spare = CPU_COUNT(&allowed) > 2;
  const std::thread::id chain_thread = std::this_thread::get_id();
  struct case_row {
    const char* name;
    std::size_t piece;  // 0: given whole
  };
  for (const case_row& row : {case_row{"given whole", 0}, case_row{"two seconds, then the rest", 32000}}) {
    SCOPED_TRACE(row.name);
    // A model loaded anew for each case: the shared model would answer the recording from its memory.
    decinvoke::w2v_shared_model::set_loader_for_tests(
        [&](const std::string&, std::string*) { return std::make_unique<streaming_network>(swapped); });
    ASSERT_NE(decinvoke::w2v_shared_model::get(source, decinvoke_ctc_load_options{}, nullptr), nullptr);
    streams = {};
    fake_network::calls = 0;
    ctc_chain chain(source);
    const std::vector<word_view> words = chain.run("The weather is lovely this morning.", k_paper, row.piece);
    ASSERT_EQ(words.size(), k_paper.size()) << contents(words);
    EXPECT_EQ(words.back().dp, 128);
    EXPECT_EQ(words.back().heard, "evening");
    EXPECT_EQ(fake_network::calls, 0);
    const bool on_worker = std::any_of(streams.on_thread.begin(), streams.on_thread.end(),
                                       [&](std::thread::id t) { return t != chain_thread; });
    if (row.piece == 0) {
      EXPECT_EQ(on_worker, spare);
      EXPECT_EQ(streams.finished, 1);
    } else {
      // Begun only where the chain's first run came before the second piece (a slow run of the
      // front end can leave the module's run to the next pass): then it ran and was dropped.
      EXPECT_TRUE(spare || !on_worker);
      EXPECT_EQ(streams.finished, on_worker ? 2 : 1);
    }
    // The stream the final run took heard the whole recording.
    std::size_t last_stream = 0;
    for (std::size_t k = streams.appended.size(); k-- > 0 && (row.piece == 0 || streams.on_thread[k] == chain_thread);)
      last_stream += streams.appended[k];
    EXPECT_EQ(last_stream, total);
  }
  decinvoke::w2v_shared_model::set_loader_for_tests({});
}

}  // namespace
