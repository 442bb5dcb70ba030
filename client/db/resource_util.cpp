#include "client/db/resource_util.h"

#include "client/db/set_column_table.h"

bool CResourceUtil::CheckResource(const CString& typeCode) { return CSetColumnTable::checkColumnType(typeCode, ""); }
