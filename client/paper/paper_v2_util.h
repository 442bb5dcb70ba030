#pragma once
// CPaperV2Util: readers of a version-2 paper's set description and package files into the
// PaperV2 records. Each fills an existing record and throws PaperV2::FormatError on a format
// error ("field [key] miss! ", "data format error! ", file errors prefixed with the path and
// ": "). A key that is absent reads as an empty text; a key of the wrong type is an error
// unless it is optional.
#include "client/paper/paper_v2.h"

class CPaperV2Util {
 public:
  // The object form (Struct column): set_id, set_name, one template and its contents.
  // Both forms unpack under the data folder handed (GetPackagePaths).
  static void ReadSetJson(const CString& dataFolder, const CString& text, const CString& baseUrl, const CString& type,
                          PaperV2::PaperStruct& out);
  // The array form (Structs column): one template per element.
  static void ReadSetTemplates(const CString& dataFolder, const CString& text, const CString& baseUrl,
                               const CString& setId, const CString& setName, const CString& type,
                               PaperV2::PaperStruct& out);
  // Names, folders (under the data folder handed), zip paths and digests of every package. A set
  // id that is not a plain name is refused (it names folders).
  static void GetPackagePaths(const CString& dataFolder, PaperV2::PaperStruct& paper);

  static void ReadResJson(const CString& path, PaperV2::ResJson::Value& out);
  static void ReadCtrlJson(const CString& path, PaperV2::CtrlJson::Value& out);
  static void ReadInfoJson(const CString& path, PaperV2::InfoJson::Value& out);
  static void ReadContentJson(const CString& path, PaperV2::ContentJson::Value& out);
  // These two leave the record empty when the file cannot be read.
  static void ReadInfoExtraJson(const CString& path, PaperV2::InfoExtraJson::Value& out);
  static void ReadDataJson(const CString& path, PaperV2::DataJson::Value& out);

  // The same readers over texts (the file readers read the whole file first).
  static void ParseResJson(const CString& text, PaperV2::ResJson::Value& out);
  static void ParseCtrlJson(const CString& text, PaperV2::CtrlJson::Value& out);
  static void ParseInfoJson(const CString& text, PaperV2::InfoJson::Value& out);
  static void ParseContentJson(const CString& text, PaperV2::ContentJson::Value& out);
  static void ParseInfoExtraJson(const CString& text, PaperV2::InfoExtraJson::Value& out);
  static void ParseDataJson(const CString& text, PaperV2::DataJson::Value& out);
};
