/*
 * Builds a small catalogue of one unit and one set whose questions come from a list of sentences.
 */
#include "tools/fakeservice/demo_ccpaper.h"

namespace fake {

CcPaperCatalogue DemoCcPaperCatalogue() {
  CcPaperCatalogue c;
  c.units = {{801, "Unit 1 My School", "八年级"}};
  // Not practised yet: no scores.
  CcSetFixture set{"cc-8011", "Unit 1 句子朗读", 1, 801, "3", "朗读", {}, {}};
  const char* const sentences[] = {"Our classroom is big and bright.", "There are forty desks in it.",
                                   "We read English every morning."};
  int n = 0;
  for (const char* sentence : sentences) {
    ++n;
    CcQuestionFixture q;
    // Questions get 80111 to 80113 and parts 80121 to 80123; the ranges stay apart for up to ten
    // sentences.
    q.id = 80110 + n;
    q.partId = 80120 + n;
    q.description = "Read the sentence aloud.";
    q.content = sentence;
    q.standardAnswer = sentence;
    set.questions.push_back(q);
  }
  c.sets.push_back(set);
  return c;
}

}  // namespace fake
