// End to end in the sentence chain (textproc, speechproc, decinvoke, empty, outputctl) on
// espeak-ng recordings of a two-sentence paper: the recognition-paper test double reads units made
// from the synthesiser's word events (each word's frames shared by the phones of its first
// transcription), and the English tree maker aligns them with the paper.
#include <espeak-ng/speak_lib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/control/heap/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/decode/decinvoke/decoder_invoking.h"
#include "engine/decode/decinvoke/testutil/decinvoke_chain.h"
#include "engine/decode/decinvoke/testutil/decinvoke_units.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "engine/speech/module/testutil/sentence_chain.h"
#include "engine/speech/module/testutil/staged_vad.h"
#include "engine/text/textproc/seri_arrays.h"
#include "platform/win/testutil/scratch.h"
#include "tools/fake_decinvoke/fake_offline_fa.h"

namespace {

struct recording {
  std::vector<std::int16_t> samples;  // 16 kHz
  std::vector<int> word_ms;           // start of each spoken word
};

struct synth_state {
  std::vector<short> wav;
  std::vector<int> words;
};

int take(short* wav, int count, espeak_EVENT* events) {
  auto* st = static_cast<synth_state*>(events->user_data);
  if (wav && count > 0) st->wav.insert(st->wav.end(), wav, wav + count);
  for (espeak_EVENT* e = events; e->type != espeakEVENT_LIST_TERMINATED; ++e)
    if (e->type == espeakEVENT_WORD) st->words.push_back(e->audio_position);
  return 0;
}

// Synthesises text (voice "en", 150 words a minute) and resamples it to 16 kHz.
recording speak(const std::string& text) {
  recording out;
  // The synthesiser is set up once per program (it cannot be started again after it stopped).
  static const int rate = [] {
    const int r = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
    if (r > 0) espeak_SetSynthCallback(take);
    return r;
  }();
  if (rate <= 0) return out;
  espeak_SetVoiceByName("en");
  espeak_SetParameter(espeakRATE, 150, 0);
  synth_state st;
  espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_AUTO, nullptr, &st);
  espeak_Synchronize();
  const double step = static_cast<double>(rate) / 16000.0;
  for (double pos = 0; pos + 1 < static_cast<double>(st.wav.size()); pos += step) {
    const std::size_t i = static_cast<std::size_t>(pos);
    const double f = pos - static_cast<double>(i);
    out.samples.push_back(static_cast<std::int16_t>(std::lround(st.wav[i] * (1 - f) + st.wav[i + 1] * f)));
  }
  out.word_ms = st.words;
  return out;
}

// A spoken word: the paper sentence and word place it claims and its global index.
struct claim {
  int sentence, place, global;
};

using decinvoke_test::decinvoke_chain;

// The phones of each paper word's first transcription, in global order.
std::vector<std::vector<std::string>> paper_phones(paper_info_mgr_i* paper) {
  std::vector<std::vector<std::string>> out;
  DOMElement* root = paper->get_root();
  for (DOMElement* w = paper->first_at_level(root, "word", 1); w; w = paper->next_of_kind(w, 1, root)) {
    std::vector<std::string> phones;
    seri::str_arr* symbols = nullptr;
    if (get_private_attr_data("symbol", w, &symbols) == 0 && symbols && !symbols->items.empty()) {
      std::istringstream in(symbols->items.front());
      std::string t;
      while (in >> t) {
        std::string p;
        for (char c : t)
          if (c != '\'' && c != ',') p += c;
        if (!p.empty() && p != "-") phones.push_back(p);
      }
    }
    if (phones.empty()) {
      std::string content;
      get_private_attr_text("content", w, &content);
      phones.push_back(content);
    }
    out.push_back(phones);
  }
  return out;
}

// Units from the word events: a word runs from its event to the frame before the next word's (the
// last to the end of the speech); the time before the first word is a silence.
std::string units_text(const recording& r, const std::vector<claim>& claims,
                       const std::vector<std::vector<std::string>>& phones, int frames) {
  std::ostringstream out;
  std::vector<int> starts;
  for (int ms : r.word_ms) starts.push_back(ms / 10);
  if (!starts.empty() && starts[0] > 0) out << "sil 0 " << starts[0] - 1 << " - - - - -\n";
  for (std::size_t i = 0; i < claims.size() && i < starts.size(); ++i) {
    const int beg = starts[i];
    const int end = (i + 1 < starts.size() ? starts[i + 1] : frames) - 1;
    const std::vector<std::string>& ph = phones.at(static_cast<std::size_t>(claims[i].global));
    const int n = static_cast<int>(ph.size());
    for (int k = 0; k < n; ++k) {
      const int b = beg + (end - beg + 1) * k / n;
      const int e = std::max(b, beg + (end - beg + 1) * (k + 1) / n - 1);
      out << ph[static_cast<std::size_t>(k)] << ' ' << b << ' ' << e << ' ' << claims[i].sentence << ' ' << claims[i].place
          << ' ' << claims[i].global << ' ' << k << ' ' << (k + 1 < n ? 1 : 0) << "\n";
    }
  }
  return out.str();
}

struct word_row {
  int sentence;
  std::string content;
  int dp, beg;
};

