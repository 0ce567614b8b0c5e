// SQDatabase: one connection to an SQLite database, with statements run from SQL text and bound
// arguments, an optional statement cache, transactions and save points, SQL functions written in
// C++, and the query helpers and table-scheme helpers built on them.
//
// Ownership: made by databaseWithPath and held by shared_ptr; the result sets it hands out keep
// it alive. Closed by close() or when the last reference goes.
// Threads: one thread at a time. A call made while another statement of the same connection is
// being run (from an SQL function, say) is refused with a log line rather than waited for; share a
// connection between threads through SQDatabaseQueue or SQDatabasePool.
// Failure: nothing throws. Queries give nullptr, updates false, the single-value readers 0, false
// or nothing; the reason goes to the log while logsErrors() is on (the default) and is kept for
// lastErrorCode()/lastErrorMessage()/lastError(). With crashOnErrors() on, a statement that does
// not prepare stops the process.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/sql/sq_date_formatter.h"
#include "src/sql/sq_result_set.h"
#include "src/sql/sq_statement.h"

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;
class GRVSQDBTableScheme;

class SQDatabase : public ns::Object {
  NS_DECLARE_CLASS(SQDatabase)

 public:
  // An SQL function: receives the call's arguments (integers, doubles, strings, data or null) and
  // gives its result, bound the way statement arguments are bound. It must not throw: an
  // exception becomes an SQL error of the calling statement.
  using SQLFunction = std::function<ns::Value(const ns::Array& arguments)>;
  // Receives each result row of executeStatements (column name to text, null for NULL); a
  // non-zero answer stops the run.
  using ResultRowBlock = std::function<int(const ns::Dictionary& row)>;

  // A connection, not yet open. No path opens a private in-memory database; an empty path a
  // private temporary file.
  static std::shared_ptr<SQDatabase> databaseWithPath(std::optional<std::string> path);
  ~SQDatabase() override;

  // "2.3", and the same as a number (0x230).
  static std::string SQDBUserVersion();
  static uint32_t SQDBVersion();
  static std::string sqliteLibVersion();
  static bool isSQLiteThreadSafe();
  sqlite3* sqliteHandle() const { return db_; }

  const std::optional<std::string>& databasePath() const { return databasePath_; }
  // The path as SQLite takes it: ":memory:" for no path.
  std::string sqlitePath() const;

  // True when already open. Flags are SQLite's open flags.
  bool open();
  bool openWithFlags(int flags);
  // Closes cached statements and open result sets, then the connection; always true.
  bool close();
  // Open and able to read its schema.
  bool goodConnection();
  // Open; logs when it is not.
  bool databaseExists() const;

  // Encryption is not supported: these always fail.
  bool setKey(const std::string& key);
  bool setKeyWithData(const ns::Data& key);
  bool rekey(const std::string& key);
  bool rekeyWithData(const ns::Data& key);

  bool logsErrors() const { return logsErrors_; }
  void setLogsErrors(bool value) { logsErrors_ = value; }
  bool crashOnErrors() const { return crashOnErrors_; }
  void setCrashOnErrors(bool value) { crashOnErrors_ = value; }
  bool traceExecution() const { return traceExecution_; }
  void setTraceExecution(bool value) { traceExecution_ = value; }
  // Set by SQDatabasePool while a block holds the connection.
  bool checkedOut() const { return checkedOut_; }
  void setCheckedOut(bool value) { checkedOut_ = value; }
  bool inUse() const { return inUse_; }
  bool inTransaction() const { return inTransaction_; }

  bool shouldCacheStatements() const { return shouldCacheStatements_; }
  void setShouldCacheStatements(bool value);
  void clearCachedStatements();
  // Query text to its prepared statements.
  const std::unordered_map<std::string, std::vector<std::shared_ptr<SQStatement>>>& cachedStatements() const {
    return cachedStatements_;
  }

  // How long a statement waits for another connection's lock before giving up (default 2 s;
  // zero or less: it does not wait).
  double maxBusyRetryTimeInterval() const { return maxBusyRetryTimeInterval_; }
  void setMaxBusyRetryTimeInterval(double seconds);
  // Retired settings: they log and do nothing.
  int busyRetryTimeout();
  void setBusyRetryTimeout(int timeout);

