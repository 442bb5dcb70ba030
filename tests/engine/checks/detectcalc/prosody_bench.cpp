// Benchmark: the linking, sense-group pause, rising-tone, syllable-stress and word-stress checks'
// final runs on one read-chapter item of 6.92 s (692 frames): 2 sentences of 9 words, each word 2
// syllables of 2 phones (the first syllable marked stressed), every other word linked to the next,
// a sense-group end after every third word, every fourth word marked for stress, the last word of
// each sentence marked for a rising tone, a pitch track over every frame (rising and falling
// contours with unvoiced gaps) with each word's contour, frame amplitudes, a 7-feature model and
// two 3-feature stress models. The class means cached on the sentences and the marks are cleared
// before each run, as in a fresh item. Prints median, minimum and maximum of each check and of
// them together.
//
//   detectcalc_prosody_bench
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/checks/detectcalc/conti_read.h"
#include "engine/checks/detectcalc/rising_tone.h"
#include "engine/checks/detectcalc/sense_group_pause.h"
#include "engine/checks/detectcalc/syll_stress.h"
#include "engine/checks/detectcalc/word_stress.h"
#include "tests/engine/checks/detectcalc/testutil/detectcalc_world.h"

namespace {

constexpr int k_runs = 20, k_frames = 692, k_sentences = 2, k_words = 9, k_sylls = 2, k_phones = 2;

struct bench_world : detectcalc_test::world {
  bench_world() {
    std::string names = "ftrname =", hi = "max =", lo = "min =", sv = "1";
    const char* features[] = {"total_slope",     "avg_knl_slope",    "last_syll_slope", "word_pitch_var",
                              "first_seg_slope", "second_seg_slope", "third_seg_slope"};
    for (int i = 0; i < 7; ++i) {
      const std::string at = " " + std::to_string(i + 1) + ":";
      names += at + features[i];
      hi += at + "10";
      lo += at + "-10";
      sv += at + (i == 0 ? "1" : "0.1");
    }
    m.svm("svm_rising_tone", "kernel_type = 0\n" + names + "\n" + hi + "\n" + lo + "\nthreshold = 0\n" + sv + "\n");
    m.svm("svm_syll_stress", detectcalc_test::linear_svm({1.0f, 0.5f, 0.2f}, 1.2f));
    m.svm("svm_word_stress", detectcalc_test::linear_svm({1.0f, 0.5f, 0.01f}, 1.2f));
    const int phone_len = k_frames / (k_sentences * k_words * k_sylls * k_phones);
    static const char* const k_names[8] = {"ah", "t", "s", "iy", "n", "l", "k", "eh"};
    std::vector<float> pitch(k_frames, 0.0f);
    std::vector<std::int32_t> amplitudes(k_frames, 0);
    int f = 0, index = 0;
    for (int s = 0; s < k_sentences; ++s) {
      DOMElement* sn = t.sentence();
      sentences.push_back(sn);
      for (int w = 0; w < k_words; ++w, ++index) {
        const int len = k_sylls * k_phones * phone_len;
        std::int32_t property =
            (w % 2 == 0 ? 0x10 : 0) | (w % 3 == 2 ? 0x2 : 0) | (w == k_words - 1 ? 0x40 : 0) | (w % 4 == 1 ? 0x20 : 0);
        DOMElement* wn = t.add(sn, "word", {{"content", std::string("w")}, {"index", index}, {"dp_message", std::int32_t{0}},
                                            {"property", property}, {"beg_pos", f}, {"end_pos", f + len},
                                            {"pitch_beg", f}, {"pitch_end", f + len}, {"diff_like", 2.0f}});
        words.push_back(wn);
        std::string contour;
        for (int k = 0; k < len; ++k) {  // voiced but for a short gap in the middle; rising or falling
          const float v = k == len / 2 || k == len / 2 + 1 ? 0.0f : 150.0f + (w % 2 ? 2.0f : -2.0f) * static_cast<float>(k);
          pitch[static_cast<std::size_t>(f + k)] = v;
          amplitudes[static_cast<std::size_t>(f + k)] = 2000 + 37 * ((k * 7 + w) % 29);
          char number[16];
          std::snprintf(number, sizeof number, "%8.2f", static_cast<double>(v));
          contour += number;
        }
        t.set(wn, {{"pitch", contour}});
        for (int y = 0; y < k_sylls; ++y) {
          DOMElement* yn = t.add(wn, "syll", {{"beg_pos", f}, {"end_pos", f + k_phones * phone_len},
                                              {"syll_accent", std::int32_t{y == 0 ? 1 : 0}}});
          for (int p = 0; p < k_phones; ++p, f += phone_len)
            t.add(yn, "phone", {{"content", std::string(k_names[(w * 4 + y * 2 + p) % 8])}, {"phone_dp_message", std::int32_t{0}},
                                {"beg_pos", f}, {"end_pos", f + phone_len}, {"time_len", phone_len},
                                {"likelihood", -3.0f}, {"prev_sil_like", -4.0f}, {"next_sil_like", -4.0f}});
        }
      }
    }
    t.pitch_track(pitch);
    t.amplitudes(amplitudes);
    for (detectcalc::sub_module_base* c : checks()) {
      c->set_submod_data(&d);
      c->init();
      c->ready();
      c->first_run(0);
    }
  }
  std::vector<detectcalc::sub_module_base*> checks() { return {&pause, &link, &syll, &word, &tone}; }
  void fresh() {
    for (DOMElement* s : sentences) {
      t.rec->remove_value(s, "vowel_len");
      t.rec->remove_value(s, "consonant_len");
    }
    for (DOMElement* w : words) t.rec->remove_value(w, "werr_msg");
    for (DOMElement* s : sentences)
      for (DOMElement* y = t.rec->first_at_level(s, "syll", 1); y; y = t.rec->next_of_kind(y, 1, s)) t.rec->remove_value(y, "serr_msg");
  }

