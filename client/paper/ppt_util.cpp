#include "client/paper/ppt_util.h"

#include <cjson/cJSON.h>

#include <cstdlib>
#include <memory>

#include "client/core/app_paths.h"
#include "client/core/file_util.h"
#include "client/core/local_files.h"
#include "client/core/log.h"
#include "client/core/module_names.h"
#include "client/core/string_util.h"
#include "client/db/base_opr.h"
#include "client/db/parse_paper.h"
#include "client/db/ppt_page_table.h"
#include "client/db/resource_tables.h"
#include "client/paper/paper_util.h"
#include "platform/cmarkup/markup.h"

namespace {

struct JsonDeleter {
  void operator()(cJSON* item) const { cJSON_Delete(item); }
};

}  // namespace

int CPptUtil::Unpack(const CString& number, const CString& folder) {
  if (!CParsePaper::IsPlainName(number)) {  // the number names folders and archives
    CString message;
    message.Format("Courseware number is not a plain name: %s", number.GetString());
    ReportFailure(Reports(), message, number);
    return -1;
  }
  CString password;
  CString outer = AppPaths::GetPaperZipPath(number);
  CPaperUtil::CheckTrailer(outer, password);
  CPathUtil::CreateDirectories(folder);
  int result = CZipUnzipUtil::Unzip(outer, folder, password);
  if (result != 0) {
    CString message;
    message.Format("ppt 1st unzip fail, errCode=%d", result);
    ReportFailure(Reports(), message, number);
    return result;
  }
  CString inner = folder + "\\html\\pc-class.zip";
  CPaperUtil::CheckTrailer(inner, password);  // an unrecognised trailer keeps the outer password
  result = CZipUnzipUtil::Unzip(inner, folder + "\\html", password);
  if (result != 0) {
    VEK_LOG(LOG_ERROR, "ppt 2st unzip fail, errCode=%d", result);
    ReportFailure(Reports(), "CException in unzip", number);
    return -1;
  }
  ResourceDetailRow row;
  CResourceDetailTable::getRowByPubNo(number, &row, "", true, "");
  if (ImportAPaper(folder, row.PaperName, ModuleNames::GetModuleNameByType(row.Type), row.Column) != 0) {
    ReportFailure(Reports(), "ImportAPaper fail", number);
    return -1;
  }
  VEK_LOG(LOG_INFO, "ImportAPaper success, sPptNo=%s", number.GetString());
  return 0;
}

int CPptUtil::ImportAPaper(const CString& folder, const CString&, const CString&, const CString&) {
  CString res = folder + "\\ppt.res";
  if (!LocalFiles::FileExists(res)) {
    VEK_LOG(LOG_ERROR, "file not exists [%s]", res.GetString());
    return -1;
  }
  if (ImportPptRes(res) != 0) return -1;
  CString mapping = folder + "\\mapping.json";
  if (!LocalFiles::FileExists(mapping)) {
    VEK_LOG(LOG_ERROR, "file not exists [%s]", mapping.GetString());
    return -1;
  }
  const int mapped = ImportMapping(mapping);
  if (mapped == 1) VEK_LOG(LOG_ERROR, "decode error [%s]", mapping.GetString());
  return mapped == 0 ? 0 : -1;
}

int CPptUtil::ImportPptRes(const CString& path) {
  CMarkup xml;
  xml.Load(path.str());
  std::string pptId;
  if (xml.FindElem("ppt")) pptId = xml.GetAttrib("id");
  CBaseOpr::beginTrans();
  CPptPageTable::clearAll();
  if (!pptId.empty() || xml.GetTagName() == "ppt") {
    xml.IntoElem();
    while (xml.FindElem("section")) {
      PptPageRow section;
      section.PptID = pptId;
      section.Id = xml.GetAttrib("id");
      section.Caption = CStringUtil::AnsiToUtf8Path(xml.GetAttrib("caption").c_str());
      CPptPageTable::insertPage(section);
      xml.IntoElem();
      while (xml.FindElem("item")) {
        PptPageRow item;
        item.PptID = pptId;
        item.Id = xml.GetAttrib("id");
        item.PId = section.Id;
        item.Caption = CStringUtil::AnsiToUtf8Path(xml.GetAttrib("caption").c_str());
        CPptPageTable::insertPage(item);
      }
      xml.OutOfElem();
    }
  }
  if (!CBaseOpr::commitTrans()) {
    VEK_LOG(LOG_ERROR, "the pages of courseware %s were not stored", pptId.c_str());
    return -1;
  }
  return 0;
}

int CPptUtil::ImportMapping(const CString& path) {
  char* bytes = CFileUtil::ReadWholeFile(path);
  std::unique_ptr<cJSON, JsonDeleter> root(cJSON_Parse(bytes != nullptr ? bytes : ""));
  std::free(bytes);
  if (!root) return 1;
  CBaseOpr::beginTrans();
  const cJSON* element = nullptr;
  cJSON_ArrayForEach(element, root.get()) {
    const cJSON* id = cJSON_GetObjectItemCaseSensitive(element, "id");
    const cJSON* html = cJSON_GetObjectItemCaseSensitive(element, "html");
    if (!cJSON_IsString(id) || !cJSON_IsString(html)) continue;  // every element carries both as text
    PptPageRow row;
    row.Id = id->valuestring;
    row.Html = html->valuestring;
    const cJSON* ppr = cJSON_GetObjectItemCaseSensitive(element, "ppr");
    if (ppr != nullptr) {
      char* text = cJSON_Print(ppr);
      row.Ppr = text != nullptr ? text : "";
      cJSON_free(text);
    }
    CPptPageTable::updatePage(row);
  }
  if (!CBaseOpr::commitTrans()) {
    VEK_LOG(LOG_ERROR, "the page mapping [%s] was not stored", path.GetString());
    return -1;
  }
  return 0;
}
