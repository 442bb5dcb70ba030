/*
 * Fills an edit-distance table with the hypothesis along the rows and the reference along the
 * columns, then walks it back from the far corner to count each kind of error. The table belongs
 * to the calling thread and is reused, so every call rewrites the cells it needs before reading
 * them.
 */
#include "engine/lm/word_align.h"

#include <algorithm>
#include <vector>

#include "engine/lm/vocab.h"

namespace ngramkit {

namespace {

enum class Step : unsigned char { Match, Sub, Ins, Del };

struct Cell {
  unsigned cost;
  Step step;
};

// The alignment table, kept between calls and grown only when a call needs more.
struct Table {
  std::vector<Cell> cells;
  unsigned rows = 0, columns = 0;
  Cell& at(unsigned i, unsigned j) { return cells[std::size_t{i} * columns + j]; }
};

Table& table() {
  thread_local Table t;
  return t;
}

constexpr unsigned kSubCost = 4, kDelCost = 3, kInsCost = 3;

}  // namespace

unsigned countWordErrors(const WordIndex* hyp, const WordIndex* ref, unsigned& sub, unsigned& del, unsigned& ins) {
  const unsigned h = Vocab::length(hyp), r = Vocab::length(ref);
  Table& t = table();
  if (h + 1 > t.rows || r + 1 > t.columns) {
    // Each dimension grows on its own and never shrinks. The old contents may go, since a new
    // column count moves every cell.
    t.rows = std::max(t.rows, h + 1);
    t.columns = std::max(t.columns, r + 1);
    t.cells.assign(std::size_t{t.rows} * t.columns, Cell{0, Step::Match});
  }
  for (unsigned i = 0; i <= h; ++i) {
    for (unsigned j = 0; j <= r; ++j) {
      Cell& c = t.at(i, j);
      if (i == 0) {
        c = {kDelCost * j, Step::Del};
        continue;
      }
      if (j == 0) {
        c = {kInsCost * i, Step::Ins};
        continue;
      }
      const bool same = hyp[i - 1] == ref[j - 1];
      c = {t.at(i - 1, j - 1).cost + (same ? 0 : kSubCost), same ? Step::Match : Step::Sub};
      // The strict comparison leaves ties to the diagonal. One wrong word costs 4 as a
      // substitution against 3 + 3 = 6.
      if (t.at(i - 1, j).cost + kInsCost < c.cost) c = {t.at(i - 1, j).cost + kInsCost, Step::Ins};
      if (t.at(i, j - 1).cost + kDelCost < c.cost) c = {t.at(i, j - 1).cost + kDelCost, Step::Del};
    }
  }
  sub = del = ins = 0;
  // Row 0 holds only Del and column 0 only Ins, so neither index drops below zero.
  for (unsigned i = h, j = r; i > 0 || j > 0;) {
    switch (t.at(i, j).step) {
      case Step::Match:
        --i, --j;
        break;
      case Step::Sub:
        ++sub, --i, --j;
        break;
      case Step::Ins:
        ++ins, --i;
        break;
      case Step::Del:
        ++del, --j;
        break;
    }
  }
  return sub + del + ins;
}

}  // namespace ngramkit
