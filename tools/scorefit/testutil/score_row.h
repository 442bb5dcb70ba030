#pragma once
// Tests and measuring programs only: what the read-aloud chain left for one evaluated answer, read
// from the instance as the score fitter's tables keep it (scorefit::score_row): the recognised
// paper root's score and rejection features and sub-scores, its spoken words with their dp_message,
// total_score and own features, and the total and exception code of pxeGetResult.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/api/testutil/rec_paper.h"
#include "engine/control/inst/pexainst_i.h"
#include "engine/control/named/named_data.h"
#include "engine/control/pexactl/pexactlr_i.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/score_list.h"
#include "tools/scorefit/score.h"

namespace scorefit_road {

inline void read_score_row(const pexapi_test::pexapi_lib& pxe, HPXEINST h, scorefit::score_row* out) {
  using pexapi_test::rec_paper_of;
  if (paper_info_mgr_i* rec = rec_paper_of(h)) {
    DOMElement* root = rec->get_root();
    for (const char* list : {"score_eftr", "rej_eftr"}) {
      eftr::score_list* l = nullptr;
      get_private_attr_data(list, root, &l);
      if (!l) continue;
      const bool score = std::strcmp(list, "score_eftr") == 0;
      for (const auto& [name, s] : *l) {
        (score ? out->score_features : out->rej_features)[name] = s.score;
        if (score && !s.valid) out->invalid_score_feature = true;
      }
    }
    const char* const subs[4] = {"accuracy_score", "fluency_score", "integrity_score", "standard_score"};
    for (int k = 0; k < 4; ++k) get_private_value(subs[k], root, &out->sub[k]);
    const int n = rec->count_descendants(root, "word", 0);
    for (int k = 0; k < n; ++k) {
      DOMElement* w = rec->get_descendant(root, k, "word", 0);
      scorefit::score_row::word ow;
      if (!w || get_private_attr_text("content", w, &ow.content) != 0 || !scorefit::spoken_word(ow.content)) continue;
      get_private_value("dp_message", w, &ow.dp_message);
      get_private_value("total_score", w, &ow.total);
      eftr::score_list* l = nullptr;
      get_private_attr_data("score_eftr", w, &l);
      if (l)
        for (const auto& [name, sc] : *l) ow.features[name] = sc.score;
      out->words.push_back(ow);
    }
  }
  // The off-topic check's value on the item's result ("svm_res_1\t\nVALUE\t").
  {
    auto* ctl = static_cast<pexa::pexactlr_i*>(pexapi_test::ring_interface("pexactlr"));
    pexa::pexainst_i* inst = ctl ? ctl->get_inst(h) : nullptr;
    eva_data_mgr_i* data = inst ? inst->data_mgr() : nullptr;
    DOMElement* item = data ? data->current_item() : nullptr;
    std::string text;
    if (DOMElement* result = item ? data->find_by_path("NODE_RESULT", item) : nullptr)
      get_private_attr_text("svm_result_str", result, &text);
    const std::size_t nl = text.find('\n');
    if (text.rfind("svm_res_1", 0) == 0 && nl != std::string::npos) out->svm_value = std::strtod(text.c_str() + nl + 1, nullptr);
  }
  PXE_SUB_LEVEL whole{-1, -1, -1, -1, -1};
  int pron = 0, begin = 0, end = 0;
  std::vector<char> name(3200, '\0');
  pxe.pxeGetResult(h, &whole, &out->total, &pron, &out->exception, name.data(), &begin, &end);
}

}  // namespace scorefit_road
