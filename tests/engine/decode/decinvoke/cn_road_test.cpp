// The Chinese road in process: a study paper (one sentence, its hanzi and pinyin lines) through
// the text module (engine type CN, the staged pinyin resource), the speech module (MFCC, model VAD
// and the amplitude track), and the decoding module's streaming alignment and recognition with the
// Chinese tree maker ("on_1st_fa|on_1st_rec", expected-text networks), on the test-grade Chinese
// set (tools/acmodel --zh-test) and espeak-ng's Mandarin reading of the sentence. No Mandarin
// acoustic model exists: the set borrows English states, so the test asks what the tree makes of
// the reading, not how well it is recognised. The tone road adds the pitch track and the tone
// evaluation over the recognition's tree, with the home's tone set (tools/tonemodel), on espeak-ng
// readings of generated papers that the set was not fitted on (list tone_eval).
#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/decode/decinvoke/decoder_invoking.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_chain.h"
#include "engine/decode/submods/fa_install.h"
#include "tests/engine/decode/submods/testutil/tone_tally.h"
#include "engine/decode/submods/tone_evaluate.h"
#include "engine/framework/getters.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/res_cfg.h"
#include "tests/engine/speech/module/testutil/staged_vad.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace {

// GBK characters of the paper.
const std::string ni = "\xC4\xE3", hao = "\xBA\xC3", shi = "\xCA\xC0", jie = "\xBD\xE7";
const std::string k_set_dir = VEK_BUILD_DIR "/tools/acmodel/zh_test";

template <class R>
int load(R* res, const std::string& path, int mode) {
  sres::sr_res_cfg c;
  c.set_file(path.c_str());
  c.set_mode(mode);
  return res->load(&c);
}

// The shipped chain and decoding unit (with the English resources beside), made Chinese: the text
// module's engine type CN with its content element "content_cn" and the staged syllables, the
// speech module's amplitude track, the decoding module's Chinese maker on the test-grade set.
struct cn_chain {
  speech_test::staged_vad vad;
  decinvoke_test::decinvoke_chain c;
  sres::hmm_res model;
  sres::err_list_res errors;
  sres::pinyin_res pinyin;

  sres::hmm_res tone_set;
  sres::err_list_res tone_errors;
  fake_res::pack zh{decinvoke::tone_rec_base::k_package};
  int zh_pos = -1;

