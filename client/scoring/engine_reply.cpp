// The replies of EngineUtil: the one "resultmark" writer every client-made route ends with, and
// the readers of engine replies, result documents and online file-scoring replies.
#include <cjson/cJSON.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "client/core/app_paths.h"
#include "client/core/json_value.h"
#include "client/core/local_files.h"
#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/string_util.h"
#include "client/paper/paper_util.h"
#include "client/paper/score_result.h"
#include "client/scoring/engine_host_watch.h"
#include "client/scoring/engine_util.h"
#include "client/server/download_file.h"
#include "platform/win/file.h"

namespace {

// NormaliseMsgCode and HandleOnlineMarkResult let these codes through as they stand and turn other
// numbers into 0; kFinalCloudFailure is an exception in the former alone.
constexpr int kPassedCodes[] = {28673, 28676, 28678};
constexpr const char* kFinalCloudFailure = "100010114";

bool IsPassedCode(int code) {
  for (int c : kPassedCodes)
    if (c == code) return true;
  return false;
}

// A member read as a text only when it is one.
bool TextMember(const cJSON* object, const char* name, CString& out) {
  // cJSON gives null for a missing member or a null object, and cJSON_IsString refuses null, so
  // callers need no check of their own; `out` keeps its old value on false.
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  if (!cJSON_IsString(item)) return false;
  out = item->valuestring;
  return true;
}

// Only web addresses are fetched: a reply must not copy a local file into the item's result.
bool IsWebAddress(const CString& url) {
  std::string u(url.GetString());
  for (char& c : u) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return u.rfind("http://", 0) == 0 || u.rfind("https://", 0) == 0;
}

}  // namespace

// The code survives only when the result document itself says the recording was rejected. With a
// rejected document "28676" stays "28676" and "5" becomes "0" with msgstr kept; with an empty or
// unrejected document any code becomes "0" and msgstr is cleared for the caller.
CString EngineUtil::NormaliseMsgCode(const CString& resultxml, const CString& category, const CString& msgcode,
                                     CString& msgstr) {
  // Compared before the document is looked at, because this failure comes without a rejected
  // document and would otherwise be reduced to "0".
  if (msgcode == kFinalCloudFailure) return msgcode;
  CString code = msgcode;
  ScoreResultDetail detail;
  // Only the rejection is read here: the word scores need no adjustment.
  CPaperUtil::ParseResult(CString(), resultxml, category, detail, CString(), std::u16string(), nullptr);
  if (!detail.isRejected || resultxml.IsEmpty()) {
    code = "0";
    msgstr = CString();
  }
  // An empty code or one that is no number reads as 0 here, so the returned text is always a plain
  // decimal number.
  int value = std::atoi(code.GetString());
  if (!IsPassedCode(value)) value = 0;
  CString out;
  out.Format("%d", value);
  return out;
}

// Every parameter is a CString, so two arguments in the wrong order still compile; check the order
// at each call. The code is written as given: a caller that wants it normalised goes through
// SendResultToWindow.
CString EngineUtil::BuildResultText(const CString& id, const CString& task, const CString& sender,
                                    const CString& receiver, const CString& resultxml, const CString& msgcode,
                                    const CString& msgstr, const CString& resultfs, const CString& category,
                                    const CString& xml_url, const CString& wav_url, const CString& xml_file_id,
                                    const CString& wav_file_id) {
  // The first list is the envelope and the second the content. ParseEngineReply looks members up
  // by these exact, case-sensitive names, so a rename has to be made on both sides.
  return PrintTaskMessage({{"id", id}, {"task", task}, {"sender", sender}, {"receiver", receiver}, {"cancancel", "0"}},
                          {{"resultxml", resultxml},
                           {"resultfs", resultfs},
                           {"category", category},
                           {"region", ""},
                           {"msgcode", msgcode},
                           {"msgstr", msgstr},
                           {"xml_url", xml_url},
                           {"wav_url", wav_url},
                           {"xml_file_id", xml_file_id},
                           {"wav_file_id", wav_file_id}});
}

namespace {

// The text is moved into a pair that the queued lambda holds by value, so it stays valid after the
// caller has returned.
void PostResultText(HWND target, CString text) {
  std::pair<CString, HWND> message(std::move(text), target);
  CMessageWindow::Post(nullptr, [message] { EngineUtil::SendCopyData(message); });
}

}  // namespace

