// The query helpers of SQDatabase: format strings, single values, schema questions and rows as
// dictionaries.
#include <sqlite3.h>

#include <array>
#include <string_view>

#include "platform/foundation/dispatch.h"
#include "src/sql/sq_database.h"
#include "src/sql/sq_text.h"

namespace {

// The 64 bits of an integer argument, so that narrowing keeps the platform's wrap-around.
uint64_t bitsOf(const ns::Value& value) {
  // An argument holding an unsigned value gives its bits as they are; any other goes through
  // int64Value, so -1 becomes all ones and the later casts keep only the low bits.
  if (const uint64_t* u = value.asUInt()) return *u;
  return static_cast<uint64_t>(value.int64Value());
}

// Longest first, so that "%lld" is not read as "%ld" followed by "d".
constexpr std::array<std::string_view, 18> kSpecifiers = {"lld", "llu", "ld", "lu", "hi", "hu", "qi", "qu", "@",
                                                          "c",   "s",   "d",  "D",  "i",  "u",  "U",  "f",  "g"};

// Turns one argument into the value bound for its specifier: integer specifiers cut bitsOf to
// their width, so "hu" of 70000 keeps the low 16 bits and gives 4464, and "u" of -1 gives
// 4294967295.
ns::Value converted(std::string_view specifier, const ns::Value& arg) {
  if (specifier == "@") return arg;
  // For "c", a string or nothing passes through unchanged; a number becomes a one-character string
  // of its low byte, so 65 gives "A".
  if (specifier == "c") {
    if (arg.isString() || arg.isNothing()) return arg;
    return ns::Value(std::string(1, static_cast<char>(bitsOf(arg))));
  }
  if (specifier == "s") {
    if (arg.isString() || arg.isNothing()) return arg;
    return ns::Value(arg.description());
  }
  if (specifier == "d" || specifier == "D" || specifier == "i") return ns::Value(static_cast<int32_t>(bitsOf(arg)));
  if (specifier == "u" || specifier == "U") return ns::Value(static_cast<uint32_t>(bitsOf(arg)));
  if (specifier == "hi") return ns::Value(static_cast<int16_t>(bitsOf(arg)));
  if (specifier == "hu") return ns::Value(static_cast<uint16_t>(bitsOf(arg)));
  if (specifier == "qi" || specifier == "ld" || specifier == "lld") return ns::Value(static_cast<int64_t>(bitsOf(arg)));
  if (specifier == "qu" || specifier == "lu" || specifier == "llu") return ns::Value(bitsOf(arg));
  if (specifier == "f") return ns::Value(arg.doubleValue());
  // Reached only by "g", the one entry of kSpecifiers not tested above: the double is rounded
  // through float, so 0.1 comes back as about 0.100000001.
  return ns::Value(static_cast<double>(static_cast<float>(arg.doubleValue())));  // "g"
}

}  // namespace

// Rewrites a printf-style format into SQL with "?" placeholders and collects the matching
// arguments, in order, into bound. For "a = %d and b = %@" with args [5, nil] the result is "a = ?
// and b = NULL" with bound [5]: a nil "%@" is written into the text and takes no slot.
void SQDatabase::extractSQL(std::string_view format, const ns::Array& args, std::string& sql, ns::Array& bound) {
  sql.clear();
  bound.clear();
  size_t nextArg = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      sql += format[i];
      continue;
    }
    std::string_view rest = format.substr(i + 1);
    if (rest.empty()) break;  // a lone "%" at the end is dropped
    std::string_view specifier;
    for (std::string_view candidate : kSpecifiers) {
      if (rest.starts_with(candidate)) {
        specifier = candidate;
        break;
      }
    }
    // An unknown character after "%" is copied without the "%": "%%" gives "%" and "%x" gives "x".
    if (specifier.empty()) {
      sql += rest.front();
      ++i;
      continue;
    }
    // Leaves i on the specifier's last letter; the loop's ++i then steps past it.
    i += specifier.size();
    if (nextArg >= args.size()) {
      sql += '?';  // no argument left: the bind count check refuses the statement
      continue;
    }
    const ns::Value& arg = args[nextArg++];
    if (specifier == "@" && arg.isNil()) {
      sql += "NULL";
      continue;
    }
    sql += '?';
    bound.push_back(converted(specifier, arg));
  }
}

// Leaves the set open on its first row for the caller; firstRowDictionary reads that row and then
// closes it.
std::shared_ptr<SQResultSet> SQDatabase::firstRow(std::string_view sql, const ns::Array& args) {
  auto rs = executeQueryWithArgumentsInArray(sql, args);
  if (!rs || !rs->next()) return nullptr;  // next() closed a set without rows
  return rs;
}

