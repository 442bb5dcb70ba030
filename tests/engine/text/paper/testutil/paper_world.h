#pragma once
// Tests only: what the paper parser finds around it in a running engine, inside a test program.
// The package "en" (fake_res::pack) holds the four paper dictionaries (small-resource dictionaries
// loaded from scratch files), an HMM set and the fake decoder dictionary and lexical network; its
// package manager is published on the module "main" as "SRes_Pack_Mngr" with a scripted
// letter-to-sound record; the stand-in n-gram toolkit is bound; the "isu" variables name the
// resources. paper_tree builds a scripted standard paper (the text-processing stand-in's script).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/named.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/framework/cfghelper.h"
#include "engine/lm/ngram.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/res_cfg.h"
#include "tests/engine/text/paper/testutil/main_module.h"
#include "tests/engine/text/paper/testutil/scripted_lts.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/fake_ngram/fake_ngram.h"
#include "tools/fake_res_pack/fake_res_pack.h"
#include "tools/fake_res_pack/fake_trvd_res.h"
#include "tools/fake_textproc/paper_script.h"

namespace paper_test {

// Loads a small-resource dictionary from "word|pron|pron" lines written to dir/name.
inline int load_dict(sres::dict_res* dict, const testutil::ScratchDir& dir, const std::string& name,
                     const std::string& lines) {
  int n = 0;
  for (char c : lines) n += c == '\n';
  const std::string path = dir / name;
  std::ofstream(path) << "[head]\nname = dict\ndata_size = " << n << "\n[data]\n" << lines;
  sres::sr_res_cfg cfg;
  cfg.set_file(path.c_str());
  cfg.set_mode(sres::res_mode_text);
  return dict->load(&cfg);
}

inline fake_res::pack_mngr& shared_pack_mngr() {
  static fake_res::pack_mngr m;
  return m;
}

// The scripted letter-to-sound record the tests publish as "LTS_helper" (its lookup may be
// cleared and set again by a test).
inline pexa::lts_helper_rec& shared_lts_record() {
  static pexa::lts_helper_rec rec = [] {
    pexa::lts_helper_rec r{};
    r.get = scripted_lts_get;
    return r;
  }();
  return rec;
}

// A paper tree built from a script, with its own value pools and arrays.
struct paper_tree {
  explicit paper_tree(const std::string& script) {
    EXPECT_EQ(fake_tp::build_paper(&tree, &heap, script, &arrays), 0) << script;
  }
  heap_mgr heap;
  std::vector<std::unique_ptr<seri::str_arr>> arrays;
  paper_info_mgr tree;
};

class paper_world {
 public:
  paper_world() {
    main_module();
    publish("SRes_Pack_Mngr", static_cast<sres::SRes_Pack_Mngr*>(&shared_pack_mngr()));
    publish("LTS_helper", &shared_lts_record());
    current_lts() = lts_script();
    current_lts().answers = {{"zorp", "z ao r p"}, {"blick", "b l ih k"}};
    shared_pack_mngr().packages = {&en};
    en.make_typed = fake_res::make_trvd;
    EXPECT_EQ(load_dict(&embed, dir, "embed.txt",
                        "tom|t aa m\nhas|hh ae z\nthe|dh ax|dh iy\ncat|k ae t\nis|ih z\nhere|hh ih r\na|ax\nb|b iy\n"
                        "c|s iy\nd|d iy\ne|iy\ngood|g uh d\nday|d ey\nhello|hh ax l ow\nworld|w er l d\n"
                        "twelve|t w eh l v\nten|t eh n\nthirty|th er t iy\ncolour|k ah l er\n"),
              0);
    EXPECT_EQ(load_dict(&customer, dir, "customer.txt", "cat|k aa t\n"), 0);
    EXPECT_EQ(load_dict(&word_replace, dir, "replace.txt", "colour|color|COLOR-E\n"), 0);
    EXPECT_EQ(load_dict(&replace_dict, dir, "replace_dict.txt", "color|k ah l ax r\ncolor-e|k ow l ax r\n"), 0);
    hmm.set_name("hmmset_complex");
    en.resources = {{"dict_embed", &embed},      {"dict_customer", &customer}, {"word_replace", &word_replace},
                    {"dict_word_replace", &replace_dict}, {"hmmset_complex", &hmm}, {"trvd_dict", &dict},
                    {"trvd_lexnet", &lexnet}};
    dict.set_package(&en);
    lexnet.set_package(&en);
    dict.known = {"tom", "has", "the", "cat"};
    vars.embed_dict = "dict_embed";
    vars.customer_dict = "dict_customer";
    vars.word_replace_res = "word_replace";
    vars.word_replace_dict = "dict_word_replace";
    vars.hmmset_complex_res = "hmmset_complex";
    vars.trvd_dict_res = "trvd_dict";
    vars.trvd_lexnet_res = "trvd_lexnet";
    vars.res.package = "en";
    vars.pt_user = "read_sentence|read_chapter|read_word";
    vars.pt_engine = "pt_sentence|pt_content|pt_word";
    vars.number_forecast = "number_forecast_off";
    bind_ngram_toolkit(fake_ngram::toolkit());
    fake_ngram::calls() = fake_ngram::record();
    fake_res::trvd_counts() = fake_res::trvd_record();
  }
  ~paper_world() {
    bind_ngram_toolkit(nullptr);
    shared_pack_mngr().packages.clear();
  }
  paper_world(const paper_world&) = delete;
  paper_world& operator=(const paper_world&) = delete;

  paper_parse_context& context() {
    ctx.heap = &heap;
    ctx.vars = &vars;
    ctx.package = &en;
    return ctx;
  }
  // Working resources made and not yet given back.
  int live_working() const { return fake_res::trvd_counts().made - fake_res::trvd_counts().destroyed; }

  testutil::ScratchDir dir{"/tmp/vek-paper-world-XXXXXX"};
  fake_res::pack en{"en"};
  sres::dict_res embed, customer, word_replace, replace_dict;
  sres::hmm_res hmm;
  fake_res::trvd_dict dict;
  fake_res::trvd_lexnet lexnet;
  cfghelper_isu vars;
  heap_mgr heap;
  paper_parse_context ctx;
};

}  // namespace paper_test