  // Queries: a result set, or nullptr on failure. Arguments bind to "?" placeholders by
  // position, dictionary entries to ":name" placeholders by name.
  template <typename... Args>
  [[nodiscard]] std::shared_ptr<SQResultSet> executeQuery(std::string_view sql, Args&&... args) {
    return executeQueryWithArgumentsInArray(sql, arguments(std::forward<Args>(args)...));
  }
  [[nodiscard]] std::shared_ptr<SQResultSet> executeQueryWithArgumentsInArray(std::string_view sql,
                                                                            const ns::Array& args);
  [[nodiscard]] std::shared_ptr<SQResultSet> executeQueryWithParameterDictionary(std::string_view sql,
                                                                               const ns::Dictionary& args);
  // The format's specifiers (see extractSQL) become placeholders bound to the arguments.
  template <typename... Args>
  [[nodiscard]] std::shared_ptr<SQResultSet> executeQueryWithFormat(std::string_view format, Args&&... args) {
    std::string sql;
    ns::Array bound;
    extractSQL(format, arguments(std::forward<Args>(args)...), sql, bound);
    return executeQueryWithArgumentsInArray(sql, bound);
  }

  // Updates: true when the statement ran to its end.
  template <typename... Args>
  [[nodiscard]] bool executeUpdate(std::string_view sql, Args&&... args) {
    return executeUpdateWithArgumentsInArray(sql, arguments(std::forward<Args>(args)...));
  }
  [[nodiscard]] bool executeUpdateWithArgumentsInArray(std::string_view sql, const ns::Array& args);
  [[nodiscard]] bool executeUpdateWithParameterDictionary(std::string_view sql, const ns::Dictionary& args);
  template <typename... Args>
  [[nodiscard]] bool executeUpdateWithFormat(std::string_view format, Args&&... args) {
    std::string sql;
    ns::Array bound;
    extractSQL(format, arguments(std::forward<Args>(args)...), sql, bound);
    return executeUpdateWithArgumentsInArray(sql, bound);
  }
  // As executeUpdate, giving SQLite's error through outErr (when given) on failure.
  template <typename... Args>
  [[nodiscard]] bool executeUpdateWithErrorAndBindings(std::string_view sql, ns::ErrorPtr* outErr, Args&&... args) {
    return runUpdate(sql, arguments(std::forward<Args>(args)...), nullptr, outErr);
  }
  template <typename... Args>
  [[nodiscard]] bool update(std::string_view sql, ns::ErrorPtr* outErr, Args&&... args) {
    return runUpdate(sql, arguments(std::forward<Args>(args)...), nullptr, outErr);
  }

  // Several statements in one text, run in order; block (when given) sees each result row.
  [[nodiscard]] bool executeStatements(const std::string& sql, const ResultRowBlock& block = nullptr);

  // Rewrites a format into SQL with "?" placeholders and the arguments to bind to them.
  // Recognised: %@ (a value; nil writes NULL into the SQL instead), %c, %s, %d %D %i, %u %U, %hi,
  // %hu, %qi, %qu, %f, %g, %ld, %lu, %lld, %llu, each taking the next argument converted to its
  // kind. Any other character after "%" is copied; a lone "%" at the end is dropped. Specifiers
  // beyond the arguments still become placeholders, so the bind count check refuses the call.
  static void extractSQL(std::string_view format, const ns::Array& args, std::string& sql, ns::Array& bound);

  int64_t lastInsertRowId();
  int changes();
  std::string lastErrorMessage() const;
  int lastErrorCode() const;
  // The last call ended in an SQLite error (codes 1 to 99).
  bool hadError() const;
  // Domain "SQDatabase", SQLite's code, its message as the localized description.
  ns::ErrorPtr lastError() const;

  // Registers fn as the SQL function name taking up to maximumArguments arguments (-1: any).
  bool makeFunctionNamed(const std::string& name, int maximumArguments, SQLFunction fn);

  bool beginTransaction();
  bool beginDeferredTransaction();
  bool commit();
  bool rollback();
  bool startSavePointWithName(const std::string& name, ns::ErrorPtr* outErr = nullptr);
  bool releaseSavePointWithName(const std::string& name, ns::ErrorPtr* outErr = nullptr);
  bool rollbackToSavePointWithName(const std::string& name, ns::ErrorPtr* outErr = nullptr);
  // Runs block inside a fresh save point; setting its flag rolls the block's changes back. The
  // error of the last step that failed, or nullptr.
  ns::ErrorPtr inSavePoint(const std::function<void(bool& rollback)>& block);
  // The same under a name of the caller's choosing.
  ns::ErrorPtr inSavePointNamed(const std::string& name, const std::function<void(bool& rollback)>& block);
  // Runs block inside an exclusive (or deferred) transaction, committed unless it sets rollback.
  void inTransactionBlock(bool deferred, const std::function<void(bool& rollback)>& block);

