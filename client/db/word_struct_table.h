#pragma once
// WordStruct: the word units of the resource with their completion, replaced as a whole from the
// word data of the set-list replies. Texts are in the client's code page.
#include <vector>

#include "client/db/cpp_sqlite3.h"
#include "platform/mfc/cstring.h"

struct WordStructRow {
  int BookID = 0;
  CString Column;
  CString Create;
  int Hide = 0;
  int ID = 0;
  int Lock = 0;
  CString Name;
  int New = 0;
  int Order = 0;
  int SetModuleID = 0;
  int SetType = 0;
  int Type = 0;
  int Complete = 0;
  CString FirstColumnID;
  int UnitID = 0;
  CString Update;
};

class CWordStructTable {
 public:
  static int insertRow(WordStructRow row);
  // All rows in one transaction. Always 1.
  static int saveRows(const std::vector<WordStructRow>& rows);
  static int deleteAll();
  static int setComplete(int id, int complete);
  // The distinct columns of the shown entries, in [order].
  static std::vector<CString> getColumns();
  // The shown entries (of one column when given) in [order].
  static std::vector<WordStructRow> getRows(const CString& column);
  static WordStructRow getById(int id);
  static CString getName(int id);
  static WordStructRow readRow(const CppSQLite3Query& q);
};
