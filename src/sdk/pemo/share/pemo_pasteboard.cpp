/*
 * Stores share records on named pasteboards as keyed archives. pemo_coding wraps the archiver and
 * a restricted unarchiver. PemoDataArray archives each element on its own, so one unreadable
 * element reads back as null without losing the rest. PemoPasteboard reads and writes one data
 * item whose type is its own name, and its object and array subclasses encode through pemo_coding.
 * Array edits unarchive the stored array, change it and archive it back whole, while
 * PemoPasteboardMgr hands out one pasteboard object per name.
 */
#include "src/sdk/pemo/share/pemo_pasteboard.h"

#include "platform/ui/pasteboard.h"
#include "src/sdk/pemo/share/pemo_api_coder.h"

NS_DEFINE_CODABLE_CLASS(PemoDataArray, ns::Object)
NS_DEFINE_CLASS(PemoPasteboard, ns::Object)
NS_DEFINE_CLASS(PemoObjectPasteboard, PemoPasteboard)
NS_DEFINE_CLASS(PemoArrayPasteboard, PemoPasteboard)

namespace pemo_coding {

std::optional<ns::Data> archive(const ns::Value& value) {
  return ns::KeyedArchiver::archivedDataWithRootObject(value);
}

ns::Value unarchive(const ns::Data& data) {
  // Empty data, which clear() and nil objects store, reads as nil without running the unarchiver.
  if (data.empty()) return {};
  ns::KeyedUnarchiver unarchiver(data);
  // Only these record classes may be decoded as objects; a stored archive of any other class makes
  // the decode fail.
  unarchiver.setAllowedClasses({&PemoApiMessage::staticClass(), &PemoApiObjectCoderImpl::staticClass(),
                                &PemoApiAdItem::staticClass(), &PemoPluginMetadata::staticClass(),
                                &PemoDataArray::staticClass()});
  ns::Value value = unarchiver.decodeObjectForKey("root");
  // A failed decode gives nil rather than a partly decoded value.
  return unarchiver.failed() ? ns::Value() : value;
}

}  // namespace pemo_coding

namespace {

constexpr const char* kArrayKey = "array";

std::shared_ptr<ui::Pasteboard> named(const std::string& name) {
  auto pasteboard = ui::Pasteboard::pasteboardWithName(name, true);
  // Persistence is set on every lookup, not only when the pasteboard is first made.
  if (pasteboard) pasteboard->setPersistent(true);
  return pasteboard;
}

ns::Value fromData(const std::optional<ns::Data>& data) {
  return data ? pemo_coding::unarchive(*data) : ns::Value();
}

}  // namespace

PemoDataArray::PemoDataArray(ns::Array objects) {
  // Going through addObject drops nil elements from the given list as well.
  for (ns::Value& object : objects) addObject(object);
}

std::shared_ptr<PemoDataArray> PemoDataArray::arrayWithObjectArray(ns::Array objects) {
  return std::make_shared<PemoDataArray>(std::move(objects));
}

void PemoDataArray::addObject(const ns::Value& object) {
  if (!object.isNil()) objects_.push_back(object);
}

bool PemoDataArray::replaceObjectAtIndex(int64_t index, const ns::Value& object) {
  // Negative indexes are rejected before the unsigned cast, so -1 never wraps to a huge index; nil
  // replacements are refused too.
  if (object.isNil() || index < 0 || static_cast<uint64_t>(index) >= objects_.size()) return false;
  objects_[static_cast<size_t>(index)] = object;
  return true;
}

bool PemoDataArray::removeObjectAtIndex(int64_t index) {
  if (index < 0 || static_cast<uint64_t>(index) >= objects_.size()) return false;
  objects_.erase(objects_.begin() + index);
  return true;
}

void PemoDataArray::encodeWithCoder(ns::KeyedArchiver& coder) const {
  ns::Array archives;
  // An element that fails to archive is written as empty data, which reads back as null, so
  // elements keep their positions.
  for (const ns::Value& object : objects_) archives.push_back(pemo_coding::archive(object).value_or(ns::Data()));
  coder.encodeObject(archives, kArrayKey);
}

bool PemoDataArray::initWithCoder(ns::KeyedUnarchiver& coder) {
  const ns::Value archives = coder.decodeObjectForKey(kArrayKey);
  const ns::Array* list = archives.asArray();
  // A missing or non-list entry decodes as an empty array rather than as a failure.
  if (!list) return true;
  for (const ns::Value& element : *list) {
    const ns::Data* data = element.asData();
    ns::Value object = data ? pemo_coding::unarchive(*data) : ns::Value();
    // Unreadable elements become null instead of being dropped, so the indexes seen before
    // archiving still match.
    objects_.push_back(object.isNil() ? ns::Value::null() : std::move(object));
  }
  return true;
}

