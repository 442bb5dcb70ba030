// Benchmark: the free-text calculators' final run. Every calculator of the factory's table (over
// the word filters of the test word resources, rec_threshold 0.5) on one evaluation: a 60-word
// recognised answer with confidences, times and two-candidate network cells, two 40-word standard
// answers with tf-idf maps, keywords, title words, an answer network of both answers, word-weight
// and word-vector models of 40 names and 8 hidden units, an off-topic classifier of 200 names and
// 20 support vectors, and part-of-speech and boundary taggers of 45 labels. Prints the median,
// minimum and maximum milliseconds of a run (all calculators reset, then each value taken), and
// the CRF tagging time per word (part of speech, then boundaries) and the taggers' init (both
// model images read). Arguments: the run count (200), and a folder holding the package's
// crf_pos.bin and crf_sent_boundary.bin to tag with those instead of the program's models.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/features/alg/crf.h"
#include "engine/features/alg/crf_helper.h"
#include "tests/engine/features/alg/testutil_crf.h"
#include "tests/engine/features/featextract/testutil/featextract_world.h"
#include "engine/features/freetxt/freetxt_factory.h"
#include "tests/engine/features/freetxt/testutil_words.h"
#include "engine/res/models/svm_res.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Each name goes to the factory's create and also names the calculator's own configuration
// section. A name the factory can't create ends the program with 1 before anything is timed.
const char* const k_names[] = {
    "wpp", "lcs", "lcs_norm", "word_count", "ori_word_count", "word_hit", "word_hit_wfre", "keyword_hit",
    "antikeyword_hit", "all_word_hit", "all_word_unhit", "mid_word_unhit", "res_ww_hit", "meteor", "cn_weight_lcs",
    "cn_weight_word_hit", "cn_weight_word_hit_wfre", "cn_res_ww_hit", "cn_weight_keyword_hit", "kp_word_hit",
    "kp_keyword_hit", "kp_all_word_hit", "kp_inc_word_hit", "match_rate", "uni_rbm_ww_hit", "uni_rbm_lso_hit",
    "bi_rbm_ww_hit", "bi_rbm_lso_hit", "tri_rbm_ww_hit", "tri_rbm_lso_hit", "off_topic", "nlp_sent_ros",
    "speeking_speed", "long_pause", "tri_gram_sacle", "good_word_ratio", "word_ave_wpp", "title_word_hit",
    "title_answer_hit", "cn_weight_tf_idf_word_hit", "tf_idf_all_word_hit", "cn_weight_tf_idf_lcs",
    "tf_idf_word_hit", "tf_idf_lcs"};

