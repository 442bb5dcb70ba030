// The four replies of the grade-and-unit practice (units, sets, a set's structure, the questions'
// scoring resources) through their readers, and the selection page's views of what they give
// (grades, a grade's sets, column groups, tile states). First byte: which reply; the rest: its
// body.
#include "client/practice/ccpaper/ccpaper_frame.h"
#include "client/server/catalogue_reply.h"
#include "client/score_sync/score_utils.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte() % 4;
  const std::string rest = in.rest();
  const CString body(rest.c_str());
  switch (choice) {
    case 0: {
      std::vector<CcPaperUnitPtr> units;
      if (!catalogue::ReadCcUnits(body, units)) break;
      const std::vector<CString> grades = CCcPaperFrame::GradeNames(units);
      if (grades.size() > units.size()) __builtin_trap();
      for (const CcPaperUnitPtr& unit : units) CCcPaperFrame::UnitTitle(*unit);
      break;
    }
    case 1: {
      std::vector<CcPaperSetPtr> sets;
      if (!catalogue::ReadCcSets(body, sets)) break;
      std::size_t grouped = 0;
      for (const CcPaperColumnGroup& group : CCcPaperFrame::ColumnGroups(sets)) {
        if (group.sets.empty()) __builtin_trap();
        grouped += group.sets.size();
      }
      if (grouped != sets.size()) __builtin_trap();
      for (const CcPaperSetPtr& set : sets) {
        const CcPaperTileState state = CCcPaperFrame::TileState(*set);
        if (state.page != 0 && state.page != 1) __builtin_trap();
      }
      break;
    }
    case 2: {
      catalogue::SetStructure structure;
      catalogue::ReadSetStructure(body, structure);
      break;
    }
    default: {
      std::vector<SixFieldRow> rows;
      CScoreUtils::ReadResourceRows(body, "cc-set", false, rows);
      for (const SixFieldRow& row : rows) {
        if (row.Text2 != "cc-set") __builtin_trap();
      }
      break;
    }
  }
  return 0;
}
