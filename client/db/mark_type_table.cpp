/*
 * Keeps one text value per combination of four keys, choosing between update and insert by
 * counting the matching rows first. Reading needs just the set and the item key, because the item
 * key already contains the entity id and the order.
 */
#include "client/db/mark_type_table.h"

#include "client/db/base_opr.h"
#include "client/db/db_util.h"

using dbutil::Sql;

int CSpecMarkTypeTable::saveMarkType(const CString& pubNo, const CString& itemKey, const CString& entityId, int order,
                                     const CString& markType) {
  const CString now = dbutil::NowText();
  const int exists = CBaseOpr::getFirstFieldAsInt(
      Sql("select count(*) from SpecMarkType where PaperPubNo=%Q and ItemPubID=%Q and EntityID=%Q and [Order]=%d",
          pubNo, itemKey, entityId, order)
          .c_str());
  if (exists > 0) {
    // ORDER is an SQL keyword, so the column name needs its brackets in each statement.
    return CBaseOpr::execSql(Sql("update SpecMarkType set MarkType=%Q, RecordTime=%Q where PaperPubNo=%Q and "
                                 "ItemPubID=%Q and EntityID=%Q and [Order]=%d",
                                 markType, now, pubNo, itemKey, entityId, order)
                                 .c_str());
  }
  return CBaseOpr::execSql(Sql("insert into SpecMarkType(PaperPubNo, ItemPubID, EntityID, [Order], MarkType, "
                               "RecordTime) values(%Q, %Q, %Q, %d, %Q, %Q)",
                               pubNo, itemKey, entityId, order, markType, now)
                               .c_str());
}

// The first matching row wins. The pointer from c_str() stays valid until the CString is built, as
// the temporary string lives to the end of the statement.
CString CSpecMarkTypeTable::getMarkType(const CString& pubNo, const CString& itemKey) {
  return CBaseOpr::getFirstFieldAsString(
             Sql("select MarkType from SpecMarkType where PaperPubNo=%Q and ItemPubID=%Q", pubNo, itemKey).c_str())
      .c_str();
}
