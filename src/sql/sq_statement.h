// SQStatement: one prepared SQL statement of an SQDatabase, with the query text it was prepared
// from and how often the statement cache has handed it out.
//
// Owns its statement handle and finalizes it on close() or destruction. Belongs to the connection
// that prepared it: use it only on that connection's thread, and never after the connection has
// closed (the connection closes its cached statements first). Nothing here fails loudly: closing
// or resetting a closed statement does nothing.
#pragma once

#include <string>

struct sqlite3_stmt;

class SQStatement {
 public:
  SQStatement(sqlite3_stmt* statement, std::string query) : statement_(statement), query_(std::move(query)) {}
  ~SQStatement();
  SQStatement(const SQStatement&) = delete;
  SQStatement& operator=(const SQStatement&) = delete;

  sqlite3_stmt* statement() const { return statement_; }
  const std::string& query() const { return query_; }
  long useCount() const { return useCount_; }
  void setUseCount(long count) { useCount_ = count; }
  bool inUse() const { return inUse_; }
  void setInUse(bool inUse) { inUse_ = inUse; }

  // Finalizes the handle; the statement is unusable after.
  void close();
  // Rewinds the statement for another run and marks it free for reuse.
  void reset();

  // "<SQStatement: 0x...> N hit(s) for query Q".
  std::string description() const;

 private:
  sqlite3_stmt* statement_;
  std::string query_;
  long useCount_ = 0;
  bool inUse_ = false;
};
