/*
 * Turns a paper's text, or a list of phone labels, into a decoding network of HMM, null, start and
 * end nodes joined by scored arcs. A paper is first flattened into a label table in labels_mem_; a
 * generator from eotnet then lays out a compact net in temporary work memory, and get_tnetwork
 * copies that into the block the decoder uses. The phone chain and syllable nets are written
 * straight into the block, while the error-list net goes through its own compact form and
 * get_cpx_phone_tnetwork. Builds share the block, the label table and the penalty fields, and a
 * new block replaces the previous one. Resources have to be set before a build, and the penalise
 * calls work on a block that is already built. The manager class at the end forwards to the
 * implementation object.
 */
#include "engine/decode/search/network_mngr_eot.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <sstream>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/decode/search/build_complex_net.h"
#include "engine/decode/search/build_lattice_net.h"
#include "engine/decode/search/network_mngr_eot_syll.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/acoustic/hmm_set.h"
#include "engine/res/lexical/list_res.h"

namespace {

int eot_fail() { return scom::ret_code(scom::ec::fail); }
int eot_no_memory() { return scom::ret_code(scom::ec::out_of_memory); }

// A failed lookup gives an empty string, which equals none of the level names used here, so such a
// node counts towards no level.
std::string eot_node_name(paper_info_mgr_i* paper, DOMElement* node) {
  char name[64] = {};
  if (paper->get_node_name(node, name, sizeof name) != 0) return std::string();
  return name;
}

// The children of a node with that level name, in order.
std::vector<DOMElement*> eot_children(paper_info_mgr_i* paper, DOMElement* node, const char* level) {
  std::vector<DOMElement*> out;
  for (DOMElement* c = paper->first_child(node); c; c = paper->next_sibling(c))
    if (eot_node_name(paper, c) == level) out.push_back(c);
  return out;
}

// Every node of that level name below `node`, in document order.
void eot_find_all(paper_info_mgr_i* paper, DOMElement* node, const char* level, std::vector<DOMElement*>* out) {
  for (DOMElement* c = paper->first_child(node); c; c = paper->next_sibling(c)) {
    // A matching node is collected but not searched further, so a node nested inside another of
    // the same level is not listed. Other nodes are searched to any depth.
    if (eot_node_name(paper, c) == level) out->push_back(c);
    else eot_find_all(paper, c, level, out);
  }
}

// The fraction is dropped towards zero, so 12.9 becomes 12 and -2.7 becomes -2. The generators
// take their parameters as 16-bit integers, so a penalty has to fit that range.
std::int16_t eot_truncate16(float v) { return static_cast<std::int16_t>(static_cast<int>(v)); }

}  // namespace

// ---- counting ----------------------------------------------------------------------------------

int network_mngr_eot_impl::node_cnt_ctx::visit(DOMElement* node) {
  // Adds the node to the counter for its level, if it has one, and to the overall count, which is
  // also the return value. Of these counters, build_label_head reads just the syllables.
  const std::string name = eot_node_name(paper_, node);
  if (name == "paragraph") ++paragraphs;
  else if (name == "sentence") ++sentences;
  else if (name == "word") ++words;
  else if (name == "syll") ++sylls;
  else if (name == "phone") ++phones;
  return ++all;
}

// ---- the label table -----------------------------------------------------------------------------

int network_mngr_eot_impl::phone_id(const char* text) {
  // With no HMM set, a null text or a name the set does not know, the result is k_unknown_phone,
  // so callers never see a negative lookup result.
  const int id = hmms_ && text ? hmms_->GetPhoneId(text) : -1;
  return id < 0 ? k_unknown_phone : id;
}

// Lays the tables out back to back in one buffer: head, sentences (20 bytes a row), units (24),
// phones (28) and pairs (56, two phone records). With 1 sentence, 2 units, 5 phones and 1 pair,
// the units start 20 bytes after the head, the phones 68, the pairs 208, and the tables end at
// 264. The row sizes must match the record types, because the tables are later indexed as arrays
// of those types.
void network_mngr_eot_impl::alloc_label_head(int sentences, int units, int phones, int pairs) {
  const std::int32_t so = sizeof(eotnet::label_head), uo = so + sentences * 20, po = uo + units * 24,
                     ao = po + phones * 28;
  const std::size_t bytes = static_cast<std::size_t>(ao) + static_cast<std::size_t>(pairs) * 56;
  // The extra element covers the remainder of the division by 8. The zero fill matters too: fields
  // that the builders do not write, such as the frames of paper phones, read as 0.
  labels_mem_.assign(bytes / 8 + 1, 0);
  eotnet::label_head* h = label_head();
  h->sent_off = so, h->sent_size = sentences * 20;
  h->word_off = uo, h->word_size = units * 24;
  h->phone_off = po, h->phone_size = phones * 28;
  h->alt_off = pairs > 0 ? ao : 0, h->alt_size = pairs * 56;
}

