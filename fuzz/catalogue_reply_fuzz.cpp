// The catalogue replies (columns, units, sets and structures, books, modules, grades, classes,
// extra modules) and the mark-type reply, each through its reader.
#include "client/server/catalogue_reply.h"
#include "fuzz/fuzz_util.h"

// Runs one reader per input and ignores what it returns, so a refused body is as good as an
// accepted one; beyond a crash, only the checks on columns and set structures can fail.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  // Taken before the rest, so the selector is not part of the body. A byte of 13 gives 1, the
  // column list reader.
  const std::uint8_t choice = in.byte() % 12;
  const std::string rest = in.rest();
  // Built from a C string, so the body ends at the first zero byte of the input.
  const CString body(rest.c_str());
  switch (choice) {
    case 0: {
      std::vector<SetColumnRow> rows;
      catalogue::ReadColumnTree(body, "r", rows);
      break;
    }
    case 1: {
      std::vector<ColumnPtr> list;
      catalogue::ReadColumnsV2(body, "r", 1, list);
      for (const ColumnPtr& c : list) {
        // Holds for every column handed out, also when the reader refused the body.
        if (c->column_score_average < 0) __builtin_trap();
      }
      break;
    }
    case 2: {
      std::vector<std::shared_ptr<const CcPaperUnit>> list;
      catalogue::ReadCcUnits(body, list);
      break;
    }
    case 3: {
      std::vector<std::shared_ptr<const CcPaperSet>> list;
      catalogue::ReadCcSets(body, list);
      break;
    }
    case 4: {
      catalogue::SetStructure structure;
      catalogue::ReadSetStructure(body, structure);
      // The question list is held by pointer and may be null.
      if (structure.questions) {
        for (std::size_t i = 0; i < structure.questions->size(); ++i) {
          // Each index must equal its position, counted from 0: a third question with index 3
          // traps.
          if ((*structure.questions)[i].index != static_cast<int>(i)) __builtin_trap();
        }
      }
      break;
    }
    case 5: {
      std::vector<BookItem> list;
      catalogue::ReadBooks(body, list);
      break;
    }
    case 6: {
      std::vector<UnitItem> list;
      catalogue::ReadUnits(body, list);
      break;
    }
    case 7: {
      std::vector<ModuleItem> list;
      catalogue::ReadModules(body, 3, list);
      break;
    }
    case 8: {
      std::vector<GradeItem> list;
      catalogue::ReadGrades(body, list);
      break;
    }
    case 9: {
      std::vector<ClassItem> list;
      catalogue::ReadClasses(body, list);
      break;
    }
    case 10: {
      ExpandModule modules;
      catalogue::ReadExpandModule(body, modules);
      break;
    }
    // Reached only by remainder 11.
    default: {
      std::vector<catalogue::MarkTypeEntry> list;
      catalogue::ReadMarkTypes(body, list);
      break;
    }
  }
  return 0;
}
