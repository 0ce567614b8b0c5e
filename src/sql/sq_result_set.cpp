/*
 * Turns the steps of one prepared statement into a cursor over its rows. The factory pairs an
 * SQStatement with the SQDatabase that ran it. next() calls sqlite3_step and keeps the code in
 * lastStep_, and every value reader checks that code through validColumn before it touches the
 * statement, so reads after the end or after close() give defaults. close() rewinds and drops the
 * statement, then tells the parent through resultSetDidClose. Column names map to indexes under
 * lower-cased keys, built on first lookup.
 */
#include "src/sql/sq_result_set.h"

#include <sqlite3.h>

#include "platform/foundation/log.h"
#include "src/sql/sq_database.h"
#include "src/sql/sq_text.h"
#include "src/sql/sq_statement.h"

std::shared_ptr<SQResultSet> SQResultSet::resultSetWithStatement(std::shared_ptr<SQStatement> statement,
                                                                 std::shared_ptr<SQDatabase> parent) {
  return std::shared_ptr<SQResultSet>(new SQResultSet(std::move(statement), std::move(parent)));
}

SQResultSet::SQResultSet(std::shared_ptr<SQStatement> statement, std::shared_ptr<SQDatabase> parent)
    : parentDB_(std::move(parent)), statement_(std::move(statement)) {
  // The text is copied so that query() still answers after close() has dropped the statement.
  if (statement_) query_ = statement_->query();
}

SQResultSet::~SQResultSet() { close(); }

// With no parent connection, errors are logged; otherwise the connection's setting decides.
bool SQResultSet::logsErrors() const { return !parentDB_ || parentDB_->logsErrors(); }

// The statement is reset, which rewinds it and clears its in-use mark, rather than closed, so its
// handle stays prepared. A second call finds both pointers empty and only zeroes lastStep_.
void SQResultSet::close() {
  if (statement_) {
    statement_->reset();
    statement_.reset();
  }
  // With the step code zeroed, validColumn rejects every read from here on.
  lastStep_ = 0;
  if (parentDB_) {
    // The parent may go with this reference: keep it until the call returns.
    auto parent = std::move(parentDB_);
    parent->resultSetDidClose(this);
  }
}

bool SQResultSet::next() {
  // A set that is already closed, or was made without a statement, reports no row; calling close()
  // again releases the parent if it is still held.
  if (!statement_ || !statement_->statement()) {
    close();
    return false;
  }
  int rc = sqlite3_step(statement_->statement());
  lastStep_ = rc;
  if (rc == SQLITE_ROW) return true;
  // SQLITE_DONE is the ordinary end and logs nothing; any other code is logged by kind, and busy
  // or locked also names the database file.
  if (rc != SQLITE_DONE && logsErrors()) {
    sqlite3* db = sqlite3_db_handle(statement_->statement());
    std::string message = db ? sqlite3_errmsg(db) : "";
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
      std::string path = parentDB_ ? parentDB_->sqlitePath() : "";
      ns::logf("%s:%d Database busy (%s)", __func__, __LINE__, path.c_str());
      ns::log("Database busy");
    } else if (rc == SQLITE_ERROR || rc == SQLITE_MISUSE) {
      ns::logf("Error calling sqlite3_step (%d: %s) rs", rc, message.c_str());
    } else {
      ns::logf("Unknown error calling sqlite3_step (%d: %s) rs", rc, message.c_str());
    }
  }
  // The end and an error both close the set. close() zeroes lastStep_, so the final code is stored
  // again afterwards, and hasAnotherRow() stays false.
  close();
  lastStep_ = rc;
  return false;
}

bool SQResultSet::hasAnotherRow() const { return lastStep_ == SQLITE_ROW; }

int SQResultSet::columnCount() const {
  return statement_ && statement_->statement() ? sqlite3_column_count(statement_->statement()) : 0;
}

// Reading a column is defined only on a current row and a column that exists.
bool SQResultSet::validColumn(int columnIdx) const {
  return lastStep_ == SQLITE_ROW && statement_ && statement_->statement() && columnIdx >= 0 &&
         columnIdx < sqlite3_column_count(statement_->statement());
}

// Built on first use from the statement's column names; with no statement the map is returned
// empty and not marked built. For columns "UserId" and "name", "userid" maps to 0 and "name" to 1,
// so lookups ignore case.
const std::unordered_map<std::string, int>& SQResultSet::columnNameToIndexMap() {
  if (!columnMapBuilt_ && statement_ && statement_->statement()) {
    int count = sqlite3_column_count(statement_->statement());
    for (int i = 0; i < count; ++i) {
      const char* name = sqlite3_column_name(statement_->statement(), i);
      // The first of two like-named columns wins, as a lookup by name reads the first.
      columnNameToIndexMap_.emplace(sqtext::lowercased(name ? name : ""), i);
    }
    columnMapBuilt_ = true;
  }
  return columnNameToIndexMap_;
}

