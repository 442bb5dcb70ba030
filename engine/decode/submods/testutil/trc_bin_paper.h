#pragma once
// Tests only: a binary paper as the paper compiler writes it for the Trellis recognition, made in
// the test program over the staged decoder resources (staged_decoder.h): the directory with
// "NEW_WORDS" (none), "FORWARD_LM" (a bigram model) and "BACKWARD_LM" (a trigram model) estimated
// from the answer sentences by tools/trvd_testkit over a working copy of the staged dictionary,
// then the paper text and the MD5 digest of everything before it (the form the text module reads
// with its digest check on).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/decode/submods/testutil/staged_decoder.h"
#include "engine/framework/cipher.h"
#include "tools/trvd_testkit/trvd_testkit.h"

namespace trc_test {

// An ARPA text without its trigrams: the bigram model of the same n-grams.
inline std::string bigram_of(const std::string& arpa) {
  std::string out;
  bool skip = false;
  for (std::size_t at = 0; at < arpa.size();) {
    std::size_t end = arpa.find('\n', at);
    if (end == std::string::npos) end = arpa.size();
    const std::string line = arpa.substr(at, end - at);
    at = end + 1;
    if (line.rfind("ngram 3=", 0) == 0) continue;
    if (line == "\\3-grams:") skip = true;
    if (line == "\\end\\") skip = false;
    if (!skip) out += line + "\n";
  }
  return out;
}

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

// The binary paper of text whose models are estimated from sentences (words in lower case).
inline std::string compiled_paper(staged_decoder& res, const std::string& text,
                                  const std::vector<std::vector<std::string>>& sentences) {
  std::vector<std::vector<std::string>> forward, backward;
  for (const auto& s : sentences) {
    forward.push_back(trvd_testkit::wrap(s, false));
    backward.push_back(trvd_testkit::wrap(s, true));
  }
  const std::vector<char> f = model_image(res, bigram_of(trvd_testkit::arpa_from_sentences(forward)));
  const std::vector<char> b = model_image(res, trvd_testkit::arpa_from_sentences(backward));
  if (f.empty() || b.empty()) return {};
  const std::vector<std::pair<const char*, const std::vector<char>*>> blocks = {
      {"NEW_WORDS", nullptr}, {"FORWARD_LM", &f}, {"BACKWARD_LM", &b}};
  std::string paper(208 + 72 * blocks.size(), '\0');
  auto put = [&](std::size_t at, std::int32_t v) { std::memcpy(paper.data() + at, &v, 4); };
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::size_t e = 208 + 72 * i;
    std::memcpy(paper.data() + e, blocks[i].first, std::strlen(blocks[i].first) + 1);
    put(e + 64, static_cast<std::int32_t>(paper.size()));
    put(e + 68, blocks[i].second ? static_cast<std::int32_t>(blocks[i].second->size()) : 0);
    if (blocks[i].second) paper.append(blocks[i].second->begin(), blocks[i].second->end());
  }
  put(200, static_cast<std::int32_t>(paper.size()));
  put(204, static_cast<std::int32_t>(blocks.size()));
  paper += text;
  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, paper.data(), paper.size());
  md5_final(&md5);
  return paper + md5_digest(&md5);
}

}  // namespace trc_test
