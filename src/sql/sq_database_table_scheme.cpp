// Building and migrating tables from GRVSQDBTableScheme descriptions.
#include <sqlite3.h>

#include "platform/foundation/log.h"
#include "src/sql/grv_sqdb_table_scheme.h"
#include "src/sql/sq_database.h"
#include "src/sql/sq_text.h"

namespace {

// A name as SQL text: plain names stay as they are (so ordinary statements read as written);
// names with other characters, or that are keywords, are quoted.
std::string quotedIdentifier(const std::string& name) {
  bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
  for (char c : name) {
    bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    plain = plain && word;
  }
  if (plain && !sqlite3_keyword_check(name.data(), static_cast<int>(name.size()))) return name;
  return "\"" + sqtext::doubled(name, '"') + "\"";
}

// The named parameter of a column: ":" + the name, whose characters a parameter name cannot hold
// ("my col") written as "_" and two hex digits ("my_20col").
std::string parameterName(const std::string& name) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out = ":";
  for (unsigned char c : name) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (word) {
      out += static_cast<char>(c);
    } else {
      out += '_';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

const char* typeText(int type) {
  switch (type) {
    case 0: return " TEXT";
    case 1: return " INTEGER";
    case 2: return " BLOB";
    case 3: return " REAL";
    case 4: return " NULL";
    default: return "";
  }
}

const char* constraintText(int index) {
  switch (index) {
    case 1: return " PRIMARY KEY";
    case 2: return " UNIQUE";
    default: return "";
  }
}

}  // namespace

std::string SQDatabase::createTableSql(const GRVSQDBTableScheme& scheme) {
  std::string columns;
  for (const auto& column : scheme.columnScheme()) {
    if (!columns.empty()) columns += ",";
    columns += quotedIdentifier(column.columnName()) + typeText(column.columnType()) +
               constraintText(column.columnIndex());
  }
  return "CREATE TABLE " + quotedIdentifier(scheme.tableName()) + " (" + columns + ")";
}

std::string SQDatabase::insertSql(const GRVSQDBTableScheme& scheme) {
  std::string names;
  std::string parameters;
  for (const auto& column : scheme.columnScheme()) {
    if (!names.empty()) {
      names += ",";
      parameters += ",";
    }
    names += quotedIdentifier(column.columnName());
    parameters += parameterName(column.columnName());
  }
  return "INSERT OR IGNORE INTO " + quotedIdentifier(scheme.tableName()) + " (" + names + ") VALUES (" +
         parameters + ")";
}

bool SQDatabase::createTable(const GRVSQDBTableScheme& scheme) {
  const std::string create = createTableSql(scheme);
  auto rs = executeQuery("select * from sqlite_master where type='table' and name=?", scheme.tableName());
  if (!rs) return false;
  bool exists = rs->next();
  std::optional<std::string> stored = exists ? rs->stringForColumn("sql") : std::nullopt;
  rs->close();
  if (!exists) return executeUpdate(create);
  if (stored == create) return true;

  // Migrate: move the old table aside, create the new one, copy what the new columns share with
  // the old ones. All of it inside a save point, so that any failure leaves the old table and
  // its rows as they were.
  const std::string table = quotedIdentifier(scheme.tableName());
  const std::string aside = quotedIdentifier("tmp_" + scheme.tableName());
  bool failed = false;
  ns::ErrorPtr error = inSavePoint([&](bool& rollback) {
    auto fail = [&] { failed = rollback = true; };
    if (!executeUpdate("ALTER TABLE " + table + " RENAME TO " + aside)) return fail();
    if (!executeUpdate(create)) return fail();
    auto old = executeQuery("SELECT * FROM " + aside);
    if (!old) return fail();
    // Bound by position: a column whose name needs quoting has no parameter of that name.
    std::string names, places;
    for (const auto& column : scheme.columnScheme()) {
      names += (names.empty() ? "" : ",") + quotedIdentifier(column.columnName());
      places += places.empty() ? "?" : ",?";
    }
    const std::string insert = "INSERT OR IGNORE INTO " + table + " (" + names + ") VALUES (" + places + ")";
    while (old->next()) {
      const auto& oldColumns = old->columnNameToIndexMap();
      ns::Array values;
      for (const auto& column : scheme.columnScheme()) {
        auto it = oldColumns.find(sqtext::lowercased(column.columnName()));
        values.push_back(it != oldColumns.end() ? old->objectForColumnIndex(it->second) : ns::Value(""));
      }
      if (!executeUpdateWithArgumentsInArray(insert, values)) {
        old->close();
        return fail();
      }
    }
    if (!executeUpdate("DROP TABLE " + aside)) return fail();
  });
  if ((failed || error) && logsErrors()) ns::log("Could not migrate table " + scheme.tableName());
  return !failed && !error;
}