  detectcalc::sense_group_pause pause;
  detectcalc::conti_read link;
  detectcalc::rising_tone tone;
  detectcalc::syll_stress syll;
  detectcalc::word_stress word;
  std::vector<DOMElement*> sentences, words;
};

void report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%-32s median %8.3f ms  min %8.3f ms  max %8.3f ms\n", what, ms[ms.size() / 2], ms.front(), ms.back());
}

}  // namespace

int main() {
  bench_world w;
  const char* names[] = {"sense_group_pause::final_run", "conti_read::final_run", "syll_stress::final_run",
                         "word_stress::final_run", "rising_tone::final_run"};
  std::vector<std::vector<double>> each(5);
  std::vector<double> all;
  int marked = 0;
  for (int run = 0; run < k_runs; ++run) {
    w.fresh();
    double sum = 0.0;
    const std::vector<detectcalc::sub_module_base*> checks = w.checks();
    for (std::size_t k = 0; k < checks.size(); ++k) {
      const auto t0 = std::chrono::steady_clock::now();
      const int rc = checks[k]->final_run(0);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      if (rc != 0) {
        std::fprintf(stderr, "detectcalc_prosody_bench: %s answered 0x%x\n", names[k], static_cast<unsigned>(rc));
        return 1;
      }
      each[k].push_back(ms);
      sum += ms;
    }
    all.push_back(sum);
    marked = 0;
    for (DOMElement* word : w.words) marked += w.t.int_of(word, "werr_msg", 0) != 0;
  }
  std::printf("detectcalc_prosody_bench: %d words, %d frames, %d runs, %d words marked\n", k_sentences * k_words, k_frames,
              k_runs, marked);
  for (std::size_t k = 0; k < 5; ++k) report(names[k], each[k]);
  report("the five, one item", all);
  return 0;
}
