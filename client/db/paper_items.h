#pragma once
// Records of the item lists that item windows play: one entry per item (and per play-control
// step in the list without scores), and the records of the small paper-side tables.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/db/score_tables.h"
#include "platform/mfc/cstring.h"

// The play-control part of an entry.
struct ItemCtrlInfo {
  int PlayTime = 0;
  int Serial = 0;
  int ItemID = 0;
  int Reserved = 0;
  double ItemScoreMax = 0;
  CString PlayType;
  CString FileName;
  CString PlayHint;
  CString FileParams;
  CString PlayParams;
  CString Synchro;
  CString PublishID;
  CString ExtendedField1;
  CString ExtendedField2;
};

struct PaperItemRow {
  int ItemID = 0;
  int PaperID = 0;
  int SecID = 0;
  int Reserved = 0;
  CString PaperName;
  CString SectionName;
  CString ItemPublishID;
  CString ItemPublishNo;
  CString PaperPublishNo;
  CString WordContent;
  CString Category;
  CString WordAudioFile;
  std::u16string SymbolStd;
  std::u16string SymbolSplit;
  double FullScore = 0;
  HistoryScoreRow Score;
  ItemCtrlInfo Control;
  unsigned char Flag = 0;
  CString WindowText1;
  CString WindowText2;
  int WindowInt1 = 0;
  int WindowInt2 = 0;
};

using PaperItemMap = std::map<int, std::vector<PaperItemRow>>;

// Rows of PPRRes / PPRResMtl and entity lists: text 2 paper publish number, text 3 entity id,
// Int order, text 4 resource id, text 5 scoring kind; for materials text 1 the material id.
struct SixFieldRow {
  CString Text1;
  CString Text2;
  CString Text3;
  int Int = 0;
  CString Text4;
  CString Text5;
};
