#include "client/core/update_choose_thread.h"

#include <cjson/cJSON.h>

#include <chrono>
#include <map>
#include <string>

#include "client/core/log.h"
#include "client/core/message_payload.h"
#include "client/core/product_texts.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/core/window_messages.h"
#include "platform/win/window.h"

namespace {

const char* const kSpecial = "-专项训练";
const char* const kPractice = "-练习模式";
const char* const kExam = "-模考模式";
const char* const kListenSync = "-听说同步";
const char* const kSymbol = "-音标练习-练习页";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

CString PercentDecode(const CString& text) {
  std::string out;
  const char* s = text.GetString();
  for (size_t i = 0; s[i]; ++i) {
    if (s[i] == '%' && s[i + 1] && s[i + 2] && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out.c_str();
}

CString Normalise(const CString& text) {
  CString t = CStringUtil::Utf8ToAnsiString(text.GetString());
  t.Replace("‘", "'");
  t.Replace("’", "'");
  t.Replace("：", ":");
  t.Replace("，", ",");
  t.Replace("。", ".");
  t.Replace("——", "-");
  t.Replace("—", "-");
  t.Replace("_", "-");
  t.MakeLower();
  return t;
}

CString TextOf(const cJSON* item) {
  if (cJSON_IsString(item)) return item->valuestring;
  return CStringUtil::JsonToString(item);
}

void StoreGraded(ChoiceRow& row, const CString& choose, const CUpdateChooseThread& job, const JobServices::Tables& tables) {
  row.Choose = choose;
  row.IsUpdated = 1;
  row.RecordTime = CTimeUtil::Now();
  row.HomeworkID = job.homeworkId;
  row.MistakeID = job.mistakeId;
  if (tables.queueChoiceUpload) tables.queueChoiceUpload(ChoiceRow(row));
  VEK_LOG(LOG_DEBUG, "InsertRecord_Choice %s_%s, %s, %.2lf", row.EntityID.GetString(), row.Order.GetString(),
          row.Choose.GetString(), row.Score);
  if (tables.updateChoice) tables.updateChoice(ChoiceRow(row));
  VEK_LOG(LOG_DEBUG, "updateChoose %s_%s, %s, %.2lf", row.EntityID.GetString(), row.Order.GetString(),
          row.Choose.GetString(), row.Score);
}

bool FindRow(const JobServices::Tables& tables, const CString& pubNo, const CString& entity, const CString& order,
             ChoiceRow& row) {
  return tables.getChoiceRow && tables.getChoiceRow(pubNo, entity, order, row) && row.ItemID != 0;
}

}  // namespace

void CUpdateChooseThread::SetConfirmResult(bool submit) {
  {
    vek::MutexLock lock(confirmLock_);
    confirmAnswer_ = submit ? 1 : 2;
  }
  confirmed_.notify_all();
}

int CUpdateChooseThread::WaitForConfirmation() {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(confirmLimitMs);
  vek::MutexLock lock(confirmLock_);
  while (confirmAnswer_ == 0) {
    HWND main = mainWindow != nullptr ? mainWindow->Get() : nullptr;
    if (!main || !IsWindow(main)) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      VEK_LOG(LOG_WARNING, "CUpdateChooseThread: no answer to the confirmation, taken as cancel");
      break;
    }
    confirmed_.wait_for(lock, std::chrono::milliseconds(100));
  }
  int answer = confirmAnswer_ == 1 ? 1 : 2;
  confirmAnswer_ = 0;
  return answer;
}

void CUpdateChooseThread::FindModuleWindow(HWND& window, CString& title) {
  window = nullptr;
  title.Empty();
  // The module windows' page suffixes after the product name; title keeps the suffix found.
  for (const char* candidate : {kSpecial, kPractice, kExam, kListenSync, kSymbol}) {
    HWND found = FindWindow(nullptr, ProductTexts::PageTitle(candidate));
    if (found && IsWindow(found)) {
      window = found;
      title = candidate;
      return;
    }
  }
}

bool CUpdateChooseThread::UpdateByChoiceList(const CString& answers) {
  const JobServices::Tables& tables = tables_;
  for (const CString& entry : CStringUtil::SplitByChar(answers, ',')) {
    std::vector<CString> parts = CStringUtil::SplitByChar(entry, '_');
    if (parts.size() != 3) {
      VEK_LOG(LOG_ERROR, "invalid format for choose return : %s", entry.GetString());
      continue;
    }
    ChoiceRow row;
    if (!FindRow(tables, paperPubNo, parts[0], parts[1], row)) continue;
    CString letter;
    if (parts[2] != "0") letter = CString(static_cast<char>(64 + std::atoi(parts[2])));
    VEK_LOG(LOG_INFO, "Choose convert [%s] to [%s], answer=[%s]", parts[2].GetString(), letter.GetString(),
            row.Answer.GetString());
    row.Answer.Trim();
    letter.Trim();
    row.Score = row.Answer == letter ? row.MaxScore : 0;
    StoreGraded(row, letter, *this, tables);
  }
  return true;
}

bool CUpdateChooseThread::UpdateByAnswerJson(const CString& answers, bool* proceed) {
  const JobServices::Tables& tables = tables_;
  std::map<std::string, CString> byId;
  bool anyEmpty = false;
  if (cJSON* root = cJSON_Parse(answers.GetString())) {
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, root) {
      const cJSON* id = cJSON_GetObjectItem(element, "id");
      const cJSON* answer = cJSON_GetObjectItem(element, "answer");
      if (!id || !answer) continue;
      CString text = TextOf(answer);
      if (text.IsEmpty()) anyEmpty = true;
      byId.emplace(TextOf(id).GetString(), text);
    }
    cJSON_Delete(root);
  }