// Returns 1 whether or not the window exists, so the result does not tell a caller that anything
// was posted. msgcode and msgstr are taken by value because normalising rewrites both.
int EngineUtil::SendResultToWindow(HWND target, const CString& id, const CString& task, const CString& sender,
                                   const CString& receiver, const CString& resultxml, CString msgcode,
                                   CString msgstr, const CString& resultfs, const CString& category,
                                   const CString& xml_url, const CString& wav_url, const CString& xml_file_id,
                                   const CString& wav_file_id) {
  if (!IsWindow(target)) return 1;
  // Has to come before the text is built: it may also empty msgstr, which goes into the same
  // message.
  msgcode = NormaliseMsgCode(resultxml, category, msgcode, msgstr);
  PostResultText(target, BuildResultText(id, task, sender, receiver, resultxml, msgcode, msgstr, resultfs, category,
                                         xml_url, wav_url, xml_file_id, wav_file_id));
  return 1;
}

// Builds the text directly instead of calling SendResultToWindow: with no result document,
// normalising would turn 28673 into 0 and the window would not see the code.
int EngineUtil::PostNoInput(HWND target, const CString& id, const CString& category) {
  if (!IsWindow(target)) return 1;
  PostResultText(target, BuildResultText(id, "resultmark", kEngineWindowTitle, "", "", "28673", "", "0.000000",
                                         category, "", "", "", ""));
  return 1;
}

void EngineUtil::SendCopyData(const std::pair<CString, HWND>& message) {
  SendTaskText(message.second, message.first, nullptr);  // a reply to a window: not watched
}

// The empty result document means that normalising leaves just 100010114 as it is; another error,
// such as 28673, arrives as "0", and so does error 0, whose code stays empty until then.
int EngineUtil::PostResultMark(HWND target, const CString& id, const CString& category, int error) {
  CString code;
  if (error != 0) code.Format("%d", error);
  return SendResultToWindow(target, id, "resultmark", kEngineWindowTitle, "", "", code, "", "0", category, "", "", "",
                            "");
}

// Returns 0 with `out` filled, or -1 with `out` untouched, since the members are gathered in a
// local reply first. Each way out after the parse has to free `root`.
int EngineUtil::ParseEngineReply(const CString& text, EngineReply& out, EngineHostWatch* watch) {
  cJSON* root = cJSON_Parse(text.GetString());
  const cJSON* content = cJSON_GetObjectItemCaseSensitive(root, "content");
  CString id, sender, task;
  // `root` is tested first, and a null root gives a null `content`, so text that is not JSON ends
  // in the same refusal as an incomplete envelope.
  const bool envelope = root && TextMember(root, "id", id) && TextMember(root, "sender", sender) &&
                        TextMember(root, "task", task) && cJSON_IsObject(content);
  if (!envelope) {
    VEK_LOG(LOG_ERROR, "Fail in parse copydata ->%s", text.GetString());
    cJSON_Delete(root);
    return -1;
  }
  // The engine host also sends "taskparse" and "callback" ({msgcode, msgstr} only): every task
  // but "resultmark" is refused before its content members are required.
  if (task != "resultmark") {
    VEK_LOG(LOG_ERROR, "Invalid taskname->%s", task.GetString());
    cJSON_Delete(root);
    return -1;
  }
  EngineReply r;
  r.id = id;
  // Done before the content members are checked: a "resultmark" with a broken content still shows
  // that the host answered. Left in the watch, the task could be answered a second time with
  // kHostLostCode once the host is gone.
  if (watch != nullptr) watch->Answered(id);  // the engine host's task is answered: no longer watched
  const bool members = TextMember(content, "msgstr", r.msgstr) && TextMember(content, "resultxml", r.resultxml) &&
                       TextMember(content, "category", r.category);
  if (!members) {
    VEK_LOG(LOG_ERROR, "Fail in parse copydata ->%s", text.GetString());
    cJSON_Delete(root);
    return -1;
  }
  // These members do not go through TextMember, so their absence or another JSON type does not
  // refuse the reply; BuildResultText itself writes msgcode and resultfs as texts.
  r.msgcode = jsonvalue::ToInt(cJSON_GetObjectItemCaseSensitive(content, "msgcode"));
  r.resultfs = jsonvalue::ToDouble(cJSON_GetObjectItemCaseSensitive(content, "resultfs"));
  r.xml_url = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(content, "xml_url"));
  r.wav_url = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(content, "wav_url"));
  r.xml_file_id = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(content, "xml_file_id"));
  r.wav_file_id = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(content, "wav_file_id"));
  // `content` points into this tree, so it is freed only after the last member has been copied
  // out.
  cJSON_Delete(root);
  out = r;
  return 0;
}