int SQResultSet::columnIndexForName(const std::string& columnName) {
  const auto& map = columnNameToIndexMap();
  auto it = map.find(sqtext::lowercased(columnName));
  if (it != map.end()) return it->second;
  if (logsErrors()) ns::log("Warning: I could not find the column named '" + columnName + "'.");
  return -1;
}

std::string SQResultSet::columnNameForIndex(int columnIdx) const {
  if (!statement_ || !statement_->statement() || columnIdx < 0 || columnIdx >= columnCount()) return "";
  const char* name = sqlite3_column_name(statement_->statement(), columnIdx);
  return name ? name : "";
}

// A name the rows lack becomes -1, which validColumn rejects, so each by-name reader returns its
// default after the warning.
int SQResultSet::intForColumn(const std::string& columnName) { return intForColumnIndex(columnIndexForName(columnName)); }
int SQResultSet::intForColumnIndex(int columnIdx) const {
  return validColumn(columnIdx) ? sqlite3_column_int(statement_->statement(), columnIdx) : 0;
}

long SQResultSet::longForColumn(const std::string& columnName) { return longForColumnIndex(columnIndexForName(columnName)); }
long SQResultSet::longForColumnIndex(int columnIdx) const {
  return validColumn(columnIdx) ? static_cast<long>(sqlite3_column_int64(statement_->statement(), columnIdx)) : 0;
}

long long SQResultSet::longLongIntForColumn(const std::string& columnName) {
  return longLongIntForColumnIndex(columnIndexForName(columnName));
}
long long SQResultSet::longLongIntForColumnIndex(int columnIdx) const {
  return validColumn(columnIdx) ? sqlite3_column_int64(statement_->statement(), columnIdx) : 0;
}

unsigned long long SQResultSet::unsignedLongLongIntForColumn(const std::string& columnName) {
  return unsignedLongLongIntForColumnIndex(columnIndexForName(columnName));
}
unsigned long long SQResultSet::unsignedLongLongIntForColumnIndex(int columnIdx) const {
  // The bits are reinterpreted, not range-checked: a stored -1 reads as 18446744073709551615.
  return static_cast<unsigned long long>(longLongIntForColumnIndex(columnIdx));
}

bool SQResultSet::boolForColumn(const std::string& columnName) { return boolForColumnIndex(columnIndexForName(columnName)); }
// Any non-zero integer reads true; SQLite converts a real value to an integer first, so 0.5 reads
// false.
bool SQResultSet::boolForColumnIndex(int columnIdx) const { return intForColumnIndex(columnIdx) != 0; }

double SQResultSet::doubleForColumn(const std::string& columnName) {
  return doubleForColumnIndex(columnIndexForName(columnName));
}
double SQResultSet::doubleForColumnIndex(int columnIdx) const {
  return validColumn(columnIdx) ? sqlite3_column_double(statement_->statement(), columnIdx) : 0.0;
}

std::optional<std::string> SQResultSet::stringForColumn(const std::string& columnName) {
  return stringForColumnIndex(columnIndexForName(columnName));
}
std::optional<std::string> SQResultSet::stringForColumnIndex(int columnIdx) const {
  // columnIndexIsNull is also true for an invalid column or when no row is current, and that is
  // what guarantees statement_ is set below.
  if (columnIndexIsNull(columnIdx)) return std::nullopt;
  sqlite3_stmt* st = statement_->statement();
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, columnIdx));
  if (!text) return std::nullopt;
  // The length comes from sqlite3_column_bytes, taken after sqlite3_column_text, so text holding
  // zero bytes is kept whole.
  return std::string(text, static_cast<size_t>(sqlite3_column_bytes(st, columnIdx)));
}

std::optional<ns::Date> SQResultSet::dateForColumn(const std::string& columnName) {
  return dateForColumnIndex(columnIndexForName(columnName));
}
std::optional<ns::Date> SQResultSet::dateForColumnIndex(int columnIdx) const {
  if (columnIndexIsNull(columnIdx)) return std::nullopt;
  // With a formatter, the stored text is parsed by the connection. Without one, the value is taken
  // as seconds since 1970, so 86400.0 reads as one day after that start.
  if (parentDB_ && parentDB_->hasDateFormatter()) {
    auto text = stringForColumnIndex(columnIdx);
    return text ? parentDB_->dateFromString(*text) : std::nullopt;
  }
  return ns::Date{doubleForColumnIndex(columnIdx)};
}