// Flattens the paper into the label table in two passes: the first gathers sentences, units and
// phones so that the sizes are known, the second writes the rows. A unit is one "syll" node, and
// the rows of the word table are these units, not the paper's words. The pairs are optional and
// become the alternative records.
int network_mngr_eot_impl::build_label_head(paper_info_mgr_i* paper, const std::vector<eot_phone_pair>* pairs) {
  if (!paper || !paper->get_root()) return eot_fail();
  // Counts from the first "part" node down, breadth first.
  std::vector<DOMElement*> parts;
  eot_find_all(paper, paper->get_root(), "part", &parts);
  node_cnt_ctx counts(paper);
  std::deque<DOMElement*> queue{parts.empty() ? paper->get_root() : parts.front()};
  while (!queue.empty()) {
    DOMElement* n = queue.front();
    queue.pop_front();
    counts.visit(n);
    for (DOMElement* c = paper->first_child(n); c; c = paper->next_sibling(c)) queue.push_back(c);
  }
  // get_tnetwork uses this count to tell how far a phone's unit lies from the end. It comes from
  // the first "part" node, or from the root when there is none.
  unit_count_ = counts.sylls;

  // One syllable as gathered from the paper: its sentence, its place in that sentence and its
  // phone ids.
  struct unit_t {
    int sentence, position;
    std::vector<int> phones;
  };
  std::vector<DOMElement*> sentence_nodes;
  eot_find_all(paper, paper->get_root(), "sentence", &sentence_nodes);
  std::vector<std::vector<unit_t>> text;
  int units = 0, phones = 0;
  for (std::size_t s = 0; s < sentence_nodes.size(); ++s) {
    text.emplace_back();
    for (DOMElement* w : eot_children(paper, sentence_nodes[s], "word")) {
      for (DOMElement* syl : eot_children(paper, w, "syll")) {
        // The position is read before the unit is added, so it starts at 0 in a sentence and runs
        // on across word borders. If the first word has two syllables, the first syllable of the
        // second word gets position 2.
        unit_t u{static_cast<int>(s), static_cast<int>(text.back().size()), {}};
        for (DOMElement* ph : eot_children(paper, syl, "phone")) {
          std::string content;
          get_private_attr_text("content", ph, &content);
          u.phones.push_back(phone_id(content.c_str()));
        }
        phones += static_cast<int>(u.phones.size());
        text.back().push_back(std::move(u));
        ++units;
      }
    }
  }
  const int pair_count = pairs ? static_cast<int>(pairs->size()) : 0;
  // The tables' 16-bit fields: a larger paper fails rather than wrapping.
  if (text.size() > 0x7fff || units > 0x7fff || phones > 0x7fff || pair_count > 0x7fff) {
    // The tables have not been allocated yet at this point, so an oversized paper leaves the
    // previous label table as it was.
    log_error("network_mngr_eot_impl::build_label_head the paper has too many units (%d) or phones (%d).", units,
              phones);
    return scom::ret_code(scom::ec::ex_paper_content);
  }
  alloc_label_head(static_cast<int>(text.size()), units, phones, pair_count);
  const eotnet::label_head* h = label_head();
  auto* sents = table<eotnet::sent_rec>(h->sent_off);
  auto* words = table<eotnet::word_rec>(h->word_off);
  auto* phs = table<eotnet::phone_rec>(h->phone_off);
  // g and p number units and phones through the whole paper and do not restart per sentence. With
  // sentences of 3 and 2 units, the second sentence gets first_word 3 and word_count 2.
  int g = 0, p = 0;
  for (std::size_t s = 0; s < text.size(); ++s) {
    sents[s].first_word = static_cast<std::int16_t>(g);
    sents[s].word_count = static_cast<std::int16_t>(text[s].size());
    sents[s].index = static_cast<std::int16_t>(s);
    for (const unit_t& u : text[s]) {
      words[g].first_phone = static_cast<std::int16_t>(p);
      words[g].phone_count = static_cast<std::int16_t>(u.phones.size());
      words[g].sentence = static_cast<std::int16_t>(s);
      words[g].position = static_cast<std::int16_t>(u.position);
      for (std::size_t k = 0; k < u.phones.size(); ++k, ++p) {
        phs[p].field[0] = -1;
        phs[p].field[1] = 0;
        // The unit's number in the whole paper. fill_label_info finds the unit row through it, and
        // get_tnetwork uses it to decide whether the phone falls in the late window.
        phs[p].field[2] = static_cast<std::int16_t>(g);
        // This index restarts at 0 in each unit, unlike the row number p.
        phs[p].index = static_cast<std::int16_t>(k);
        phs[p].phone_id = u.phones[k];
      }
      ++g;
    }
  }
  if (pair_count > 0) {
    auto* alts = table<eotnet::alt_rec>(h->alt_off);
    for (int i = 0; i < pair_count; ++i) {
      const eot_phone_pair& pr = (*pairs)[static_cast<std::size_t>(i)];
      for (int half = 0; half < 2; ++half) {
        eotnet::phone_rec& r = alts[i].half[half];
        r.field[0] = -1;
        // Alternatives belong to no unit. Read back as unsigned, -1 is 0xFFFF, which
        // fill_label_info takes as the mark for a phone without a place in the paper.
        r.field[2] = -1;
        // Numbers the halves through all pairs: pair 3 gets 6 and 7.
        r.index = static_cast<std::int16_t>(2 * i + half);
        r.phone_id = phone_id(half == 0 ? pr.first.c_str() : pr.second.c_str());
      }
    }
  }
  return 0;
}

// Builds a table with phone rows alone, one per label and in the same order, for the parallel
// network. Row i must stay matched to units[i], because get_tnetwork later looks up the label's
// text by row number.
int network_mngr_eot_impl::build_label_head_from_units(const std::vector<TPathLabel>& units) {
  if (units.size() > 0x7fff) return scom::ret_code(scom::ec::ex_paper_content);
  alloc_label_head(0, 0, static_cast<int>(units.size()), 0);
  eotnet::label_head* h = label_head();
  h->phone_off = sizeof(eotnet::label_head);
  auto* phs = table<eotnet::phone_rec>(h->phone_off);
  for (std::size_t i = 0; i < units.size(); ++i) {
    phs[i].field[0] = -1;
    phs[i].field[2] = 0;
    phs[i].index = static_cast<std::int16_t>(i);
    phs[i].phone_id = phone_id(units[i].label);
    // Unlike paper phones, these labels come with frames. get_tnetwork copies them to the node as
    // begin_frame and end_frame.
    phs[i].begin = units[i].start;
    phs[i].end = units[i].end;
  }
  return 0;
}