  // With `tones`, the pitch track is made and the tone evaluation judges the recognition's finals.
  explicit cn_chain(bool tones = false) {
    EXPECT_EQ(load(&model, k_set_dir + "/am_zh_test.hmm", sres::res_mode_binary), 0);
    EXPECT_EQ(load(&errors, k_set_dir + "/error_list_zh_test.txt", sres::res_mode_text), 0);
    EXPECT_EQ(load(&pinyin, VEK_ENGINE_HOME "/data/en/pinyin_res.txt", sres::res_mode_text), 0);
    EXPECT_NE(c.pack, nullptr);
    if (c.pack) {
      c.pack->resources["hmm_zh"] = &model;
      c.pack->resources["error_list_zh"] = &errors;
      c.pack->resources["pinyin_res"] = &pinyin;
    }
    textproc_test::world& w = c.s.w;
    textproc_test::world::set(w.own, "param", "engine_type", "CN");
    textproc_test::world::set(w.own, "param\\pt_necessary_node", "pt_content", "content_cn");
    textproc_test::world::set(w.own, "node\\content_cn", "pinyin_res", "pinyin_res");
    textproc_test::unit_at(&w.category, "module\\speechproc\\sub_module")
        ->put_item("value", tones ? "mfcc_off_cmn|model_vad|waveform_feature|pitch_base" : "mfcc_off_cmn|model_vad|waveform_feature", 0);
    cfgunit_ini* d = textproc_test::unit_at(&w.category, "module\\decinvoke");
    const std::map<std::string, std::map<std::string, std::string>> keys = {
        {"sub_module", {{"value", tones ? "on_1st_fa|on_1st_rec|tone_evaluate" : "on_1st_fa|on_1st_rec"}, {"tree_maker", "tree_cn_common"}}},
        {"tone_evaluate",
         {{"tone_type", "zp"}, {"tone_hmm_res", "tone_hmm"}, {"tone_err_list", "tone_err"}, {"using_rec_module", "on_1st_rec"}}},
        {"sub_module\\res", {{"pinyin_res", "pinyin_res"}, {"error_list", "error_list_zh"}}},
        {"fa_decoder_base\\network", {{"net_manager", "eot_manager"}, {"net_type", "track"}}},
        // Chinese phones are recognised one by one against their error-list competitors.
        {"rec_decoder_base\\strategy", {{"is_entire_rec", "false"}, {"is_calc_one_best", "false"}}},
    };
    for (const auto& [section, items] : keys)
      for (const auto& [name, value] : items) textproc_test::unit_at(d, section)->put_item(name, value, 0);
    cfgunit_ini* res = textproc_test::unit_at(w.common, "res");
    res->put_item("hmm_res", "hmm_zh", 0);
    res->put_item("hmm_dict", "", 0);
    if (tones) {
      decinvoke::install_adapt_submods();
      const std::string zh_dir = VEK_ENGINE_HOME "/data/zh-cn/";
      EXPECT_EQ(load(&tone_set, zh_dir + "tone_hmm.txt", sres::res_mode_text), 0);
      EXPECT_EQ(load(&tone_errors, zh_dir + "tone_err.txt", sres::res_mode_text), 0);
      zh.resources["tone_hmm"] = &tone_set;
      zh.resources["tone_err"] = &tone_errors;
      auto* mngr = static_cast<sres::SRes_Pack_Mngr*>(*pexa::get_res_pack_mngr());
      if (mngr) mngr->add_package(&zh, &zh_pos);
    }
  }
  ~cn_chain() {
    c.s.chain.close();
    if (zh_pos >= 0)
      if (auto* mngr = static_cast<sres::SRes_Pack_Mngr*>(*pexa::get_res_pack_mngr())) mngr->remove_package(zh_pos);
    if (c.pack)
      for (const char* n : {"hmm_zh", "error_list_zh", "pinyin_res"}) c.pack->resources.erase(n);
  }
  // Reads samples as the item's recording of the paper whose hanzi line is `words` (words apart by
  // "|") through the chain; the hung recognition paper or null.
  paper_info_mgr_i* read(const std::vector<std::int16_t>& samples, const std::string& words,
                         const std::string& pinyin = "ni3|hao3|shi4|jie4") {
    textproc_test::world& w = c.s.w;
    w.put_paper("#!paper!#\n#end#\n" + words + "\n" + pinyin + "\n");
    if (c.open() != 0 || c.s.chain.process(1000, 0) != 0) return nullptr;
    DOMElement* item = w.data->current_item();
    for (const char* name : {"NODE_ORI_WAV", "NODE_WORKED_WAV"}) {
      audio_buffer* buffer = nullptr;
      if (alloc_pooled(&w.heap, &buffer) != 0) return nullptr;
      put_audio_buffer(&w.heap, w.data->create_by_path(name, item, 1, 0, 0), buffer);
      buffer->write(samples.data(), static_cast<std::uint32_t>(samples.size() * 2));
    }
    w.data->create_by_path("NODE_RESULT", item, 1, 1, 0);
    if (c.s.chain.process(1000, 0) != 0 || c.s.chain.process(1000, 1) != 0 || !c.s.chain.is_finished()) return nullptr;
    DOMElement* hung = w.data->find_by_path("rec_paper", item);
    return hung ? w.data->get_paper_info(hung) : nullptr;
  }
};

std::string text(DOMElement* n, const char* name) {
  std::string v;
  get_private_attr_text(name, n, &v);
  return v;
}
std::int32_t number(DOMElement* n, const char* name) {
  std::int32_t v = -999;
  get_private_value(name, n, &v);
  return v;
}

// The reading with a quarter second of silence on each side; with `quiet` >= 0, the samples of that
// character (its word events' span) at 1 % of their level: too quiet for speech, yet spectrally
// the syllable still (digital silence there makes the borrowed models misplace the whole sentence).
std::vector<std::int16_t> reading(int quiet = -1) {
  const espeak_fixture::recording r = espeak_fixture::find("rec_cn", "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C");
  if (r.samples.empty() || r.word_ms.size() != 4) return {};
  std::vector<std::int16_t> speech = r.samples;
  if (quiet >= 0 && quiet < 4) {
    const auto k = static_cast<std::size_t>(quiet);
    const std::size_t from = static_cast<std::size_t>(r.word_ms[k]) * 16;
    const std::size_t to = k + 1 < 4 ? static_cast<std::size_t>(r.word_ms[k + 1]) * 16 : speech.size();
    for (std::size_t i = from; i < to && i < speech.size(); ++i) speech[i] = static_cast<std::int16_t>(speech[i] / 100);
  }
  std::vector<std::int16_t> samples(4000, 0);
  samples.insert(samples.end(), speech.begin(), speech.end());
  samples.insert(samples.end(), 4000, 0);
  return samples;
}

