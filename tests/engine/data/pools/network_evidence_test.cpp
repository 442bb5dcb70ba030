// The speech network's note on a recognised paper's root: present or not, the words heard, and
// which model an answer is scored with.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "engine/data/pools/network_evidence.h"

namespace {

namespace x = XERCES_CPP_NAMESPACE;

TEST(NetworkEvidence, TheNoteTellsNoNetworkFromANetworkThatHeardNothing) {
  x::XMLPlatformUtils::Initialize();
  x::DOMDocument* doc = x::DOMImplementationRegistry::getDOMImplementation(u"Core")->createDocument(nullptr, u"root", nullptr);
  DOMElement* root = doc->getDocumentElement();
  heap_mgr heap;
  EXPECT_FALSE(netev::read_answer_evidence(nullptr).present);
  // A root without the note must not count as silence: nothing_heard() needs the note to be
  // present as well as a count of zero.
  const netev::answer_evidence none = netev::read_answer_evidence(root);
  EXPECT_FALSE(none.present);
  EXPECT_FALSE(none.nothing_heard()) << "no network is no verdict on the answer";
  // Zero and three words both make the note present, and only zero means nothing was heard. The
  // second pass stores under the same name and so replaces the first count.
  for (const std::int32_t heard : {0, 3}) {
    ASSERT_EQ(put_private_value(&heap, root, netev::k_heard_words_attr, heard, 0x101), 0);
    const netev::answer_evidence ev = netev::read_answer_evidence(root);
    EXPECT_TRUE(ev.present);
    EXPECT_EQ(ev.heard_words, heard);
    EXPECT_EQ(ev.nothing_heard(), heard == 0);
  }
  // The caller owns the document. It goes before heap, whose pools hold the values its root refers
  // to.
  doc->release();
}

TEST(NetworkEvidence, AnAnswerWithoutTheNetworkTakesTheModelFittedBeforeIt) {
  const std::set<std::string> package = {"score_lr", "score_lr_no_network", "rej_svm_2"};
  const auto has = [&](const std::string& n) { return package.count(n) > 0; };
  netev::answer_evidence with;
  with.present = true;
  with.heard_words = 4;
  const netev::answer_evidence without;
  const struct {
    const char* name;
    // Refers to the locals above, which outlive the table.
    const netev::answer_evidence& ev;
    const char* used;
  } cases[] = {
      {"score_lr", with, "score_lr"},
      {"score_lr", without, "score_lr_no_network"},
      {"rej_svm_2", without, "rej_svm_2"},  // no model fitted before the network: the one for both paths
      {"", without, ""},
  };
  // Without the note, "score_lr" becomes "score_lr_no_network" because the package has that name.
  // "rej_svm_2" has no such partner and stays as it is, as does an empty name.
  for (const auto& c : cases) EXPECT_EQ(netev::network_model_name(c.name, c.ev, has), c.used) << c.name;
}

}  // namespace