  // A formatter of the given pattern in GMT and "en_US"; nullptr for an unusable pattern.
  static std::shared_ptr<SQDateFormatter> storeableDateFormat(const std::string& format);
  // With a formatter installed dates are bound and read as its text, else as seconds since 1970.
  void setDateFormat(std::shared_ptr<SQDateFormatter> formatter) { dateFormat_ = std::move(formatter); }
  bool hasDateFormatter() const { return dateFormat_ != nullptr; }
  std::string stringFromDate(ns::Date date) const;
  std::optional<ns::Date> dateFromString(std::string_view text) const;

  // Column 0 of the query's first row; 0, false or nothing when there is none.
  template <typename... Args>
  std::optional<std::string> stringForQuery(std::string_view sql, Args&&... args) {
    auto rs = firstRow(sql, arguments(std::forward<Args>(args)...));
    return rs ? finish(rs, rs->stringForColumnIndex(0)) : std::nullopt;
  }
  template <typename... Args>
  int intForQuery(std::string_view sql, Args&&... args) {
    auto rs = firstRow(sql, arguments(std::forward<Args>(args)...));
    return rs ? finish(rs, rs->intForColumnIndex(0)) : 0;
  }
  template <typename... Args>
  long longForQuery(std::string_view sql, Args&&... args) {
    auto rs = firstRow(sql, arguments(std::forward<Args>(args)...));
    return rs ? finish(rs, rs->longForColumnIndex(0)) : 0;
  }
  template <typename... Args>
  bool boolForQuery(std::string_view sql, Args&&... args) {
    auto rs = firstRow(sql, arguments(std::forward<Args>(args)...));
    return rs ? finish(rs, rs->boolForColumnIndex(0)) : false;
  }
  template <typename... Args>
  double doubleForQuery(std::string_view sql, Args&&... args) {
    auto rs = firstRow(sql, arguments(std::forward<Args>(args)...));
    return rs ? finish(rs, rs->doubleForColumnIndex(0)) : 0.0;
  }
  template <typename... Args>
  std::optional<ns::Data> dataForQuery(std::string_view sql, Args&&... args) {
    auto rs = firstRow(sql, arguments(std::forward<Args>(args)...));
    return rs ? finish(rs, rs->dataForColumnIndex(0)) : std::nullopt;
  }
  template <typename... Args>
  std::optional<ns::Date> dateForQuery(std::string_view sql, Args&&... args) {
    auto rs = firstRow(sql, arguments(std::forward<Args>(args)...));
    return rs ? finish(rs, rs->dateForColumnIndex(0)) : std::nullopt;
  }

  // Schema helpers. Table and column names compare case-insensitively.
  bool tableExists(const std::string& tableName);
  // One row per table, index, view and trigger of the main and temporary schemas.
  [[nodiscard]] std::shared_ptr<SQResultSet> getSchema();
  // One row per column of the table (cid, name, type, notnull, dflt_value, pk).
  [[nodiscard]] std::shared_ptr<SQResultSet> getTableSchema(const std::string& tableName);
  bool columnExistsInTableWithName(const std::string& columnName, const std::string& tableName);
  // The older spelling: table first.
  bool columnExistsColumnName(const std::string& tableName, const std::string& columnName);
  uint32_t userVersion();
  bool setUserVersion(uint32_t version);
  // Whether sql prepares; nothing is run.
  bool validateSQL(const std::string& sql, ns::ErrorPtr* outErr = nullptr);

  // Table schemes: the CREATE and INSERT statements of a scheme, and creating a table or
  // migrating it to a changed scheme (inside a save point: a failed migration changes nothing).
  // Names are quoted wherever they need it; the INSERT's named parameters are ":" + the column
  // name, with characters a parameter name cannot hold written as "_" and two hex digits.
  static std::string createTableSql(const GRVSQDBTableScheme& scheme);
  static std::string insertSql(const GRVSQDBTableScheme& scheme);
  bool createTable(const GRVSQDBTableScheme& scheme);

