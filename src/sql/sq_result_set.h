// SQResultSet: the rows of one query run on an SQDatabase, read one row at a time.
//
// Made by SQDatabase's query methods and held by the caller. It keeps its connection alive and is
// closed by close(), by stepping past the last row, by the connection's close(), or when the
// last reference goes. Use it on the thread that uses its connection. Failures never throw:
// stepping errors are logged and close the set; reading a column that does not exist, or
// reading when no row is current, gives 0, false or nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "platform/foundation/value.h"

class SQDatabase;
class SQStatement;

class SQResultSet {
 public:
  static std::shared_ptr<SQResultSet> resultSetWithStatement(std::shared_ptr<SQStatement> statement,
                                                             std::shared_ptr<SQDatabase> parent);
  ~SQResultSet();
  SQResultSet(const SQResultSet&) = delete;
  SQResultSet& operator=(const SQResultSet&) = delete;

  const std::string& query() const { return query_; }
  const std::shared_ptr<SQStatement>& statement() const { return statement_; }
  const std::shared_ptr<SQDatabase>& parentDB() const { return parentDB_; }

  // Steps to the next row: true while there is one. The end, or any error, closes the set.
  bool next();
  bool hasAnotherRow() const;
  void close();

  int columnCount() const;
  // Case-insensitive; -1 (with a warning) for a name the rows lack.
  int columnIndexForName(const std::string& columnName);
  std::string columnNameForIndex(int columnIdx) const;

  int intForColumn(const std::string& columnName);
  int intForColumnIndex(int columnIdx) const;
  long longForColumn(const std::string& columnName);
  long longForColumnIndex(int columnIdx) const;
  long long longLongIntForColumn(const std::string& columnName);
  long long longLongIntForColumnIndex(int columnIdx) const;
  // The stored 64 bits read as unsigned: what an unsigned bind stored comes back whole.
  unsigned long long unsignedLongLongIntForColumn(const std::string& columnName);
  unsigned long long unsignedLongLongIntForColumnIndex(int columnIdx) const;
  bool boolForColumn(const std::string& columnName);
  bool boolForColumnIndex(int columnIdx) const;
  double doubleForColumn(const std::string& columnName);
  double doubleForColumnIndex(int columnIdx) const;
  // Nothing for NULL.
  std::optional<std::string> stringForColumn(const std::string& columnName);
  std::optional<std::string> stringForColumnIndex(int columnIdx) const;
  // Through the connection's date formatter when it has one, else seconds since 1970.
  std::optional<ns::Date> dateForColumn(const std::string& columnName);
  std::optional<ns::Date> dateForColumnIndex(int columnIdx) const;
  std::optional<ns::Data> dataForColumn(const std::string& columnName);
  std::optional<ns::Data> dataForColumnIndex(int columnIdx) const;
  // The bytes in place: valid until the next step or close.
  std::optional<std::span<const uint8_t>> dataNoCopyForColumn(const std::string& columnName);
  std::optional<std::span<const uint8_t>> dataNoCopyForColumnIndex(int columnIdx) const;
  // nullptr for NULL; valid until the next step or close.
  const char* UTF8StringForColumnName(const std::string& columnName);
  const char* UTF8StringForColumnIndex(int columnIdx) const;
  // By the stored type: integer, double, string or data; null for NULL; nil for no such column.
  ns::Value objectForColumnName(const std::string& columnName);
  ns::Value objectForColumnIndex(int columnIdx) const;
  bool columnIsNull(const std::string& columnName);
  bool columnIndexIsNull(int columnIdx) const;

  ns::Value operator[](int columnIdx) const { return objectForColumnIndex(columnIdx); }
  ns::Value operator[](const std::string& columnName) { return objectForColumnName(columnName); }

  // Column name to value, NULL as null; nothing (with a warning) when the rows have no columns.
  std::optional<ns::Dictionary> resultDictionary() const;
  // The older form, keyed by lower-cased column names.
  std::optional<ns::Dictionary> resultDict() const;
  // Hands setter each non-NULL column's name and text, to fill an object by its property names.
  void kvcMagic(const std::function<void(const std::string& key, const std::string& text)>& setter) const;

  const std::unordered_map<std::string, int>& columnNameToIndexMap();

 private:
  SQResultSet(std::shared_ptr<SQStatement> statement, std::shared_ptr<SQDatabase> parent);
  bool validColumn(int columnIdx) const;
  std::optional<ns::Dictionary> rowDictionary(bool lowercaseKeys) const;
  bool logsErrors() const;

  std::shared_ptr<SQDatabase> parentDB_;
  std::shared_ptr<SQStatement> statement_;
  std::string query_;
  std::unordered_map<std::string, int> columnNameToIndexMap_;
  bool columnMapBuilt_ = false;
  int lastStep_ = 0;
};
