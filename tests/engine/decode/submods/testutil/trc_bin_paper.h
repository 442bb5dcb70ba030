#pragma once
// Tests only: a binary paper as the paper compiler writes it for the Trellis recognition, made in
// the test program over the staged decoder resources (staged_decoder.h): the directory with
// "NEW_WORDS" (none), "FORWARD_LM" (a bigram model) and "BACKWARD_LM" (a trigram model) estimated
// from the answer sentences by tools/trvd_testkit over a working copy of the staged dictionary,
// and any further entries a test gives (the free-text calculators' models), then the paper text
// and the MD5 digest of everything before it (the form the text module reads with its digest
// check on).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/decode/submods/testutil/bin_paper.h"
#include "tests/engine/decode/submods/testutil/staged_decoder.h"
#include "engine/framework/cipher.h"
#include "tools/trvd_testkit/trvd_testkit.h"

namespace trc_test {

// The image of an ARPA model over a working copy of the staged dictionary (empty on a failure).
inline std::vector<char> model_image(staged_decoder& res, const std::string& arpa) {
  sres::trvd_dict_res working(staged_lib());
  working.set_hmm_res(res.hmm);
  if (working.clone_from(&res.dict) != 0) return {};
  sres::trvd_lm_res lm(staged_lib());
  lm.set_dict_res(&working);
  if (lm.load_from_memory(arpa.c_str(), 0) != 0) return {};
  std::vector<char> out(static_cast<std::size_t>(lm.image_size()));
  std::int64_t size = static_cast<std::int64_t>(out.size());
  if (lm.save_to_memory(out.data(), &size, 1) != 0) return {};
  out.resize(static_cast<std::size_t>(size));
  return out;
}

// The binary paper of text whose models are estimated from sentences (words in lower case), its
// directory holding the extra entries after the recognition's.
inline std::string compiled_paper(staged_decoder& res, const std::string& text,
                                  const std::vector<std::vector<std::string>>& sentences,
                                  const std::vector<bin_paper::entry>& extra = {}) {
  std::vector<std::vector<std::string>> forward, backward;
  for (const auto& s : sentences) {
    forward.push_back(trvd_testkit::wrap(s, false));
    backward.push_back(trvd_testkit::wrap(s, true));
  }
  const std::vector<char> f = model_image(res, bin_paper::bigram_of(trvd_testkit::arpa_from_sentences(forward)));
  const std::vector<char> b = model_image(res, trvd_testkit::arpa_from_sentences(backward));
  if (f.empty() || b.empty()) return {};
  std::vector<bin_paper::entry> entries{{"NEW_WORDS", {}}, {"FORWARD_LM", f}, {"BACKWARD_LM", b}};
  entries.insert(entries.end(), extra.begin(), extra.end());
  const bin_paper::bytes head = bin_paper::make_paper(entries);
  std::string paper(head.begin(), head.end());
  paper += text;
  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, paper.data(), paper.size());
  md5_final(&md5);
  return paper + md5_digest(&md5);
}

}  // namespace trc_test
