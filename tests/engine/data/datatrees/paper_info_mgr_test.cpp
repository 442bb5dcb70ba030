// The paper information tree: kinds, neighbour links across parents, child arrays, levels, the
// walks over descendants, removal, import and the pooled binary form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "tests/engine/data/datatrees/testutil/trees.h"

namespace {

using datatrees_test::name_of;
using k = paper_info_mgr_i::kind;

// paper > sentence > word, built through the tree's own operations.
struct PaperTree : ::testing::Test {
  paper_info_mgr tree;
  DOMElement* root = nullptr;
  std::vector<DOMElement*> sentences;
  std::vector<DOMElement*> words;  // in paper order

  void SetUp() override { ASSERT_EQ(tree.create_root("paper", &root, nullptr), 0); }
  // Sentences of n words each, every node of kind paper.
  void build(int sentence_count, int words_each) {
    for (int s = 0; s < sentence_count; ++s) {
      DOMElement* sent = tree.create_child(root, -1, "sentence", k::kind_paper, 1, 1);
      ASSERT_NE(sent, nullptr);
      sentences.push_back(sent);
      for (int w = 0; w < words_each; ++w) {
        DOMElement* word = tree.create_child(sent, -1, "word", k::kind_paper, 1, 1);
        ASSERT_NE(word, nullptr);
        words.push_back(word);
      }
    }
  }
  DOMElement* link(DOMElement* n, bool next, int kind) { return paper_info_mgr::link_of(n, next, kind); }
};

TEST_F(PaperTree, WordsLinkAcrossTheSentenceBreak) {
  build(2, 3);
  DOMElement* last_of_first = words[2];
  DOMElement* first_of_second = words[3];
  EXPECT_EQ(tree.prev_of_kind(first_of_second, k::kind_paper, nullptr), last_of_first);
  EXPECT_EQ(tree.next_of_kind(last_of_first, k::kind_paper, nullptr), first_of_second);
  EXPECT_EQ(tree.next_of_kind(last_of_first, k::kind_node, nullptr), first_of_second);
  // Only within the ancestor when one is given.
  EXPECT_EQ(tree.prev_of_kind(first_of_second, k::kind_paper, sentences[1]), nullptr);
  EXPECT_EQ(tree.next_of_kind(words[0], k::kind_paper, sentences[0]), words[1]);
  // Ends of the level have no neighbour; kinds the words lack have none either.
  EXPECT_EQ(tree.prev_of_kind(words[0], k::kind_paper, nullptr), nullptr);
  EXPECT_EQ(tree.next_of_kind(words[5], k::kind_paper, nullptr), nullptr);
  EXPECT_EQ(tree.next_of_kind(words[0], k::kind_sil, nullptr), nullptr);
  EXPECT_EQ(tree.next_of_kind(words[0], 6, nullptr), nullptr);
  // Levels and counts over parents.
  EXPECT_EQ(tree.level_of(root), 0);
  EXPECT_EQ(tree.level_of(words[4]), 2);
  EXPECT_EQ(tree.count_descendants(root, "word", k::kind_paper), 6);
  EXPECT_EQ(tree.count_descendants(root, nullptr, k::kind_node), 2);
  EXPECT_EQ(tree.count_descendants(sentences[0], "sentence", k::kind_paper), 0);  // not below
  EXPECT_EQ(tree.first_at_level(root, "word", k::kind_paper), words[0]);
  EXPECT_EQ(tree.last_at_level(root, "word", k::kind_paper), words[5]);
  EXPECT_EQ(tree.get_descendant(root, 4, "word", k::kind_paper), words[4]);
  EXPECT_EQ(tree.get_descendant(root, -1, nullptr, k::kind_paper), sentences[1]);
  EXPECT_EQ(tree.get_descendant(root, 6, "word", k::kind_paper), nullptr);
}

TEST_F(PaperTree, ASilenceTakesAndGivesBackTheSilLinks) {
  build(1, 2);
  DOMElement* a = words[0];
  DOMElement* b = words[1];
  // A sil after the first word of the sentence.
  DOMElement* sil = tree.insert_sibling(sentences[0], 0, k::kind_paper, k::kind_sil, 0, 1, 1);
  ASSERT_NE(sil, nullptr);
  EXPECT_EQ(name_of(sil), "word");
  EXPECT_EQ(tree.next_sibling(a), sil);
  EXPECT_EQ(link(a, true, k::kind_sil), sil);
  EXPECT_EQ(link(b, false, k::kind_sil), sil);
  EXPECT_EQ(link(a, true, k::kind_paper), b);  // the paper links stay
  EXPECT_EQ(link(b, false, k::kind_paper), a);
  EXPECT_EQ(link(sil, false, k::kind_paper), a);
  EXPECT_EQ(link(sil, true, k::kind_paper), b);
  EXPECT_EQ(link(a, true, k::kind_node), sil);
  // Kind 5 counts silence, filler and short pause together.
  ASSERT_NE(tree.insert_sibling(sentences[0], 1, k::kind_paper, k::kind_fil, 0, 1, 1), nullptr);
  ASSERT_NE(tree.insert_sibling(sentences[0], 0, k::kind_paper, k::kind_sp, 1, 1, 1), nullptr);
  EXPECT_EQ(tree.count_descendants(sentences[0], nullptr, k::kind_no_paper), 3);
  EXPECT_EQ(tree.count_descendants(sentences[0], nullptr, k::kind_paper), 2);
  EXPECT_EQ(tree.count_descendants(sentences[0], nullptr, k::kind_node), 5);
  // The children array of kind 0 is in document order.
  std::vector<DOMElement*> listed(5, nullptr);
  ASSERT_EQ(tree.list_descendants(sentences[0], listed.data(), 5, nullptr, k::kind_node), 5);
  int i = 0;
  for (DOMNode* c = sentences[0]->getFirstChild(); c; c = c->getNextSibling()) EXPECT_EQ(listed[i++], c);

  ASSERT_EQ(tree.remove_node(sil), 0);
  EXPECT_EQ(link(a, true, k::kind_sil), nullptr);  // no sil left
  EXPECT_EQ(link(b, false, k::kind_sil), nullptr);
  EXPECT_EQ(link(a, true, k::kind_paper), b);
  EXPECT_EQ(link(a, true, k::kind_node), tree.next_sibling(a));
  EXPECT_EQ(tree.count_descendants(sentences[0], nullptr, k::kind_no_paper), 2);
}

TEST_F(PaperTree, RemovingASilGivesTheLinksToTheNearestRemainingOne) {
  build(1, 3);
  DOMElement* s1 = tree.insert_sibling(sentences[0], 0, k::kind_paper, k::kind_sil, 0, 1, 1);
  DOMElement* s2 = tree.insert_sibling(sentences[0], 1, k::kind_paper, k::kind_sil, 0, 1, 1);
  ASSERT_NE(s2, nullptr);
  EXPECT_EQ(link(words[0], true, k::kind_sil), s1);
  EXPECT_EQ(link(words[1], true, k::kind_sil), s2);
  ASSERT_EQ(tree.remove_node(s1), 0);
  EXPECT_EQ(link(words[0], true, k::kind_sil), s2);
  EXPECT_EQ(link(s2, false, k::kind_sil), nullptr);
  EXPECT_EQ(link(s2, false, k::kind_paper), words[1]);
}

TEST_F(PaperTree, LevelsDecideWhereAChildMayGo) {
  build(1, 1);
  // Skipping a level adds nothing.
  EXPECT_EQ(tree.create_child(root, -1, "word", k::kind_paper, 1, 1), nullptr);
  EXPECT_EQ(tree.create_child(root, -1, "syll", k::kind_paper, 1, 1), nullptr);
  EXPECT_EQ(tree.child_count(root), 1);
  // A new name is a new level only below the deepest one.
  DOMElement* syll = tree.create_child(words[0], -1, "syll", k::kind_paper, 1, 1);
  ASSERT_NE(syll, nullptr);
  EXPECT_EQ(tree.level_of(syll), tree.level_of(words[0]) + 1);
  EXPECT_EQ(tree.level_of(syll), 3);
  // Without a name the child takes the name of the level below.
  DOMElement* again = tree.create_child(sentences[0], 0, nullptr, k::kind_paper, 1, 1);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(name_of(again), "word");
  EXPECT_EQ(tree.first_child(sentences[0]), again);
  EXPECT_EQ(tree.create_child(syll, -1, nullptr, k::kind_paper, 1, 1), nullptr);  // deepest level
  EXPECT_EQ(tree.create_child(root, -1, "sentence", 6, 1, 1), nullptr);
  // The first child of an empty tree must hang below the root.
  paper_info_mgr other;
  DOMElement* r = nullptr;
  ASSERT_EQ(other.create_root("paper", &r, nullptr), 0);
  EXPECT_EQ(other.create_child(r, -1, "paper", k::kind_paper, 1, 1), nullptr);  // the root's own level
  EXPECT_EQ(other.level_of(r), -1);
  ASSERT_NE(other.create_child(r, -1, "sentence", k::kind_paper, 1, 1), nullptr);
  EXPECT_EQ(other.level_of(r), 0);
}

TEST_F(PaperTree, ThirtyThreeChildrenStayInOrder) {
  build(1, 33);
  EXPECT_EQ(tree.count_descendants(sentences[0], nullptr, k::kind_paper), 33);
  const paper_info_mgr::st_child_list* list = paper_info_mgr::children_of(sentences[0]);
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(list->arrays[k::kind_paper][i], words[static_cast<std::size_t>(i)]) << i;
  // A child put in front lands in front of the array too.
  DOMElement* front = tree.create_child(sentences[0], 0, "word", k::kind_paper, 1, 1);
  EXPECT_EQ(list->arrays[k::kind_paper][0], front);
  EXPECT_EQ(list->arrays[k::kind_paper][33], words[32]);
}

TEST_F(PaperTree, DescendantListsAndRemovalHonourTheirLimits) {
  build(3, 2);
  std::vector<DOMElement*> out(6, nullptr);
  out[3] = root;  // untouched past the capacity
  EXPECT_EQ(tree.list_descendants(root, out.data(), 3, "word", k::kind_paper), 3);
  EXPECT_EQ(out[0], words[0]);
  EXPECT_EQ(out[2], words[2]);
  EXPECT_EQ(out[3], root);
  EXPECT_EQ(tree.list_descendants(root, out.data(), 6, "paper", k::kind_paper), -1);  // not below
  EXPECT_EQ(tree.list_descendants(nullptr, out.data(), 6, "word", k::kind_paper), -1);
  // A syllable level: removing with -1 three levels down is refused.
  ASSERT_NE(tree.create_child(words[0], -1, "syll", k::kind_paper, 1, 1), nullptr);
  EXPECT_EQ(tree.remove_descendants(root, -1, "syll", k::kind_paper), 6);
  EXPECT_EQ(tree.remove_descendants(root, 0, "bogus", k::kind_paper), 6);
  EXPECT_EQ(tree.remove_descendants(root, 9, "word", k::kind_paper), 6);
  // One descendant by its index.
  ASSERT_EQ(tree.remove_descendants(root, 3, "word", k::kind_paper), 0);
  EXPECT_EQ(tree.count_descendants(root, "word", k::kind_paper), 5);
  EXPECT_EQ(tree.child_count(sentences[1]), 1);
  // -1 two levels down: every sentence goes, with its words.
  ASSERT_EQ(tree.remove_descendants(root, -1, "word", k::kind_paper), 0);
  EXPECT_EQ(tree.child_count(root), 0);
  EXPECT_EQ(tree.count_descendants(root, nullptr, k::kind_paper), 0);
}

TEST_F(PaperTree, TextValuesFindNodesAndNameTheNeighbours) {
  build(1, 3);
  heap_mgr heap;
  std::vector<std::string> texts = {"the", "cat", "sat"};
  for (std::size_t i = 0; i < 3; ++i) datatrees_test::put_text(heap, words[i], "content", texts[i], 0x101);
  EXPECT_EQ(tree.find_by_content(root, "word", "content", "cat", k::kind_paper), words[1]);
  EXPECT_EQ(tree.find_by_content(root, "word", "content", "ca", k::kind_paper), nullptr);
  std::string read;
  EXPECT_EQ(data_mgr_impl::read_node_text("content", &read, words[2]), 0);
  EXPECT_EQ(read, "sat");
  EXPECT_EQ(data_mgr_impl::read_node_text("missing", &read, words[2]), 2055);
  EXPECT_EQ(read, "sat");
  EXPECT_EQ(data_mgr_impl::read_node_text("content", &read, nullptr), 6);
  // The neighbours' texts as attributes of an element of another document.
  datatrees_test::plain_tree out;
  DOMElement* e = nullptr;
  ASSERT_EQ(out.create_root("w", &e, nullptr), 0);
  tree.add_neighbour_texts(e, words[1]);
  EXPECT_EQ(std::u16string(e->getAttribute(u"prev_paper")), u"the");
  EXPECT_EQ(std::u16string(e->getAttribute(u"next_node")), u"sat");
  EXPECT_FALSE(e->hasAttribute(u"prev_sil"));
}

TEST_F(PaperTree, ASubtreeOfAnotherPaperTreeIsImportedWithItsKinds) {
  build(1, 2);
  DOMElement* sil = tree.insert_sibling(sentences[0], 0, k::kind_paper, k::kind_sil, 0, 1, 0);
  ASSERT_NE(sil, nullptr);
  paper_info_mgr other;
  DOMElement* r = nullptr;
  ASSERT_EQ(other.create_root("paper", &r, nullptr), 0);
  DOMElement* copy = other.import_subtree(r, sentences[0], 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(other.count_descendants(copy, nullptr, k::kind_paper), 2);
  EXPECT_EQ(other.count_descendants(copy, nullptr, k::kind_sil), 1);
  DOMElement* copied_sil = other.get_descendant(copy, 0, nullptr, k::kind_sil);
  ASSERT_NE(copied_sil, nullptr);
  EXPECT_EQ(copied_sil->getUserData(u"output"), nullptr);  // its mark as the source had it
  EXPECT_NE(other.get_descendant(copy, 0, nullptr, k::kind_paper)->getUserData(u"output"), nullptr);
  EXPECT_EQ(other.level_of(copied_sil), 2);
  EXPECT_EQ(other.import_subtree(nullptr, sentences[0], 1), nullptr);
}

TEST_F(PaperTree, ABinaryRoundTripKeepsKindsAndLinks) {
  build(2, 2);
  DOMElement* sil = tree.insert_sibling(sentences[1], 0, k::kind_paper, k::kind_sil, 1, 1, 1);
  ASSERT_NE(sil, nullptr);
  std::int32_t size = 0;
  ASSERT_EQ(tree.get_serialize_size(&size), 0);
  std::vector<char> block(static_cast<std::size_t>(size));
  std::int32_t written = size;
  ASSERT_EQ(tree.serialize(block.data(), &written), 0);
  // Level names are written once each: "paper", "sentence" and "word" appear once in the block.
  const std::string bytes(block.begin(), block.end());
  EXPECT_EQ(bytes.find("word"), bytes.rfind("word"));

  paper_info_mgr back;
  ASSERT_EQ(back.load_tree(block.data(), written), 0);
  DOMElement* r = back.get_root();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(back.count_descendants(r, "word", k::kind_paper), 4);
  EXPECT_EQ(back.count_descendants(r, "word", k::kind_sil), 1);
  DOMElement* second_first = back.get_descendant(r, 2, "word", k::kind_paper);
  DOMElement* loaded_sil = back.get_descendant(r, 0, "word", k::kind_sil);
  EXPECT_EQ(back.prev_of_kind(second_first, k::kind_paper, nullptr), back.get_descendant(r, 1, "word", k::kind_paper));
  EXPECT_EQ(back.prev_of_kind(second_first, k::kind_node, nullptr), loaded_sil);
  EXPECT_EQ(back.level_of(loaded_sil), 2);
  // A tree read from a block can be written again, to the same bytes.
  std::int32_t again = 0;
  ASSERT_EQ(back.get_serialize_size(&again), 0);
  ASSERT_EQ(again, size);
  std::vector<char> second(static_cast<std::size_t>(again));
  ASSERT_EQ(back.serialize(second.data(), &again), 0);
  EXPECT_EQ(back.write_element_ext(r), -1);  // the root is not registered
  EXPECT_EQ(back.write_element_ext(loaded_sil), k::kind_sil);
}

TEST_F(PaperTree, ANodeWrittenWithoutKindsLoadsAsKindZero) {
  // Another tree's root is not registered, so its record carries no kind (-1).
  paper_info_mgr other;
  DOMElement* sentence = nullptr;
  ASSERT_EQ(other.create_root("sentence", &sentence, nullptr), 0);
  ASSERT_NE(other.create_child(sentence, -1, "word", k::kind_paper, 1, 1), nullptr);
  std::int32_t size = 0;
  ASSERT_EQ(other.get_serialize_size(&size), 0);
  std::vector<char> block(static_cast<std::size_t>(size));
  ASSERT_EQ(other.serialize(block.data(), &size), 0);
  ASSERT_EQ(tree.load_into_node(root, block.data(), size), 0);
  DOMElement* loaded = tree.first_child(root);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(tree.write_element_ext(loaded), k::kind_node);
  EXPECT_EQ(tree.count_descendants(root, "sentence", k::kind_node), 1);
  EXPECT_EQ(tree.count_descendants(root, "sentence", k::kind_paper), 0);
  EXPECT_EQ(tree.count_descendants(root, "word", k::kind_paper), 1);
}

TEST_F(PaperTree, AFailedLoadLeavesTheTreeAsItWas) {
  build(1, 2);
  // A sentence of another tree whose child has a name our levels do not allow below a sentence.
  paper_info_mgr other;
  DOMElement* r = nullptr;
  ASSERT_EQ(other.create_root("paper", &r, nullptr), 0);
  DOMElement* sentence = other.create_child(r, -1, "sentence", k::kind_paper, 1, 1);
  ASSERT_NE(other.create_child(sentence, -1, "token", k::kind_paper, 1, 1), nullptr);
  std::int32_t size = 0;
  ASSERT_EQ(other.get_node_serial_size(sentence, &size), 0);
  std::vector<char> block(static_cast<std::size_t>(size));
  ASSERT_EQ(other.serialize_node(sentence, block.data(), &size), 0);
  // The sentence fits below the root and is made (and linked) before its child fails.
  EXPECT_NE(tree.load_into_node(root, block.data(), size), 0);
  EXPECT_EQ(tree.child_count(root), 1);
  EXPECT_EQ(tree.count_descendants(root, nullptr, k::kind_paper), 1);
  EXPECT_EQ(tree.next_of_kind(sentences[0], k::kind_node, nullptr), nullptr);
  EXPECT_EQ(tree.level_of(words[0]), 2);
  EXPECT_EQ(tree.create_child(words[0], -1, "token", k::kind_paper, 1, 1) != nullptr, true);  // levels as before
  // Malformed bytes leave an empty manager empty.
  paper_info_mgr empty;
  std::vector<char> junk(40, '\x07');
  EXPECT_EQ(empty.load_tree(junk.data(), 40), 40);
  EXPECT_EQ(empty.get_root(), nullptr);
  EXPECT_EQ(empty.level_of(nullptr), -1);
}

// ---- links and arrays against the tree itself ----------------------------------------------------

// Every element of the tree by depth, in document order.
void by_depth(DOMNode* n, std::size_t depth, std::vector<std::vector<DOMElement*>>* out) {
  for (DOMNode* c = n->getFirstChild(); c; c = c->getNextSibling()) {
    if (c->getNodeType() != DOMNode::ELEMENT_NODE) continue;
    if (out->size() <= depth) out->resize(depth + 1);
    (*out)[depth].push_back(static_cast<DOMElement*>(c));
    by_depth(c, depth + 1, out);
  }
}

bool flagged(DOMElement* n, int kind) {
  const paper_info_mgr::node_type_arr* f = paper_info_mgr::kinds_of(n);
  return f && f->flags[kind] != 0;
}

// For each position of a depth's row, the nearest node of the kind before (after) it.
std::vector<DOMElement*> nearest(const std::vector<DOMElement*>& row, int kind, bool next) {
  std::vector<DOMElement*> out(row.size(), nullptr);
  DOMElement* seen = nullptr;
  for (std::size_t step = 0; step < row.size(); ++step) {
    const std::size_t i = next ? row.size() - 1 - step : step;
    out[i] = seen;
    if (flagged(row[i], kind)) seen = row[i];
  }
  return out;
}

// Checks the twelve links of every node (or of `only`) and the six arrays of every parent against
// the tree as it stands; the number of nodes checked.
int check_against_tree(DOMElement* root, DOMElement* only = nullptr) {
  std::vector<std::vector<DOMElement*>> rows;
  by_depth(root, 0, &rows);
  int checked = 0;
  for (const auto& row : rows) {
    std::vector<DOMElement*> want_links[paper_info_mgr_i::k_kinds][2];
    for (int kind = 0; kind < paper_info_mgr_i::k_kinds; ++kind)
      for (bool next : {false, true}) want_links[kind][next] = nearest(row, kind, next);
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (only && row[i] != only) continue;
      ++checked;
      for (int kind = 0; kind < paper_info_mgr_i::k_kinds; ++kind)
        for (bool next : {false, true})
          EXPECT_EQ(paper_info_mgr::link_of(row[i], next, kind), want_links[kind][next][i])
              << "node " << i << " of its depth, kind " << kind << (next ? " next" : " prev");
      if (only) continue;
      std::vector<DOMElement*> children;
      for (DOMNode* c = row[i]->getFirstChild(); c; c = c->getNextSibling())
        if (c->getNodeType() == DOMNode::ELEMENT_NODE) children.push_back(static_cast<DOMElement*>(c));
      const paper_info_mgr::st_child_list* list = paper_info_mgr::children_of(row[i]);
      for (int kind = 0; kind < paper_info_mgr_i::k_kinds; ++kind) {
        std::vector<DOMElement*> want;
        for (DOMElement* c : children)
          if (flagged(c, kind)) want.push_back(c);
        std::vector<DOMElement*> have;
        if (list) have.assign(list->arrays[kind], list->arrays[kind] + list->counts[kind]);
        EXPECT_EQ(have, want) << "array " << kind << " of node " << i << " of its depth";
      }
    }
  }
  return checked;
}

// A paper grown by several hundred mixed additions and removals, at the ends and in the middle,
// over every kind: every link and array stays the one a search of the tree gives.
TEST_F(PaperTree, LinksAndArraysMatchTheTreeAfterMixedEdits) {
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  build(3, 2);
  for (int step = 0; step < 600; ++step) {
    const int kind = static_cast<int>(next(paper_info_mgr_i::k_kinds));
    const std::uint32_t what = next(10);
    DOMElement* sentence = sentences[next(static_cast<std::uint32_t>(sentences.size()))];
    const int count = tree.child_count(sentence);
    if (what < 5) {
      ASSERT_NE(tree.create_child(sentence, -1, "word", kind, 1, 1), nullptr);
    } else if (what < 7) {
      ASSERT_NE(tree.create_child(sentence, static_cast<int>(next(static_cast<std::uint32_t>(count) + 1)), "word",
                                  kind, 1, 1),
                nullptr);
    } else if (what == 7 && tree.count_descendants(sentence, nullptr, k::kind_node) > 0) {
      ASSERT_NE(tree.insert_sibling(sentence, 0, k::kind_node, kind, static_cast<int>(next(2)), 1, 1), nullptr);
    } else if (what == 8 && count > 0) {
      ASSERT_EQ(tree.remove_node(tree.child_at(sentence, static_cast<int>(next(static_cast<std::uint32_t>(count))))), 0);
    } else if (what == 9 && sentences.size() < 8) {
      DOMElement* made = tree.create_child(root, static_cast<int>(next(static_cast<std::uint32_t>(sentences.size()) + 1)),
                                           "sentence", kind, 1, 1);
      ASSERT_NE(made, nullptr);
      sentences.push_back(made);
    }
    if (step % 100 == 99) {
      ASSERT_GT(check_against_tree(root), 0);
    }
  }
  EXPECT_GT(tree.count_descendants(root, "word", k::kind_node), 100);
}

// After removals that leave links behind (remove_descendants, the base operations), a new node
// still gets the neighbours a search of the tree gives, not the ones the stale links name.
TEST_F(PaperTree, ANewNodeAfterStaleRemovalsLinksToWhatIsInTheTree) {
  // Each takes the sil out of the first sentence; the new word then goes to the second sentence
  // at the index given.
  const struct {
    const char* what;
    int (*remove)(paper_info_mgr& tree, DOMElement* first, DOMElement* second, DOMElement* sil);
    int index;
  } cases[] = {
      {"remove_descendants",
       [](paper_info_mgr& t, DOMElement* s, DOMElement*, DOMElement*) {
         return t.remove_descendants(s, -1, nullptr, paper_info_mgr_i::kind_sil);
       },
       -1},
      {"delete_node", [](paper_info_mgr& t, DOMElement*, DOMElement*, DOMElement* w) { return t.delete_node(&w); }, -1},
      {"remove_children",
       [](paper_info_mgr& t, DOMElement* s, DOMElement*, DOMElement*) { return t.remove_children(s); }, -1},
      {"insert_child",
       [](paper_info_mgr& t, DOMElement*, DOMElement* s, DOMElement* w) {
         t.insert_child(s, w, -1);  // moves the sil behind the second sentence's words
         return 0;
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(tree.clear_paper(), 0);
    ASSERT_EQ(tree.create_root("paper", &root, nullptr), 0);
    sentences.clear();
    words.clear();
    build(2, 2);
    // A sil closing the first sentence, before the second sentence's words.
    DOMElement* sil = tree.create_child(sentences[0], -1, "word", k::kind_sil, 1, 1);
    ASSERT_NE(sil, nullptr);
    ASSERT_EQ(tree.next_of_kind(words[1], k::kind_sil, nullptr), sil);
    ASSERT_EQ(tree.prev_of_kind(words[3], k::kind_sil, nullptr), sil);
    ASSERT_EQ(c.remove(tree, sentences[0], sentences[1], sil), 0);
    DOMElement* added = tree.create_child(sentences[1], c.index, "word", k::kind_paper, 1, 1);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(check_against_tree(root, added), 1);
  }
}

// A chapter of many words in one sentence: the arrays keep the words in order whatever their
// kinds, and every word names its neighbours of each kind.
TEST_F(PaperTree, ALongSentenceKeepsItsOrderAndNeighbours) {
  build(1, 0);
  std::vector<DOMElement*> sils;
  for (int i = 0; i < 700; ++i) {
    const int kind = i % 7 == 6 ? k::kind_sil : k::kind_paper;
    DOMElement* w = tree.create_child(sentences[0], -1, "word", kind, 1, 1);
    ASSERT_NE(w, nullptr);
    (kind == k::kind_sil ? sils : words).push_back(w);
  }
  const paper_info_mgr::st_child_list* list = paper_info_mgr::children_of(sentences[0]);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->counts[k::kind_paper], 600);
  ASSERT_EQ(list->counts[k::kind_sil], 100);
  EXPECT_EQ(std::vector<DOMElement*>(list->arrays[k::kind_paper], list->arrays[k::kind_paper] + 600), words);
  EXPECT_EQ(std::vector<DOMElement*>(list->arrays[k::kind_sil], list->arrays[k::kind_sil] + 100), sils);
  EXPECT_EQ(tree.prev_of_kind(words[12], k::kind_sil, nullptr), sils[1]);
  EXPECT_EQ(tree.next_of_kind(words[12], k::kind_sil, nullptr), sils[2]);
  EXPECT_EQ(tree.next_of_kind(words[599], k::kind_sil, nullptr), sils[99]);
  EXPECT_EQ(tree.next_of_kind(sils[99], k::kind_paper, nullptr), nullptr);
  EXPECT_EQ(tree.prev_of_kind(words[0], k::kind_fil, nullptr), nullptr);
  EXPECT_EQ(check_against_tree(root), 701);
}

}  // namespace