// Builds a tagger whose features all come from the vocabulary, with weights drawn from the
// caller's generator. The templates are compiled before the features are added, and a feature
// counts only under the exact text its template expands to, such as "U00:word5".
alg::crf_model tagger_model(int columns, int labels, std::mt19937* rng, const eftr::word_list& vocab) {
  std::uniform_real_distribution<float> w(-1.0f, 1.0f);
  alg::crf_model m;
  m.columns = columns;
  // Label 1 is ".1" and the others are "T0", "T2" and so on.
  for (int i = 0; i < labels; ++i) m.labels.push_back((i == 1 ? "." : "T") + std::to_string(i));
  m.template_texts = {"U00:%x[0,0]", "U01:%x[-1,0]", "U02:%x[1,0]", "U03:%s[0,0,2]", "B"};
  if (columns > 1) m.template_texts.push_back("U04:%x[0,1]");
  m.compile();
  // A feature's number is the offset of its first weight, so the name has to be entered before its
  // weights are pushed. With 45 labels the first word's features start at 0, 45, 90 and 135, and
  // the next word's at 180.
  auto add = [&](const std::string& name, std::size_t span) {
    m.features[name] = static_cast<std::uint32_t>(m.weights.size());
    for (std::size_t k = 0; k < span; ++k) m.weights.push_back(w(*rng));
  };
  const std::size_t l = static_cast<std::size_t>(labels);
  for (const std::string& v : vocab) {
    add("U00:" + v, l);
    add("U01:" + v, l);
    add("U02:" + v, l);
    // The last two characters: "word5" gives "d5" and "word15" gives "15", so the 80 words have 80
    // different endings. The size test keeps the unsigned subtraction from wrapping on shorter
    // words.
    add("U03:" + v.substr(v.size() > 2 ? v.size() - 2 : 0), l);
  }
  // The label-pair feature has a weight for each previous and current label, 45 x 45 = 2025 for
  // the larger model.
  add("B", l * l);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  // Text that isn't a number becomes 0 and is raised to 1, so the sample lists are never empty
  // when the median, front and back are taken.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  // One generator with a fixed seed feeds all the random input. An extra draw anywhere shifts
  // every value drawn after it, and so changes the measured workload.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  eftr::word_list vocab;
  for (int i = 0; i < 80; ++i) vocab.push_back("word" + std::to_string(i));

  freetxt_test::word_world words;
  eftr::eftr_filter_factory filters;
  featextract_test::units u;
  if (filters.produce(eftr::k_freetxt_filters) != 0) return 1;
  filters.set_context(words.resources());
  if (filters.warm_data() != 0 || u.load() != 0) return 1;

  eftr::freetxt_input in;
  for (int a = 0; a < 2; ++a) {
    eftr::word_list answer;
    // A step of 3 doesn't repeat within 40 words of an 80-word vocabulary. Answer 0 runs word0,
    // word3, word6; answer 1 starts at word17 and reaches word0 at its 22nd word, so the two share
    // 19 words.
    for (int i = 0; i < 40; ++i) answer.push_back(vocab[static_cast<std::size_t>((a * 17 + i * 3) % 80)]);
    in.answers.push_back(answer);
    std::map<std::string, float> tfidf;
    for (const std::string& w : answer) tfidf[w] = 0.1f + unit(rng);
    in.answer_tfidf.push_back(tfidf);
    in.tfidf_norms.push_back(10.0f);
    in.keywords.push_back({answer.begin(), answer.begin() + 6});
  }
  // The norms hold one entry for each answer and then one for all answers together, so this push
  // has to follow the loop.
  in.tfidf_norms.push_back(20.0f);
  // Inserting keeps the entry already there, so the 19 shared words keep answer 0's weight and the
  // joint map has 61 words.
  for (const auto& m : in.answer_tfidf) in.all_tfidf.insert(m.begin(), m.end());
  in.antikeywords = {{"word79", "word78"}};
  in.halfkeywords = {{"word1", "word2"}};
  in.title_words = {"word0", "word3", "word6", "word9"};
  int frame = 0;
  for (int i = 0; i < 60; ++i) {
    const std::string w = vocab[static_cast<std::size_t>((i * 7) % 80)];
    const int len = 20 + static_cast<int>(unit(rng) * 30);
    // Every ninth word, the first included, follows a gap of 15 frames, the others a gap of 2, so
    // the pause calculators meet both sizes.
    frame += i % 9 == 0 ? 15 : 2;
    // Confidences start at 0.5, the rec_threshold set below, so no recognised word falls under it.
    in.onebest_words.push_back({w, frame, frame + len, 0, 0.5f + unit(rng) * 0.5f});
    frame += len;
    // The stronger candidate is the recognised word itself. At words 0, 20 and 40 both formulas
    // pick the same word, so those cells hold it twice.
    in.cn_cells.push_back({{w, 0, 0.6f}, {vocab[static_cast<std::size_t>((i * 11) % 80)], 0, 0.3f}});
  }
  for (const std::string& w : vocab) in.word_weights.emplace_back(w, unit(rng));
  in.word_weights.emplace_back("--WW_BIAS--", 0.5f);
  // Builds a word-vector model of 8 rows, one for each hidden unit, with 40 weights each to match
  // the 40 names. Order 3 names its first entry "word0_word7_word14".
  auto model = [&](int order) {
    eftr::rbm_ww_model m;
    for (int i = 0; i < 40; ++i) {
      std::string n = vocab[static_cast<std::size_t>(i)];
      for (int k = 1; k < order; ++k) n += "_" + vocab[static_cast<std::size_t>((i + 7 * k) % 80)];
      m.names.push_back(n);
    }
    for (int h = 0; h < 8; ++h) {
      std::vector<float> row;
      for (int i = 0; i < 40; ++i) row.push_back(unit(rng) - 0.5f);
      m.weights.push_back(row);
      m.bias.push_back(0.1f);
    }
    return m;
  };
  in.rbm_uni = model(1);
  in.rbm_bi = model(2);
  in.rbm_tri = model(3);
  // Nine values for 8 hidden units: a constant comes first, then one weight for each unit.
  std::vector<float> reg(9, 0.2f);
  in.ww_uni = in.ww_bi = in.ww_tri = in.lso_uni = in.lso_bi = in.lso_tri = reg;
  // Both answers as paths from state 0 to the final state 40.
  for (int a = 0; a < 2; ++a) {
    const eftr::word_list& answer = in.answers[static_cast<std::size_t>(a)];
    // Answer 1 numbers its inner states from 101 to 139, clear of answer 0's 1 to 39. The two
    // paths meet just at the shared start 0 and end 40.
    int state = a == 0 ? 0 : 100;
    for (std::size_t i = 0; i < answer.size(); ++i) {
      const int from = i == 0 ? 0 : state;
      const int to = i + 1 == answer.size() ? 40 : state + 1;
      in.fsm += "T " + std::to_string(from) + " " + std::to_string(to) + " " + answer[i] + "\n";
      state = to;
    }
  }
  in.fsm += "F 40\n";
  // The off-topic classifier.
  std::string svm_text = "ftrname =";
  // Features are numbered from 1. The first 80 are single words and the rest are pairs, so number
  // 82 is "word1_word7".
  for (int i = 0; i < 200; ++i) svm_text += " " + std::to_string(i + 1) + ":" + vocab[static_cast<std::size_t>(i % 80)] + (i >= 80 ? "_" + vocab[static_cast<std::size_t>((i * 7) % 80)] : "");
  svm_text += "\nthreshold = 0\nkernel_type = 2\nparameter_list = 0 0.01 0 0\nnr_class = 2\nnr_support_vector = 1:10 2:10\n"
              "multic_threshold = 1:0.1\nprobA = 1:-1\nprobB = 1:0\n";
  // Ten vectors of each sign, in this order, match the "1:10 2:10" counts in the header text
  // above.
  for (int s = 0; s < 20; ++s) {
    svm_text += (s < 10 ? "0.5" : "-0.5");
    for (int i = 0; i < 200; ++i) {
      svm_text.append(" ").append(std::to_string(i + 1));
      svm_text.append(unit(rng) < 0.5f ? ":1" : ":-1");
    }
    svm_text += "\n";
  }
  sres::svm_res svm;
  if (svm.load_from_text_content(svm_text.c_str()) != 0) {
    std::fprintf(stderr, "freetxt_bench: the classifier does not load\n");
    return 1;
  }
  // The evaluation holds plain pointers to its resources, so the classifier and both tagger images
  // must live until the last run is over.
  in.res.paper_svm = &svm;
  sres::test::temp_folder dir;
  // The taggers: the program's own models, or with a second argument the package's (a folder
  // holding crf_pos.bin and crf_sent_boundary.bin, as the build stages them).
  std::unique_ptr<sres::binary_data_res> pos, bound;
  const bool shipped = argc > 2;
  if (shipped) {
    pos = std::make_unique<sres::binary_data_res>();
    bound = std::make_unique<sres::binary_data_res>();
    const std::string folder = argv[2];
    if (pos->LoadFromBinaryFile((folder + "/crf_pos.bin").c_str(), true) != 0 ||
        bound->LoadFromBinaryFile((folder + "/crf_sent_boundary.bin").c_str(), true) != 0) {
      std::fprintf(stderr, "freetxt_bench: no tagger models in %s\n", folder.c_str());
      return 1;
    }
  } else {
    // The first model reads the word column alone, the second reads word and tag. These are the
    // last draws from the generator, so tagging with the package's models leaves the rest of the
    // evaluation unchanged.
    pos = crf_testutil::data_res_of(dir, "crf_pos", tagger_model(1, 45, &rng, vocab).image());
    bound = crf_testutil::data_res_of(dir, "crf_sent_boundary", tagger_model(2, 2, &rng, vocab).image());
  }
  if (!pos || !bound) return 1;
  in.res.crf_pos = pos.get();
  in.res.crf_sent_boundary = bound.get();
  in.res.trvd_dict = &words.trvd;

  eftr::eftr_freetxt_factory factory("freetxt");
  std::vector<std::unique_ptr<eftr::calculator_i>> calcs;
  for (const char* n : k_names) {
    eftr::calculator_i* c = factory.create(n);
    if (!c) return 1;
    // The section, for example "feature_extract\wpp", is filled before init is handed the
    // configuration.
    cfgunit_ini* own = featextract_test::unit_at(&u.own, (std::string("feature_extract\\") + n).c_str());
    own->put_item("filter", "com_filter", 0);
    own->put_item("rec_threshold", "0.5", 0);
    c->init(&u.cfg, "feature_extract");
    c->load_res(&filters);
    c->check();
    c->set_input(&in);
    calcs.emplace_back(c);
  }
  std::vector<double> ms;
  // The sum is printed at the end, which gives the computed values a use. With the fixed seed it
  // also shows whether a change altered the results.
  double sink = 0.0;
  for (int r = 0; r < runs; ++r) {
    const auto t0 = clock_type::now();
    for (auto& c : calcs) {
      // Each calculator is reset just before its own value is taken, so every run computes anew.
      c->reset();
      sink += c->value();
    }
    ms.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  // The sorted list is read at half its size: with 200 runs the median is the 101st smallest time.
  std::printf("freetxt final run, %zu calculators, 60 recognised words, 2 x 40-word answers: median %.3f ms, "
              "min %.3f, max %.3f (%d runs; sum %.3f)\n",
              calcs.size(), ms[ms.size() / 2], ms.front(), ms.back(), runs, sink);

  // CRF tagging per word: part of speech (45 labels), then boundaries (2 labels, word and tag).
  std::vector<std::string> texts;
  for (const auto& w : in.onebest_words) texts.push_back(w.content);
  std::vector<double> us, init_ms;
  for (int r = 0; r < runs; ++r) {
    // A new helper for each run, so init is measured from an empty state each time.
    crf_helper_impl crf;
    const auto i0 = clock_type::now();
    if (crf.init(pos.get(), bound.get()) != 0) return 1;
    init_ms.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - i0).count());
    std::vector<std::string> tags;
    std::vector<int> ends;
    const auto t0 = clock_type::now();
    crf.pos_tagging(texts, &tags);
    // The boundary pass takes the tags of the pass before it as its second column, so the two
    // calls can't be swapped. The sample covers both and is divided by the 60 words.
    crf.sent_boundary_tagging(texts, tags, &ends, 0.5);
    us.push_back(std::chrono::duration<double, std::micro>(clock_type::now() - t0).count() /
                 static_cast<double>(texts.size()));
  }
  std::sort(us.begin(), us.end());
  std::printf("CRF tagging (%s models: part of speech, then boundaries): median %.2f us per word, min %.2f, "
              "max %.2f\n",
              shipped ? "package" : "program", us[us.size() / 2], us.front(), us.back());
  std::sort(init_ms.begin(), init_ms.end());
  std::printf("CRF init (both images read, as each evaluation does): median %.3f ms, min %.3f, max %.3f\n",
              init_ms[init_ms.size() / 2], init_ms.front(), init_ms.back());
  return 0;
}
