// GRVURLCache and GRVCachedURLResponse: the size-bounded, in-memory store of replies behind a fetch
// history's ETag memory. Nothing here touches the disk.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/date.h"
#include "platform/foundation/http_url_response.h"
#include "platform/foundation/object.h"
#include "platform/foundation/url_request.h"

// One cached reply: its response with the header fields, its body when bodies are kept, when it
// was last looked up (useDate) and when its ETag last went out in a request (reservationDate).
//
// Ownership: held by shared_ptr by the cache and by whoever looked it up. Threads: the dates are
// locked; response and data never change after construction.
class GRVCachedURLResponse : public ns::Object {
  NS_DECLARE_CLASS(GRVCachedURLResponse)

 public:
  // useDate starts at ns::Clock's now.
  GRVCachedURLResponse(ns::HTTPURLResponse response, std::optional<ns::Data> data);

  const ns::HTTPURLResponse& response() const { return response_; }
  const std::optional<ns::Data>& data() const { return data_; }

  ns::Date useDate() const;
  void setUseDate(ns::Date date);
  std::optional<ns::Date> reservationDate() const;
  void setReservationDate(std::optional<ns::Date> date);

  // Orders two entries by useDate (negative, zero, positive).
  int compareUseDate(const GRVCachedURLResponse& other) const;

  // "GRVCachedURLResponse 0x...: {bytes:12 useDate:2023-11-14 22:13:20 +0000}", with
  // " resDate:" and the reservation date before the "}" when there is one.
  std::string description() const override;

 private:
  const ns::HTTPURLResponse response_;
  const std::optional<ns::Data> data_;
  mutable std::mutex mutex_;
  ns::Date useDate_;
  std::optional<ns::Date> reservationDate_;
};

// Replies by request URL, with the summed size of their bodies kept within memoryCapacity. When
// the total goes over, the least recently used entries go first; an entry whose ETag went out less
// than reservationInterval seconds ago is kept (its 304 may be on its way), so the total may stay
// above the capacity for a while.
//
// Ownership: held by shared_ptr (a fetch history). Threads: every method may be called from any
// thread; store, lookup, removal and capacity changes run under the cache's lock.
// Failure: a body of memoryCapacity bytes or more, or of more than kMaximumEntrySize whatever the
// capacity, is not stored (the old entry is still removed).
class GRVURLCache : public ns::Object {
  NS_DECLARE_CLASS(GRVURLCache)

 public:
  static constexpr uint32_t kDefaultMemoryCapacity = 1048576;
  static constexpr double kDefaultReservationInterval = 60;
  // Entity-tagged replies are service answers, not pictures; a larger body is a server's mistake
  // or an attack, and would crowd every other entry out.
  static constexpr uint32_t kMaximumEntrySize = 4u << 20;

  GRVURLCache() : GRVURLCache(kDefaultMemoryCapacity) {}
  explicit GRVURLCache(uint32_t memoryCapacity) : memoryCapacity_(memoryCapacity) {}

  void storeCachedResponse(const std::shared_ptr<GRVCachedURLResponse>& response, const ns::URLRequest& request);
  // The entry for the request's URL with its useDate set to now; nullptr when there is none.
  std::shared_ptr<GRVCachedURLResponse> cachedResponseForRequest(const ns::URLRequest& request);
  void removeCachedResponseForRequest(const ns::URLRequest& request);
  void removeAllCachedResponses();

  uint32_t memoryCapacity() const;
  // A smaller capacity prunes at once.
  void setMemoryCapacity(uint32_t capacity);
  double reservationInterval() const;
  void setReservationInterval(double seconds);

  // A snapshot: request URL (absolute string) to entry.
  std::map<std::string, std::shared_ptr<GRVCachedURLResponse>> responses() const;
  uint32_t totalDataSize() const;

  // "GRVURLCache 0x...: {responses:{...}}".
  std::string description() const override;

 private:
  void pruneCacheResponsesLocked();
  void removeLocked(const std::string& key);

  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<GRVCachedURLResponse>> responses_;
  uint32_t memoryCapacity_;
  uint32_t totalDataSize_ = 0;
  double reservationInterval_ = kDefaultReservationInterval;
};