  // Every row of the query as a dictionary (column name to value, null for NULL), in order.
  template <typename... Args>
  ns::Array selectWithSql(std::string_view sql, Args&&... args) {
    return selectWithSqlWithVAList(sql, arguments(std::forward<Args>(args)...));
  }
  ns::Array selectWithSqlWithVAList(std::string_view sql, const ns::Array& args);
  // The first row, or nothing.
  template <typename... Args>
  std::optional<ns::Dictionary> findWithSql(std::string_view sql, Args&&... args) {
    return firstRowDictionary(sql, arguments(std::forward<Args>(args)...));
  }
  using RowsCallback = std::function<void(const ns::Array& rows)>;
  using RowCallback = std::function<void(const std::optional<ns::Dictionary>& row)>;
  // Run the query now; the rows go to callback later on the main queue.
  template <typename... Args>
  void selectWithCallback(RowsCallback callback, std::string_view sql, Args&&... args) {
    deliverOnMainQueue(std::move(callback), selectWithSqlWithVAList(sql, arguments(std::forward<Args>(args)...)));
  }
  // Run the query now and hand the rows to callback at once.
  template <typename... Args>
  void selectWithCallbackOnQueryThread(const RowsCallback& callback, std::string_view sql, Args&&... args) {
    ns::Array rows = selectWithSqlWithVAList(sql, arguments(std::forward<Args>(args)...));
    if (callback) callback(rows);
  }
  template <typename... Args>
  void findWithCallback(RowCallback callback, std::string_view sql, Args&&... args) {
    deliverOnMainQueue(std::move(callback), firstRowDictionary(sql, arguments(std::forward<Args>(args)...)));
  }
  template <typename... Args>
  void findWithCallbackOnQueryThread(const RowCallback& callback, std::string_view sql, Args&&... args) {
    auto row = firstRowDictionary(sql, arguments(std::forward<Args>(args)...));
    if (callback) callback(row);
  }

  // For SQResultSet.
  void resultSetDidClose(SQResultSet* resultSet);
  bool hasOpenResultSets() const { return !openResultSets_.empty(); }
  void closeOpenResultSets();

 protected:
  explicit SQDatabase(std::optional<std::string> path);

 private:
  template <typename... Args>
  static ns::Array arguments(Args&&... args) {
    ns::Array array;
    array.reserve(sizeof...(Args));
    (array.emplace_back(std::forward<Args>(args)), ...);
    return array;
  }
  template <typename T>
  static T finish(const std::shared_ptr<SQResultSet>& rs, T value) {
    rs->close();
    return value;
  }
  // The query's result set stepped onto its first row, or nullptr (closed) when there is none.
  std::shared_ptr<SQResultSet> firstRow(std::string_view sql, const ns::Array& args);
  std::optional<ns::Dictionary> firstRowDictionary(std::string_view sql, const ns::Array& args);
  static void deliverOnMainQueue(RowsCallback callback, ns::Array rows);
  static void deliverOnMainQueue(RowCallback callback, std::optional<ns::Dictionary> row);

  std::shared_ptr<SQResultSet> runQuery(std::string_view sql, const ns::Array* array, const ns::Dictionary* dict);
  bool runUpdate(std::string_view sql, const ns::Array& array, const ns::Dictionary* dict, ns::ErrorPtr* outErr);
  struct Prepared;
  bool prepareAndBind(std::string_view sql, const ns::Array* array, const ns::Dictionary* dict, bool forUpdate,
                      Prepared& out, ns::ErrorPtr* outErr);
  void bindObject(const ns::Value& value, int column, sqlite3_stmt* statement);
  std::shared_ptr<SQStatement> cachedStatementForQuery(const std::string& query);
  bool didOpen(int rc);
  void warnInUse() const;
  void trackStatement(const std::shared_ptr<SQStatement>& statement);
  bool runSavePointStatement(const std::string& sql, ns::ErrorPtr* outErr);
  static int busyHandler(void* context, int count);
  static void callFunction(sqlite3_context* context, int argc, sqlite3_value** argv);

  sqlite3* db_ = nullptr;
  std::optional<std::string> databasePath_;
  bool logsErrors_ = true;
  bool crashOnErrors_ = false;
  bool traceExecution_ = false;
  bool checkedOut_ = false;
  bool shouldCacheStatements_ = false;
  bool inUse_ = false;
  bool inTransaction_ = false;
  double maxBusyRetryTimeInterval_ = 2.0;
  double startBusyRetryTime_ = 0;  // steady seconds: the busy wait is a real wait on another connection
  std::unordered_map<std::string, std::vector<std::shared_ptr<SQStatement>>> cachedStatements_;
  std::set<SQResultSet*> openResultSets_;  // not owned: a set tells the connection when it closes
  std::vector<std::weak_ptr<SQStatement>> liveStatements_;  // every wrapper made, to empty them on close
  std::list<SQLFunction> openFunctions_;  // a list: SQLite keeps pointers to its elements
  std::shared_ptr<SQDateFormatter> dateFormat_;
};