// Runs the chain on the recording of spoken with the claims; the paper's words by sentence.
std::vector<word_row> evaluate(const std::string& spoken, const std::vector<claim>& claims, int* sentences,
                               std::vector<int>* word_frames) {
  speech_test::staged_vad vad;
  decinvoke_chain c;
  fake_decinvoke::install();
  textproc_test::world& w = c.s.w;
  // The stand-in alone (the test double of tools/fake_decinvoke, installed in this program): its
  // units come from the word events, not from an alignment.
  textproc_test::unit_at(&w.category, "module\\decinvoke\\sub_module")->put_item("value", "fa_rec_paper", 0);
  w.put_paper("[content]Good morning. How are you?");
  EXPECT_EQ(c.open(), 0);
  EXPECT_EQ(c.s.chain.process(1000, 0), 0);
  DOMElement* item = w.data->current_item();
  paper_info_mgr_i* paper = w.data->get_paper_info(w.data->find_by_path("NODE_PAPER", item));
  EXPECT_NE(paper, nullptr);
  if (!paper) {
    c.s.chain.close();
    return {};
  }

  const recording r = speak(spoken);
  EXPECT_EQ(r.word_ms.size(), claims.size());
  const int frames = static_cast<int>((r.samples.size() * 2 - 800) / 320 + 1);
  testutil::ScratchDir dir("/tmp/decinvoke_espeak_XXXXXX");
  testutil::WriteText(dir / "units.txt", units_text(r, claims, paper_phones(paper), frames));
  testutil::ScopedEnv env("PEXA_FAKE_FA_UNITS", dir / "units.txt");
  for (int ms : r.word_ms) word_frames->push_back(ms / 10);

  for (const char* name : {"NODE_ORI_WAV", "NODE_WORKED_WAV"}) {
    audio_buffer* buffer = nullptr;
    EXPECT_EQ(alloc_pooled(&w.heap, &buffer), 0);
    EXPECT_EQ(put_audio_buffer(&w.heap, w.data->create_by_path(name, item, 1, 0, 0), buffer), 0);
    buffer->write(r.samples.data(), static_cast<std::uint32_t>(r.samples.size() * 2));
  }
  w.data->create_by_path("NODE_RESULT", item, 1, 1, 0);
  EXPECT_EQ(c.s.chain.process(1000, 0), 0);
  EXPECT_EQ(c.s.chain.process(1000, 1), 0);
  std::vector<word_row> out;
  DOMElement* hung = w.data->find_by_path("rec_paper", item);
  paper_info_mgr_i* rec = hung ? w.data->get_paper_info(hung) : nullptr;
  EXPECT_NE(rec, nullptr);
  if (!rec) {
    c.s.chain.close();
    return out;
  }
  DOMElement* root = rec->get_root();
  *sentences = rec->count_descendants(root, "sentence", 1);
  int s = 0;
  for (DOMElement* sn = rec->first_at_level(root, "sentence", 1); sn; sn = rec->next_of_kind(sn, 1, root), ++s)
    for (DOMElement* wn = rec->first_at_level(sn, "word", 1); wn; wn = rec->next_of_kind(wn, 1, sn)) {
      word_row row{s, "", -1, -1};
      get_private_attr_text("content", wn, &row.content);
      get_heap_value("dp_message", wn, &row.dp);
      get_heap_value("beg_pos", wn, &row.beg);
      out.push_back(row);
    }
  c.s.chain.close();
  return out;
}

TEST(DecinvokeEspeak, WordsCarryTheSynthesisersTimes) {
  int sentences = 0;
  std::vector<int> frames;
  const auto words = evaluate("Good morning. How are you?", {{0, 0, 0}, {0, 1, 1}, {1, 0, 2}, {1, 1, 3}, {1, 2, 4}},
                              &sentences, &frames);
  ASSERT_EQ(words.size(), 5u);
  EXPECT_EQ(sentences, 2);
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(words[i].dp, 0) << words[i].content;
    EXPECT_EQ(words[i].beg, frames[i]) << words[i].content;
  }
  EXPECT_EQ(words[1].content, "morning");
  EXPECT_EQ(words[4].sentence, 1);
}

TEST(DecinvokeEspeak, AMissingWordSitsAtThePreviousWordsEnd) {
  int sentences = 0;
  std::vector<int> frames;
  const auto words = evaluate("Good morning. How you?", {{0, 0, 0}, {0, 1, 1}, {1, 0, 2}, {1, 2, 4}}, &sentences, &frames);
  ASSERT_EQ(words.size(), 5u);
  EXPECT_EQ(words[3].content, "are");
  EXPECT_EQ(words[3].dp, 16);
  EXPECT_EQ(words[3].beg, frames[3] - 1);  // "how" ends on the frame before "you"
  EXPECT_EQ(words[4].dp, 0);
}

TEST(DecinvokeEspeak, ReReadingTheFirstSentenceJoinsTheSecond) {
  int sentences = 0;
  std::vector<int> frames;
  const auto words = evaluate("Good morning. How are you? Good morning.",
                              {{0, 0, 0}, {0, 1, 1}, {1, 0, 2}, {1, 1, 3}, {1, 2, 4}, {0, 0, 0}, {0, 1, 1}}, &sentences,
                              &frames);
  EXPECT_EQ(sentences, 2);
  ASSERT_EQ(words.size(), 7u);
  for (std::size_t i = 5; i < 7; ++i) {
    EXPECT_EQ(words[i].sentence, 1);
    EXPECT_EQ(words[i].dp, 32) << words[i].content;
  }
  EXPECT_EQ(words[5].beg, frames[5]);
}

}  // namespace
