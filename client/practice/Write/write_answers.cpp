/*
 * Turns the page's JSON into answer boxes and brings the paper, the local store and the service
 * into line with them. Parse drops malformed boxes one at a time, so one bad id does not lose the
 * rest. Save first updates the model and the store for each changed box while collecting result
 * rows, then sends those rows in a single request and sets the synchronised flags from its code.
 */
#include "client/practice/Write/write_answers.h"

#include <cjson/cJSON.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/core/write_judge.h"
#include "client/server/homework_struct.h"

namespace {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// A whole decimal number of int range, else false.
bool ParseNumber(const std::string& text, int& value) {
  // Empty text needs its own test: strtol would return 0 with the end pointer on the terminator,
  // which looks like a valid number. On failure the caller's value is left unchanged.
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long n = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || end == nullptr || *end != '\0' || n < INT_MIN || n > INT_MAX) return false;
  value = static_cast<int>(n);
  return true;
}

// Empty parts are kept, so "5__2" still gives three parts and the count tested in Parse reflects
// the underscores alone.
std::vector<std::string> SplitId(const std::string& id) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = id.find('_', start);
    parts.push_back(id.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

CString Ansi(const CString& utf8) { return CStringUtil::Utf8ToAnsiString(utf8.GetString()); }

}  // namespace

std::vector<WriteAnswers::Box> WriteAnswers::Parse(const std::string& text) {
  std::vector<Box> boxes;
  if (text.size() > kMaxText) return boxes;
  JsonPtr root(cJSON_ParseWithLength(text.data(), text.size()), &cJSON_Delete);
  if (!root || !cJSON_IsArray(root.get())) return boxes;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, root.get()) {
    const cJSON* id = cJSON_GetObjectItemCaseSensitive(element, "id");
    const cJSON* answer = cJSON_GetObjectItemCaseSensitive(element, "answer");
    if (!cJSON_IsString(id) || answer == nullptr) continue;
    const std::vector<std::string> parts = SplitId(id->valuestring);
    if (parts.size() != 3 && parts.size() != 4) continue;
    Box box;
    box.combId = parts[0].c_str();
    box.quesId = parts[1].c_str();
    // "5_8_2" gives order 2 and leaves the pre-order at -1, while "5_8_1_2" gives pre-order 1 and
    // order 2. A part that is not a number drops just this box.
    if (parts.size() == 3) {
      if (!ParseNumber(parts[2], box.order)) continue;
    } else if (!ParseNumber(parts[2], box.preOrder) || !ParseNumber(parts[3], box.order)) {
      continue;
    }
    const cJSON* piece = nullptr;
    cJSON_ArrayForEach(piece, answer) {
      const cJSON* value = cJSON_GetObjectItemCaseSensitive(piece, "value");
      if (cJSON_IsString(value) && value->valuestring[0] != '\0') {
        box.answered = true;
        break;
      }
    }
    // Printed without whitespace because Save compares this text directly with the stored input.
    // The buffer belongs to cJSON and is freed once the box has its copy.
    char* printed = cJSON_PrintUnformatted(answer);
    box.input = printed != nullptr ? printed : "";
    cJSON_free(printed);
    boxes.push_back(std::move(box));
  }
  return boxes;
}

int WriteAnswers::Save(RwCombList& paper, const Context& context, const std::vector<Box>& boxes) {
  const bool byExam = context.mode != WriteMode::kHomework;
  const bool correction = context.mode == WriteMode::kCorrection;
  // The two vectors grow together: changed[i] is the model row behind rows[i], which the loop
  // after the request relies on.
  std::vector<RwResultRow> rows;
  std::vector<std::shared_ptr<HomeworkStruct::Info>> changed;
  for (const Box& box : boxes) {
    auto info = CReadWriteTable::findInfo(paper, box.combId, box.quesId, box.preOrder, box.order);
    if (!info) continue;
    auto question = CReadWriteTable::findQuestion(paper, box.combId, box.quesId);
    CString input = box.input;
    bool deleted = false;
    // Outside correction mode a filled box is skipped only if its text is unchanged and already
    // synchronised, so an answer whose sending failed goes out again. An empty box is skipped if
    // nothing was stored; otherwise it becomes a deletion with empty input and Extra 1.
    if (!correction) {
      if (box.answered) {
        if (input == info->Input && CReadWriteTable::isHandled(byExam, context.paperId, box.combId, box.quesId,
                                                               box.preOrder, box.order)) {
          continue;
        }
      } else if (info->Input.IsEmpty()) {
        continue;
      } else {
        deleted = true;
        input = "";
      }
    }
    info->Input = input;
    info->Answered = true;
    const int mark = WriteJudge::JudgeAnswer(question ? question->Type : 0, info->Type, Ansi(info->Answer), Ansi(input),
                                            Ansi(info->keyword));
    // Mark 2 earns the full score, 1 half and anything else nothing: a row worth 4 points gives 4,
    // 2 or 0.
    const double point = mark == 2 ? info->Point : mark == 1 ? info->Point / 2 : 0;
    CReadWriteTable::saveInput(byExam, context.paperId, box.combId, box.quesId, box.preOrder, box.order, input,
                               point);
    RwResultRow row;
    row.HomeworkID = context.paperId;
    row.ExamID = context.paperId;
    row.CombID = box.combId;
    row.QuesID = box.quesId;
    row.Input = input;
    row.CTime = CTimeUtil::Now();
    // Pre-order and order travel as one key, which parseOrderKey splits again after the request.
    row.Order = CReadWriteTable::makeOrderKey(box.preOrder, box.order);
    row.Extra = deleted ? 1 : 0;
    row.Point = point;
    rows.push_back(row);
    changed.push_back(info);
  }
  if (rows.empty()) return 0;
  const int code = HomeworkStruct::SyncExam(context.requests, ModeNumber(context.mode), context.paperId, rows, context.mode == WriteMode::kHomework ? context.useTime : 0);
  // Inputs and points stay stored when the request fails; only the flags record it. The stored
  // flag is set for code 0 on rows that are not deletions, whereas the in-memory flag follows the
  // code alone.
  for (size_t i = 0; i < rows.size(); ++i) {
    int preOrder = -1;
    int order = 0;
    CReadWriteTable::parseOrderKey(rows[i].Order, preOrder, order);
    const bool handled = rows[i].Extra == 0 && code == 0;
    CReadWriteTable::setHandled(byExam, context.paperId, rows[i].CombID, rows[i].QuesID, preOrder, order, handled);
    changed[i]->IsHandled = code == 0;
  }
  return code;
}
