/*
 * Keeps events, the user row and online configurations in an SQLite file in the documents
 * directory. Every statement runs through run under one process-wide recursive lock. On a corrupt
 * or non-database file, updateDatabase deletes the file and rebuilds it. Events enter as waiting.
 * sendBatch loads the oldest waiting events, marks them sending and hands their texts to the
 * dispatcher. Its callback then deletes them, or sets them back to waiting with a higher send
 * count, deleting those past the retry limit. Most work is posted to the serial "DUD4EDStatStore"
 * queue, and numStoredEvents_ tracks the waiting count.
 */
#include "src/sdk/pemo/telemetry/dud4ed_store.h"

#include <filesystem>

#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/user_defaults.h"
#include "src/json/json_serializer.h"
#include "src/sdk/pemo/telemetry/dud4ed.h"
#include "src/sdk/pemo/telemetry/dud4ed_dispatcher.h"
#include "src/sdk/pemo/telemetry/dud4ed_helper.h"

namespace {

// Waiting rows are the ones loaded for upload; sending rows are in flight and are set back to
// waiting when the store initializes.
constexpr uint32_t kWaiting = 1;
constexpr uint32_t kSending = 2;
// This user defaults key is set to 1 the first time the database opens, unless it already holds a
// non-zero value.
constexpr const char* kDatabaseVersionKey = "DUD4ED_SDK_DB_VER";

constexpr const char kCreateEvents[] =
    "create table if not exists events(event_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, content TEXT, status "
    "INTEGER, send_count INTEGER, ts INTEGER)";
constexpr const char* kCreateStatements[] = {
    kCreateEvents,
    "create table if not exists user(uid TEXT, user_type INTEGER, app_ver TEXT, ts INTEGER, PRIMARY KEY(uid))",
    "create table if not exists config(type INTEGER, content TEXT, md5sum TEXT, version INTEGER, PRIMARY KEY(type))",
};

// Binds by position from 1. Unsigned values are checked before signed ones and go through a cast
// to int64; any other kind of value binds NULL. SQLITE_TRANSIENT makes SQLite copy the text.
int bind(sqlite3_stmt* statement, const ns::Array& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const ns::Value& arg = args[i];
    const int index = static_cast<int>(i + 1);
    int rc;
    if (arg.isString()) {
      const std::string& text = arg.stringValue();
      rc = sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else if (arg.isUInt()) {
      rc = sqlite3_bind_int64(statement, index, static_cast<sqlite3_int64>(arg.uint64Value()));
    } else if (arg.isNumber()) {
      rc = sqlite3_bind_int64(statement, index, arg.int64Value());
    } else {
      rc = sqlite3_bind_null(statement, index);
    }
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

// Prepares, binds and steps one statement to its end; each row goes to onRow.
int run(sqlite3* db, const std::string& sql, const ns::Array& args, DUD4EDRows* rows) {
  // The lock is recursive because updateDatabase and runListStatements already hold it when they
  // reach here.
  std::lock_guard lock(dud4edLock());
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = bind(statement, args);
  // Steps while rows come back and stops at SQLITE_DONE or an error. A bind failure skips the loop
  // and returns its code.
  while (rc == SQLITE_OK || rc == SQLITE_ROW) {
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW && rows) {
      const int count = sqlite3_column_count(statement);
      std::vector<const char*> values(static_cast<size_t>(count));
      std::vector<const char*> names(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) {
        values[static_cast<size_t>(i)] = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
        names[static_cast<size_t>(i)] = sqlite3_column_name(statement, i);
      }
      query_callback(rows, count, values.data(), names.data());
    }
  }
  sqlite3_finalize(statement);
  // SQLITE_DONE is reported as SQLITE_OK, and any other final code is passed through.
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// A NULL or unparsable column gives 0; other values are truncated to 32 bits, e.g. "42" gives 42.
uint32_t integerColumn(const std::optional<std::string>& text) {
  if (!text) return 0;
  try {
    return static_cast<uint32_t>(std::stoll(*text));
  } catch (const std::exception&) {
    return 0;
  }
}

uint32_t storeNowSeconds() { return static_cast<uint32_t>(ns::Clock::nowSeconds()); }

}  // namespace

std::recursive_mutex& dud4edLock() {
  static auto* lock = new std::recursive_mutex;  // "__DUD4ED_LOCK__", reached from every queue until exit
  return *lock;
}

int query_callback(DUD4EDRows* rows, int count, const char* const* values, const char* const* /*names*/) {
  // A row whose first column is NULL is dropped entirely; NULLs in later columns are kept as
  // nullopt.
  if (!values || count < 1 || !values[0]) return 0;
  std::vector<std::optional<std::string>> row;
  for (int i = 0; i < count; ++i) {
    row.push_back(values[i] ? std::optional<std::string>(values[i]) : std::nullopt);
  }
  rows->push_back(std::move(row));
  return 0;
}

int execute_query(sqlite3* db, DUD4EDRows* rows, const std::string& sql, const ns::Array& args) {
  // Returns -1 when the database or the row list is missing, otherwise the SQLite code from run.
  if (!db || !rows) return -1;
  return run(db, sql, args, rows);
}

int execute_update(sqlite3* db, const std::string& sql, const ns::Array& args) {
  if (!db) return -1;
  return run(db, sql, args, nullptr);
}

bool DUD4EDDataConfig::decode(const ns::Dictionary& dictionary) {
  const ns::Value c = dictionary.get("c");
  const ns::Value v = dictionary.get("v");
  const ns::Value m = dictionary.get("m");
  // Requires "c" to be an object, "v" a non-boolean number and "m" a string. On any failure no
  // field is changed.
  if (!c.isDictionary() || !v.isNumber() || v.isBool() || !m.isString()) return false;
  auto text = JSONCodecSerializing::JSONString(c);
  if (!text) return false;
  md5 = m.stringValue();
  // The configuration body is stored as "c" serialized back to JSON text, and its version is
  // truncated to 32 bits.
  content = std::move(*text);
  version = static_cast<uint32_t>(v.int64Value());
  return true;
}

void DUD4EDDataConfig::encodeWithNoContent(ns::Dictionary* dictionary) const {
  if (dictionary) dictionary->set("v", version);
}

DUD4EDStore& DUD4EDStore::getInstance() {
  // initDB runs inside this one-time initializer, so the first getInstance call opens the file and
  // creates the tables.
  static auto* store = [] {
    auto* made = new DUD4EDStore;  // reached from the telemetry's queues until exit
    made->initDB();
    return made;
  }();
  return *store;
}

DUD4EDStore::DUD4EDStore() : queue_(ns::dispatch::createSerialQueue("DUD4EDStatStore")) {}

std::string DUD4EDStore::path() const { return ns::paths::documents() + "/" + kDatabaseName; }

sqlite3* DUD4EDStore::getDB() {
  std::lock_guard lock(dud4edLock());
  // The handle is opened lazily and kept; a failed open leaves db_ null, so the next call tries
  // again.
  if (db_) return db_;
  std::error_code ignored;
  std::filesystem::create_directories(ns::paths::documents(), ignored);
  sqlite3* db = nullptr;
  if (sqlite3_open(path().c_str(), &db) != SQLITE_OK) {
    // sqlite3_open can hand back a handle even when it fails, so it is closed before returning
    // null.
    sqlite3_close(db);
    return nullptr;
  }
  db_ = db;
  return db_;
}

void DUD4EDStore::closeDB() {
  std::lock_guard lock(dud4edLock());
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void DUD4EDStore::deleteDB() {
  std::lock_guard lock(dud4edLock());
  // closeDB takes the same recursive lock again, which is allowed here.
  closeDB();
  std::error_code ignored;
  std::filesystem::remove(path(), ignored);
}

void DUD4EDStore::initDB() {
  if (!getDB()) return;
  auto defaults = ns::UserDefaults::standardUserDefaults();
  if (defaults->integerForKey(kDatabaseVersionKey) == 0) defaults->setInteger(1, kDatabaseVersionKey);
  for (const char* statement : kCreateStatements) {
    // A file that is not a database is replaced before anything is stored in it.
    if (updateDatabase(statement) == SQLITE_CORRUPT) return;
  }
  queue_->async([this] {
    // Events left marked sending when the file opens go back to waiting before the count is taken.
    updateDatabase("update events set status=?  where status = ?", {kWaiting, kSending});
    numStoredEvents_ = getStoredEventsNum();
  });
}

int DUD4EDStore::updateDatabase(const std::string& sql, const ns::Array& args) {
  std::lock_guard lock(dud4edLock());
  sqlite3* db = getDB();
  if (!db) return -1;
  const int rc = execute_update(db, sql, args);
  // After rebuilding, SQLITE_CORRUPT is returned so that callers treat this statement as failed.
  if (rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB) {
    deleteDB();
    initDB();
    return SQLITE_CORRUPT;
  }
  return rc;
}

uint32_t DUD4EDStore::getStoredEventsNum() {
  DUD4EDRows rows;
  // Any query failure reads as 0, the same as an empty store.
  if (execute_query(getDB(), &rows, "select count(*) from events where status=?", {kWaiting}) != SQLITE_OK) return 0;
  if (rows.size() != 1 || rows[0].size() != 1) return 0;
  return integerColumn(rows[0][0]);
}

void DUD4EDStore::storeEvent(std::shared_ptr<DUD4EDEvent> event, std::function<void()> completion) {
  queue_->async([this, event = std::move(event), completion = std::move(completion)] {
    if (event) {
      // At the limit, every event sharing the oldest second is removed. For example, with a limit
      // of 100 and two events at that second, 98 remain and the insert brings the count to 99.
      if (numStoredEvents_ >= DUD4EDConfig::getInstance()->maxStoreEventCount()) {
        updateDatabase("delete from events where ts in (select min(ts) from events)");
        // What the deletion left is what counts against the limit next time.
        numStoredEvents_ = getStoredEventsNum();
      }
      // The counter goes up only when the insert succeeds; new events start waiting with a send
      // count of 0.
      if (updateDatabase("insert into events(content, status, send_count,ts) values(?, ?, ?, ?)",
                         {event->toJsonString(), kWaiting, 0, event->ts}) == SQLITE_OK) {
        ++numStoredEvents_;
      }
    }
    // The completion runs even for a null event or a failed insert.
    if (completion) completion();
  });
}

void DUD4EDStore::loadCachedEvents(std::vector<DUD4EDStoreEvent>* events) {
  if (!events) return;
  DUD4EDRows rows;
  // Loads waiting events oldest first, at most maxLoadEventCount of them; a NULL content becomes
  // empty text.
  if (execute_query(getDB(), &rows,
                    "select event_id, content, status, send_count,ts from events where status = ? order by ts limit ?",
                    {kWaiting, DUD4EDConfig::getInstance()->maxLoadEventCount()}) != SQLITE_OK) {
    return;
  }
  for (const auto& row : rows) {
    if (row.size() != 5) continue;
    events->push_back({integerColumn(row[0]), integerColumn(row[2]), integerColumn(row[3]), integerColumn(row[4]),
                       row[1].value_or("")});
  }
}

void DUD4EDStore::sendCachedEvents(int32_t count) {
  queue_->async([this, count] { sendBatch(count); });
}

void DUD4EDStore::sendBatch(int32_t count) {
  // With stats off or a zero counter nothing is sent. An empty batch also ends the chain, since
  // send returns without calling back.
  if (!DUD4EDConfig::getInstance()->statEnable() || numStoredEvents_ == 0) return;
  std::vector<DUD4EDStoreEvent> batch;
  loadCachedEvents(&batch);
  std::vector<std::string> texts;
  for (const auto& event : batch) texts.push_back(event.content);
  // updateEvents is queued behind this task, so the rows are marked sending only after sendBatch
  // returns.
  updateEvents(batch, kSending);
  // The callback runs on the dispatcher's queue; every store call it makes posts back to the
  // store's queue.
  DUD4EDDispatcher::getInstance().send(std::move(texts), [this, batch, count](bool ok) {
    if (!ok) {
      updateSendFailedEvents(batch);
      return;
    }
    deleteEvents(batch);
    const auto size = static_cast<int64_t>(batch.size());
    // A negative count keeps sending until the store is empty. A count above the batch size asks
    // for the rest, e.g. 50 with a batch of 20 asks for 30. Otherwise another batch of count is
    // sent only while storedEventCount() is at least count, and 0 stops the chain.
    if (count < 0) {
      sendCachedEvents(-1);
    } else if (count >= 1 && count > size) {
      sendCachedEvents(static_cast<int32_t>(count - size));
    } else if (count >= 1 && storedEventCount() >= static_cast<uint32_t>(count)) {
      sendCachedEvents(count);
    }
  });
}

void DUD4EDStore::runListStatements(size_t count, const std::function<bool(size_t index)>& statement) {
  std::lock_guard lock(dud4edLock());
  // A transaction is opened only when there is more than one statement.
  const bool transaction = count > 1;
  if (transaction) updateDatabase("BEGIN TRANSACTION");
  try {
    for (size_t i = 0; i < count; ++i) {
      // The first failing statement stops the list, yet END TRANSACTION still commits the ones
      // before it.
      if (!statement(i)) break;
    }
    if (transaction) updateDatabase("END TRANSACTION");
  } catch (const std::exception&) {
    // Only an exception rolls the transaction back.
    if (transaction) updateDatabase("ROLLBACK");
  }
  // The waiting count is recounted after each list, since deletions and status changes move it.
  numStoredEvents_ = getStoredEventsNum();
}

void DUD4EDStore::deleteEvents(std::vector<DUD4EDStoreEvent> events) {
  queue_->async([this, events = std::move(events)] {
    runListStatements(events.size(), [&](size_t i) {
      return updateDatabase("delete from events where event_id = ?", {events[i].eventId}) == SQLITE_OK;
    });
  });
}

void DUD4EDStore::updateEvents(std::vector<DUD4EDStoreEvent> events, uint32_t status) {
  queue_->async([this, events = std::move(events), status] {
    runListStatements(events.size(), [&](size_t i) {
      return updateDatabase("update events set status = ? where event_id = ?", {status, events[i].eventId}) ==
             SQLITE_OK;
    });
  });
}

void DUD4EDStore::updateSendFailedEvents(std::vector<DUD4EDStoreEvent> events) {
  queue_->async([this, events = std::move(events)] {
    const uint32_t limit = DUD4EDConfig::getInstance()->maxSendRetryCount();
    runListStatements(events.size(), [&](size_t i) {
      const uint32_t sendCount = events[i].sendCount + 1;
      // With a limit of 3, an event at send count 1 that fails goes back to waiting at 2; its next
      // failure reaches 3 and deletes it.
      if (sendCount < limit) {
        return updateDatabase("update events set status=?,send_count=? where event_id = ?",
                              {kWaiting, sendCount, events[i].eventId}) == SQLITE_OK;
      }
      return updateDatabase("delete from events where event_id = ?", {events[i].eventId}) == SQLITE_OK;
    });
  });
}

void DUD4EDStore::storeUser(const std::optional<DUD4EDUser>& user) {
  if (!user) return;
  queue_->async([this, user = *user] {
    // This only updates an existing row; loadUserNow inserts the row the first time.
    updateDatabase("update user set user_type=?, app_ver=?, ts=? where uid=?",
                   {user.userType, user.appVer, user.tagTime, user.uid});
  });
}

std::optional<DUD4EDUser> DUD4EDStore::loadUser() {
  std::optional<DUD4EDUser> user;
  // A task already on the store's queue (storing a session start) runs the load in place.
  queue_->sync([&] { user = loadUserNow(); });
  return user;
}

std::optional<DUD4EDUser> DUD4EDStore::loadUserNow() {
  DUD4EDRows rows;
  if (execute_query(getDB(), &rows, "select uid,user_type,app_ver,ts from user") != SQLITE_OK) return std::nullopt;
  // With no row, a new user is built from the device id, app version, type 0 and the current
  // second. It is returned even if the insert fails.
  if (rows.empty()) {
    const DUD4EDEnv& env = DUD4EDHelper::getInstance().getEnv();
    DUD4EDUser user{env.deviceid, 0, env.app_version, storeNowSeconds()};
    updateDatabase("insert into user values(?, ?, ?, ?)", {user.uid, user.userType, user.appVer, user.tagTime});
    return user;
  }
  // More than one row, or a row of the wrong width, yields none.
  if (rows.size() != 1 || rows[0].size() != 4) return std::nullopt;
  const auto& row = rows[0];
  return DUD4EDUser{row[0].value_or(""), static_cast<int32_t>(integerColumn(row[1])), row[2].value_or(""),
                    integerColumn(row[3])};
}

void DUD4EDStore::storeConfig(const DUD4EDDataConfig& config) {
  queue_->async([this, config] {
    // The type is the primary key, so replace keeps one row per configuration type.
    updateDatabase("replace into config(type, content, md5sum, version) values(?, ?, ?, ?)",
                   {config.type, config.content, config.md5, config.version});
  });
}

void DUD4EDStore::loadConfig(const std::function<void(const DUD4EDDataConfig&)>& handler) {
  DUD4EDRows rows;
  // Runs on the caller's thread, and the handler is called once for each well-formed row.
  if (execute_query(getDB(), &rows, "select type, content, md5sum, version from config;") != SQLITE_OK) return;
  for (const auto& row : rows) {
    if (row.size() != 4) continue;
    handler({integerColumn(row[0]), row[1].value_or(""), row[2].value_or(""), integerColumn(row[3])});
  }
}

void DUD4EDStore::resetForTesting() {
  // Each empty sync waits for the queued tasks to finish, first before closing and then after
  // initDB's own queued status reset.
  queue_->sync([] {});
  closeDB();
  numStoredEvents_ = 0;
  initDB();
  queue_->sync([] {});
}