std::optional<ns::Dictionary> SQDatabase::firstRowDictionary(std::string_view sql, const ns::Array& args) {
  auto rs = firstRow(sql, args);
  if (!rs) return std::nullopt;
  auto row = rs->resultDictionary();
  rs->close();
  return row;
}

// Gathers every row as a dictionary; a row for which resultDictionary gives nothing is left out
// rather than ending the loop.
ns::Array SQDatabase::selectWithSqlWithVAList(std::string_view sql, const ns::Array& args) {
  ns::Array rows;
  auto rs = executeQueryWithArgumentsInArray(sql, args);
  if (!rs) return rows;
  while (rs->next()) {
    if (auto row = rs->resultDictionary()) rows.emplace_back(std::move(*row));
  }
  return rows;
}

// Returns at once; the callback runs later on the main queue with the rows moved into the task,
// and an empty callback schedules nothing.
void SQDatabase::deliverOnMainQueue(RowsCallback callback, ns::Array rows) {
  if (!callback) return;
  ns::dispatch::mainQueue()->async([callback = std::move(callback), rows = std::move(rows)] { callback(rows); });
}

void SQDatabase::deliverOnMainQueue(RowCallback callback, std::optional<ns::Dictionary> row) {
  if (!callback) return;
  ns::dispatch::mainQueue()->async([callback = std::move(callback), row = std::move(row)] { callback(row); });
}

// Both sides are compared lowercased, so "Users" finds a table named "users"; only whether a first
// row exists is used.
bool SQDatabase::tableExists(const std::string& tableName) {
  auto rs = executeQuery("select [sql] from sqlite_master where [type] = 'table' and lower(name) = ?",
                         sqtext::lowercased(tableName));
  if (!rs) return false;
  bool found = rs->next();
  rs->close();
  return found;
}

// Joins the main and temporary schemas into one set of type, name, table name, root page and SQL,
// leaving out the 'meta' type and names matching 'sqlite_%'.
std::shared_ptr<SQResultSet> SQDatabase::getSchema() {
  return executeQuery(
      "SELECT type, name, tbl_name, rootpage, sql FROM (SELECT * FROM sqlite_master UNION ALL SELECT * FROM "
      "sqlite_temp_master) WHERE type != 'meta' AND name NOT LIKE 'sqlite_%' ORDER BY tbl_name, type DESC, name");
}

std::shared_ptr<SQResultSet> SQDatabase::getTableSchema(const std::string& tableName) {
  // The name goes inside a quoted literal: a quote in it is doubled rather than ending the text.
  return executeQuery("pragma table_info('" + sqtext::doubled(tableName, '\'') + "')");
}

// Walks the table_info rows and stops at the first whose name matches without regard to case; an
// unknown table gives no rows and so false.
bool SQDatabase::columnExistsInTableWithName(const std::string& columnName, const std::string& tableName) {
  auto rs = getTableSchema(tableName);
  if (!rs) return false;
  std::string wanted = sqtext::lowercased(columnName);
  bool found = false;
  while (!found && rs->next()) {
    auto name = rs->stringForColumn("name");
    found = name && sqtext::lowercased(*name) == wanted;
  }
  rs->close();
  return found;
}

bool SQDatabase::columnExistsColumnName(const std::string& tableName, const std::string& columnName) {
  return columnExistsInTableWithName(columnName, tableName);
}

uint32_t SQDatabase::userVersion() { return static_cast<uint32_t>(intForQuery("pragma user_version")); }

// Written as a signed 32-bit number, so 4294967295 is stored as -1; the cast to uint32_t in
// userVersion turns it back.
bool SQDatabase::setUserVersion(uint32_t version) {
  return executeUpdate("pragma user_version = " + std::to_string(static_cast<int32_t>(version)));
}

// Prepares the statement only to see whether it compiles, then finalizes it without running it;
// finalizing a null statement does nothing.
bool SQDatabase::validateSQL(const std::string& sql, ns::ErrorPtr* outErr) {
  sqlite3_stmt* statement = nullptr;
  int rc = db_ ? sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) : SQLITE_MISUSE;
  sqlite3_finalize(statement);
  if (rc == SQLITE_OK) return true;
  if (outErr) {
    // With no connection the code is SQLITE_MISUSE and its text comes from sqlite3_errstr, since
    // there is no last error to read.
    int code = db_ ? lastErrorCode() : rc;
    std::string message = db_ ? lastErrorMessage() : sqlite3_errstr(rc);
    *outErr = ns::Error::make("NSCocoaErrorDomain", code, {{ns::kLocalizedDescriptionKey, message}});
  }
  return false;
}
