/*
 * Keeps pending requests in an ordered map keyed by sequence number, so the highest number is
 * always the last entry. A request is identified by its nSeq and nPlatform pair. Adding a request
 * that matches a held one returns the held number instead of a new one, and removal by request
 * uses the same match. The lookups by number feed the response and content queries. Those queries
 * filter the held request's message array by class, after mapping a message type to its class.
 */
#include "src/sdk/pemo/redov/rezidar_req_mgr.h"

#include "src/sdk/pemo/redov/rezidar_message_obj.h"

namespace {

// Created lazily by instance and destroyed by resetForTesting; a reference taken from instance
// before a reset no longer refers to a live object afterwards.
std::unique_ptr<RezidarReqMgr> shared;

// A type without a class gives nullptr, which the type-based queries turn into nullopt or false.
const ns::Class* classOfType(int64_t type) {
  switch (type) {
    case 1: return &RezidarImageMessageObjV1::staticClass();
    case 2: return &RezidarAudioMessageObjV1::staticClass();
    default: return nullptr;
  }
}

}  // namespace

RezidarReqMgr& RezidarReqMgr::instance() {
  if (!shared) shared = std::make_unique<RezidarReqMgr>();
  return *shared;
}

void RezidarReqMgr::resetForTesting() { shared.reset(); }

std::optional<int64_t> RezidarReqMgr::heldSeq(const RezidarApiReq& req) const {
  // A linear scan in number order; the first match wins.
  for (const auto& [seq, held] : arrReq_) {
    if (held->nSeq() == req.nSeq() && held->nPlatform() == req.nPlatform()) return seq;
  }
  return std::nullopt;
}

int64_t RezidarReqMgr::seqFromReq(const std::shared_ptr<RezidarApiReq>& req) {
  if (!req) return -1;
  if (const auto seq = heldSeq(*req)) return *seq;
  // A new number, so that a second pending request never replaces the first.
  const int64_t seq = arrReq_.empty() ? 1 : arrReq_.rbegin()->first + 1;
  arrReq_[seq] = req;
  return seq;
}

void RezidarReqMgr::rmReq(const std::shared_ptr<RezidarApiReq>& req) {
  if (!req) return;
  if (const auto seq = heldSeq(*req)) arrReq_.erase(*seq);
}

void RezidarReqMgr::rmSeq(int64_t seq) { arrReq_.erase(seq); }

std::shared_ptr<RezidarApiReq> RezidarReqMgr::reqFromSeq(int64_t seq) const {
  const auto found = arrReq_.find(seq);
  return found == arrReq_.end() ? nullptr : found->second;
}

std::shared_ptr<RezidarApiResp> RezidarReqMgr::respFromSeq(int64_t seq) const {
  return RezidarApiResp::respFromReq(reqFromSeq(seq));
}

std::optional<ns::Array> RezidarReqMgr::rezidarMessageObjFromSeq(int64_t seq) const {
  const auto req = reqFromSeq(seq);
  return req ? req->arrMessage() : std::nullopt;
}

std::optional<ns::Array> RezidarReqMgr::rezidarMessageObjFromMessageClass(int64_t seq, const ns::Class& cls) const {
  const auto req = reqFromSeq(seq);
  if (!req) return std::nullopt;
  ns::Array found;
  // A request without a message array yields an empty array rather than nullopt; null elements and
  // values that are not objects are skipped.
  for (const ns::Value& element : req->arrMessage().value_or(ns::Array())) {
    const auto* object = element.asObject();
    if (object && *object && (*object)->isKindOf(cls)) found.push_back(element);
  }
  return found;
}

std::optional<ns::Array> RezidarReqMgr::rezidarMessageObjFromMessageType(int64_t seq, int64_t type) const {
  const ns::Class* cls = classOfType(type);
  if (!cls) return std::nullopt;
  return rezidarMessageObjFromMessageClass(seq, *cls);
}

bool RezidarReqMgr::isContainMessageClss(int64_t seq, const ns::Class& cls) const {
  const auto found = rezidarMessageObjFromMessageClass(seq, cls);
  return found && !found->empty();
}

bool RezidarReqMgr::isContainMessageType(int64_t seq, int64_t type) const {
  const ns::Class* cls = classOfType(type);
  return cls && isContainMessageClss(seq, *cls);
}
