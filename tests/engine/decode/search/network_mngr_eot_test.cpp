// The expected-text network manager: type-coded builds against the eotnet generators' own counts
// and the path checker, the label table and the node label records, the phone-parallel network
// with the error list, the phone chain, both syllable loops, the edge penalties, the complex
// phone network, and the conversion's handling of repeated arcs.
#include "engine/decode/search/network_mngr_eot.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/decode/search/build_complex_net.h"
#include "engine/decode/search/build_lattice_net.h"
#include "tests/engine/decode/search/testutil/net_fixture.h"
#include "tests/engine/decode/search/testutil/net_walk.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/lexical/list_res.h"
#include "tests/platform/win/testutil/scratch.h"

namespace network_mngr_eot_test {

// The manager's answer to a type code it has no build for, as with type 3 below.
constexpr int k_fail = static_cast<int>(0x80000000u);

// A paper whose words hold syllables of phones: {sentence {word {syllable {phones}}}}.
using syll_text = std::vector<std::string>;
using word_sylls = std::vector<syll_text>;
struct syll_paper {
  net_test::paper p;
  explicit syll_paper(const std::vector<std::vector<word_sylls>>& sentences) {
    DOMElement* part = p.part(p.node());
    for (const auto& s : sentences) {
      DOMElement* se = p.tree.create_child(part, -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
      for (const word_sylls& w : s) {
        DOMElement* we = p.tree.create_child(se, -1, "word", paper_info_mgr_i::kind_paper, 1, 1);
        // The words share the same content, so a network can tell them apart only by the phones
        // under their syllables and by the ids in the label records.
        put_private_attr_text(&p.heap, we, "content", "w");
        for (const syll_text& syl : w) {
          DOMElement* ye = p.tree.create_child(we, -1, "syll", paper_info_mgr_i::kind_paper, 1, 1);
          for (const std::string& ph : syl) {
            DOMElement* pe = p.tree.create_child(ye, -1, "phone", paper_info_mgr_i::kind_paper, 1, 1);
            put_private_attr_text(&p.heap, pe, "content", ph.c_str());
          }
        }
      }
    }
  }
};

// An error list written as text and loaded.
struct err_list {
  explicit err_list(const std::string& lines) {
    // The list goes through a real file because the loader takes a path. Each entry in lines has
    // to end with its own newline, since nothing is added after it.
    const std::string path = dir.path() + "/errors.txt";
    testutil::WriteText(path, "[head]\nname = err\n[data]\n" + lines);
    sres::sr_res_cfg cfg;
    cfg.set_file(path.c_str());
    cfg.set_mode(sres::res_mode_text);
    // The code is kept and not checked here, because a constructor cannot use the fatal gtest
    // assertions; a test can assert on rc itself.
    rc = res.load(&cfg);
  }
  // The list as the managers take it (the interface, passed as void*).
  sres::err_list_res_i* list() { return &res; }
  // Members are destroyed in reverse order, so with the folder declared first, the list is gone
  // before the folder is.
  testutil::ScratchDir dir{"/tmp/vek-eot-errlist-XXXXXX"};
  sres::err_list_res res;
  int rc = -1;
};

std::vector<std::string> inner_names(const net_head* h) {
  std::vector<std::string> out;
  // Start and end are left out by address, so a real node that happened to bear one of their names
  // would still be listed. The order is that of the block, and repeated names stay.
  for (int i = 0; i < h->node_count; ++i)
    if (&h->nodes[i] != h->start && &h->nodes[i] != h->end) out.push_back(h->nodes[i].name);
  return out;
}

// What the generator makes of the same label table: node count and distinct arcs.
std::pair<int, int> generator_counts(network_mngr_eot_impl& m, paper_info_mgr_i* paper, int type) {
  // Failures come back as negative first values, -1 for the label table and -2 with the
  // generator's own code, so the comparison with the real node count fails and shows which step
  // broke.
  if (m.build_label_head(paper, nullptr) != 0) return {-1, -1};
  // This is 8 MiB held as 1048576 words of 64 bits, which gives the generator memory aligned for
  // 8-byte values. The result lies in this block, so it has to be counted before the function
  // returns.
  std::vector<std::uint64_t> work((8u << 20) / 8, 0);
  const auto buf = eotnet::split_block(work.data(), work.size() * 8);
  const std::int16_t zeros[16] = {};
  const int rc = type == 4    ? eotnet::mono_net_build_lattice(buf, m.label_head(), zeros)
                 : type == 10 ? eotnet::mono_net_build_complex(buf, m.label_head(), zeros)
                              : eotnet::mono_net_build_alt_loop(buf, m.label_head(), zeros);
  if (rc != 0) return {-2, rc};
  const auto* h = static_cast<const eotnet::mono_net_head*>(buf.out);
  // The generator may list the same pair of nodes more than once. A set of index pairs counts each
  // pair once, which is the number the converted network must have.
  std::set<std::pair<int, int>> arcs;
  for (int i = 0; i < h->arcs->count; ++i) arcs.insert({h->arcs->first[i].from->index, h->arcs->first[i].to->index});
  return {h->layout->node_index, static_cast<int>(arcs.size())};
}

// Two sentences: the first has the units k-ae-t and s-ae-t, the second d-ao-g, each of one
// syllable. Units are numbered 0 to 2 and phones 0 to 8 across the whole paper, which the id
// checks below depend on.
const std::vector<std::vector<word_sylls>> k_text = {{{{"k", "ae", "t"}}, {{"s", "ae", "t"}}}, {{{"d", "ao", "g"}}}};

TEST(NetworkMngrEot, TypedBuildsMatchTheGenerators) {
  syll_paper paper(k_text);
  sres::hmm_res set;
  for (int type : {4, 10, 11, 12}) {
    SCOPED_TRACE(type);
    network_mngr_eot m;
    m.set_resources(&set, nullptr);
    ASSERT_EQ(m.build_network(type, &paper.p.tree, nullptr, nullptr), 0);
    const net_head* h = m.get_network();
    ASSERT_NE(h, nullptr);
    // The expected counts come from a second manager with the same model set, so filling its label
    // table cannot disturb the network held by m.
    network_mngr_eot_impl probe;
    probe.set_resources(&set, nullptr);
    const auto [nodes, arcs] = generator_counts(probe, &paper.p.tree, type);
    EXPECT_EQ(h->node_count, nodes);
    EXPECT_EQ(h->arc_count, arcs);
    EXPECT_EQ(h->inner_count, 9);  // the nine phones
    EXPECT_EQ(h->start->type, k_node_start);
    EXPECT_EQ(h->end->type, k_node_end);
    // The complex and alternatives-loop networks open and close with a "silv" pause.
    const std::string edge = type == 4 ? "" : "silv ";
    const std::string back = type == 4 ? "" : " silv";
    EXPECT_TRUE(net_test::accepts(h, edge + "k ae t s ae t d ao g" + back));
    // This text leaves out s ae t and adds a lone k after the last unit, a path that none of the
    // four networks may hold.
    EXPECT_FALSE(net_test::accepts(h, edge + "k ae t d ao g k" + back));
    EXPECT_EQ(m.impl().unit_count(), 3);
  }
  // Type 8: the phone chain, then the alternatives loop (no conversion: the chain stays).
  network_mngr_eot m;
  m.set_resources(&set, nullptr);
  ASSERT_EQ(m.build_network(8, &paper.p.tree, nullptr, nullptr), 0);
  EXPECT_EQ(inner_names(m.get_network()),
            (std::vector<std::string>{"sil", "k", "ae", "t", "s", "ae", "t", "d", "ao", "g", "sil"}));
  // Type 3 is no type of this manager.
  EXPECT_EQ(m.build_network(3, &paper.p.tree, nullptr, nullptr), k_fail);
}

TEST(NetworkMngrEot, ParametersReachTheGeneratorAndTheLabels) {
  syll_paper paper(k_text);
  sres::hmm_res set;
  network_mngr_eot m;
  m.set_resources(&set, nullptr);
  CBuildLatticeNet::TLatticeParam none;
  // With word jumps off and both sentence jump counts at 0, this build gives the baseline. Its arc
  // count is saved as a number because the next build replaces the network.
  none.word_jump = false;
  none.jump_prev_sent = none.jump_next_sent = 0;
  ASSERT_EQ(m.build_network(4, &paper.p.tree, &none, nullptr), 0);
  const int plain_arcs = m.get_network()->arc_count;
  CBuildLatticeNet::TLatticeParam lp;
  lp.word_jump = true;
  lp.jump_next_sent = lp.jump_prev_sent = 1;
  lp.norm_word_penalty = 12.5f;
  lp.late_phone_penalty = 40.0f;
  lp.late_phone_window = 1;  // the phones of the last unit
  ASSERT_EQ(m.build_network(4, &paper.p.tree, &lp, nullptr), 0);
  const net_head* h = m.get_network();
  EXPECT_GT(h->arc_count, plain_arcs);
  std::set<std::string> late, normal;
  for (int i = 0; i < h->node_count; ++i) {
    const net_node& n = h->nodes[i];
    const std::string name = n.name;
    if (n.type != k_node_hmm || !n.label_info || name == "sil" || name == "fil" || name == "silv" || name == "filv")
      continue;
    const level_entry* word = find_level_entry(n.label_info, "word");
    ASSERT_NE(word, nullptr) << n.name;
    (n.label_info->penalty == 40.0f ? late : normal).insert(std::string(n.name) + ":" + std::to_string(word->id));
    if (n.label_info->penalty != 40.0f) {
      EXPECT_EQ(n.label_info->penalty, 12.5f) << n.name;
    }
  }
  EXPECT_EQ(late, (std::set<std::string>{"d:2", "ao:2", "g:2"}));
  // The label records: "ae" of "sat" is phone 1 of unit 1 (position 1 in sentence 0).
  for (int i = 0; i < h->node_count; ++i) {
    const net_node& n = h->nodes[i];
    const level_entry* ph = n.label_info ? find_level_entry(n.label_info, "phone") : nullptr;
    // Phone ids run on across words: k, ae, t are 0 to 2 and s is 3, so id 4 is the second ae. One
    // phone follows it in its unit, no word follows in its sentence, and one sentence is left
    // after that.
    if (!ph || ph->id != 4) continue;
    EXPECT_STREQ(n.name, "ae");
    EXPECT_EQ(ph->index, 1);
    EXPECT_EQ(ph->remaining, 1);
    const level_entry* w = find_level_entry(n.label_info, "word");
    EXPECT_EQ(w->index, 1);
    EXPECT_EQ(w->id, 1);
    EXPECT_EQ(w->remaining, 0);
    const level_entry* s = find_level_entry(n.label_info, "sentence");
    EXPECT_EQ(s->id, 0);
    EXPECT_EQ(s->remaining, 1);
  }
}

TEST(NetworkMngrEot, ParallelPhonesWithTheErrorList) {
  // The first field is the phone and the rest are its alternatives. With th named again at the
  // end, the network has five inner nodes but four different names.
  err_list errors("th|t|s|f|th\n");
  ASSERT_EQ(errors.rc, 0);
  sres::hmm_res set;
  network_mngr_eot m;
  m.set_resources(&set, nullptr);
  TPathLabel th;
  th.reset();
  copy_field(th.label, "th");
  // These frames must reach each inner node, alternatives included, so that the parallel phones
  // all cover the same stretch of time.
  th.start = 12, th.end = 30;
  ASSERT_EQ(m.BuildParalPhoneNetwork(&th, errors.list()), 0);
  const net_head* h = m.get_network();
  ASSERT_NE(h, nullptr);
  std::vector<std::string> names = inner_names(h);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), (std::set<std::string>{"th", "t", "s", "f"}));
  EXPECT_EQ(names.size(), 5u);  // the list's own "th" is kept as an alternative too
  for (int i = 0; i < h->node_count; ++i) {
    const net_node& n = h->nodes[i];
    if (&n == h->start || &n == h->end) continue;
    EXPECT_EQ(n.begin_frame, 12) << n.name;
    EXPECT_EQ(n.end_frame, 30) << n.name;
  }
  for (const char* one : {"th", "t", "s", "f"}) EXPECT_TRUE(net_test::accepts(h, one)) << one;
  EXPECT_FALSE(net_test::accepts(h, "th t"));
  // A phone the list lacks: the phone alone (logged), not an error.
  copy_field(th.label, "dh");
  ASSERT_EQ(m.BuildParalPhoneNetwork(&th, errors.list()), 0);
  EXPECT_EQ(inner_names(m.get_network()), (std::vector<std::string>{"dh"}));
}

