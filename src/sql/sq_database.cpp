/*
 * Implements SQDatabase on the SQLite C API. Every query and update entry point funnels into
 * runQuery or runUpdate. These refuse to run on a closed connection or while inUse_ is set, then
 * call prepareAndBind. prepareAndBind either reuses an idle cached SQStatement or prepares a new
 * one, binds array values by position or dictionary values by ":name" through bindObject, and
 * rejects a bind count that differs from the placeholder count. runQuery wraps the statement in an
 * SQResultSet that it records in openResultSets_, while runUpdate steps once and then resets a
 * cached statement or finalizes an uncached one. close tears down the cache, the result sets, the
 * tracked statement wrappers and the handle in that order. Transactions and save points are plain
 * updates, and SQL functions pass through callFunction, which converts values both ways.
 */
#include "src/sql/sq_database.h"

#include <sqlite3.h>

#include <atomic>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/foundation/log.h"
#include "src/sql/sq_text.h"

NS_DEFINE_CLASS(SQDatabase, ns::Object)

namespace {

// Steady-clock seconds as a double, so that changes to the wall clock cannot lengthen or cut short
// a busy wait.
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// What a trace line shows of a bound value: text as it is, anything else in its description.
std::string traceText(const ns::Value& value) {
  // Strings come back without quotes; every other kind falls back to its description.
  if (const std::string* s = value.asString()) return *s;
  return value.description();
}

// Clears the in-use mark however the statement run ends.
class InUseScope {
 public:
  // The flag is cleared by the destructor, so every early return of runQuery or runUpdate clears
  // inUse_ too. For a query the flag is cleared when runQuery returns, not when its result set is
  // closed.
  explicit InUseScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~InUseScope() { flag_ = false; }

 private:
  bool& flag_;
};

}  // namespace

// When cached is null the caller owns statement and must either finalize it or hand it to a new
// SQStatement.
struct SQDatabase::Prepared {
  sqlite3_stmt* statement = nullptr;
  std::shared_ptr<SQStatement> cached;  // set when the statement came from, or stays in, the cache
};

std::shared_ptr<SQDatabase> SQDatabase::databaseWithPath(std::optional<std::string> path) {
  // Built with new rather than make_shared because the constructor is protected. The shared_ptr
  // ownership is what lets runQuery call shared_from_this.
  return std::shared_ptr<SQDatabase>(new SQDatabase(std::move(path)));
}

SQDatabase::SQDatabase(std::optional<std::string> path) : databasePath_(std::move(path)) {
  // Connections are handed between threads by the queue and the pool.
  assert(sqlite3_threadsafe() && "SQLite must be built thread-safe");
}

SQDatabase::~SQDatabase() { close(); }

std::string SQDatabase::SQDBUserVersion() { return "2.3"; }

// Worked example: "2.3" has one dot, so ".0" is appended to give "2.3.0". Stripping the dots
// leaves "230", which parsed as hex is 0x230 (560). The value is computed once and initialized
// thread-safely as a function-local static.
uint32_t SQDatabase::SQDBVersion() {
  static const uint32_t version = [] {
    std::string text = SQDBUserVersion();
    size_t dots = 0;
    for (char c : text) dots += c == '.';
    for (; dots < 2; ++dots) text += ".0";
    std::string digits;
    for (char c : text)
      if (c != '.') digits += c;
    return static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
  }();
  return version;
}

std::string SQDatabase::sqliteLibVersion() { return sqlite3_libversion(); }
bool SQDatabase::isSQLiteThreadSafe() { return sqlite3_threadsafe() != 0; }

std::string SQDatabase::sqlitePath() const { return databasePath_ ? *databasePath_ : ":memory:"; }

// An open connection returns true at once, even if its path or flags differ from what a new call
// would use.
bool SQDatabase::open() {
  if (db_) return true;
  return didOpen(sqlite3_open(sqlitePath().c_str(), &db_));
}

