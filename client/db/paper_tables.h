#pragma once
// The paper structure tables: Paper, Section, SecType and Item. A paper is known to the service
// by its publish number and inside the database by PaperID; sections, section types and items
// carry the ids of the rows they belong to. Keys are assigned by the client: an insert whose key
// is 0 takes the table's largest key plus 1, read just before the insert.
#include <cstdint>
#include <vector>

#include "client/db/cpp_sqlite3.h"
#include "platform/mfc/cstring.h"

struct PaperRow {
  int PaperID = 0;
  CString Paper_mc;
  CString Paper_jc;
  CString Publish_no;
  CString Publish_mc;
  CString Lev1_no;
  CString Lev1_mc;
  CString Lev2_no;
  CString Lev2_mc;
  CString Filename;
  double Score_max = 0;
  int Section_count = 0;
  int Item_count = 0;
  int Paper_order = 0;
  CString Category;
  std::int64_t CreateTime = 0;  // kept by the paper model; not stored
  std::int64_t UpdateTime = 0;  // kept by the paper model; not stored
  CString Interface_sim;
};

struct SectionRow {
  int SecID = 0;
  int PaperID = 0;
  int Sec_order = 0;
  int Item_count = 0;
  int SecTypeID = 0;
  double Score_max = 0;
  CString Category;  // stored UTF-8
  CString Sec_mc;    // stored UTF-8
};

struct SecTypeRow {
  int SecTypeID = 0;
  CString SecTypeName;  // stored UTF-8
  int PaperID = 0;
  int LastAccessItemID = 0;
};

struct ItemRow {
  int ItemID = 0;
  int PaperID = 0;
  int SecID = 0;
  int Item_order = 0;
  int Reserved = 0;
  int Min_Unit = 0;
  double Score_max = 0;
  CString Item_mc;
  CString PublishID;
  CString Publish_no;
  CString Publish_xh;
  CString Category;
};

// Per section type of a paper: its sub-items and the sum of maximum scores.
struct SecTypeTotal {
  int SecTypeID = 0;
  CString SecTypeName;
  int LastAccessItemID = 0;
  int ItemCount = 0;
  double ScoreMaxSum = 0;
};

class CPaperTable {
 public:
  static int insertPaper(const PaperRow& row);
  static int getNextPaperID();
  // Found: 1 and the record filled (Interface_sim converted from UTF-8); 0 leaves it as it was.
  static int getPaperRowByPubNo(const CString& publishNo, PaperRow& out);
  // As above by PaperID; Interface_sim as stored.
  static int getPaperRowByID(int paperId, PaperRow& out);
  static int getPaperIDByPubNo(const CString& publishNo);
  static CString getLev1NameByID(int paperId);
  static int setInterfaceSim(int paperId, const CString& text);
};

class CSectionTable {
 public:
  static int insertSection(const SectionRow& row);
  static int insertSections(const std::vector<SectionRow>& rows);
  static int getNextSectionID();
  static int getSectionRowByID(int secId, SectionRow& out);
};

class CSecTypeTable {
 public:
  static int insertSecType(const SecTypeRow& row);
  static int getNextSecTypeID();
  static int getSecTypeID(int paperId, const CString& typeName);
};

class CItemTable {
 public:
  static int insertItem(const ItemRow& row);
  static int insertItems(const std::vector<ItemRow>& rows);
  static int getNextItemID();
  static int getItemRowByID(int itemId, ItemRow& out);
  static int getItemRowByPubNo(int paperId, const CString& itemPublishNo, ItemRow& out);
  // Only rows whose Item_mc is "subitem".
  static int getSubitemRowByPubNo(int paperId, const CString& itemPublishNo, ItemRow& out);
  static int getItemRowByPublishID(int paperId, const CString& publishId, ItemRow& out);
  static int getItemCountByPubNo(const CString& paperPublishNo);
  static void readRow(CppSQLite3Query& q, ItemRow& out);
};
