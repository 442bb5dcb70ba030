#pragma once
// PptPage: the sections and pages of the classroom courseware imported last, in import order,
// with each page's HTML entry and reference-text list (Caption, Html and Ppr in UTF-8).
#include <vector>

#include "client/db/paper_items.h"
#include "platform/mfc/cstring.h"

struct PptPageRow {
  CString PptID;
  CString Id;
  CString PId;
  CString Html;
  CString Ppr;
  CString Caption;
};

class CPptPageTable {
 public:
  static int insertPage(PptPageRow row);
  // Stores Ppr and Html of the page with the record's Id.
  static int updatePage(const PptPageRow& row);
  // Empties the table and restarts its [Order] numbering. Always 1.
  static int clearAll();
  // The courseware's rows in [Order]; appended to out. The number of rows read.
  static int getPages(const CString& pptId, std::vector<PptPageRow>& out);
  // Reference-text entries named "<publish number>_<entity id>_<order>.ppr" of the courseware's
  // pages: Text2 publish number, Text3 entity id, Int order. Returns the number of pages with a
  // non-empty Ppr (also when their list does not parse).
  static int getPprEntries(const CString& pptId, std::vector<SixFieldRow>& out);
  static bool hasPages(const CString& pptId);
};