// Attaches the label slot with the node's own index and records where the phone stands in its
// unit, sentence and paper. A null phone means silence or filler. The node's index has to be set
// already, which new_block does.
void network_mngr_eot_impl::fill_label_info(net_node* node, const eotnet::phone_rec* phone) {
  if (!node || !labels_) return;
  node_label_info* info = &labels_[node->index];
  node->label_info = info;
  const eotnet::label_head* h = label_head();
  const int S = table_count(h->sent_size, 20), U = table_count(h->word_size, 24), P = table_count(h->phone_size, 28);
  // Silence and filler have no place of their own, so they get the table sizes as numbers, one
  // past the last real row, and -1 where a phone has the count of items still to come.
  if (!phone) {
    add_level_entry(info, "phone", 0, P, -1);
    add_level_entry(info, "word", 0, U, -1);
    add_level_entry(info, "sentence", S, S, -1);
    return;
  }
  // The unsigned read turns the -1 of an alternative record into 0xFFFF. Phones without a unit row
  // stop here with a fixed name.
  const int unit = static_cast<std::uint16_t>(phone->field[2]);
  if (unit == 0xFFFF || unit >= U) {
    copy_field(info->name, "unknow_phone");
    return;
  }
  const auto* phs = table<const eotnet::phone_rec>(h->phone_off);
  const auto* words = table<const eotnet::word_rec>(h->word_off);
  const auto* sents = table<const eotnet::sent_rec>(h->sent_off);
  const eotnet::word_rec& u = words[unit];
  // This subtraction needs a record from the phone table. Records of the alternative table do not
  // get here, since their unit number made the method return above.
  const int global_phone = static_cast<int>(phone - phs);
  // The last value is the number of phones left in the unit: for index 1 of 3 phones it is 3 - 1 -
  // 1 = 1, and for the last phone it is 0. The word and sentence entries count down in the same
  // way.
  add_level_entry(info, "phone", phone->index, global_phone, u.phone_count - phone->index - 1);
  const int s = u.sentence;
  const int sent_units = s >= 0 && s < S ? sents[s].word_count : 0;
  add_level_entry(info, "word", u.position, unit, sent_units - u.position - 1);
  if (s >= 0 && s < S) add_level_entry(info, "sentence", sents[s].index, s, S - s - 1);
}

// ---- the block ------------------------------------------------------------------------------------

int network_mngr_eot_impl::new_block(int nodes, int arcs) {
  free_network();
  if (int rc = AllocBlock(nodes, arcs)) return rc;
  labels_ = static_cast<node_label_info*>(std::calloc(static_cast<std::size_t>(nodes), sizeof(node_label_info)));
  if (!labels_) {
    free_network();
    return eot_no_memory();
  }
  for (int i = 0; i < nodes; ++i) {
    init_label_info(&labels_[i]);
    net_node* n = NodeAt(i);
    init_empty_net_node(n);
    // The index equals the node's place in the block, and also its place in labels_, which
    // fill_label_info relies on.
    n->index = i;
    n->link = n;
    n->link_flag = 1;
  }
  // Both counts start at 0 because the builders raise them as they fill the block. append_arc uses
  // arc_count as the next free slot.
  block_->inner_count = 0;
  block_->arc_count = 0;
  return 0;
}

// Appends at the tail of the target's in-list and the source's out-list.
void network_mngr_eot_impl::append_arc(net_node* from, net_node* to, float score) {
  net_arc* a = &block_->arcs[block_->arc_count++];
  a->from = from;
  a->to = to;
  a->score = score;
  net_arc** in = &to->first_in;
  while (*in) in = &(*in)->next_in;
  *in = a;
  net_arc** out = &from->first_out;
  while (*out) out = &(*out)->next_out;
  *out = a;
}

// Makes the node an emitting one whose model is looked up by name. Without an HMM set the model
// stays null, but the names are still filled in.
void network_mngr_eot_impl::set_hmm_node(net_node* n, const char* text) {
  n->type = k_node_hmm;
  n->hmm = hmms_ ? hmms_->GetHMMByName(text) : nullptr;
  copy_field(n->name, text);
  copy_field(n->label, text);
  copy_field(n->base_label, text);
  n->centre_phone = static_cast<std::uint8_t>(phone_id(text));
}

