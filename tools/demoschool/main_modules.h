#pragma once
// What the main window's tabs beyond the practice modules read from the demo school (school.h):
// the prediction tab's pages of the common web package, the study news with the article pages
// they link to, and the wrongbook: the student's mistakes on the listening paper of the textbook's
// first unit, with the teacher site's page ("/dist/pc-entity.html") that shows each item in the
// wrongbook's list.
#include <cjson/cJSON.h>

#include <string>
#include <vector>

#include "tools/demoschool/builder.h"
#include "tools/demoschool/school.h"
#include "tools/paperfixture/package_zip.h"

namespace demoschool {

// The prediction tab's pages of the common package: the growth forecast "pc-v5-grow.html" (its
// script shows the demo service's figures of the student of the page's token, the predicted score
// and a bar per practice column: "{{base}}/point-service/account/grow.js", filled in when the
// service zips the package), the score study "pc-score-study.html" and the score rank
// "pc-score-rank.html".
paperfix::ZipEntries PredictionPages(const School& school);

// The script of a page showing the demo service's figures of the student of the page's token: it
// loads "{{base}}/point-service/account/<script>?token=..." afresh at each load of the page (the
// service's answer calls the page's function with them) and runs onError when the service cannot
// be reached.
std::string FiguresScript(const std::string& script, const std::string& onError);

// The study news ("m/info/list") into routes, each with the address of its article page
// ("{{base}}/files/news/<id>.html", written into out.files).
void AddStudyNews(cJSON* routes, build::Output out);

// The wrongbook every student starts with ("wrongbook" of school.json, which the demo service
// keeps and revises: tools/fakeservice/demo_wrongbook.h) into `school`: two mistakes to correct,
// one on each item of `paper` (a listening paper: entity type 5, its set row `row` names its
// packages; each mistake kept per unit, its item's unit 1 read at 40 %, so that opening it gives
// the paper with that item alone), and the teacher site's item page into out.files: the item's
// section task and text, for the items of `paper` and of `others` (the papers whose items a
// student's answers add to the wrongbook).
bool AddWrongbook(const Paper& paper, const cJSON* row, cJSON* school, build::Output out, std::string* error,
                  const std::vector<Paper>& others = {});

}  // namespace demoschool