// The paper's syllables: "symbol/dp" of each (the rec_node_type for pauses), words apart by "|".
std::string syllables(paper_info_mgr_i* rec) {
  DOMElement* root = rec->get_root();
  std::string out;
  DOMElement* word = nullptr;
  for (DOMElement* s = rec->first_at_level(root, "syll", 0); s; s = rec->next_of_kind(s, 0, root)) {
    auto* w = static_cast<DOMElement*>(rec->parent_of(s));
    if (!out.empty()) out += w == word ? " " : " | ";
    word = w;
    const std::string type = text(s, "rec_node_type");
    out += (type == "paper" ? text(s, "symbol") : type) + "/" + std::to_string(number(s, "dp_message"));
    out += "@" + std::to_string(number(s, "beg_pos")) + "-" + std::to_string(number(s, "end_pos"));
  }
  return out;
}

std::string xml_of(paper_info_mgr_i* rec) {
  DOMElement* root = rec->get_root();
  const int size = rec->get_xml_size(0, root);
  if (size <= 0) return {};
  std::string xml(static_cast<std::size_t>(size) + 1, '\0');
  if (rec->get_xml(xml.data(), size + 1, 0, root) != 0) return {};
  xml.resize(std::strlen(xml.c_str()));
  return xml;
}

TEST(CnRoad, TheReadingGivesTheSyllableTreeWithVerdictsAndTones) {
  const std::vector<std::int16_t> samples = reading();
  ASSERT_FALSE(samples.empty()) << "the rec_cn espeak-ng list was not made";
  cn_chain c;
  paper_info_mgr_i* rec = c.read(samples, ni + hao + "|" + shi + jie);
  ASSERT_NE(rec, nullptr);
  DOMElement* root = rec->get_root();
  ASSERT_NE(root, nullptr);
  const std::string summary = syllables(rec);
  // Two words of two syllables each, every syllable read where the paper has it.
  ASSERT_EQ(rec->count_descendants(root, "word", 1), 2) << summary;
  ASSERT_EQ(rec->count_descendants(root, "syll", 1), 4) << summary;
  const char* symbols[] = {"ni", "hao", "shi", "jie"};
  const std::string chars[] = {ni, hao, shi, jie};
  const char* tones[] = {"TONE3", "TONE3", "TONE4", "TONE4"};
  std::int32_t last_end = -1;
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    DOMElement* syll = rec->get_descendant(root, k, "syll", 1);
    EXPECT_EQ(text(syll, "symbol"), symbols[k]) << summary;
    EXPECT_EQ(text(syll, "content"), chars[k]);
    EXPECT_EQ(number(syll, "dp_message"), 0) << summary;
    EXPECT_GE(number(syll, "beg_pos"), last_end);
    last_end = number(syll, "end_pos");
    DOMElement* final_ = rec->get_descendant(syll, 1, "phone", 0);
    EXPECT_EQ(number(final_, "is_yun"), 1);
    EXPECT_EQ(text(final_, "tone"), tones[k]);
    float gwpp = 1.0f;
    EXPECT_EQ(get_private_value("gwpp", final_, &gwpp), 0);
    EXPECT_LE(gwpp, 0.0f);
  }
  // The result XML carries them.
  const std::string xml = xml_of(rec);
  EXPECT_NE(xml.find("dp_message=\"0\""), std::string::npos) << xml.substr(0, 2000);
  EXPECT_NE(xml.find("tone=\"TONE4\""), std::string::npos) << xml.substr(0, 2000);
  EXPECT_NE(xml.find("is_yun=\"1\""), std::string::npos);
}

// One word of three syllables and another of one; the second syllable read far too quietly. The
// alignment places it (and its neighbour inside the word) on the quiet stretch; the maker turns its
// units into silence and its syllable into a missing one, the loud syllables stay read.
TEST(CnRoad, AQuietSyllableIsWrittenAsSilenceAndMissing) {
  const std::vector<std::int16_t> samples = reading(1);
  ASSERT_FALSE(samples.empty()) << "the rec_cn espeak-ng list was not made";
  cn_chain c;
  paper_info_mgr_i* rec = c.read(samples, ni + hao + shi + "|" + jie);
  ASSERT_NE(rec, nullptr);
  DOMElement* root = rec->get_root();
  const std::string summary = syllables(rec);
  ASSERT_EQ(rec->count_descendants(root, "syll", 1), 4) << summary;
  DOMElement* hao_syll = rec->get_descendant(root, 1, "syll", 1);
  EXPECT_EQ(text(hao_syll, "symbol"), "hao") << summary;
  EXPECT_EQ(number(hao_syll, "dp_message"), 16) << summary;
  EXPECT_EQ(number(hao_syll, "time_len"), 0);
  EXPECT_EQ(number(rec->get_descendant(root, 0, "syll", 1), "dp_message"), 0) << summary;
  EXPECT_EQ(number(rec->get_descendant(root, 3, "syll", 1), "dp_message"), 0) << summary;
  // The silenced units stand as silence syllables of the first word, before the missing one.
  DOMElement* first = rec->get_descendant(root, 0, "word", 1);
  int silenced = 0;
  for (DOMElement* s = rec->first_at_level(first, "syll", 0); s && s != hao_syll; s = rec->next_of_kind(s, 0, first))
    silenced += text(s, "rec_node_type") == "sil" && rec->count_descendants(s, "phone", 0) == 1;
  EXPECT_GE(silenced, 2) << summary;
}

