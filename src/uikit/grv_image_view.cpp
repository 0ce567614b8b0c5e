/*
 * Implements the image-view loading helpers on top of the view's addition values and the shared
 * HTTP manager. Placeholder and error images are wrapped in ImageValue objects before they are
 * stored, and the cache time is stored as a whole number. Both public load forms go through load.
 * load shows the placeholder, runs the before-block, records the requested URL as the view's
 * current one, and starts a fetch. The fetch's completion checks that record before it touches the
 * view.
 */
#include "src/uikit/grv_image_view.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/foundation/url.h"
#include "src/transport/grv_http_manager.h"
#include "src/uikit/grv_view.h"

namespace GRVImageView {

namespace {

// Addition values hold objects; a picture travels in one of these.
class ImageValue : public ns::Object {
 public:
  explicit ImageValue(gfx::ImagePtr image) : image(std::move(image)) {}
  // May be nullptr when a null picture was set; imageValue then returns it unchanged.
  gfx::ImagePtr image;
};

void setImageValue(const std::shared_ptr<ui::ImageView>& imageView, gfx::ImagePtr image, const char* key) {
  GRVView::setAdditionValue(imageView, ns::Value(std::make_shared<ImageValue>(std::move(image))), key);
}

gfx::ImagePtr imageValue(const ui::ImageView& imageView, const char* key) {
  // A missing key, or a value holding some other kind of object, gives no holder and so returns
  // nullptr.
  auto holder = GRVView::valueForAdditionKey(imageView, key).objectAs<ImageValue>();
  return holder ? holder->image : nullptr;
}

void load(const std::shared_ptr<ui::ImageView>& imageView, const std::string& urlString, bool setsImage,
          BeforeBlock callBefore, AfterBlock callAfter) {
  if (!imageView) return;
  auto url = ns::URL::URLWithString(urlString);
  // A string that fails to parse, or parses without a non-empty host, returns before the view
  // changes at all. There is no placeholder, no before-block and no new current URL, so any load
  // already running stays current.
  if (!url || !url->host() || url->host()->empty()) return;
  // The placeholder replaces the shown image only when one is set; otherwise the old picture stays
  // visible during the load.
  if (auto placeholder = placeHolderImage(*imageView)) imageView->setImage(placeholder);
  if (callBefore) callBefore(imageView);
  // From here on every earlier load of this view is stale.
  GRVView::setAdditionValue(imageView, ns::Value(urlString), kURLStringKey);

  // The lambda holds the view strongly, so the view lives at least until the fetch completes. The
  // after-block is moved into the lambda rather than shared.
  auto completion = [imageView, urlString, setsImage, callAfter = std::move(callAfter)](
                        const std::shared_ptr<GRVHTTPResult>& result, const ns::ErrorPtr& error) {
    // Compared with the URL this load asked for, not the one the reply came from: a redirect or
    // a host map changes the latter, and the picture is no less the current one for it.
    bool current = GRVView::valueForAdditionKey(*imageView, kURLStringKey) == ns::Value(urlString);
    // Success needs no error, a result and a current URL. The bytes can still fail to decode,
    // which gives a nullptr image. The short form sets that nullptr as the view's image, and the
    // long form passes it to after.
    if (!error && result && current) {
      gfx::ImagePtr image = result->data() ? gfx::Image::imageWithData(*result->data()) : nullptr;
      if (setsImage) {
        imageView->setImage(image);
      } else if (callAfter) {
        callAfter(imageView, image);
      }
      return;
    }
    // Every other case, a stale reply included, shows the error image when one is set. With no
    // error image, a failure leaves the view as it is.
    if (auto failed = errorImage(*imageView)) imageView->setImage(failed);
    // Only the long form hears of a failure, with nullptr. The short form has no block and is not
    // told.
    if (!setsImage && callAfter) callAfter(imageView, nullptr);
  };
  // The cache time is read when the request starts, so a later setCacheTime affects only later
  // loads.
  GRVHTTPManager::shareInstance()->fetchWithURL(urlString, std::nullopt, kTimeoutInterval, std::nullopt, imageView,
                                                cacheTime(*imageView), kFetcherPriority, nullptr,
                                                std::move(completion));
}

}  // namespace

void setPlaceHolderImage(const std::shared_ptr<ui::ImageView>& imageView, gfx::ImagePtr image) {
  setImageValue(imageView, std::move(image), kPlaceHolderImageKey);
}

gfx::ImagePtr placeHolderImage(const ui::ImageView& imageView) { return imageValue(imageView, kPlaceHolderImageKey); }

void setErrorImage(const std::shared_ptr<ui::ImageView>& imageView, gfx::ImagePtr image) {
  setImageValue(imageView, std::move(image), kErrorImageKey);
}

gfx::ImagePtr errorImage(const ui::ImageView& imageView) { return imageValue(imageView, kErrorImageKey); }

void setCacheTime(const std::shared_ptr<ui::ImageView>& imageView, double seconds) {
  // Truncated like the platform's integer number; out-of-range values are held at the ends.
  int64_t whole = 0;
  // Example: 90.7 is stored as 90 and -1.5 as -1. NaN and the infinities are stored as 0.
  if (std::isfinite(seconds)) whole = static_cast<int64_t>(std::clamp(seconds, -9.2e18, 9.2e18));
  GRVView::setAdditionValue(imageView, ns::Value(whole), kCacheTimeKey);
}

double cacheTime(const ui::ImageView& imageView) {
  ns::Value stored = GRVView::valueForAdditionKey(imageView, kCacheTimeKey);
  // Anything other than a number, including nothing stored, gives the one-day default. A stored 0
  // is a number, so it is returned as 0.
  return stored.isNumber() ? stored.doubleValue() : kDefaultCacheTime;
}

void loadImageWithURLString(const std::shared_ptr<ui::ImageView>& imageView, const std::string& urlString) {
  load(imageView, urlString, true, nullptr, nullptr);
}

void loadImageWithURLString(const std::shared_ptr<ui::ImageView>& imageView, const std::string& urlString,
                            BeforeBlock callBefore, AfterBlock callAfter) {
  load(imageView, urlString, false, std::move(callBefore), std::move(callAfter));
}

}  // namespace GRVImageView