bool SQDatabase::openWithFlags(int flags) {
  if (db_) return true;
  return didOpen(sqlite3_open_v2(sqlitePath().c_str(), &db_, flags, nullptr));
}

// On failure the handle is closed and nulled; sqlite3_close accepts a null handle. On success the
// busy handler is reinstalled, because a setMaxBusyRetryTimeInterval made before opening only
// stored the value. With the 2.0 s default, every open installs it.
bool SQDatabase::didOpen(int rc) {
  if (rc != SQLITE_OK) {
    if (logsErrors_) ns::logf("error opening!: %d", rc);
    sqlite3_close(db_);  // SQLite hands out a handle even when opening fails
    db_ = nullptr;
    return false;
  }
  if (maxBusyRetryTimeInterval_ > 0) setMaxBusyRetryTimeInterval(maxBusyRetryTimeInterval_);
  return true;
}

// Cached statements and result sets are closed first because sqlite3_close answers BUSY while
// unfinalized statements remain. There is at most one retry after force-finalizing leftovers. Even
// when the final close fails, db_ is nulled and true is returned.
bool SQDatabase::close() {
  clearCachedStatements();
  closeOpenResultSets();
  if (!db_) return true;
  bool triedFinalizingOpenStatements = false;
  for (;;) {
    int rc = sqlite3_close(db_);
    if (rc == SQLITE_OK) break;
    if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && !triedFinalizingOpenStatements) {
      triedFinalizingOpenStatements = true;
      // Statements somebody still holds: their wrappers are emptied first, so that nothing
      // finalizes them a second time later.
      for (const auto& weak : liveStatements_) {
        if (auto statement = weak.lock(); statement && statement->statement()) {
          if (logsErrors_) ns::log("Closing leaked statement");
          statement->close();
        }
      }
      // Passing nullptr each time yields the first remaining statement; finalizing it removes it,
      // so the loop ends once none are left.
      while (sqlite3_stmt* statement = sqlite3_next_stmt(db_, nullptr)) {
        if (logsErrors_) ns::log("Closing leaked statement");
        sqlite3_finalize(statement);
      }
      continue;
    }
    if (logsErrors_) ns::logf("error closing!: %d", rc);
    break;
  }
  liveStatements_.clear();
  db_ = nullptr;
  return true;
}

// Fails when the connection is closed, when another statement is running (runQuery refuses), or
// when sqlite_master cannot be read.
bool SQDatabase::goodConnection() {
  if (!db_) return false;
  auto rs = executeQuery("select name from sqlite_master where type='table'");
  if (!rs) return false;
  rs->close();
  return true;
}

bool SQDatabase::databaseExists() const {
  if (!db_) {
    if (logsErrors_) ns::log("The SQDatabase " + description() + " is not open.");
    return false;
  }
  return true;
}

// Encryption stubs: each ignores its argument and fails.
bool SQDatabase::setKey(const std::string&) { return false; }
bool SQDatabase::setKeyWithData(const ns::Data&) { return false; }
bool SQDatabase::rekey(const std::string&) { return false; }
bool SQDatabase::rekeyWithData(const ns::Data&) { return false; }

// The value is stored even while closed; didOpen applies it later. Zero or less removes any
// handler, so a locked database fails at once with SQLITE_BUSY.
void SQDatabase::setMaxBusyRetryTimeInterval(double seconds) {
  maxBusyRetryTimeInterval_ = seconds;
  if (!db_) return;
  if (seconds > 0) {
    sqlite3_busy_handler(db_, &SQDatabase::busyHandler, this);
  } else {
    sqlite3_busy_handler(db_, nullptr, nullptr);
  }
}

