#pragma once
// Tests and fuzzing only: a decoder lattice written by hand (nodes in time order, arcs with their
// word, word number and posterior), with the nodes' incoming and outgoing link lists.
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/trellis/trvd_types.h"

namespace hand_lattice {

struct arc_spec {
  std::int32_t from, to, word;
  float posterior;
  std::string text;
};

struct lattice {
  std::vector<trvd_lat_node> nodes;
  std::vector<trvd_lat_arc> arcs;
  std::deque<trvd_lat_link> links;  // stable addresses

  lattice(const std::vector<std::int32_t>& frames, const std::vector<arc_spec>& specs) {
    nodes.resize(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      nodes[i] = trvd_lat_node{};
      nodes[i].id = static_cast<std::int32_t>(i);
      nodes[i].frame = frames[i];
      nodes[i].best_out = -1;
    }
    for (std::size_t k = 0; k < specs.size(); ++k) {
      trvd_lat_arc a{};
      a.index = static_cast<std::int32_t>(k);
      a.from = specs[k].from;
      a.to = specs[k].to;
      a.word = specs[k].word;
      a.posterior = specs[k].posterior;
      std::memcpy(a.text, specs[k].text.data(), std::min(specs[k].text.size(), sizeof a.text));
      arcs.push_back(a);
      link(a.to, &trvd_lat_node::in, &trvd_lat_node::in_count, a.index);
      link(a.from, &trvd_lat_node::out, &trvd_lat_node::out_count, a.index);
    }
  }
  std::int32_t node_count() const { return static_cast<std::int32_t>(nodes.size()); }
  std::int32_t arc_count() const { return static_cast<std::int32_t>(arcs.size()); }

 private:
  // Appends the arc at the tail of a node's list (nodes outside the array get no link).
  void link(std::int32_t node, trvd_lat_link* trvd_lat_node::*list, std::int32_t trvd_lat_node::*count,
            std::int32_t arc) {
    if (node < 0 || node >= node_count()) return;
    links.push_back(trvd_lat_link{arc, nullptr});
    trvd_lat_link** tail = &(nodes[static_cast<std::size_t>(node)].*list);
    while (*tail) tail = &(*tail)->next;
    *tail = &links.back();
    ++(nodes[static_cast<std::size_t>(node)].*count);
  }
};

}  // namespace hand_lattice
