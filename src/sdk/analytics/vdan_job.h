// VDANJob: one batch of records on its way to the collector, and VDANWorker, the operation that
// posts it.
//
// A job is filled from VovEdavuInternal's lists when the report policy lets them out, written as
// JSON under the upload header, and posted by a worker on the internal's sendQueue: deflated, to the
// log host, then to its fallback; only the exact reply {"success": "ok"} acknowledges it.
//
// VDANJob is plain data, guarded by the internal's lock. A worker runs once, on sendQueue.
// Failure: a transport error or any other reply is a failed attempt; the records stay in memory
// (policy 2 drops them) and go with a later batch.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/operation_queue.h"
#include "platform/foundation/value.h"

class VovEdavuInternal;

struct VDANJob {
  std::string status;
  ns::Array launches;
  ns::Array terminates;
  ns::Array events;
  ns::Array ekv;
  ns::Array errors;
  ns::Dictionary header;

  // {"body": {"launch", "terminate", "event", "ekv", "error": the non-empty lists}} and, with
  // withHeader, "header".
  ns::Dictionary toDictionary(bool withHeader) const;
  // Keeps header and writes toDictionary(true) as JSON; nullopt when the writer refuses.
  std::optional<std::string> toJsonWithHeader(ns::Dictionary header);
  bool hasTask() const;
};

// The "body" dictionary of the upload and of the job file: each non-empty list under its key.
ns::Dictionary recordsBody(const ns::Array& launches, const ns::Array& terminates, const ns::Array& events,
                           const ns::Array& ekv, const ns::Array& errors);

class VDANWorker : public ns::Operation {
 public:
  // The exact text that acknowledges an upload.
  static constexpr const char* kSuccessReply = "{\"success\": \"ok\"}";

  // json is the form body, "content=" and the URL-encoded JSON.
  VDANWorker(std::shared_ptr<VovEdavuInternal> internal, std::optional<std::string> json)
      : internal_(std::move(internal)), json_(std::move(json)) {}

  const std::optional<std::string>& json() const { return json_; }

  void main() override;
  // The log host, then its fallback; then the job is emptied and the next may start.
  void postData();
  // One attempt; true when acknowledged.
  bool postDataToServer(const std::string& url);

 private:
  std::shared_ptr<VovEdavuInternal> internal_;
  std::optional<std::string> json_;
};