// Copies a generator's compact net into a new block, joining in the names, frames and penalties
// that the label table and the HMM set supply. The label table must still be the one the generator
// worked on, because nodes point into it.
int network_mngr_eot_impl::get_tnetwork(const eotnet::mono_net_head* net) {
  if (!net || !net->layout || !net->arcs || !net->entry || !net->exit) return eot_fail();
  const int count = net->layout->node_index;
  if (count < 2) return eot_fail();
  // The nodes by number, gathered from the arc list and the two ends.
  std::vector<const eotnet::mono_node*> by_number(static_cast<std::size_t>(count), nullptr);
  const auto put = [&](const eotnet::mono_node* n) {
    if (n && n->index >= 0 && n->index < count) by_number[static_cast<std::size_t>(n->index)] = n;
  };
  put(net->entry);
  put(net->exit);
  const eotnet::mono_arc* arcs = net->arcs->first;
  const int arc_total = net->arcs->count;
  for (int i = 0; i < arc_total; ++i) put(arcs[i].from), put(arcs[i].to);
  // arc_total still includes repeated pairs, so it is an upper bound for the arcs added below.
  if (int rc = new_block(count, arc_total)) return rc;

  const eotnet::label_head* h = label_head();
  const auto* phone_base = table<const std::uint8_t>(h->phone_off);
  const auto* phone_end = phone_base + h->phone_size;
  const auto* alt_base = table<const std::uint8_t>(h->alt_off);
  const auto* alt_end = alt_base + h->alt_size;
  // A node's label counts as a phone record only if it points into the phone or the alternative
  // table. Any other pointer gives null, so it is not read as a record.
  const auto record_of = [&](const void* label) -> const eotnet::phone_rec* {
    const auto* p = static_cast<const std::uint8_t*>(label);
    if (p && ((p >= phone_base && p < phone_end) || (h->alt_size > 0 && p >= alt_base && p < alt_end)))
      return static_cast<const eotnet::phone_rec*>(label);
    return nullptr;
  };
  for (int i = 0; i < count; ++i) {
    const eotnet::mono_node* m = by_number[static_cast<std::size_t>(i)];
    net_node* n = NodeAt(i);
    if (!m) continue;
    const eotnet::phone_rec* rec = record_of(m->label);
    if (rec) {
      n->begin_frame = rec->begin;
      n->end_frame = rec->end;
      fill_label_info(n, rec);
      // For a k_label node this value is replaced further down by the phone penalty; the other
      // types keep it.
      labels_[i].penalty = m->extra;
    } else if (m->type == eotnet::k_sil || m->type == eotnet::k_fil) {
      fill_label_info(n, nullptr);
      labels_[i].penalty = m->extra;
    }
    switch (m->type) {
      case eotnet::k_label: {
        if (!rec) {
          free_network();
          return eot_fail();
        }
        const int id = rec->phone_id;
        n->type = k_node_hmm;
        n->centre_phone = static_cast<std::uint8_t>(id);
        n->hmm = hmms_ ? hmms_->GetHMMById(id) : nullptr;
        const char* hmm_name = n->hmm ? n->hmm->name : "";
        const char* text = nullptr;
        if (hmms_) {
          // The tone prefix has to be tested before the digits: a name such as "TONE2" also
          // contains a 2 and would otherwise be taken for a final. A missing model leaves the name
          // empty, which leads to the plain phone name.
          if (std::strncmp(hmm_name, "TONE", 4) == 0) text = hmms_->GetToneName(id);
          else if (std::strpbrk(hmm_name, "1234")) text = hmms_->GetFinalName(id);
          else text = hmms_->GetPhoneName(id);
        }
        copy_field(n->name, text);
        copy_field(n->label, text);
        copy_field(n->base_label, text);
        // A unit no phone code names (the context labels of a tone set): its model by name.
        const std::size_t at = static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(rec) - phone_base) / 28;
        if (!n->hmm && hmms_ && at < unit_names_.size() && hmms_->GetHMMByName(unit_names_[at].c_str())) {
          set_hmm_node(n, unit_names_[at].c_str());
          // set_hmm_node derives centre_phone from the name, so the id of the record is put back.
          n->centre_phone = static_cast<std::uint8_t>(id);
        }
        // Distance from the end of the paper in units, where the last unit has distance 1. With 10
        // units and a window of 3, units 7, 8 and 9 get the late penalty and unit 6, at distance
        // 4, gets the normal one. A window of 0 switches this off.
        const int from_end = unit_count_ - static_cast<std::uint16_t>(rec->field[2]);
        labels_[i].penalty = late_phone_window_ > 0 && late_phone_window_ >= from_end ? late_phone_penalty_ : phone_penalty_;
        // Counts the phone nodes alone; silences, fillers and null nodes are left out.
        ++block_->inner_count;
        break;
      }
      case eotnet::k_sil: set_hmm_node(n, "sil"); break;
      case eotnet::k_fil: set_hmm_node(n, "fil"); break;
      case eotnet::k_silv: set_hmm_node(n, "silv"); break;
      case eotnet::k_filv: set_hmm_node(n, "filv"); break;
      case eotnet::k_null:
        n->type = k_node_null;
        copy_field(n->name, "null");
        copy_field(n->label, "null");
        copy_field(n->base_label, "null");
        n->centre_phone = static_cast<std::uint8_t>(phone_id("null"));
        break;
      default: log_error("network_mngr_eot_impl::get_tnetwork | Invalid node type %d.", m->type);
    }
  }
  // The ends are marked after the loop because the switch above sets type and name by node kind
  // and would overwrite them.
  net_node* start = NodeAt(net->entry->index);
  net_node* end = NodeAt(net->exit->index);
  start->type = k_node_start;
  copy_field(start->name, "start");
  end->type = k_node_end;
  copy_field(end->name, "end");
  block_->start = start;
  block_->end = end;
  // The generator's final list repeats its arcs (the list, then the copy gathered by target):
  // each (from, to) pair becomes one arc.
  std::set<std::pair<int, int>> seen;
  for (int i = 0; i < arc_total; ++i) {
    const eotnet::mono_arc& a = arcs[i];
    if (!a.to || !a.from) continue;
    // The first arc of a pair wins, so its penalty becomes the score.
    if (!seen.insert({a.from->index, a.to->index}).second) continue;
    net_node* from = NodeAt(a.from->index);
    net_node* to = NodeAt(a.to->index);
    if (!from || !to) {
      log_error("network_mngr_eot_impl::get_tnetwork(PMonoNetHead pmono_network) cannot find the node pair!");
      free_network();
      return eot_fail();
    }
    append_arc(from, to, static_cast<float>(static_cast<std::uint32_t>(a.penalty)));
  }
  return 0;
}

