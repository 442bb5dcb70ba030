#pragma once
// Routes of the grade-and-unit practice: its units ("g/resource/unit/list"), the sets of a unit or
// a column ("g/resource/set-list"), a set's structure ("g/set/struct-v2") and its questions'
// scoring resources ("g/set/ppr-res"), served from a catalogue fixture.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/fakeservice/signed_service.h"

namespace fake {

struct CcQuestionFixture {
  int id = 0;          // the question's id, and its one part's question id
  int partId = 0;      // the part's own id
  int category = 11;
  std::string description;
  std::string content;
  std::string standardAnswer;
  int order = 1;
  std::string markType = "read_sentence";
};

struct CcSetFixture {
  std::string id;
  std::string name;
  int type = 1;
  int unitId = 0;
  std::string columnId;
  std::string columnName;
  // (score rate, completion) of the student's attempts, the latest first; none: not practised.
  std::vector<std::pair<int, int>> scores;
  std::vector<CcQuestionFixture> questions;
};

struct CcUnitFixture {
  std::int64_t id = 0;
  std::string name;
  std::string grade;
};

struct CcPaperCatalogue {
  std::vector<CcUnitFixture> units;
  std::vector<CcSetFixture> sets;
};

// Two grades of three units, sets of a unit in two columns (the second "7"), one set per score
// state (complete with stars, started, not practised), five questions in the first set.
CcPaperCatalogue CcPaperFixture();

// The reply bodies as the routes answer them.
std::string CcUnitsBody(const CcPaperCatalogue& catalogue);
// The sets of a unit (unitId not 0) or else of a column.
std::string CcSetsBody(const CcPaperCatalogue& catalogue, int unitId, const std::string& columnId);
std::string CcStructBody(const CcSetFixture& set);
// "batch": one row per entity of the request's batch: res_id "ppr-<entity>-<order>", mark type
// "read_sentence".
std::string CcPprResBody(const std::string& batchJson);

// The four routes over the catalogue; an unknown set's structure gets code 10404.
void AddCcPaperRoutes(SignedService& service, CcPaperCatalogue catalogue);

}  // namespace fake
