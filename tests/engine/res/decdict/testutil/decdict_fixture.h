#pragma once
// Fixtures of the decoder model-resource tests: the Trellisres binding of the build, an HMM set
// over the CMU phones (a form-3 resource in memory), a scratch folder with the text forms, and the
// dictionary and lexicon tree saved from them.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/res/acoustic/testutil/acoustic_fixture.h"
#include "engine/res/decdict/trvd_dict_res.h"
#include "engine/res/decdict/trvd_lexnet_res.h"
#include "engine/res/decdict/trvd_lm_res.h"
#include "tests/engine/res/testutil/res_files.h"
#include "tests/engine/trellis/testutil/trellis_fixture.h"
#include "tools/trvd_testkit/trvd_testkit.h"

namespace decdict_test {

using bytes = std::vector<std::uint8_t>;

// The process's binding of the built libTrellisres.so.
inline sres::decdictres_lib* lib() {
  static sres::decdictres_lib l(TRELLISRES_PATH);
  return &l;
}

// A binding whose library is absent.
inline sres::decdictres_lib* missing_lib() {
  static sres::decdictres_lib l("/nonexistent/libTrellisres.so");
  return &l;
}

// The CMU-phone HMM set with its decoder model.
inline sres::hmm_res& hmm() {
  static sres::hmm_res* h = [] {
    auto* r = new sres::hmm_res();
    if (acoustic_test::load_image(*r, acoustic_test::form3_file(trellis_fixture::cmu_desc())) != 0) return r;
    return r;
  }();
  return *h;
}

inline bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
inline void write_bytes(const std::string& path, const bytes& b) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()),
                                                                 static_cast<std::streamsize>(b.size()));
}

// A text-form resource whose head names `key` = value.
inline std::string text_form(const std::string& name, int type, const std::string& key, const std::string& value) {
  return "Norvane Resource File\n[head]\nname = " + name + "\nres_type = " + std::to_string(type) + "\n" + key + " = " +
         value + "\n[data]\n";
}

// A scratch folder holding dict.txt (dict50, or the given text), its text form dict.res and the
// dictionary and tree saved as dict.bin and lex.bin by a dictionary that keeps its instance.
struct saved_dict {
  sres::test::temp_folder dir;
  sres::trvd_dict_res dict{lib()};
  sres::trvd_lexnet_res lex{lib()};
  int rc_dict = -1, rc_lex = -1;

  explicit saved_dict(const std::string& text = trellis_fixture::dict50()) {
    sres::test::write_file(dir.file("dict.txt"), text);
    sres::test::write_file(dir.file("dict.res"), text_form("trvd_dict", 22, "dict_name", dir.file("dict.txt")));
    dict.set_hmm_res(&hmm());
    rc_dict = dict.LoadFromTextFile(dir.file("dict.res").c_str(), true);
    if (rc_dict == 0) rc_dict = dict.SaveToBinaryFile(bin().c_str(), true, false);
    lex.set_dict_res(&dict);
    rc_lex = lex.SaveToBinaryFile(lex_bin().c_str(), true, false);
  }
  std::string bin() const { return dir.file("dict.bin"); }
  std::string lex_bin() const { return dir.file("lex.bin"); }
  bool ok() const { return rc_dict == 0 && rc_lex == 0; }
};

// Working copies as a decoder makes them: the saved dictionary and tree loaded from their files,
// the dictionary (given the HMM set) cloned into its own instance, the tree cloned into it.
struct working {
  sres::trvd_dict_res loaded{lib()};
  sres::trvd_lexnet_res loaded_lex{lib()};
  std::unique_ptr<sres::trvd_dict_res> dict = std::make_unique<sres::trvd_dict_res>(lib());
  std::unique_ptr<sres::trvd_lexnet_res> lex = std::make_unique<sres::trvd_lexnet_res>(lib());

  working(const saved_dict& s, int* rc) {
    *rc = loaded.LoadFromBinaryFile(s.bin().c_str(), true);
    if (*rc == 0) *rc = loaded_lex.LoadFromBinaryFile(s.lex_bin().c_str(), true);
    loaded.set_hmm_res(&hmm());
    if (*rc == 0) *rc = dict->clone_from(&loaded);
    if (*rc == 0) *rc = lex->clone_from(&loaded_lex, dict.get());
  }
};

// The name of word id in a decoder dictionary record.
inline std::string record_word(const trvd_inst& r, int id) {
  const trvd::WordInfo w = trvd::rd<trvd::WordInfo>(r.m_pWordInfo, static_cast<std::size_t>(id));
  return std::string(r.m_pcWordNamePool + w.name_offset, static_cast<std::size_t>(w.name_len));
}

}  // namespace decdict_test