TEST(NetworkMngrEot, PhoneChainAndSyllableLoops) {
  syll_paper paper({{{{"k", "ae", "t"}}}});
  sres::hmm_res set;
  network_mngr_eot m;
  m.set_resources(&set, nullptr);
  // The chain takes no paper of its own: it is made from the label table in the manager, which
  // therefore has to be filled first.
  ASSERT_EQ(m.impl().build_label_head(&paper.p.tree, nullptr), 0);
  ASSERT_EQ(m.build_phone_chain(), 0);
  const net_head* chain = m.get_network();
  EXPECT_EQ(inner_names(chain), (std::vector<std::string>{"sil", "k", "ae", "t", "sil"}));
  // Seven nodes in a row, start, sil, k, ae, t, sil and end, are joined by six arcs. The path
  // check takes the phones without naming the silences.
  EXPECT_EQ(chain->arc_count, 6);
  EXPECT_TRUE(net_test::accepts(chain, "k ae t"));

  ASSERT_EQ(m.build_syllable_loop(), 0);
  const net_head* loop = m.get_network();
  std::set<std::string> initials, finals;
  // The first two places are not syllable parts, so the count starts at 2; the check of node_count
  // against 2 + I + F relies on this.
  for (int i = 2; i < loop->node_count; ++i) {
    const std::string name = loop->nodes[i].name;
    // Initials come first; the first final is "a".
    (finals.empty() && name != "a" ? initials : finals).insert(name);
  }
  const int I = static_cast<int>(initials.size()), F = static_cast<int>(finals.size());
  EXPECT_EQ(I, 27);
  EXPECT_EQ(loop->inner_count, I + F);
  EXPECT_EQ(loop->node_count, 2 + I + F);
  // 410 syllables less the two repeated pairs leave 408 arcs between initials and finals. A
  // further I + F arcs complete the loop, so with 27 initials the total is 435 + F.
  EXPECT_EQ(loop->arc_count, 410 - 2 + I + F);  // weng and yo repeat the pairs of wen and you
  EXPECT_TRUE(net_test::accepts(loop, "zh iii"));
  EXPECT_TRUE(net_test::accepts(loop, "_u uen"));
  EXPECT_FALSE(net_test::accepts(loop, "zh v"));

  // The node count is saved before the next build replaces the network that loop points to.
  const int loop_nodes = loop->node_count;
  ASSERT_EQ(m.build_syllable_loop_with_silence(), 0);
  const net_head* quiet = m.get_network();
  EXPECT_EQ(quiet->node_count, loop_nodes + 4);
  EXPECT_EQ(quiet->arc_count, 410 - 2 + I + F + 6);
  EXPECT_TRUE(net_test::accepts(quiet, "zh iii"));
  EXPECT_STREQ(quiet->nodes[4].name, "sil");
}

