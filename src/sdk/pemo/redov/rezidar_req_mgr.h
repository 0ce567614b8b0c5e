// RezidarReqMgr: a registry of pending REdov requests by sequence number. The kit keeps it for
// the application; no path of the exchange calls it. One instance for the process (made on first
// use, reset by tests); main thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/sdk/pemo/redov/rezidar_api_object.h"

class RezidarReqMgr {
 public:
  static RezidarReqMgr& instance();
  static void resetForTesting();

  // The number a request is held under: the held one with the same nSeq and nPlatform, or a new
  // entry one above the highest number held (from 1). -1 for no request.
  int64_t addReq(const std::shared_ptr<RezidarApiReq>& req) { return seqFromReq(req); }
  int64_t seqFromReq(const std::shared_ptr<RezidarApiReq>& req);
  // Forgets the held request that matches req.
  void rmReq(const std::shared_ptr<RezidarApiReq>& req);
  void rmSeq(int64_t seq);

  std::shared_ptr<RezidarApiReq> reqFromSeq(int64_t seq) const;
  // A new response of success to the held request.
  std::shared_ptr<RezidarApiResp> respFromSeq(int64_t seq) const;
  std::optional<ns::Array> rezidarMessageObjFromSeq(int64_t seq) const;
  // The held request's content objects that are kinds of cls, in order; nullopt without a request.
  std::optional<ns::Array> rezidarMessageObjFromMessageClass(int64_t seq, const ns::Class& cls) const;
  // The same by message type: 1 pictures, 2 audio; nullopt for another type.
  std::optional<ns::Array> rezidarMessageObjFromMessageType(int64_t seq, int64_t type) const;
  bool isContainMessageClss(int64_t seq, const ns::Class& cls) const;
  bool isContainMessageType(int64_t seq, int64_t type) const;

 private:
  std::optional<int64_t> heldSeq(const RezidarApiReq& req) const;

  std::map<int64_t, std::shared_ptr<RezidarApiReq>> arrReq_;
};
