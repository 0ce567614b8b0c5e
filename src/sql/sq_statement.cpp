/*
 * Owns one sqlite3_stmt: close() finalizes it and clears the pointer, reset() rewinds it for
 * reuse, and both clear the in-use mark.
 */
#include "src/sql/sq_statement.h"

#include <sqlite3.h>

#include <cstdio>

SQStatement::~SQStatement() { close(); }

void SQStatement::close() {
  if (statement_) {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
  }
  inUse_ = false;
}

void SQStatement::reset() {
  // sqlite3_reset leaves bound values in place.
  if (statement_) sqlite3_reset(statement_);
  inUse_ = false;
}

std::string SQStatement::description() const {
  char head[96];
  std::snprintf(head, sizeof head, "<SQStatement: %p> %ld hit(s) for query ", static_cast<const void*>(this), useCount_);
  return head + query_;
}