TEST(NetworkMngrEot, EdgePhonesArePenalised) {
  err_list errors("p|b|p\n");
  sres::hmm_res set;
  network_mngr_eot m;
  m.set_resources(&set, nullptr);
  TPathLabel b;
  b.reset();
  copy_field(b.label, "b");
  ASSERT_EQ(m.BuildParalPhoneNetwork(&b, errors.list()), 0);
  std::vector<TPathLabel> units(2);
  // The edges are compared by phone id, held in mark[1] as a single byte, and not by the label,
  // which is left unset here.
  units[0].mark[1] = static_cast<std::uint8_t>(set.GetPhoneId("b"));
  units[1].mark[1] = static_cast<std::uint8_t>(set.GetPhoneId("p"));
  // The first unit rules the arcs out of start and the last unit the arcs into end. For b then p,
  // start to b costs 0 and start to p 60, while p to end costs 0 and b to end 60. Null parameters
  // give the 60.
  EXPECT_EQ(m.penalise_edge_phones(nullptr, &units), 0);
  const net_head* h = m.get_network();
  for (net_arc* a = h->start->first_out; a; a = a->next_out)
    EXPECT_EQ(a->score, std::string(a->to->name) == "b" ? 0.0f : 60.0f) << a->to->name;
  for (net_arc* a = h->end->first_in; a; a = a->next_in)
    EXPECT_EQ(a->score, std::string(a->from->name) == "p" ? 0.0f : 60.0f) << a->from->name;
}