  if (anyEmpty && (mode == 2 || mode == 3)) {
    PostMessage(mainWindow != nullptr ? mainWindow->Get() : nullptr, WM_SUBMIT_QUESTION, reinterpret_cast<WPARAM>(this),
                0);
    if (WaitForConfirmation() != 1) {
      *proceed = false;
      return false;
    }
  }
  if (byId.empty()) {
    VEK_LOG(LOG_ERROR, "No answer!");
    return false;
  }

  bool allRight = true;
  for (const auto& [id, received] : byId) {
    CString answer = received;
    CString stored = answer;
    if (mode == 3) {
      answer = PercentDecode(answer);
      stored = answer;
    }
    std::vector<CString> parts = CStringUtil::SplitByChar(id.c_str(), '_');
    if (parts.size() < 2) {
      VEK_LOG(LOG_ERROR, "Invalid id, id=%s", id.c_str());
      continue;
    }
    ChoiceRow row;
    if (!FindRow(tables, paperPubNo, parts[0], parts[1], row)) continue;
    bool right = false;
    if (mode == 1 || mode == 3) {
      answer.Trim();
      CStringUtil::CollapseBlanks(answer);
      for (const CString& accepted : CStringUtil::SplitByChar(row.Answer, '/')) {
        if (IsSameAnswer(answer, accepted)) {
          right = true;
          break;
        }
      }
    } else if (mode == 2) {
      CString a = answer, reference = row.Answer;
      a.Trim();
      reference.Trim();
      right = a == reference;
    } else if (mode == 4) {
      CString a = answer;
      a.Trim();
      right = a == "A";
    }
    row.Score = right ? row.MaxScore : 0;
    if (!right) allRight = false;
    StoreGraded(row, stored, *this, tables);
  }
  *proceed = true;
  return allRight;
}

bool CUpdateChooseThread::IsSameAnswer(const CString& answer, const CString& accepted) {
  return Normalise(answer) == Normalise(accepted);
}

int CUpdateChooseThread::Execute() {
  VEK_LOG(LOG_DEBUG, "CUpdateChooseThread::Execute begin");
  FindModuleWindow(targetWindow_, targetTitle_);
  bool result = true;
  bool proceed = true;
  if (mode == 0) {
    result = UpdateByChoiceList(answerText);
  } else {
    result = UpdateByAnswerJson(answerText, &proceed);
  }
  if (!proceed) {
    delete this;
    return 1;
  }
  const JobServices::Tables& tables = tables_;
  if (tables.syncChooseToHistory) tables.syncChooseToHistory(homeworkId);
  if (targetWindow_) {
    if (targetTitle_ == kSpecial) {
      PostMessage(targetWindow_, WM_SPECIAL_CHOICES_SCORED, 0, 1);
    } else if (targetTitle_ == kPractice || targetTitle_ == kExam || targetTitle_ == kSymbol) {
      PostMessage(targetWindow_, WM_CHOICE_SCORED, 0, 0);
    } else if (targetTitle_ == kListenSync) {
      msgpayload::Post<WM_LISTEN_CHOICES_SCORED>(targetWindow_, std::make_unique<bool>(result));
    }
  }
  VEK_LOG(LOG_DEBUG, "CUpdateChooseThread::Execute end");
  delete this;
  return 1;
}
