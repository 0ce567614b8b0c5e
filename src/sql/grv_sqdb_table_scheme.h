// GRVSQDBColumnScheme and GRVSQDBTableScheme: the description of a table from which
// SQDatabase::createTableSql, insertSql and createTable build and migrate it.
//
// Plain values: copy them freely, share them read-only between threads.
#pragma once

#include <string>
#include <utility>
#include <vector>

// One column: its name, its type (0 TEXT, 1 INTEGER, 2 BLOB, 3 REAL, 4 NULL; any other number
// gives no type) and its constraint (1 PRIMARY KEY, 2 UNIQUE, any other number none).
class GRVSQDBColumnScheme {
 public:
  GRVSQDBColumnScheme() = default;
  GRVSQDBColumnScheme(std::string name, int type, int index)
      : columnName_(std::move(name)), columnType_(type), columnIndex_(index) {}
  static GRVSQDBColumnScheme schemeWithName(std::string name, int type, int index) {
    return GRVSQDBColumnScheme(std::move(name), type, index);
  }

  const std::string& columnName() const { return columnName_; }
  void setColumnName(std::string name) { columnName_ = std::move(name); }
  int columnType() const { return columnType_; }
  void setColumnType(int type) { columnType_ = type; }
  int columnIndex() const { return columnIndex_; }
  void setColumnIndex(int index) { columnIndex_ = index; }

 private:
  std::string columnName_;
  int columnType_ = 0;
  int columnIndex_ = 0;
};

// A table: its name and its columns in order.
class GRVSQDBTableScheme {
 public:
  GRVSQDBTableScheme() = default;
  GRVSQDBTableScheme(std::string name, std::vector<GRVSQDBColumnScheme> columns)
      : tableName_(std::move(name)), columnScheme_(std::move(columns)) {}

  const std::string& tableName() const { return tableName_; }
  void setTableName(std::string name) { tableName_ = std::move(name); }
  const std::vector<GRVSQDBColumnScheme>& columnScheme() const { return columnScheme_; }
  void setColumnScheme(std::vector<GRVSQDBColumnScheme> columns) { columnScheme_ = std::move(columns); }

 private:
  std::string tableName_;
  std::vector<GRVSQDBColumnScheme> columnScheme_;
};