// SQLite calls this with count 0 at the start of each wait; that call records the start time and
// asks for a retry. Later calls sleep 50 ms and retry until the interval has passed, and then 0
// makes the step fail with SQLITE_BUSY. With 2.0 s, that is roughly 40 sleeps.
int SQDatabase::busyHandler(void* context, int count) {
  auto* self = static_cast<SQDatabase*>(context);
  if (count == 0) {
    self->startBusyRetryTime_ = steadySeconds();
    return 1;
  }
  if (steadySeconds() - self->startBusyRetryTime_ < self->maxBusyRetryTimeInterval_) {
    sqlite3_sleep(50);
    return 1;
  }
  return 0;
}

int SQDatabase::busyRetryTimeout() {
  // Logs the function name and line before the retirement notice.
  ns::logf("%s:%d", __func__, __LINE__);
  ns::log("SQDB: busyRetryTimeout no longer works, please use maxBusyRetryTimeInterval");
  return -1;
}

void SQDatabase::setBusyRetryTimeout(int) {
  ns::log("SQDB: setBusyRetryTimeout does nothing, please use setMaxBusyRetryTimeInterval:");
}

// Turning caching off closes and drops every cached statement at once.
void SQDatabase::setShouldCacheStatements(bool value) {
  shouldCacheStatements_ = value;
  if (!value) clearCachedStatements();
}

// Each cached statement is closed before the map is emptied, so that no SQLite handle outlives its
// entry.
void SQDatabase::clearCachedStatements() {
  for (auto& [query, statements] : cachedStatements_)
    for (auto& statement : statements) statement->close();
  cachedStatements_.clear();
}

// The same text can map to several wrappers, because a fresh one is prepared and appended whenever
// all existing ones are in use or emptied. The first idle wrapper with a live handle wins; nullptr
// tells the caller to prepare.
std::shared_ptr<SQStatement> SQDatabase::cachedStatementForQuery(const std::string& query) {
  auto it = cachedStatements_.find(query);
  if (it == cachedStatements_.end()) return nullptr;
  for (auto& statement : it->second)
    if (!statement->inUse() && statement->statement()) return statement;
  return nullptr;
}

void SQDatabase::closeOpenResultSets() {
  // Closing a set removes it from openResultSets_.
  std::set<SQResultSet*> sets;
  // Because of the swap, the erase done by resultSetDidClose during rs->close() hits the now-empty
  // member rather than the set being iterated.
  sets.swap(openResultSets_);
  for (SQResultSet* rs : sets) rs->close();
}

// A raw pointer used only as a key; it is never dereferenced here.
void SQDatabase::resultSetDidClose(SQResultSet* resultSet) { openResultSets_.erase(resultSet); }

void SQDatabase::warnInUse() const {
  if (logsErrors_) ns::log("The SQDatabase " + description() + " is currently in use.");
}

void SQDatabase::trackStatement(const std::shared_ptr<SQStatement>& statement) {
  // Expired entries are pruned on each call, so the vector grows only with wrappers that are still
  // alive.
  std::erase_if(liveStatements_, [](const std::weak_ptr<SQStatement>& weak) { return weak.expired(); });
  liveStatements_.push_back(statement);
}

