#pragma once
// Tests only: one free answer scored on the home's topic chain as the exception-check fits read
// it: its rejection features by name, the exception the interface answered ("exception") and,
// when the speech network heard the answer, the words it heard ("ctc_heard_words").
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/api/testutil/rec_paper.h"
#include "engine/control/named/named_data.h"
#include "engine/data/pools/network_evidence.h"
#include "engine/data/score_list.h"
#include "tools/scorefit/testutil/road.h"

namespace scorefit_road {

// The shipped topic unit as the exception-check fits stage their own checks on it: its chain
// without the exception checks, its exception sections left out (the fits append theirs), its
// rejection list empty. The text of a unit without them comes back as it was.
inline std::string topic_unit_without_checks(std::string text) {
  const std::string with = "\nvalue = textproc|speechproc|decinvoke|featextract|exceptcheck|scorecalc|outputctl\n";
  if (const std::size_t at = text.find(with); at != std::string::npos)
    text.replace(at, with.size(), "\nvalue = textproc|speechproc|decinvoke|featextract|scorecalc|outputctl\n");
  // Each "[module\exceptcheck..." section up to the next section (its comment lines go with it).
  for (std::size_t at; (at = text.find("\n[module\\exceptcheck")) != std::string::npos;) {
    std::size_t end = text.find("\n[", at + 1);
    if (end == std::string::npos) end = text.size();
    text.erase(at, end - at);
  }
  if (const std::size_t rej = text.find("\nrej_eftr_list ="); rej != std::string::npos)
    text.replace(rej + 1, text.find('\n', rej + 1) - rej - 1, "rej_eftr_list =");
  return text;
}

// False (a test failure recorded) when the evaluation did not end.
inline bool topic_answer(const pexapi_test::pexapi_lib& pxe, const std::string& paper, const std::string& wav,
                         std::map<std::string, double>* rej) {
  HPXEINST h = score_item(pxe, "topic", paper, wav);
  EXPECT_NE(h, 0u) << wav;
  if (!h) return false;
  rej->clear();
  if (paper_info_mgr_i* rec = pexapi_test::rec_paper_of(h)) {
    eftr::score_list* l = nullptr;
    get_private_attr_data("rej_eftr", rec->get_root(), &l);
    if (l)
      for (const auto& [name, sc] : *l) (*rej)[name] = sc.score;
    if (const netev::answer_evidence ev = netev::read_answer_evidence(rec->get_root()); ev.present)
      (*rej)[netev::k_heard_words_attr] = ev.heard_words;
  }
  PXE_SUB_LEVEL whole{-1, -1, -1, -1, -1};
  float total = 0;
  int pron = 0, begin = 0, end = 0, exception = -1;
  std::vector<char> name(3200, '\0');
  pxe.pxeGetResult(h, &whole, &total, &pron, &exception, name.data(), &begin, &end);
  pxe.pxeDestroyInstance(&h);
  (*rej)["exception"] = exception;
  return true;
}

}  // namespace scorefit_road