// ---- tones ----

// One phrase of the held-out list: its pinyin line, the tones of the right reading and of the
// reading with one syllable in another tone.
struct tone_phrase {
  std::string name, pinyin;  // "sheng3|cai4|ke3|dong2"
  std::vector<int> tones, bad_tones;
  std::vector<std::int16_t> ok, bad;
};

std::vector<tone_phrase> tone_phrases() {
  std::vector<tone_phrase> out;
  for (espeak_fixture::recording& r : espeak_fixture::read_list("tone_eval")) {
    const std::size_t cut = r.name.rfind('_');
    const std::string base = r.name.substr(0, cut), kind = r.name.substr(cut + 1);
    if (out.empty() || out.back().name != base) out.push_back({base, "", {}, {}, {}, {}});
    tone_phrase& p = out.back();
    std::istringstream in(r.text);
    std::vector<int> tones;
    std::string pinyin;
    for (std::string syl; in >> syl;) {
      tones.push_back(syl.back() - '0');
      pinyin += (pinyin.empty() ? "" : "|") + syl;
    }
    std::vector<std::int16_t> samples(4000, 0);
    samples.insert(samples.end(), r.samples.begin(), r.samples.end());
    samples.insert(samples.end(), 4000, 0);
    if (kind == "ok") {
      p.pinyin = pinyin;
      p.tones = tones;
      p.ok = std::move(samples);
    } else {
      p.bad_tones = tones;
      p.bad = std::move(samples);
    }
  }
  return out;
}

using submods_test::tone_verdict;

// The finals of the tree (phones with is_yun) in document order.
std::vector<tone_verdict> verdicts(paper_info_mgr_i* rec) {
  std::vector<tone_verdict> out;
  DOMElement* root = rec ? rec->get_root() : nullptr;
  for (DOMElement* p = root ? rec->first_at_level(root, "phone", 0) : nullptr; p; p = rec->next_of_kind(p, 0, root)) {
    if (number(p, "is_yun") != 1) continue;
    tone_verdict v;
    v.rec = submods_test::centre_digit(text(p, "rec_tone"));
    get_private_value("tgpp", p, &v.tgpp);
    out.push_back(v);
  }
  return out;
}

// The placeholder hanzi of a four-syllable paper (the pinyin line gives the syllables and tones).
const std::string k_four = ni + hao + "|" + shi + jie;

// On the held-out readings (phrases of four syllables, four voices, one not fitted on), aligned and
// recognised on the test-grade set: the recognised tone of a final against the tone it was read
// in, and the goodness of the syllable read in another tone against the same syllable read right.
// The set borrows English states, so its finals often lie beside the syllable's voiced part (a
// final of 3 frames inside a syllable of 35): the recognised tones are pinned at the level that
// alignment gives, 47 of 96 (docs/models.md); with the synthesiser's syllable bounds the same set
// gets 80 of 96 (engine_decode_tone_road_test). The goodness holds: the tone range is the same in
// both readings, and the wrong tone scores lower there.
TEST(CnRoad, TonesOfHeldOutReadings) {
  const std::vector<tone_phrase> list = tone_phrases();
  ASSERT_EQ(list.size(), 24u) << "the tone_eval espeak-ng list was not made";
  submods_test::tone_tally tally;
  for (const tone_phrase& p : list) {
    SCOPED_TRACE(p.name);
    std::vector<tone_verdict> ok, bad;
    {
      cn_chain c(true);
      ok = verdicts(c.read(p.ok, k_four, p.pinyin));
    }
    {
      cn_chain c(true);
      bad = verdicts(c.read(p.bad, k_four, p.pinyin));
    }
    ASSERT_EQ(ok.size(), p.tones.size());
    ASSERT_EQ(bad.size(), p.tones.size());
    tally.add(p.name, ok, bad, p.tones, p.bad_tones);
  }
  tally.print();
  EXPECT_GE(tally.right, 0.45 * tally.finals);
  EXPECT_GE(tally.lower, 0.8 * tally.pairs);
}

}  // namespace