// Bool binds as 0 or 1. Date binds as formatter text when a formatter is installed, else as
// seconds. Unknown kinds bind their description as text. SQLITE_TRANSIENT makes SQLite copy the
// bytes, so local strings such as text may die right after the call.
void SQDatabase::bindObject(const ns::Value& value, int column, sqlite3_stmt* statement) {
  switch (value.kind()) {
    case ns::Value::Kind::Nil:
    case ns::Value::Kind::Null:
      sqlite3_bind_null(statement, column);
      return;
    case ns::Value::Kind::Data: {
      const ns::Data& data = *value.asData();
      // A zero-length blob, not NULL, for empty data: SQLite takes a null pointer as NULL.
      static const char kEmpty = 0;
      const void* bytes = data.empty() ? static_cast<const void*>(&kEmpty) : data.data();
      sqlite3_bind_blob64(statement, column, bytes, data.size(), SQLITE_TRANSIENT);
      return;
    }
    case ns::Value::Kind::Date:
      if (dateFormat_) {
        std::string text = dateFormat_->stringFromDate(*value.asDate());
        sqlite3_bind_text64(statement, column, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      } else {
        sqlite3_bind_double(statement, column, value.asDate()->secondsSince1970);
      }
      return;
    case ns::Value::Kind::Bool:
      sqlite3_bind_int(statement, column, *value.asBool() ? 1 : 0);
      return;
    case ns::Value::Kind::Int:
      sqlite3_bind_int64(statement, column, *value.asInt());
      return;
    // Example: UINT64_MAX binds as the signed value -1.
    case ns::Value::Kind::UInt:
      // All 64 bits are kept; reading the column as unsigned gives the number back.
      sqlite3_bind_int64(statement, column, static_cast<sqlite3_int64>(*value.asUInt()));
      return;
    case ns::Value::Kind::Double:
      sqlite3_bind_double(statement, column, *value.asDouble());
      return;
    case ns::Value::Kind::String: {
      const std::string& text = *value.asString();
      sqlite3_bind_text64(statement, column, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      return;
    }
    default: {
      std::string text = value.description();
      sqlite3_bind_text64(statement, column, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      return;
    }
  }
}

// A cached statement is reset before rebinding; new bindings overwrite old ones by index. Example
// with two "?" placeholders: three array values bind the first two and pass, one value leaves
// bound 1 ≠ 2 and fails with SQLITE_RANGE. With neither array nor dictionary, only
// placeholder-free SQL passes.
bool SQDatabase::prepareAndBind(std::string_view sql, const ns::Array* array, const ns::Dictionary* dict,
                                bool forUpdate, Prepared& out, ns::ErrorPtr* outErr) {
  std::string query(sql);
  if (shouldCacheStatements_) {
    out.cached = cachedStatementForQuery(query);
    if (out.cached) {
      out.statement = out.cached->statement();
      out.cached->reset();
    }
  }
  if (!out.cached) {
    // Length -1 reads up to the NUL. With no tail pointer requested, only the first statement of
    // the text is prepared and the rest is ignored. crashOnErrors aborts before outErr is filled.
    int rc = sqlite3_prepare_v2(db_, query.c_str(), -1, &out.statement, nullptr);
    if (rc != SQLITE_OK) {
      if (logsErrors_) {
        ns::logf("DB Error: %d \"%s\"", lastErrorCode(), lastErrorMessage().c_str());
        ns::log("DB Query: " + query);
        ns::log("DB Path: " + sqlitePath());
      }
      if (crashOnErrors_) std::abort();
      if (outErr) *outErr = lastError();
      // Finalizing a null statement is harmless, so this is safe even if prepare set nothing.
      sqlite3_finalize(out.statement);
      out.statement = nullptr;
      return false;
    }
  }

  int bound = 0;
  int queryCount = sqlite3_bind_parameter_count(out.statement);
  if (dict) {
    // Keys with no matching ":name" parameter are logged but not counted, so a dictionary with
    // extra keys fails the count check.
    for (const auto& [key, value] : *dict) {
      std::string name = traceText(key);
      // Only the ":" prefix is looked up; parameters written as "@name" or "$name" in the SQL
      // never match.
      int index = sqlite3_bind_parameter_index(out.statement, (":" + name).c_str());
      if (index > 0) {
        bindObject(value, index, out.statement);
        ++bound;
      } else if (logsErrors_) {
        ns::log("Could not find index for " + name);
      }
    }
  } else if (array) {
    // Stops at whichever runs out first, so extra array values beyond the placeholders are ignored
    // without error.
    while (bound < queryCount && static_cast<size_t>(bound) < array->size()) {
      const ns::Value& value = (*array)[bound];
      if (traceExecution_) {
        if (const ns::Data* data = value.asData())
          ns::logf("data: %ld bytes", static_cast<long>(data->size()));
        else
          ns::log("obj: " + traceText(value));
      }
      // The pre-increment maps element 0 to SQLite's 1-based index 1.
      bindObject(value, ++bound, out.statement);
    }
  }

  if (bound != queryCount) {
    std::string message;
    if (forUpdate) {
      char head[128];
      std::snprintf(head, sizeof head, "Error: the bind count (%d) is not correct for the # of variables in the query (%d) (",
                    bound, queryCount);
      message = head + query + ") (executeUpdate)";
    } else {
      message = "Error: the bind count is not correct for the # of variables (executeQuery)";
    }
    if (logsErrors_) ns::log(message);
    if (outErr) *outErr = ns::Error::make("SQDatabase", SQLITE_RANGE, {{ns::kLocalizedDescriptionKey, message}});
    // A cached statement stays cached, ready for the next run; it must not be finalized.
    if (out.cached) {
      out.cached->reset();
    } else {
      sqlite3_finalize(out.statement);
    }
    out.statement = nullptr;
    return false;
  }
  return true;
}

// This and the next three wrappers pick the array or the dictionary path.
std::shared_ptr<SQResultSet> SQDatabase::executeQueryWithArgumentsInArray(std::string_view sql, const ns::Array& args) {
  return runQuery(sql, &args, nullptr);
}

std::shared_ptr<SQResultSet> SQDatabase::executeQueryWithParameterDictionary(std::string_view sql,
                                                                             const ns::Dictionary& args) {
  return runQuery(sql, nullptr, &args);
}

bool SQDatabase::executeUpdateWithArgumentsInArray(std::string_view sql, const ns::Array& args) {
  return runUpdate(sql, args, nullptr, nullptr);
}

bool SQDatabase::executeUpdateWithParameterDictionary(std::string_view sql, const ns::Dictionary& args) {
  return runUpdate(sql, {}, &args, nullptr);
}

// Also refuses calls made from inside an SQL function while another statement of this connection
// runs. The statement is not stepped here; the result set steps it. A new statement is cached at
// once, but cachedStatementForQuery skips it while it is marked in use.
std::shared_ptr<SQResultSet> SQDatabase::runQuery(std::string_view sql, const ns::Array* array,
                                                  const ns::Dictionary* dict) {
  if (!databaseExists()) return nullptr;
  if (inUse_) {
    warnInUse();
    return nullptr;
  }
  InUseScope scope(inUse_);
  if (traceExecution_) ns::log(description() + " executeQuery: " + std::string(sql));

  Prepared prepared;
  if (!prepareAndBind(sql, array, dict, false, prepared, nullptr)) return nullptr;

  std::shared_ptr<SQStatement> statement = prepared.cached;
  if (!statement) {
    statement = std::make_shared<SQStatement>(prepared.statement, std::string(sql));
    trackStatement(statement);
    if (shouldCacheStatements_) cachedStatements_[statement->query()].push_back(statement);
  }
  auto rs = SQResultSet::resultSetWithStatement(statement, std::static_pointer_cast<SQDatabase>(shared_from_this()));
  openResultSets_.insert(rs.get());
  statement->setUseCount(statement->useCount() + 1);
  statement->setInUse(true);
  return rs;
}

bool SQDatabase::runUpdate(std::string_view sql, const ns::Array& array, const ns::Dictionary* dict,
                           ns::ErrorPtr* outErr) {
  if (!databaseExists()) return false;
  if (inUse_) {
    warnInUse();
    return false;
  }
  InUseScope scope(inUse_);
  if (traceExecution_) ns::log(description() + " executeUpdate: " + std::string(sql));

  Prepared prepared;
  // With a dictionary the array pointer is passed as null so that prepareAndBind takes the
  // dictionary branch.
  if (!prepareAndBind(sql, dict ? nullptr : &array, dict, true, prepared, outErr)) return false;

  // Text with nothing to run (blank, or only a comment) prepares to no statement: nothing to do.
  int rc = prepared.statement ? sqlite3_step(prepared.statement) : SQLITE_DONE;
  // A statement that yields a row, such as a select, stops at SQLITE_ROW and so counts as a
  // failure here.
  if (rc != SQLITE_DONE) {
    if (logsErrors_) {
      std::string message = lastErrorMessage();
      if (rc == SQLITE_ERROR)
        ns::logf("Error calling sqlite3_step (%d: %s) SQLITE_ERROR", rc, message.c_str());
      else if (rc == SQLITE_MISUSE)
        ns::logf("Error calling sqlite3_step (%d: %s) SQLITE_MISUSE", rc, message.c_str());
      else
        ns::logf("Unknown error calling sqlite3_step (%d: %s) eu", rc, message.c_str());
    }
    if (outErr) *outErr = lastError();
  }

  // A freshly prepared statement is cached after its run whether or not the run succeeded.
  if (shouldCacheStatements_ && !prepared.cached && prepared.statement) {
    prepared.cached = std::make_shared<SQStatement>(prepared.statement, std::string(sql));
    trackStatement(prepared.cached);
    cachedStatements_[prepared.cached->query()].push_back(prepared.cached);
  }
  int closeRc = SQLITE_OK;
  // useCount is kept only for cached statements; an uncached one is finalized straight away.
  if (prepared.cached) {
    prepared.cached->setUseCount(prepared.cached->useCount() + 1);
    closeRc = sqlite3_reset(prepared.statement);
  } else if (prepared.statement) {
    closeRc = sqlite3_finalize(prepared.statement);
  }
  // Reset and finalize repeat the step's own error; only a new one is worth a line.
  if (closeRc != SQLITE_OK && closeRc != rc && logsErrors_)
    ns::logf("Unknown error finalizing or resetting statement (%d: %s)", closeRc, lastErrorMessage().c_str());
  return rc == SQLITE_DONE || rc == SQLITE_OK;
}

// Runs every statement in the text through sqlite3_exec, with no binding, no cache and no inUse_
// check. Values reach the block as text. A non-zero answer from the block makes sqlite3_exec
// abort, so the call returns false.
bool SQDatabase::executeStatements(const std::string& sql, const ResultRowBlock& block) {
  if (!databaseExists()) return false;
  struct Context {
    const ResultRowBlock* block;
  } context{&block};
  auto callback = [](void* data, int columns, char** values, char** names) -> int {
    auto* ctx = static_cast<Context*>(data);
    if (!*ctx->block) return 0;
    ns::Dictionary row;
    for (int i = 0; i < columns; ++i)
      row.set(names[i] ? names[i] : "", values[i] ? ns::Value(values[i]) : ns::Value::null());
    return (*ctx->block)(row);
  };
  char* error = nullptr;
  // The unary plus turns the captureless lambda into a function pointer, so both branches of the
  // conditional share one type.
  int rc = sqlite3_exec(db_, sql.c_str(), block ? +callback : nullptr, &context, &error);
  if (rc != SQLITE_OK && logsErrors_) ns::logf("Error inserting batch: %s", error ? error : lastErrorMessage().c_str());
  // sqlite3_free accepts a null pointer, so this is safe when no message was produced.
  sqlite3_free(error);
  return rc == SQLITE_OK;
}

// While a statement runs, this returns 0, just as a closed connection does.
int64_t SQDatabase::lastInsertRowId() {
  if (inUse_) {
    warnInUse();
    return 0;
  }
  return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

// Reports 0 while in use or closed; a real count of 0 looks the same.
int SQDatabase::changes() {
  if (inUse_) {
    warnInUse();
    return 0;
  }
  return db_ ? sqlite3_changes(db_) : 0;
}

std::string SQDatabase::lastErrorMessage() const { return db_ ? sqlite3_errmsg(db_) : ""; }
int SQDatabase::lastErrorCode() const { return db_ ? sqlite3_errcode(db_) : 0; }

// SQLITE_OK (0), SQLITE_ROW (100) and SQLITE_DONE (101) are excluded, leaving the error range 1 to
// 99.
bool SQDatabase::hadError() const {
  int code = lastErrorCode();
  return code > SQLITE_OK && code < SQLITE_ROW;
}

ns::ErrorPtr SQDatabase::lastError() const {
  return ns::Error::make("SQDatabase", lastErrorCode(), {{ns::kLocalizedDescriptionKey, lastErrorMessage()}});
}

bool SQDatabase::makeFunctionNamed(const std::string& name, int maximumArguments, SQLFunction fn) {
  if (!db_ || !fn) return false;
  // The function is kept even if registration fails. Registering the same name again appends
  // another entry and never frees the older one.
  openFunctions_.push_back(std::move(fn));
  int rc = sqlite3_create_function(db_, name.c_str(), maximumArguments, SQLITE_UTF8, &openFunctions_.back(),
                                   &SQDatabase::callFunction, nullptr, nullptr);
  return rc == SQLITE_OK;
}

// Text keeps its byte length, so embedded NULs survive. A zero-length blob may come with a null
// pointer and becomes empty Data. Results map as in bindObject, except that a Date is always
// seconds: this static callback has no access to the connection's formatter.
void SQDatabase::callFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  auto* fn = static_cast<SQLFunction*>(sqlite3_user_data(context));
  ns::Array args;
  args.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    sqlite3_value* v = argv[i];
    switch (sqlite3_value_type(v)) {
      case SQLITE_INTEGER:
        args.emplace_back(static_cast<int64_t>(sqlite3_value_int64(v)));
        break;
      case SQLITE_FLOAT:
        args.emplace_back(sqlite3_value_double(v));
        break;
      case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        args.emplace_back(std::string(text ? text : "", static_cast<size_t>(sqlite3_value_bytes(v))));
        break;
      }
      case SQLITE_BLOB: {
        const auto* bytes = static_cast<const uint8_t*>(sqlite3_value_blob(v));
        int size = sqlite3_value_bytes(v);
        args.emplace_back(bytes ? ns::Data(bytes, bytes + size) : ns::Data());
        break;
      }
      default:
        args.emplace_back(ns::Value::null());
    }
  }
  ns::Value result;
  try {
    result = (*fn)(args);
  } catch (const std::exception& e) {
    // Length -1 tells SQLite the message is NUL-terminated.
    sqlite3_result_error(context, e.what(), -1);
    return;
  } catch (...) {
    sqlite3_result_error(context, "SQL function failed", -1);
    return;
  }
  switch (result.kind()) {
    case ns::Value::Kind::Nil:
    case ns::Value::Kind::Null:
      sqlite3_result_null(context);
      break;
    case ns::Value::Kind::Bool:
      sqlite3_result_int(context, *result.asBool() ? 1 : 0);
      break;
    case ns::Value::Kind::Int:
      sqlite3_result_int64(context, *result.asInt());
      break;
    case ns::Value::Kind::UInt:
      sqlite3_result_int64(context, static_cast<sqlite3_int64>(*result.asUInt()));
      break;
    case ns::Value::Kind::Double:
      sqlite3_result_double(context, *result.asDouble());
      break;
    case ns::Value::Kind::Date:
      sqlite3_result_double(context, result.asDate()->secondsSince1970);
      break;
    case ns::Value::Kind::Data: {
      const ns::Data& data = *result.asData();
      static const char kEmpty = 0;
      sqlite3_result_blob64(context, data.empty() ? static_cast<const void*>(&kEmpty) : data.data(), data.size(),
                            SQLITE_TRANSIENT);
      break;
    }
    case ns::Value::Kind::String: {
      const std::string& text = *result.asString();
      sqlite3_result_text64(context, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
    default: {
      std::string text = result.description();
      sqlite3_result_text64(context, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
  }
}

// inTransaction_ changes only when the SQL succeeded; the same holds for the three methods below.
bool SQDatabase::beginTransaction() {
  bool ok = executeUpdate("begin exclusive transaction");
  if (ok) inTransaction_ = true;
  return ok;
}

bool SQDatabase::beginDeferredTransaction() {
  bool ok = executeUpdate("begin deferred transaction");
  if (ok) inTransaction_ = true;
  return ok;
}

bool SQDatabase::commit() {
  bool ok = executeUpdate("commit transaction");
  if (ok) inTransaction_ = false;
  return ok;
}

bool SQDatabase::rollback() {
  bool ok = executeUpdate("rollback transaction");
  if (ok) inTransaction_ = false;
  return ok;
}

// The block runs between begin and end; the flag it sets chooses rollback or commit. The results
// of begin, commit and rollback are not passed back to the caller.
void SQDatabase::inTransactionBlock(bool deferred, const std::function<void(bool& rollback)>& block) {
  if (deferred) {
    beginDeferredTransaction();
  } else {
    beginTransaction();
  }
  bool shouldRollback = false;
  if (block) block(shouldRollback);
  if (shouldRollback) {
    rollback();
  } else {
    commit();
  }
}

bool SQDatabase::runSavePointStatement(const std::string& sql, ns::ErrorPtr* outErr) {
  ns::ErrorPtr error;
  bool ok = runUpdate(sql, {}, nullptr, &error);
  // Prefers the error runUpdate filled in and falls back to the connection's last error.
  if (!ok && outErr) *outErr = error ? error : lastError();
  return ok;
}

bool SQDatabase::startSavePointWithName(const std::string& name, ns::ErrorPtr* outErr) {
  // The name goes inside single quotes after sqtext::doubled.
  return runSavePointStatement("savepoint '" + sqtext::doubled(name, '\'') + "';", outErr);
}

bool SQDatabase::releaseSavePointWithName(const std::string& name, ns::ErrorPtr* outErr) {
  return runSavePointStatement("release savepoint '" + sqtext::doubled(name, '\'') + "';", outErr);
}

bool SQDatabase::rollbackToSavePointWithName(const std::string& name, ns::ErrorPtr* outErr) {
  return runSavePointStatement("rollback transaction to savepoint '" + sqtext::doubled(name, '\'') + "';", outErr);
}

ns::ErrorPtr SQDatabase::inSavePoint(const std::function<void(bool& rollback)>& block) {
  // The counter is shared by all connections, so generated names are dbSavePoint0, dbSavePoint1
  // and so on across the process.
  static std::atomic<long> savePointIndex{0};
  return inSavePointNamed("dbSavePoint" + std::to_string(savePointIndex.fetch_add(1)), block);
}

ns::ErrorPtr SQDatabase::inSavePointNamed(const std::string& name, const std::function<void(bool& rollback)>& block) {
  ns::ErrorPtr error;
  if (!startSavePointWithName(name, &error)) return error;
  bool shouldRollback = false;
  if (block) block(shouldRollback);
  if (shouldRollback) rollbackToSavePointWithName(name, &error);
  // The release runs after a rollback too, because ROLLBACK TO leaves the save point open. Since
  // failures only ever overwrite error, the result is the error of the last step that failed.
  releaseSavePointWithName(name, &error);
  return error;
}

std::shared_ptr<SQDateFormatter> SQDatabase::storeableDateFormat(const std::string& format) {
  return SQDateFormatter::withFormat(format);
}

// Returns an empty string when no formatter is installed; dateFromString gives nothing in that
// case.
std::string SQDatabase::stringFromDate(ns::Date date) const {
  return dateFormat_ ? dateFormat_->stringFromDate(date) : std::string();
}

std::optional<ns::Date> SQDatabase::dateFromString(std::string_view text) const {
  return dateFormat_ ? dateFormat_->dateFromString(text) : std::nullopt;
}
