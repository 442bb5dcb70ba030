#pragma once
// Builds the client's shipped database file from its schema text: a fresh file, every statement
// of the schema in one transaction, then an integrity check. The file appears only when all of
// that succeeded; a schema that does not run leaves an existing file as it was.
#include <string>

namespace dbbuild {

// The client version the database is built for: written as the Config rows System/C_Version
// (the version name, the About dialog's) and System/Update_Version (the update id the updater
// asks the service about). Empty name: no rows.
struct VersionRows {
  std::string name;
  int updateId = 0;
};

// The update id of a version name "major.minor.patch": major * 10000 + minor * 100 + patch
// ("6.5.0" is 60500); -1 for a name of another form.
int UpdateIdOf(const std::string& versionName);

// Runs the statements of `schemaSql` into a new database at `dbPath` (replacing a file that is
// there). On failure answers false with a message naming the cause; nothing is left behind.
bool BuildFromText(const std::string& schemaSql, const std::string& dbPath, std::string* error,
                   const VersionRows& version = {});

// Reads the schema file and builds from it.
bool BuildFromFile(const std::string& schemaPath, const std::string& dbPath, std::string* error,
                   const VersionRows& version = {});

}  // namespace dbbuild
