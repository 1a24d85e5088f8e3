// The folder-sync client's hash database emptied between the rounds of a
// benchmark, so that every round's upload starts cold.
#pragma once

#include <string>

#include "cloudapi/sync/sync_client.h"
#include "halvex/util/sqlite/sqlite.h"

// Empties the hash database, so that the next upload starts cold again.
inline bool forgetStoredHashes() {
  hlvSqliteTable* table = zqvCloudUdmSyncTable();
  if (!table) return false;
  std::string statement = std::string("SELECT ") + hlvSqliteTableKeyName(table) + " FROM " + hlvSqliteTableName(table);
  auto keys = hlvSqliteTableKeyList(table, statement.c_str());
  std::string key;
  while (keys && keys->tryPop(key)) hlvSqliteTableDelete(table, key.c_str());
  return hlvSqliteTableCount(table) == 0;
}