std::optional<ns::Data> PemoPasteboard::stored() const {
  auto pasteboard = named(name_);
  return pasteboard ? pasteboard->dataForPasteboardType(name_) : std::nullopt;
}

void PemoPasteboard::store(const ns::Data& data) const {
  if (auto pasteboard = named(name_)) pasteboard->setData(data, name_);
}

void PemoPasteboard::clear() {
  // Writes empty data rather than removing the item; the readers here treat empty data as nothing.
  store(ns::Data());
  ui::Pasteboard::generalPasteboard()->setData(ns::Data(), name_);
}

void PemoObjectPasteboard::setObject(const ns::Value& object) {
  store(object.isNil() ? ns::Data() : pemo_coding::archive(object).value_or(ns::Data()));
}

void PemoObjectPasteboard::setObjectByGeneralPastboard(const ns::Value& object) {
  // Same encoding as setObject, but onto the general pasteboard, with this pasteboard's name as
  // the type.
  ui::Pasteboard::generalPasteboard()->setData(
      object.isNil() ? ns::Data() : pemo_coding::archive(object).value_or(ns::Data()), name());
}

ns::Value PemoObjectPasteboard::object() const { return fromData(stored()); }

ns::Value PemoObjectPasteboard::objectFromGeneralPastboard() const {
  return fromData(ui::Pasteboard::generalPasteboard()->dataForPasteboardType(name()));
}

std::shared_ptr<PemoDataArray> PemoArrayPasteboard::storedArray() const {
  // nullptr when nothing is stored, the bytes do not decode, or the stored object is not a
  // PemoDataArray.
  return fromData(stored()).objectAs<PemoDataArray>();
}

void PemoArrayPasteboard::write(const PemoDataArray& array) {
  // The archive takes a shared object, so the array is copied into a new one for encoding.
  store(pemo_coding::archive(ns::Value(std::make_shared<PemoDataArray>(array))).value_or(ns::Data()));
}

void PemoArrayPasteboard::addObject(const ns::Value& object) {
  if (object.isNil()) return;
  auto array = storedArray();
  // With nothing readable stored, a fresh array is started, so the new element replaces whatever
  // was there.
  if (!array) array = std::make_shared<PemoDataArray>();
  array->addObject(object);
  write(*array);
}

bool PemoArrayPasteboard::removeObjectAtIndex(int64_t index) {
  auto array = storedArray();
  // Nothing is rewritten when no array is stored or the index is out of range.
  if (!array || !array->removeObjectAtIndex(index)) return false;
  write(*array);
  return true;
}

void PemoArrayPasteboard::replaceObjectAtIndex(int64_t index, const ns::Value& object) {
  if (object.isNil()) return;
  auto array = storedArray();
  // A nil object, a missing array or a bad index leaves the pasteboard untouched, and the caller
  // is not told.
  if (!array || array->count() == 0 || !array->replaceObjectAtIndex(index, object)) return;
  write(*array);
}

std::optional<ns::Array> PemoArrayPasteboard::objectArray() const {
  auto array = storedArray();
  if (!array) return std::nullopt;
  return array->objectArray();
}

namespace {
std::unique_ptr<PemoPasteboardMgr>& sharedManager() {
  static std::unique_ptr<PemoPasteboardMgr> manager;
  return manager;
}
}  // namespace

PemoPasteboardMgr& PemoPasteboardMgr::instance() {
  // Made on first use; after resetForTesting the next call makes a new manager with no
  // pasteboards.
  if (!sharedManager()) sharedManager() = std::make_unique<PemoPasteboardMgr>();
  return *sharedManager();
}

void PemoPasteboardMgr::resetForTesting() { sharedManager().reset(); }

template <typename Kind>
std::shared_ptr<Kind> PemoPasteboardMgr::pasteboardByName(const std::string& name) {
  if (name.empty()) return nullptr;
  // A name already given out is never made again, so a request for the other kind gets nullptr
  // from the cast rather than a second pasteboard.
  for (const auto& pasteboard : pasteboards_) {
    if (pasteboard->name() == name) return std::dynamic_pointer_cast<Kind>(pasteboard);
  }
  auto made = std::make_shared<Kind>(name);
  pasteboards_.push_back(made);
  return made;
}

std::shared_ptr<PemoObjectPasteboard> PemoPasteboardMgr::getObjectPasteboardByName(const std::string& name) {
  return pasteboardByName<PemoObjectPasteboard>(name);
}

std::shared_ptr<PemoArrayPasteboard> PemoPasteboardMgr::getArrayPasteboardByName(const std::string& name) {
  return pasteboardByName<PemoArrayPasteboard>(name);
}