TEST(NetworkMngrEot, ComplexPhoneNetwork) {
  err_list errors("ae|eh|ah\n");
  sres::hmm_res set;
  network_mngr_eot m;
  m.set_resources(&set, nullptr);
  std::vector<TPathLabel> units(3);
  const char* labels[] = {"k", "ae", "t"};
  for (int i = 0; i < 3; ++i) copy_field(units[static_cast<std::size_t>(i)].label, labels[i]);
  CBuildErrorListNet::TErrorParam ep;
  // The fraction is there on purpose: the penalty is cut to a whole number on its way to the arc,
  // so 40.7 has to appear as exactly 40 in the scan below.
  ep.error_penalty = 40.7f;
  ASSERT_EQ(m.build_complex_phone_net(&ep, &units, errors.list()), 0);
  const net_head* h = m.get_network();
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(net_test::accepts(h, "k ae t"));
  EXPECT_TRUE(net_test::accepts(h, "k eh t"));
  // iy is not among the alternatives of ae, which are eh and ah. k and t have no line in the list
  // and so stand alone.
  EXPECT_FALSE(net_test::accepts(h, "k iy t"));
  bool error_arc = false;
  for (int i = 0; i < h->arc_count; ++i) error_arc |= h->arcs[i].score == 40.0f;
  EXPECT_TRUE(error_arc);
}

}  // namespace network_mngr_eot_test
