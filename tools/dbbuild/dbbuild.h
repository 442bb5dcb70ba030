#pragma once
// Builds the client's shipped database file from its schema text: a fresh file, every statement
// of the schema in one transaction, then an integrity check. The file appears only when all of
// that succeeded; a schema that does not run leaves an existing file as it was.
#include <string>

namespace dbbuild {

// Runs the statements of `schemaSql` into a new database at `dbPath` (replacing a file that is
// there). On failure answers false with a message naming the cause; nothing is left behind.
bool BuildFromText(const std::string& schemaSql, const std::string& dbPath, std::string* error);

// Reads the schema file and builds from it.
bool BuildFromFile(const std::string& schemaPath, const std::string& dbPath, std::string* error);

}  // namespace dbbuild
