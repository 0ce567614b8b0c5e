// The records of the share API that travel in keyed archives to and from the Pemo application:
// PemoApiObjectCoderImpl (the root of a message's object archive: one content object written as
// its kind's keys), PemoApiAdItem (an entry of the ad-item pasteboard) and PemoPluginMetadata (an
// application's registration). Class names and keys are shared with the Pemo application.
//
// Decoding is for data from another application: a version that does not fit leaves the record
// empty, an "objectType" outside the nine kinds gives no object, a field of the wrong kind reads
// as absent. Ownership: shared_ptr. Threads: one at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/object.h"
#include "platform/foundation/url.h"
#include "src/sdk/pemo/share/pemo_api_object.h"

class PemoApiObjectCoderImpl : public ns::Object {
  NS_DECLARE_CLASS(PemoApiObjectCoderImpl)
 public:
  PemoApiObjectCoderImpl() = default;
  explicit PemoApiObjectCoderImpl(std::shared_ptr<PemoApiObject> object) : obj_(std::move(object)) {}

  const std::shared_ptr<PemoApiObject>& obj() const { return obj_; }

  void encodeWithCoder(ns::KeyedArchiver& coder) const override;
  bool initWithCoder(ns::KeyedUnarchiver& coder) override;

  // The archive of a coder holding object, and the object of such an archive (none when it does
  // not decode).
  static std::optional<ns::Data> archive(const std::shared_ptr<PemoApiObject>& object);
  static std::shared_ptr<PemoApiObject> unarchive(const ns::Data& data);

 private:
  std::shared_ptr<PemoApiObject> obj_;
};

class PemoApiAdItem : public ns::Object {
  NS_DECLARE_CLASS(PemoApiAdItem)
 public:
  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
  std::string description() const override { return description_.value_or(""); }
  const std::optional<std::string>& descriptionValue() const { return description_; }
  void setDescription(std::optional<std::string> description) { description_ = std::move(description); }
  const std::optional<ns::Data>& imageData() const { return imageData_; }
  void setImageData(std::optional<ns::Data> data) { imageData_ = std::move(data); }
  const std::optional<ns::URL>& target() const { return target_; }
  void setTarget(std::optional<ns::URL> target) { target_ = std::move(target); }

  void encodeWithCoder(ns::KeyedArchiver& coder) const override;
  bool initWithCoder(ns::KeyedUnarchiver& coder) override;

 private:
  std::optional<std::string> title_;
  std::optional<std::string> description_;
  std::optional<ns::Data> imageData_;
  std::optional<ns::URL> target_;
};

class PemoPluginMetadata : public ns::Object {
  NS_DECLARE_CLASS(PemoPluginMetadata)
 public:
  int32_t ApiVersion() const { return apiVersion_; }
  void setApiVersion(int32_t version) { apiVersion_ = version; }
  const std::optional<std::string>& scheme() const { return scheme_; }
  void setScheme(std::optional<std::string> scheme) { scheme_ = std::move(scheme); }
  const std::optional<std::string>& displayName() const { return displayName_; }
  void setDisplayName(std::optional<std::string> name) { displayName_ = std::move(name); }
  const std::optional<std::string>& bundleIdentifier() const { return bundleIdentifier_; }
  void setBundleIdentifier(std::optional<std::string> identifier) { bundleIdentifier_ = std::move(identifier); }
  const std::optional<std::string>& version() const { return version_; }
  void setVersion(std::optional<std::string> version) { version_ = std::move(version); }
  // Icon file name to the icon's bytes.
  const ns::Dictionary& iconFiles() const { return iconFiles_; }
  void setIconFiles(ns::Dictionary icons) { iconFiles_ = std::move(icons); }

  std::string description() const override;
  void encodeWithCoder(ns::KeyedArchiver& coder) const override;
  bool initWithCoder(ns::KeyedUnarchiver& coder) override;

 private:
  int32_t apiVersion_ = 1;
  std::optional<std::string> scheme_;
  std::optional<std::string> displayName_;
  std::optional<std::string> bundleIdentifier_;
  std::optional<std::string> version_;
  ns::Dictionary iconFiles_;
};

namespace pemo_coding {
// Fields read from another application's archive: anything of another kind is absent.
std::optional<std::string> text(ns::KeyedUnarchiver& coder, std::string_view key);
std::optional<ns::Data> data(ns::KeyedUnarchiver& coder, std::string_view key);
std::optional<ns::URL> url(ns::KeyedUnarchiver& coder, std::string_view key);
void encode(ns::KeyedArchiver& coder, const std::optional<std::string>& text, std::string_view key);
void encode(ns::KeyedArchiver& coder, const std::optional<ns::Data>& data, std::string_view key);
void encode(ns::KeyedArchiver& coder, const std::optional<ns::URL>& url, std::string_view key);
}  // namespace pemo_coding