// An existing file takes precedence over `xml`, which is parsed only when `path` is empty or names
// no file. exceptInfo and rejected are written only when their attributes are present, so the
// caller must initialise them.
int EngineUtil::ParseResultXmlScore(const CString& xml, const CString& path, int& exceptInfo, bool& rejected,
                                    double& totalScore) {
  tinyxml2::XMLDocument doc;
  tinyxml2::XMLError err;
  if (!path.IsEmpty() && LocalFiles::FileExists(path)) {
    const CString text = LocalFiles::ReadFileText(path);
    err = doc.Parse(text.GetString(), text.GetLength());
  } else {
    err = doc.Parse(xml.GetString());
  }
  if (err != tinyxml2::XML_SUCCESS) {
    VEK_LOG(LOG_ERROR, "parse xml error->err:%d, xml:%s, file:%s", static_cast<int>(err), xml.GetString(),
            path.GetString());
    return -1;
  }
  const tinyxml2::XMLElement* root = doc.RootElement();
  // The search starts below the root and goes down through first child elements only; siblings are
  // not visited. In <a><b><c total_score="3.5"/></b></a> it steps from b to c and reads 3.5.
  const tinyxml2::XMLElement* e = root ? root->FirstChildElement() : nullptr;
  while (e && !e->Attribute("total_score")) e = e->FirstChildElement();
  if (!e) return -1;
  totalScore = std::atof(e->Attribute("total_score"));
  if (const char* except = e->Attribute("except_info")) exceptInfo = std::atoi(except);
  // Only the exact text "true" counts as rejected; "True" or "1" gives false.
  if (const char* rej = e->Attribute("is_rejected")) rejected = std::string(rej) == "true";
  return 0;
}

// Returns -1 when the reply gives no usable data, and then nothing has been posted to the window,
// so the caller still owes it an answer. Once the data is parsed the result is 0, even if the
// document could not be fetched.
int EngineUtil::HandleOnlineMarkResult(HWND target, const CString& reply, const CString& taskId,
                                       const CString& category, const CString& wavFileId, const CString& wavUrl,
                                       const TransferInputs& transfer) {
  cJSON* root = cJSON_Parse(reply.GetString());
  if (!root) return -1;
  const int code = jsonvalue::ToInt(cJSON_GetObjectItemCaseSensitive(root, "code"));
  CString dataText;
  // "data" is a text that holds a second JSON document, hence the second parse below; dataText is
  // a copy and outlives `root`.
  const bool hasData = TextMember(root, "data", dataText);
  cJSON_Delete(root);
  if (code != 0 || !hasData || dataText.IsEmpty()) return -1;
  cJSON* data = cJSON_Parse(dataText.GetString());
  if (!data) return -1;
  int scoreCode = jsonvalue::ToInt(cJSON_GetObjectItemCaseSensitive(data, "score_code"));
  const CString scoreMsg = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(data, "score_code_msg"));
  const cJSON* scoreItem = cJSON_GetObjectItemCaseSensitive(data, "score");
  const double score = cJSON_IsNumber(scoreItem) ? scoreItem->valuedouble : jsonvalue::ToDouble(scoreItem);
  const CString xmlUrl = jsonvalue::ToString(cJSON_GetObjectItemCaseSensitive(data, "xml"));
  cJSON_Delete(data);

  CString resultxml;
  if (!xmlUrl.IsEmpty() && IsWebAddress(xmlUrl)) {
    const time_t now = time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    CString folder;
    folder.Format("%s\\userdata\\XML", AppPaths::GetAppDirectory().GetString());
    CPathUtil::CreateDirectories(folder);
    CString local;
    // The task id and the local time to the second make up the name. tm_year counts from 1900 and
    // tm_mon from 0, hence the two additions.
    local.Format("%s\\%s_%.4d%.2d%.2d%.2d%.2d%.2d.xml", folder.GetString(), taskId.GetString(), t.tm_year + 1900,
                 t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    // When the download fails resultxml stays empty, so SendResultToWindow sends code "0" without
    // scoreMsg, while the score and the document's address still go out.
    if (CDownLoadFile::DownloadFile(xmlUrl, local, "", 0, false, transfer)) {
      resultxml = LocalFiles::ReadFileText(local);
      DeleteFile(local.GetString());
    }
  }
  // 100010114 is not in the list, so on this route it becomes 0 before NormaliseMsgCode could let
  // it through.
  if (!IsPassedCode(scoreCode)) scoreCode = 0;
  CString msgcode, resultfs;
  msgcode.Format("%d", scoreCode);
  // Two decimals: a score of 87.456 is sent as "87.46".
  resultfs.Format("%.2lf", score);
  SendResultToWindow(target, taskId, "resultmark", kEngineWindowTitle, "", resultxml, msgcode, scoreMsg, resultfs,
                     category, xmlUrl, wavUrl, "", wavFileId);
  return 0;
}