// Does the same for the phone net of build_complex_phone_net. Here nodes and arcs lie at byte
// offsets from the head itself, and nodes carry phone ids instead of label pointers, so the label
// table is not needed.
int network_mngr_eot_impl::get_cpx_phone_tnetwork(const eotnet::cplx_head* net) {
  if (!net) return eot_fail();
  const auto* base = reinterpret_cast<const std::uint8_t*>(net);
  const auto* nodes = reinterpret_cast<const eotnet::cplx_node*>(base + net->node_off);
  const auto* arcs = reinterpret_cast<const eotnet::cplx_arc*>(base + net->arc_off);
  const int count = net->node_count;
  if (count < 2 || net->entry < 0 || net->entry >= count || net->exit < 0 || net->exit >= count) return eot_fail();
  if (int rc = new_block(count, net->arc_count)) return rc;
  for (int i = 0; i < count; ++i) {
    net_node* n = NodeAt(i);
    const int id = nodes[i].phone_id;
    // Null nodes get no model and do not count as inner nodes. The entry and exit are retyped
    // after the loop, whatever phone they carry.
    if (id == k_null_phone) {
      n->type = k_node_null;
      copy_field(n->name, "null");
      copy_field(n->label, "null");
      copy_field(n->base_label, "null");
      continue;
    }
    const char* text = hmms_ ? hmms_->GetPhoneName(id) : "";
    n->type = k_node_hmm;
    n->hmm = hmms_ ? hmms_->GetHMMById(id) : nullptr;
    n->centre_phone = static_cast<std::uint8_t>(id);
    copy_field(n->name, text);
    copy_field(n->label, text);
    copy_field(n->base_label, text);
    ++block_->inner_count;
  }
  net_node* start = NodeAt(net->entry);
  net_node* end = NodeAt(net->exit);
  start->type = k_node_start;
  copy_field(start->name, "start");
  end->type = k_node_end;
  copy_field(end->name, "end");
  block_->start = start;
  block_->end = end;
  std::set<std::pair<int, int>> seen;
  for (int i = 0; i < net->arc_count; ++i) {
    net_node* from = NodeAt(arcs[i].from);
    net_node* to = NodeAt(arcs[i].to);
    if (!from || !to) {
      free_network();
      return eot_fail();
    }
    // As in get_tnetwork, the first arc between two nodes is kept and later ones are dropped.
    if (!seen.insert({arcs[i].from, arcs[i].to}).second) continue;
    append_arc(from, to, static_cast<float>(arcs[i].penalty));
  }
  return 0;
}

// ---- builds -------------------------------------------------------------------------------------

int network_mngr_eot_impl::run_generator(int type, const CBuildNetNode::TNetNodeParam* params) {
  std::int16_t p[16] = {};
  int (*generator)(const eotnet::build_buffer&, eotnet::label_head*, const std::int16_t*, eotnet::progress_fn,
                   void*) = nullptr;
  if (type == 4) {
    // If params is null or of another class, the cast gives null and the slots stay 0, so the
    // generator still runs, with zero settings. The same holds for the other branch.
    const auto* lp = dynamic_cast<const CBuildLatticeNet::TLatticeParam*>(params);
    if (lp) {
      p[0] = static_cast<std::int16_t>(lp->jump_next_sent);
      p[1] = static_cast<std::int16_t>(lp->jump_prev_sent);
      p[2] = lp->word_jump ? 1 : 0;
      p[3] = eot_truncate16(lp->filin_head_tail_penalty);
      p[4] = eot_truncate16(lp->filin_sent_penalty);
      p[5] = eot_truncate16(lp->filin_word_penalty);
      p[7] = eot_truncate16(lp->speech_penalty);
      p[8] = eot_truncate16(lp->jump_next_sent_penalty);
      p[9] = eot_truncate16(lp->jump_prev_sent_penalty);
      p[10] = eot_truncate16(lp->jump_sent_end_penalty);
      // These three do not go to the generator. get_tnetwork reads them when it sets the penalty
      // of phone nodes, so they must be set before the conversion.
      phone_penalty_ = lp->norm_word_penalty;
      late_phone_penalty_ = lp->late_phone_penalty;
      late_phone_window_ = lp->late_phone_window;
    }
    generator = eotnet::mono_net_build_lattice;
  } else {
    const auto* cp = dynamic_cast<const CBuildComplexNet::TComplexParam*>(params);
    if (cp) {
      p[0] = eot_truncate16(cp->jump_next_word_penalty);
      p[1] = eot_truncate16(cp->jump_prev_word_penalty);
      p[2] = static_cast<std::int16_t>(cp->jump_prev_word);
      p[3] = static_cast<std::int16_t>(cp->jump_next_word);
      p[4] = eot_truncate16(cp->cplx_jump_next_sent_penalty);
      p[5] = eot_truncate16(cp->cplx_jump_prev_sent_penalty);
      p[6] = static_cast<std::int16_t>(cp->cplx_jump_prev_sent);
      p[7] = static_cast<std::int16_t>(cp->cplx_jump_next_sent);
    }
    // Type 10 has its own generator; types 8, 11 and 12 share the other.
    generator = type == 10 ? eotnet::mono_net_build_complex : eotnet::mono_net_build_alt_loop;
  }
  work_.assign(k_work_bytes / 8, 0);
  const eotnet::build_buffer buf = eotnet::split_block(work_.data(), k_work_bytes);
  int rc = generator(buf, label_head(), p, nullptr, nullptr);
  // For type 8 the block already holds the phone chain, and converting would replace it. The
  // generator's return code still decides the result.
  if (rc == 0 && type != 8) rc = get_tnetwork(static_cast<const eotnet::mono_net_head*>(buf.out));
  // The net now lives in the block, so the work memory can go. clear alone would keep the
  // capacity, hence the shrink request.
  work_.clear();
  work_.shrink_to_fit();
  return rc;
}

// Builds the network for a paper. extra must be null or point to a vector of eot_phone_pair,
// because it is cast without a check.
int network_mngr_eot_impl::build_network(int type, paper_info_mgr_i* paper, const CBuildNetNode::TNetNodeParam* params,
                                         void* extra) {
  paper_ = paper;
  type_ = type;
  // Cleared so that the value from an earlier lattice build does not carry over; the lattice
  // branch of run_generator sets it again.
  phone_penalty_ = 0.0f;
  if (type != 4 && type != 8 && type != 10 && type != 11 && type != 12) {
    log_error("network_mngr_eot_impl::build_network | unknown network type %d.", type);
    return eot_fail();
  }
  // Has to come first: both the phone chain and the generators read the label table.
  if (int rc = build_label_head(paper, static_cast<const std::vector<eot_phone_pair>*>(extra))) return rc;
  if (type == 8) {
    if (int rc = build_phone_chain()) return rc;
  }
  return run_generator(type, params);
}

