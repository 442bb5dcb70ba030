/*
 * Turns the files of a paper package into database rows. ParseResFile reads the XML structure and
 * writes sections, section types, items, choice answers and, last, the paper. ParseContentFile and
 * ParseCtrlFile look that paper up by publish number and attach words and play steps to its items,
 * so they have to run after it. The database is all that the three share, and rows written before
 * a failure are not taken back here. 0 means success; failures give 1 or -1.
 */
#include "client/db/parse_paper.h"

#include <cstdlib>
#include <memory>

#include "client/core/program_config.h"
#include "client/core/file_util.h"
#include "client/core/log.h"
#include "client/core/string_util.h"
#include "client/db/base_opr.h"
#include "client/db/paper_tables.h"
#include "client/db/resource_tables.h"
#include "client/db/score_tables.h"
#include "client/db/upload_tables.h"
#include "client/db/word_table.h"
#include "platform/cmarkup/markup.h"
#include "platform/win/file.h"

namespace {

// Items of these categories have an answer file of their own, and in papers of type 5 the same
// list decides that an item's steps come from a .json file. A new category here changes both.
const char* const kChoiceCategories[] = {"choose", "Fill_in_the_blanks", "Listen_judge", "Listening_lyrics",
                                         "check_answers"};

bool Exists(const CString& path) { return win::PathExists(path.str()); }

CString ReadText(const CString& path) {
  // The buffer belongs to the caller and is released with free, which accepts null. A file that
  // gives no bytes yields an empty text, which then fails to parse as JSON, so the callers need no
  // separate check.
  char* bytes = CFileUtil::ReadWholeFile(path);
  CString text = bytes != nullptr ? bytes : "";
  std::free(bytes);
  return text;
}

// A member's text: a string as it is, anything else as its compact JSON.
CString MemberText(const cJSON* item) {
  if (cJSON_IsString(item)) return item->valuestring != nullptr ? item->valuestring : "";
  // Lets a number serve where text is expected: 5 becomes "5", and an array becomes "[1,2]". cJSON
  // allocated the text, so cJSON_free has to release it.
  char* printed = cJSON_PrintUnformatted(item);
  CString text = printed != nullptr ? printed : "";
  cJSON_free(printed);
  return text;
}

// Owns the parsed tree. Each cJSON pointer taken from root dies with this object, and it must not
// be copied, since two copies would delete the same tree.
struct JsonDoc {
  explicit JsonDoc(const CString& text) : root(cJSON_Parse(text.GetString())) {}
  ~JsonDoc() { cJSON_Delete(root); }
  cJSON* root;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------------------

int CParsePaper::GetJsonText(const cJSON* object, const char* name, CString& out, const char* encoding) {
  const cJSON* item = cJSON_GetObjectItem(object, name);
  // A missing member leaves out as it was, so callers start from an empty or default value. The
  // cJSON lookup ignores upper and lower case in the name.
  if (item == nullptr) return 1;
  CString text = MemberText(item);
  // The encoding is matched exactly as spelled here, which is how the callers in this file pass
  // it; any other value keeps the text as it is.
  out = CString(encoding) == "uft8" ? CStringUtil::Utf8ToAnsiString(text) : text;
  return 0;
}

int CParsePaper::GetJsonRawText(const cJSON* object, const char* name, CString& out) {
  const cJSON* item = cJSON_GetObjectItem(object, name);
  if (item == nullptr) return 1;
  out = MemberText(item);
  return 0;
}

int CParsePaper::GetJsonInt(const cJSON* object, const char* name, int& out) {
  const cJSON* item = cJSON_GetObjectItem(object, name);
  if (item == nullptr) return 1;
  // Accepts 12 and "12" alike; a string that does not start with a number gives 0.
  out = cJSON_IsString(item) ? std::atoi(item->valuestring) : item->valueint;
  return 0;
}

CString CParsePaper::GetFileFolder(const CString& path) {
  // The separator stays at the end, so a file name can be appended directly. The later of the two
  // kinds of slash counts, which covers mixed paths.
  int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
  return slash < 0 ? CString() : path.Left(slash + 1);
}

// Gives the text between the n-th and the m-th separator, where n = 0 is the start and a negative
// m the end of the text. For "12_34_5" split at "_", (0, 1) gives "12", (1, 2) gives "34" and (1,
// -1) gives "34_5". Without an n-th separator the result is empty; without an m-th it runs to the
// end.
CString CParsePaper::GetSubstringBetween(const CString& text, const CString& separator, int n, int m) {
  if (n < 0) return "";
  auto find = [&](int occurrence) {  // start of the occurrence-th separator, -1 when fewer
    int pos = -1;
    for (int k = 0; k < occurrence; ++k) {
      // The first search starts at -1 + 1 = 0; later ones skip the whole separator just found, so
      // matches never overlap.
      pos = text.Find(separator, pos + (k == 0 ? 1 : separator.GetLength()));
      if (pos < 0) return -1;
    }
    return pos;
  };
  int begin = 0;
  if (n > 0) {
    int pos = find(n);
    if (pos < 0) return "";
    begin = pos + separator.GetLength();
  }
  int end = text.GetLength();
  if (m >= 0) {
    int pos = find(m);
    if (pos >= 0) end = pos;
  }
  return end > begin ? text.Mid(begin, end - begin) : CString();
}

bool CParsePaper::IsChoiceCategory(const CString& category) {
  for (const char* c : kChoiceCategories) {
    if (category == c) return true;
  }
  return false;
}

// Item ids become folder and file names, so this refuses what could lead elsewhere: "1001_2"
// passes, while "", "a/b", ".." and also "a..b" do not.
bool CParsePaper::IsPlainName(const CString& name) {
  return !name.IsEmpty() && name.FindOneOf("/\\") < 0 && name != "." && name != ".." && name.Find("..") < 0;
}

bool CResourceUtil::IsPaperType4(const CString& publishNo) {
  ResourceDetailRow row;
  // False both for another type and for a set without a resource row, so that row has to be stored
  // before the package is parsed.
  return CResourceDetailTable::getRowByPubNo(publishNo, &row, "", false, "") != 0 && row.Type == "4";
}

bool CResourceUtil::IsPaperType5(const CString& publishNo) {
  ResourceDetailRow row;
  return CResourceDetailTable::getRowByPubNo(publishNo, &row, "", false, "") != 0 && row.Type == "5";
}

// ---------------------------------------------------------------------------------------------
// Structure and answers
// ---------------------------------------------------------------------------------------------

int CParsePaper::ParseResFile(const CString& dataFolder, int paperId, const CString& path, const CString& paperName,
                              const CString& lev1Name, const CString& lev2Name, const CString& publishNo) {
  CMarkup xml;
  xml.Load(path.str());
  xml.FindElem("paper");
  xml.IntoElem();
  int publishNumber = 0;
  if (paperId == 0) {
    paperId = CPaperTable::getNextPaperID();
    // FindElem searches forward from the current position, so the position is reset to find
    // elements in whatever order they stand.
    xml.ResetMainPos();
    if (xml.FindElem("id")) publishNumber = std::atoi(xml.GetData().c_str());
    // A publish number from the caller takes precedence over the id in the file.
    if (!publishNo.IsEmpty()) publishNumber = std::atoi(publishNo);
  }
  CString publishText;
  // Written back from the number, so "0012" becomes "12". The type lookup and the paper's
  // Publish_no use this text, and the answer folder uses the same number.
  publishText.Format("%d", publishNumber);
  bool type5 = CResourceUtil::IsPaperType5(publishText);

  xml.ResetMainPos();
  // Sections are nested in an outer element that is also called section: this line enters the
  // outer one, and the loop walks those inside it.
  bool hasSections = xml.FindElem("section") && xml.IntoElem();
  int sectionOrder = 0;
  int itemOrder = 0;
  double paperScore = 0;
  while (hasSections && xml.FindElem("section")) {
    SectionRow section;
    // The id is taken now because the items refer to it, but the row is inserted after them, when
    // the score is summed. Nothing else may insert a section in between, or the id would be taken.
    section.SecID = CSectionTable::getNextSectionID();
    CString caption = xml.GetAttrib("caption");
    CString category = xml.GetAttrib("category");
    double sectionScore = 0;
    xml.IntoElem();
    while (xml.FindElem("item")) {
      ItemRow item;
      item.ItemID = CItemTable::getNextItemID();
      item.Item_mc = xml.GetAttrib("caption");
      double maxScore = std::atof(xml.GetAttrib("MaxScore").c_str());
      xml.IntoElem();
      if (xml.FindElem("id")) item.PublishID = xml.GetData();
      xml.OutOfElem();
      // Checked before the row is stored and before the id is built into the answer path below.
      if (!item.PublishID.IsEmpty() && !IsPlainName(item.PublishID)) {
        VEK_LOG(LOG_ERROR, "Invalid item id in package: %s", item.PublishID.GetString());
        return -1;
      }
      sectionScore += maxScore;
      paperScore += maxScore;
      // "1001_2" is split into Publish_no "1001" and Publish_xh "2"; an id without "_" goes whole
      // into Publish_no and leaves Publish_xh empty.
      item.Publish_no = GetSubstringBetween(item.PublishID, "_", 0, 1);
      item.Publish_xh = GetSubstringBetween(item.PublishID, "_", 1, -1);
      // Counts through the whole paper without restarting: sections of three and two items give
      // orders 1 to 5.
      item.Item_order = ++itemOrder;
      item.Score_max = maxScore;
      item.PaperID = paperId;
      item.SecID = section.SecID;
      item.Category = category;
      // Has to come before the answers are parsed, since ParseChooseAnswers reads this row back
      // for some categories, and before the next getNextItemID, which would otherwise give the
      // same id again.
      CItemTable::insertItem(item);
      if (!IsChoiceCategory(category)) continue;
      CString answerPath;
      answerPath.Format("%s\\%d\\%s\\%s.txt", dataFolder.GetString(), publishNumber, item.PublishID, item.PublishID);
      // An answer file is required for a "subitem" only. For other items ParseChooseAnswers treats
      // a missing file as success.
      if (item.Item_mc == "subitem" && !Exists(answerPath)) {
        VEK_LOG(LOG_ERROR, "File not exists, %s", answerPath.GetString());
        return -1;
      }
      if (ParseChooseAnswers(answerPath, paperId, section.SecID, item.ItemID, category) != 0) {
        VEK_LOG(LOG_ERROR, "Insert data to ScoreForChoose Fail, txt=%s", answerPath.GetString());
        return -1;
      }
    }
    xml.OutOfElem();

    CString sectionName;
    if (type5) {
      // In papers of type 5 the caption holds two names: "Part A|Question 1" gives the type "Part
      // A" and the section "Question 1". With any other number of parts the type is "Undefined"
      // and the whole caption names the section.
      std::vector<CString> parts = CStringUtil::Split(caption, "|", true);
      CString typeName;
      if (parts.size() == 2) {
        typeName = CStringUtil::AnsiToUtf8String(parts[0]);
        sectionName = CStringUtil::AnsiToUtf8String(parts[1]);
      } else {
        typeName = "Undefined";
        sectionName = CStringUtil::AnsiToUtf8String(caption);
      }
      section.SecTypeID = CSecTypeTable::getSecTypeID(paperId, typeName);
      // Sections with the same type name share one row, so "Part A|1" and "Part A|2" lead to a
      // single section type of this paper.
      if (section.SecTypeID == 0) {
        SecTypeRow type;
        type.SecTypeID = CSecTypeTable::getNextSecTypeID();
        type.SecTypeName = typeName;
        type.PaperID = paperId;
        CSecTypeTable::insertSecType(type);
        section.SecTypeID = type.SecTypeID;
      }
    } else {
      sectionName = CStringUtil::AnsiToUtf8String(caption);
    }
    section.Sec_mc = sectionName;
    section.Category = category;
    section.PaperID = paperId;
    section.Sec_order = ++sectionOrder;
    section.Score_max = sectionScore;
    CSectionTable::insertSection(section);
  }

  // Comes last because the score is the sum over all items. An earlier return therefore leaves no
  // Paper row, and the content and control parsers will not find the paper.
  PaperRow paper;
  paper.PaperID = paperId;
  paper.Publish_no = publishText;
  paper.Score_max = paperScore;
  paper.Paper_mc = paperName;
  paper.Lev1_mc = lev1Name;
  paper.Lev2_mc = lev2Name;
  CPaperTable::insertPaper(paper);
  return 0;
}

int CParsePaper::ParseChooseAnswers(const CString& path, int paperId, int secId, int itemId,
                                    const CString& category) {
  if (!Exists(path)) return 0;
  CString text = ReadText(path);
  // These two categories hold plain text instead of JSON and give one answer row per item. Its ids
  // and score come from the stored item, not from the parameters.
  if (category == "Listening_lyrics" || category == "check_answers") {
    text.Replace("[content]", "");
    text = CStringUtil::RemoveLineBreaks(text);
    ItemRow item;
    CItemTable::getItemRowByID(itemId, item);
    std::vector<CString> parts = CStringUtil::SplitByChar(item.PublishID, '_');
    if (parts.size() < 2) {
      VEK_LOG(LOG_ERROR, "Invalid id: %s", item.PublishID.GetString());
      return -1;
    }
    ChooseScoreRow row;
    row.PaperID = item.PaperID;
    row.SecID = item.SecID;
    row.ItemID = item.ItemID;
    row.EntityID = parts[0];
    row.Order = parts[1];
    row.MaxScore = item.Score_max;
    // For "check_answers" the stored answer is "1" whatever the file says, yet the file has to
    // exist for the row to be written.
    row.Answer = category == "check_answers" ? CString("1") : text;
    CScoreForChoose::insertRow(row);
    return 0;
  }
  JsonDoc doc(text);
  if (doc.root == nullptr) return -1;
  const cJSON* list = cJSON_GetObjectItem(doc.root, "answerlist");
  // Valid JSON without a list counts as an item without answers, whereas unreadable JSON makes
  // ParseResFile fail.
  if (list == nullptr) return 0;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, list) {
    CString xth, answer, fs;  // each element starts from empty values
    GetJsonRawText(element, "xth", xth);
    GetJsonRawText(element, "answer", answer);
    GetJsonRawText(element, "fs", fs);
    std::vector<CString> parts = CStringUtil::Split(xth, "_", true);
    // An entry such as "1001_2" gives entity 1001 and order 2. A malformed one is logged and
    // skipped, and the rest of the list is still stored.
    if (parts.size() != 2) {
      VEK_LOG(LOG_ERROR, "Get choose detail fail, paperid=%d, secid=%d, itemid=%d, publishno=%s", paperId, secId,
              itemId, xth.GetString());
      continue;
    }
    ChooseScoreRow row;
    row.PaperID = paperId;
    row.SecID = secId;
    row.ItemID = itemId;
    row.EntityID = parts[0];
    row.Order = parts[1];
    row.MaxScore = std::atof(fs);
    row.Answer = answer;
    CScoreForChoose::insertRow(row);
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Words and sentences
// ---------------------------------------------------------------------------------------------

int CParsePaper::ParseContentFile(const CString& path, const CString& publishNo) {
  JsonDoc doc(ReadText(path));
  if (doc.root == nullptr) return 1;
  CString paperIdText;
  GetJsonText(doc.root, "tzid", paperIdText, "uft8");
  // The caller's number replaces the one in the file, as in the other two parsers, so that all
  // three refer to the same paper.
  if (!publishNo.IsEmpty()) paperIdText = publishNo;
  const cJSON* txlist = cJSON_GetObjectItem(doc.root, "txlist");
  if (txlist == nullptr) return 1;
  PaperRow paper;
  if (CPaperTable::getPaperRowByPubNo(paperIdText, paper) == 0) return 1;

  const cJSON* group = nullptr;
  cJSON_ArrayForEach(group, txlist) {
    CString kind;
    GetJsonText(group, "cjq_no", kind, "uft8");
    const cJSON* stlist = cJSON_GetObjectItem(group, "stlist");
    if (stlist == nullptr) continue;
    if (kind == "collector.word" || kind == "collector.read") {
      const cJSON* st = nullptr;
      cJSON_ArrayForEach(st, stlist) {
        CString stid, fs;  // each element starts from empty values
        WordRow word;
        GetJsonRawText(st, "stid", stid);
        GetJsonRawText(st, "st_fs", fs);
        GetJsonRawText(st, "value", word.Content);
        GetJsonRawText(st, "audio", word.AudioFilename);
        GetJsonRawText(st, "value_bz", word.Content_bz);
        GetJsonRawText(st, "translate", word.Translate);
        GetJsonRawText(st, "syllable", word.Symbol_std);
        GetJsonRawText(st, "syllable_nv", word.Symbol_norv);
        GetJsonRawText(st, "syllable_split", word.Symbol_split);
        GetJsonRawText(st, "analyze", word.Analyze);
        ItemRow item;
        // stid is matched against Publish_no, the part of the item id before "_". An unknown item
        // ends the parse, while words already inserted stay.
        if (CItemTable::getItemRowByPubNo(paper.PaperID, stid, item) == 0) return 1;
        word.ItemID = item.ItemID;
        word.PaperID = paper.PaperID;
        word.SecID = item.SecID;
        word.Publishid = item.PublishID;
        // The maximum score comes from the content file here; for the sentences below it comes
        // from the stored item.
        word.Score_max = std::atof(fs);
        CWordTable::insertWord(&word);
      }
    } else if (kind == "collector.repeat_essay" || kind == "collector.repeat_dialogue") {
      const cJSON* st = nullptr;
      cJSON_ArrayForEach(st, stlist) {
        CString stid, audio, title;
        GetJsonRawText(st, "stid", stid);
        GetJsonRawText(st, "audio", audio);
        GetJsonRawText(st, "title", title);
        // Writes to the paper and not to an item, so with several entries the last title remains,
        // and an entry without a title stores an empty text.
        CPaperTable::setInterfaceSim(paper.PaperID, title);
        const cJSON* sublist = cJSON_GetObjectItem(st, "sublist");
        const cJSON* sentence = nullptr;
        cJSON_ArrayForEach(sentence, sublist) {
          CString seq, text, translate, begin, end, role;
          GetJsonRawText(sentence, "seq", seq);
          GetJsonRawText(sentence, "text", text);
          GetJsonRawText(sentence, "translate", translate);
          GetJsonRawText(sentence, "begintime", begin);
          GetJsonRawText(sentence, "endtime", end);
          GetJsonRawText(sentence, "role", role);
          CString publishId;
          // A sentence is found by its full item id: stid 501 and seq 3 look for "501_3".
          publishId.Format("%s_%s", stid, seq);
          ItemRow item;
          if (CItemTable::getItemRowByPublishID(paper.PaperID, publishId, item) == 0) return 1;
          WordRow word;
          word.ItemID = item.ItemID;
          word.PaperID = paper.PaperID;
          word.SecID = item.SecID;
          word.Publishid = item.PublishID;
          word.Score_max = item.Score_max;
          word.Content = text;
          word.Content_bz = text;
          word.Translate = translate;
          // The sentences of an entry share one recording; the begin and end times mark the part
          // that belongs to each, and a missing time is stored as 0.
          word.AudioFilename = audio;
          word.BeginTime = std::atof(begin);
          word.EndTime = std::atof(end);
          word.Role = role;
          CWordTable::insertWord(&word);
        }
      }
    }
  }
  // Runs once after all words are in, so a parse that returned early has not reached it.
  CWordTable::normalizeContent(paper.PaperID);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Play steps
// ---------------------------------------------------------------------------------------------

namespace {

struct Step {
  CString type, filename, fileparams, playhint, synchro, title, titledesc;
  int playtime = 0;
};

Step ReadStep(const cJSON* element) {
  Step s;  // each element starts from empty values
  CParsePaper::GetJsonRawText(element, "type", s.type);
  CParsePaper::GetJsonRawText(element, "filename", s.filename);
  CParsePaper::GetJsonRawText(element, "fileparams", s.fileparams);
  CParsePaper::GetJsonInt(element, "playtime", s.playtime);
  CParsePaper::GetJsonRawText(element, "playhint", s.playhint);
  CParsePaper::GetJsonRawText(element, "synchro", s.synchro);
  CParsePaper::GetJsonRawText(element, "title", s.title);
  CParsePaper::GetJsonRawText(element, "titledesc", s.titledesc);
  return s;
}

// The step's fields as the paper and item control tables store them.
template <class Row>
void CopyStep(const Step& s, Row& row) {
  row.Playtype = s.type;
  row.Filename = s.filename;
  row.Fileparams = s.fileparams;
  row.Playtime = s.playtime;
  row.Playhint = s.playhint;
  row.Synchro = s.synchro;
  row.Title = s.title;
  row.Titledesc = s.titledesc;
}

}  // namespace

int CParsePaper::ParseCtrlFile(const CString& path, const CString& publishNo) {
  JsonDoc doc(ReadText(path));
  if (doc.root == nullptr) return 1;
  CString paperIdText;
  GetJsonRawText(doc.root, "id", paperIdText);
  if (!publishNo.IsEmpty()) paperIdText = publishNo;
  PaperRow paper;
  CPaperTable::getPaperRowByPubNo(paperIdText, paper);
  // The lookup leaves the record alone when it finds nothing, so PaperID is still 0 then.
  if (paper.PaperID == 0) return 1;
  const cJSON* set = cJSON_GetObjectItem(doc.root, "set");
  if (set == nullptr) return 1;
  CString folder = GetFileFolder(path);
  bool type5 = CResourceUtil::IsPaperType5(paperIdText);
  bool type4 = CResourceUtil::IsPaperType4(paperIdText);
  int serial = 0;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, set) {
    Step s = ReadStep(element);
    PaperCtrlRow row;
    row.PaperID = paper.PaperID;
    row.Serial = ++serial;
    CopyStep(s, row);
    // Each step is stored for the paper, including those that stand for an item; the item's own
    // steps go to the item control table in addition.
    CPaperCtrlTable::insertPaperCtrl(row);
    // The filename of such a step is an item's PublishID, which also names that item's folder and
    // file.
    if (s.type != "vari.item") continue;
    ItemRow item;
    if (CItemTable::getItemRowByPublishID(paper.PaperID, s.filename, item) == 0) continue;
    if (!IsPlainName(s.filename)) continue;  // never a path outside the package
    // In type 4 papers each item uses a .json file, in type 5 only the choice categories do; the
    // rest use .ctrl. Item 1001_2 is then read from "1001_2\1001_2.json" or "1001_2\1001_2.ctrl"
    // below the folder of this file.
    bool json = (type5 && IsChoiceCategory(item.Category)) || type4;
    CString stepPath;
    stepPath.Format(json ? "%s%s\\%s.json" : "%s%s\\%s.ctrl", folder, s.filename, s.filename);
    if (!Exists(stepPath)) continue;
    if (json) {
      ParseItemJson(paper.PaperID, s.filename, stepPath);
    } else if (ParseItemCtrlSet(paper.PaperID, s.filename, stepPath) != 0) {
      VEK_LOG(LOG_ERROR, "Fail to parse ctrl file: %s", stepPath.GetString());
    }
  }
  return 0;
}

int CParsePaper::ParseItemCtrlSet(int paperId, const CString& publishId, const CString& path) {
  JsonDoc doc(ReadText(path));
  if (doc.root == nullptr) return 1;
  const cJSON* set = cJSON_GetObjectItem(doc.root, "set");
  if (set == nullptr) return 1;
  // Steps are numbered from 1 within each item, so PublishID and Serial together give the playing
  // order.
  int serial = 0;
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, set) {
    Step s = ReadStep(element);
    ItemCtrlRow row;
    row.PaperID = paperId;
    row.PublishID = publishId;
    row.Serial = ++serial;
    CopyStep(s, row);
    CItemCtrlTable::insertItemCtrl(&row);
  }
  return 0;
}

// Builds the step list itself from one flat object: view, audio and video where present, then a
// closing pause in each case.
int CParsePaper::ParseItemJson(int paperId, const CString& publishId, const CString& path) {
  JsonDoc doc(ReadText(path));
  if (doc.root == nullptr) return 1;
  CString view, audio, video;
  int playtime = 0;
  GetJsonRawText(doc.root, "view", view);
  GetJsonRawText(doc.root, "audio", audio);
  GetJsonRawText(doc.root, "video", video);
  GetJsonInt(doc.root, "playtime", playtime);
  int serial = 0;
  int time = 0;
  // The lambda captures by reference, so it uses the current time and counts serial on. With a
  // view, an audio file and playtime 30 the steps are view (1, 0), audio (2, 30) and pause (3,
  // 30); with no media the pause has 0.
  auto add = [&](const char* type, const CString& file, const CString& hint) {
    ItemCtrlRow row;
    row.PaperID = paperId;
    row.PublishID = publishId;
    row.Serial = ++serial;
    row.Playtype = type;
    row.Filename = file;
    row.Playhint = hint;
    row.Playtime = time;
    CItemCtrlTable::insertItemCtrl(&row);
  };
  if (!view.IsEmpty()) add("view.html", view, "");
  if (!audio.IsEmpty()) {
    time = playtime;
    add("file.audio", audio, CStringUtil::AnsiToUtf8String("播放录音"));
  }
  if (!video.IsEmpty()) {
    time = playtime;
    add("file.video", video, CStringUtil::AnsiToUtf8String("播放视频"));
  }
  add("pause", "", "");
  return 0;
}