std::optional<ns::Data> SQResultSet::dataForColumn(const std::string& columnName) {
  return dataForColumnIndex(columnIndexForName(columnName));
}
std::optional<ns::Data> SQResultSet::dataForColumnIndex(int columnIdx) const {
  auto bytes = dataNoCopyForColumnIndex(columnIdx);
  if (!bytes) return std::nullopt;
  return ns::Data(bytes->begin(), bytes->end());
}

std::optional<std::span<const uint8_t>> SQResultSet::dataNoCopyForColumn(const std::string& columnName) {
  return dataNoCopyForColumnIndex(columnIndexForName(columnName));
}
std::optional<std::span<const uint8_t>> SQResultSet::dataNoCopyForColumnIndex(int columnIdx) const {
  if (columnIndexIsNull(columnIdx)) return std::nullopt;
  sqlite3_stmt* st = statement_->statement();
  const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(st, columnIdx));
  size_t size = static_cast<size_t>(sqlite3_column_bytes(st, columnIdx));
  // An empty blob gives an empty span, not nothing, so a zero-length value stays distinct from
  // NULL.
  if (!bytes || size == 0) return std::span<const uint8_t>();
  return std::span<const uint8_t>(bytes, size);
}

const char* SQResultSet::UTF8StringForColumnName(const std::string& columnName) {
  return UTF8StringForColumnIndex(columnIndexForName(columnName));
}
const char* SQResultSet::UTF8StringForColumnIndex(int columnIdx) const {
  if (columnIndexIsNull(columnIdx)) return nullptr;
  return reinterpret_cast<const char*>(sqlite3_column_text(statement_->statement(), columnIdx));
}

ns::Value SQResultSet::objectForColumnName(const std::string& columnName) {
  return objectForColumnIndex(columnIndexForName(columnName));
}
ns::Value SQResultSet::objectForColumnIndex(int columnIdx) const {
  // No such column, or no current row, gives an empty Value, while a NULL column gives
  // Value::null(), so callers can tell the two apart.
  if (!validColumn(columnIdx)) return ns::Value();
  switch (sqlite3_column_type(statement_->statement(), columnIdx)) {
    case SQLITE_INTEGER:
      return ns::Value(static_cast<int64_t>(longLongIntForColumnIndex(columnIdx)));
    case SQLITE_FLOAT:
      return ns::Value(doubleForColumnIndex(columnIdx));
    case SQLITE_BLOB:
      // The dereference holds: the column is valid and not NULL, and for such a column
      // dataNoCopyForColumnIndex always returns a span, possibly empty.
      return ns::Value(*dataForColumnIndex(columnIdx));
    case SQLITE_NULL:
      return ns::Value::null();
    // The remaining type is SQLITE_TEXT.
    default: {
      auto text = stringForColumnIndex(columnIdx);
      return text ? ns::Value(*text) : ns::Value::null();
    }
  }
}

bool SQResultSet::columnIsNull(const std::string& columnName) { return columnIndexIsNull(columnIndexForName(columnName)); }
bool SQResultSet::columnIndexIsNull(int columnIdx) const {
  return !validColumn(columnIdx) || sqlite3_column_type(statement_->statement(), columnIdx) == SQLITE_NULL;
}

std::optional<ns::Dictionary> SQResultSet::rowDictionary(bool lowercaseKeys) const {
  int count = columnCount();
  // A closed set has no statement, so columnCount() is 0 and this path is taken.
  if (count <= 0) {
    if (logsErrors()) ns::log("Warning: There seem to be no columns in this set.");
    return std::nullopt;
  }
  ns::Dictionary row;
  for (int i = 0; i < count; ++i) {
    std::string name = columnNameForIndex(i);
    row.set(lowercaseKeys ? sqtext::lowercased(name) : name, objectForColumnIndex(i));
  }
  return row;
}

std::optional<ns::Dictionary> SQResultSet::resultDictionary() const { return rowDictionary(false); }
std::optional<ns::Dictionary> SQResultSet::resultDict() const { return rowDictionary(true); }

void SQResultSet::kvcMagic(const std::function<void(const std::string& key, const std::string& text)>& setter) const {
  // An empty function is ignored; with no current row every column reads as NULL, so setter is
  // never called.
  if (!setter) return;
  int count = columnCount();
  for (int i = 0; i < count; ++i) {
    if (auto text = stringForColumnIndex(i)) setter(columnNameForIndex(i), *text);
  }
}
