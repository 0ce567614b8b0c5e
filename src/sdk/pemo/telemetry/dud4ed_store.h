// DUD4EDStore: the telemetry's pending events, its one user row and its online configuration, in a
// SQLite file of its own ("rezidar_analysis_qc.db" in Documents), and the upload of stored events
// in batches through DUD4EDDispatcher.
//
// One shared instance that lives for the whole process; the connection opens on first use and
// stays open until close(). Everything that changes the events or user tables runs on the serial
// queue "DUD4EDStatStore", in the order queued; every statement, whichever thread runs it, holds
// the one process-wide recursive lock. Texts are bound, never spliced into a statement, so any
// text of any length is stored and read back unchanged. Without a connection statements fail
// (-1) or do nothing, and completion handlers still run.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/value.h"
#include "src/sdk/pemo/telemetry/dud4ed_event.h"

// One row of the events table.
struct DUD4EDStoreEvent {
  uint32_t eventId = 0;
  uint32_t status = 0;
  uint32_t sendCount = 0;
  uint32_t ts = 0;
  std::string content;
};

// One online configuration: type 1 the SDK part, 2 the application part.
struct DUD4EDDataConfig {
  uint32_t type = 0;
  std::string content;  // the JSON text of the content dictionary
  std::string md5;      // kept as received, never verified
  uint32_t version = 0;

  // Takes "c" (a dictionary), "v" (a number) and "m" (a text); false and unchanged when one is
  // missing or of another kind.
  bool decode(const ns::Dictionary& dictionary);
  // Sets "v" to the version.
  void encodeWithNoContent(ns::Dictionary* dictionary) const;
};

// Rows of a query, each column as UTF-8 text (NULL as nullopt).
using DUD4EDRows = std::vector<std::vector<std::optional<std::string>>>;

// The lock every statement of the module holds ("__DUD4ED_LOCK__").
std::recursive_mutex& dud4edLock();
// Runs one query with its arguments bound to the "?" placeholders, collecting rows through
// query_callback. -1 without a connection or list; otherwise SQLite's result code.
int execute_query(sqlite3* db, DUD4EDRows* rows, const std::string& sql, const ns::Array& args = {});
// Appends one row unless the values are missing, there is no column or the first is NULL.
// Always 0 (go on).
int query_callback(DUD4EDRows* rows, int count, const char* const* values, const char* const* names);
// Runs one statement without rows; nothing without a connection. SQLite's result code.
int execute_update(sqlite3* db, const std::string& sql, const ns::Array& args = {});

class DUD4EDStore {
 public:
  static constexpr const char* kDatabaseName = "rezidar_analysis_qc.db";

  static DUD4EDStore& getInstance();

  // Opens the database, creates the tables on the calling thread, then queues the reset of
  // interrupted uploads and the recount.
  void initDB();
  sqlite3* getDB();
  void closeDB();
  void close() { closeDB(); }
  // Closes the connection and removes the file.
  void deleteDB();
  // One statement without rows: SQLite's result, -1 without a connection. A database found
  // corrupt (or not a database at all) is replaced by a fresh one and 11 returned.
  int updateDatabase(const std::string& sql, const ns::Array& args = {});

  uint32_t getStoredEventsNum();
  uint32_t storedEventCount() const { return numStoredEvents_; }

  void storeEvent(std::shared_ptr<DUD4EDEvent> event, std::function<void()> completion);
  // Below 0: every waiting event; above 0: at least that many, batch by batch.
  void sendCachedEvents(int32_t count);
  void loadCachedEvents(std::vector<DUD4EDStoreEvent>* events);
  void deleteEvents(std::vector<DUD4EDStoreEvent> events);
  void updateEvents(std::vector<DUD4EDStoreEvent> events, uint32_t status);
  void updateSendFailedEvents(std::vector<DUD4EDStoreEvent> events);

  void storeUser(const std::optional<DUD4EDUser>& user);
  // Waits for the store's queue (or runs at once on it); a missing row makes and stores a user.
  std::optional<DUD4EDUser> loadUser();
  void storeConfig(const DUD4EDDataConfig& config);
  // Runs on the calling thread; each stored configuration goes to handler.
  void loadConfig(const std::function<void(const DUD4EDDataConfig&)>& handler);

  const std::shared_ptr<ns::dispatch::Queue>& queue() const { return queue_; }
  // Waits for the queue, closes the connection and opens the current home's file afresh.
  void resetForTesting();

 private:
  DUD4EDStore();
  // The list statements in one transaction when there is more than one; stops at the first
  // failure, then recounts.
  void runListStatements(size_t count, const std::function<bool(size_t index)>& statement);
  std::optional<DUD4EDUser> loadUserNow();
  void sendBatch(int32_t count);
  std::string path() const;

  std::shared_ptr<ns::dispatch::Queue> queue_;
  sqlite3* db_ = nullptr;
  std::atomic<uint32_t> numStoredEvents_{0};
};