// Lists the unit itself followed by its alternatives from the error list, all with the unit's
// frames. Even when the phone is not in the list and -1 is returned, out holds the unit.
int network_mngr_eot_impl::wrap_label_frm_errlst(std::vector<TPathLabel>* out, const TPathLabel& unit,
                                                 sres::err_list_res_i* list) {
  out->clear();
  out->push_back(unit);
  const auto* item = list ? static_cast<const sres::err_list_item*>(list->item_by_key(unit.label)) : nullptr;
  if (!item) {
    log_error("network_mngr_eot_impl::wrap_label_frm_errlst errlist can't find phone:%s", unit.label);
    return -1;
  }
  const int n = std::clamp(item->count, 0, sres::k_err_entries);
  for (int i = 0; i < n; ++i) {
    TPathLabel alt;
    alt.reset();
    // An entry can fill all 24 bytes without a terminator, so the 25th byte stays 0 to end the
    // string.
    char text[25] = {};
    std::memcpy(text, item->entries[i], 24);
    copy_field(alt.label, text);
    alt.start = unit.start;
    alt.end = unit.end;
    out->push_back(alt);
  }
  return 0;
}

// Builds a network that sets one unit beside its error-list alternatives. unit must point to a
// TPathLabel.
int network_mngr_eot_impl::BuildParalPhoneNetwork(void* unit, void* list) {
  if (!unit) return scom::ret_code(scom::ec::invalid_arg);
  std::vector<TPathLabel> units;
  // The return code is not used: a phone missing from the error list still leaves one label, and
  // the network is built from that.
  wrap_label_frm_errlst(&units, *static_cast<const TPathLabel*>(unit), static_cast<sres::err_list_res_i*>(list));
  if (int rc = build_label_head_from_units(units)) {
    log_error("network_mngr_eot_impl::BuildParalPhoneNetwork | parse label to LabelHead error.");
    return rc;
  }
  unit_count_ = 0;
  std::vector<std::uint64_t> work(40960 / 8, 0);
  eotnet::build_buffer buf;
  // The 40960 bytes are split into the result at 0, scratch space at 20480 and the third area at
  // 30720.
  buf.out = work.data();
  buf.out_size = 20480;
  buf.scratch = reinterpret_cast<std::uint8_t*>(work.data()) + 20480;
  buf.scratch_size = 10240;
  buf.third = reinterpret_cast<std::uint8_t*>(work.data()) + 30720;
  buf.third_size = 10240;
  // A long list needs more room than the usual 40 KiB.
  if (units.size() > 64) {
    // For 100 units this gives 51200 + 40960 = 92160 bytes: 46080 for the result, then 23040 each
    // for the other two. assign may move the memory, so all the pointers are set again afterwards.
    work.assign((units.size() * 512 + 40960) / 8, 0);
    const std::size_t total = work.size() * 8;
    buf = eotnet::split_block(work.data(), total);
    buf.out_size = total / 2, buf.scratch = reinterpret_cast<std::uint8_t*>(work.data()) + total / 2;
    buf.scratch_size = total / 4, buf.third = reinterpret_cast<std::uint8_t*>(work.data()) + total * 3 / 4;
    buf.third_size = total / 4;
  }
  if (int rc = eotnet::mono_net_build_parallel(buf, label_head())) return rc;
  // Filled in row order, so that get_tnetwork can find a label's text by row number.
  for (const TPathLabel& u : units) unit_names_.emplace_back(u.label);
  const int rc = get_tnetwork(static_cast<const eotnet::mono_net_head*>(buf.out));
  // Must be emptied on failure as well, or a later paper build would match its phone rows against
  // these names.
  unit_names_.clear();
  return rc;
}

// Builds one straight path: start, silence, the phones in table order, silence, end. With 3 phones
// that is 7 nodes (phones at 2 to 4, closing silence at 5, end at 6) and 6 arcs. With no label
// table the path is just the two silences.
int network_mngr_eot_impl::build_phone_chain() {
  const eotnet::label_head* h = label_head();
  const int n = labels_mem_.empty() ? 0 : table_count(h->phone_size, 28);
  const auto* phs = labels_mem_.empty() ? nullptr : table<const eotnet::phone_rec>(h->phone_off);
  if (int rc = new_block(n + 4, n + 3)) return rc;
  net_node* start = NodeAt(0);
  net_node* end = NodeAt(n + 3);
  start->type = k_node_start;
  copy_field(start->name, "start");
  end->type = k_node_end;
  copy_field(end->name, "end");
  set_hmm_node(NodeAt(1), "sil");
  for (int i = 0; i < n; ++i) {
    const char* text = hmms_ ? hmms_->GetPhoneName(phs[i].phone_id) : "";
    set_hmm_node(NodeAt(i + 2), text);
    ++block_->inner_count;
  }
  set_hmm_node(NodeAt(n + 2), "sil");
  // In this network the two silences count as inner nodes too.
  block_->inner_count += 2;
  for (int i = 0; i + 1 < n + 4; ++i) append_arc(NodeAt(i), NodeAt(i + 1), 0.0f);
  return 0;
}

// Builds start, initials, finals and end from the syllable table, with an arc from an initial to a
// final just where the table pairs them. No arc leads back, so a path spells one syllable.
int network_mngr_eot_impl::build_syllable_net(bool with_silence) {
  std::vector<std::string> initials, finals;
  std::map<std::string, std::vector<std::string>> combos;
  std::istringstream rows(eot_syllable_table());
  std::string row;
  while (rows >> row) {
    const std::size_t eq = row.find('='), colon = row.find(':');
    if (eq == std::string::npos || colon == std::string::npos) continue;
    // A row such as "ba=b:a" has '=' at 2 and ':' at 4, which gives the initial "b" and the final
    // "a". The part before '=' is not used, and rows lacking either sign are skipped.
    const std::string ini = row.substr(eq + 1, colon - eq - 1), fin = row.substr(colon + 1);
    if (std::find(initials.begin(), initials.end(), ini) == initials.end()) initials.push_back(ini);
    if (std::find(finals.begin(), finals.end(), fin) == finals.end()) finals.push_back(fin);
    std::vector<std::string>& f = combos[ini];
    // Rows with the same initial and final collapse into one pair. append_arc does not filter
    // duplicates, and the arc count below relies on this.
    if (std::find(f.begin(), f.end(), fin) == f.end()) f.push_back(fin);
  }
  int pairs = 0;
  for (const auto& [ini, f] : combos) pairs += static_cast<int>(f.size());
  const int I = static_cast<int>(initials.size()), F = static_cast<int>(finals.size());
  const int extra = with_silence ? 4 : 0;
  // Nodes 0 and 1 are start and end; with silence, 2 and 3 are the inner entry and exit and 4 and
  // 5 the silences. For 2 initials, 3 finals and 4 pairs with silence, the initials start at 6 and
  // the finals at 8, giving 11 nodes and 4 + 2 + 3 + 6 = 15 arcs.
  const int first_initial = 2 + extra, first_final = first_initial + I;
  const int arcs = pairs + I + F + (with_silence ? 6 : 0);
  if (int rc = new_block(2 + extra + I + F, arcs)) return rc;
  net_node* start = NodeAt(0);
  net_node* end = NodeAt(1);
  start->type = k_node_start;
  copy_field(start->name, "start");
  end->type = k_node_end;
  copy_field(end->name, "end");
  block_->start = start;
  block_->end = end;
  for (int i = 0; i < I; ++i) set_hmm_node(NodeAt(first_initial + i), initials[static_cast<std::size_t>(i)].c_str());
  for (int i = 0; i < F; ++i) set_hmm_node(NodeAt(first_final + i), finals[static_cast<std::size_t>(i)].c_str());
  // These nodes come from the syllable table, not from a paper, so they have no position to
  // report.
  for (int i = 0; i < block_->node_count; ++i) NodeAt(i)->label_info = nullptr;
  block_->inner_count = I + F;
  net_node* entry = start;
  net_node* exit = end;
  if (with_silence) {
    // penalise_inner_edge_phones uses nodes 2 and 3 by number, so these places must not change.
    for (int k : {2, 3}) {
      copy_field(NodeAt(k)->name, "null");
      copy_field(NodeAt(k)->label, "null");
    }
    set_hmm_node(NodeAt(4), "sil");
    set_hmm_node(NodeAt(5), "sil");
    append_arc(start, NodeAt(4), 0.0f);
    // The direct arc beside the one through node 4 makes the leading silence optional. The
    // trailing one at node 5 is skipped in the same way.
    append_arc(start, NodeAt(2), 0.0f);
    append_arc(NodeAt(4), NodeAt(2), 0.0f);
    entry = NodeAt(2);
    exit = NodeAt(3);
  }
  // The search always finds its final, since each one stored in combos was also put in finals.
  const auto final_node = [&](const std::string& f) {
    return NodeAt(first_final + static_cast<int>(std::find(finals.begin(), finals.end(), f) - finals.begin()));
  };
  for (int i = 0; i < I; ++i) append_arc(entry, NodeAt(first_initial + i), 0.0f);
  for (int i = 0; i < I; ++i)
    for (const std::string& f : combos[initials[static_cast<std::size_t>(i)]])
      append_arc(NodeAt(first_initial + i), final_node(f), 0.0f);
  for (int i = 0; i < F; ++i) append_arc(NodeAt(first_final + i), exit, 0.0f);
  if (with_silence) {
    append_arc(exit, NodeAt(5), 0.0f);
    append_arc(NodeAt(5), end, 0.0f);
    append_arc(exit, end, 0.0f);
  }
  return 0;
}

int network_mngr_eot_impl::build_syllable_loop() { return build_syllable_net(false); }
int network_mngr_eot_impl::build_syllable_loop_with_silence() { return build_syllable_net(true); }

// Builds the phone net for a run of units with insertion, omission and substitution penalties. The
// units and their alternatives go to the generator as phone ids, so the label table plays no part.
int network_mngr_eot_impl::build_complex_phone_net(void* params, void* units_arg, void* list_arg) {
  const auto* ep = static_cast<const CBuildErrorListNet::TErrorParam*>(params);
  const auto* units = static_cast<const std::vector<TPathLabel>*>(units_arg);
  auto* list = static_cast<sres::err_list_res_i*>(list_arg);
  if (!ep || !units) return scom::ret_code(scom::ec::invalid_arg);
  std::int16_t p[8] = {};
  p[0] = eot_truncate16(ep->insert_penalty);
  p[1] = eot_truncate16(ep->miss_penalty);
  p[2] = eot_truncate16(ep->error_penalty);
  // An empty neighbour name means there is no context on that side, which is passed as k_no_phone
  // and not as an unknown phone.
  p[3] = static_cast<std::int16_t>(ep->prev_name[0] ? phone_id(ep->prev_name) : k_no_phone);
  p[4] = static_cast<std::int16_t>(ep->next_name[0] ? phone_id(ep->next_name) : k_no_phone);
  p[5] = k_null_phone;
  p[6] = static_cast<std::int16_t>(phone_id("sil"));
  std::vector<std::int16_t> phones;
  for (const TPathLabel& u : *units) phones.push_back(static_cast<std::int16_t>(phone_id(u.label)));
  // The alternatives: per unit its phone and its error-list alternatives, then the null row with
  // "sil" and "fil"; ordered by phone id (stable).
  struct row_t {
    std::int32_t id;
    std::vector<std::int16_t> alts;
  };
  std::vector<row_t> rows;
  for (const TPathLabel& u : *units) {
    row_t r{phone_id(u.label), {}};
    // With no list, or a phone the list does not have, the row stays without alternatives but is
    // still added.
    const auto* item = list ? static_cast<const sres::err_list_item*>(list->item_by_key(u.label)) : nullptr;
    for (int i = 0; item && i < std::clamp(item->count, 0, sres::k_err_entries); ++i) {
      char text[25] = {};
      std::memcpy(text, item->entries[i], 24);
      const int id = phone_id(text);
      // An alternative that maps to the unit's own phone id is left out, since it would not differ
      // from the unit.
      if (id != r.id) r.alts.push_back(static_cast<std::int16_t>(id));
    }
    rows.push_back(std::move(r));
  }
  rows.push_back({k_null_phone, {static_cast<std::int16_t>(phone_id("sil")), static_cast<std::int16_t>(phone_id("fil"))}});
  std::stable_sort(rows.begin(), rows.end(), [](const row_t& a, const row_t& b) { return a.id < b.id; });
  std::vector<eotnet::confusable> table;
  // The entries point into the vectors in rows, so this comes after the sort, and rows must stay
  // unchanged until the generator has returned.
  for (const row_t& r : rows) table.push_back({r.id, r.alts.data(), static_cast<std::int32_t>(r.alts.size())});
  work_.assign(k_work_bytes / 8, 0);
  int rc = eotnet::mono_net_build_cplx_phone(work_.data(), k_work_bytes, phones.data(), static_cast<int>(phones.size()),
                                             table.data(), static_cast<int>(table.size()), p);
  // The generator leaves its head at the start of the work memory, and the net has to be copied
  // out before that memory is released below.
  if (rc == 0) rc = get_cpx_phone_tnetwork(reinterpret_cast<const eotnet::cplx_head*>(work_.data()));
  if (rc != 0)
    log_error("network_mngr_eot_impl::build_complex_phone_net | get_cpx_phone_tnetwork error, ret = %d", rc);
  work_.clear();
  work_.shrink_to_fit();
  return rc;
}

// Favours one initial and one final: arcs from from_node to another phone than the first unit's,
// and arcs into to_node from another phone than the second's, get k_edge_penalty. If
// units[0].mark[1] is 12, the arc to the node with centre_phone 12 keeps score 0.
void network_mngr_eot_impl::penalise(net_node* from_node, net_node* to_node, const std::vector<TPathLabel>& units) {
  if (!block_) return;
  // Clears the scores of the whole block, so repeated calls do not add up and scores set by a
  // build are lost as well.
  for (int i = 0; i < block_->arc_count; ++i) block_->arcs[i].score = 0.0f;
  // A missing unit gives -1. centre_phone is written as a byte, 0 to 255, so nothing matches and
  // all arcs on that side are penalised.
  const int first = units.size() > 0 ? units[0].mark[1] : -1, second = units.size() > 1 ? units[1].mark[1] : -1;
  for (net_arc* a = from_node ? from_node->first_out : nullptr; a; a = a->next_out)
    if (a->to->centre_phone != first) a->score = k_edge_penalty;
  for (net_arc* a = to_node ? to_node->first_in : nullptr; a; a = a->next_in)
    if (a->from->centre_phone != second) a->score = k_edge_penalty;
}

// For the syllable net without silence, where the initials hang directly on start and the finals
// on end. Without a block or units it changes nothing and still returns 0.
int network_mngr_eot_impl::penalise_edge_phones(void*, void* units) {
  if (!block_ || !units) return 0;
  penalise(block_->start, block_->end, *static_cast<const std::vector<TPathLabel>*>(units));
  return 0;
}

// For the net with silence. There the arcs of start and end lead to silences and null nodes, so
// the initials and finals are reached through nodes 2 and 3 instead.
int network_mngr_eot_impl::penalise_inner_edge_phones(void*, void* units) {
  if (!block_ || !units || block_->node_count < 4) return 0;
  penalise(NodeAt(2), NodeAt(3), *static_cast<const std::vector<TPathLabel>*>(units));
  return 0;
}

// ---- the manager ----------------------------------------------------------------------------------

network_mngr_eot::network_mngr_eot() : impl_(std::make_unique<network_mngr_eot_impl>()) {}
// Defined here, where network_mngr_eot_impl is a complete type, which a unique_ptr needs to delete
// its object.
network_mngr_eot::~network_mngr_eot() = default;

// Call this before a build. Without an HMM set, phone names map to k_unknown_phone and nodes get
// no model.
void network_mngr_eot::set_resources(sres::hmm_res_i* hmms, sres::dict_res_i* dict) { impl_->set_resources(hmms, dict); }
int network_mngr_eot::build_network(int type, paper_info_mgr_i* paper, const CBuildNetNode::TNetNodeParam* params,
                                    void* extra) {
  return impl_->build_network(type, paper, params, extra);
}
int network_mngr_eot::BuildParalPhoneNetwork(void* unit, void* list) { return impl_->BuildParalPhoneNetwork(unit, list); }
int network_mngr_eot::build_phone_chain() { return impl_->build_phone_chain(); }
int network_mngr_eot::build_syllable_loop() { return impl_->build_syllable_loop(); }
int network_mngr_eot::build_complex_phone_net(void* params, void* units, void* list) {
  return impl_->build_complex_phone_net(params, units, list);
}
int network_mngr_eot::penalise_edge_phones(void* unused, void* units) { return impl_->penalise_edge_phones(unused, units); }
int network_mngr_eot::penalise_inner_edge_phones(void* unused, void* units) {
  return impl_->penalise_inner_edge_phones(unused, units);
}
// Fetch the network again after a build, because new_block frees the earlier one.
net_head* network_mngr_eot::get_network() { return impl_->get_network(); }
void network_mngr_eot::Test_Out(const char* path, int unused) { impl_->Test_Out(path, unused); }
void network_mngr_eot::write_graph(const char* path) { impl_->write_graph(path); }
bool network_mngr_eot::free_network() { return impl_->free_network(); }
int network_mngr_eot::build_syllable_loop_with_silence() { return impl_->build_syllable_loop_with_silence(); }
