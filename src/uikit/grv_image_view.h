// Image views that load their picture from a URL: a placeholder shown while loading, an error
// image shown when the load fails, a cache lifetime for the HTTP client's response cache (one day
// unless set), and a guard against stale replies: a view remembers the URL of its latest load, and
// a reply to any earlier load counts as a failure, so a reused cell never shows an older picture.
//
// The settings are the view's addition values (grv_view.h) under "placeHolderImage",
// "errorImage", "imageViewCacheTime" and "imageViewURLString". Requests go through the shared
// GRVHTTPManager (GET, 60 s, priority 1, the view as owner); replies are handled on the main
// thread, or at once when the response cache answers.
//
// Threads: main thread only. Failure: reported only through the error image and, in the long
// form, an after-block called with nullptr; a URL without a host is ignored silently.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/image.h"
#include "platform/ui/image_view.h"

namespace GRVImageView {

inline constexpr const char* kPlaceHolderImageKey = "placeHolderImage";
inline constexpr const char* kErrorImageKey = "errorImage";
inline constexpr const char* kCacheTimeKey = "imageViewCacheTime";
inline constexpr const char* kURLStringKey = "imageViewURLString";
inline constexpr double kDefaultCacheTime = 86400;
inline constexpr double kTimeoutInterval = 60;
inline constexpr int kFetcherPriority = 1;

using BeforeBlock = std::function<void(const std::shared_ptr<ui::ImageView>& imageView)>;
// image is nullptr when the load failed, was stale, or its bytes are not a picture.
using AfterBlock =
    std::function<void(const std::shared_ptr<ui::ImageView>& imageView, const gfx::ImagePtr& image)>;

void setPlaceHolderImage(const std::shared_ptr<ui::ImageView>& imageView, gfx::ImagePtr image);
gfx::ImagePtr placeHolderImage(const ui::ImageView& imageView);
void setErrorImage(const std::shared_ptr<ui::ImageView>& imageView, gfx::ImagePtr image);
gfx::ImagePtr errorImage(const ui::ImageView& imageView);
// Stored in whole seconds (the fraction is dropped).
void setCacheTime(const std::shared_ptr<ui::ImageView>& imageView, double seconds);
double cacheTime(const ui::ImageView& imageView);

// Loads and shows the picture.
void loadImageWithURLString(const std::shared_ptr<ui::ImageView>& imageView, const std::string& urlString);
// Loads and hands the picture to after, which shows it as it likes; the view's image is left to
// the caller (apart from the placeholder and the error image).
void loadImageWithURLString(const std::shared_ptr<ui::ImageView>& imageView, const std::string& urlString,
                            BeforeBlock callBefore, AfterBlock callAfter);

}  // namespace GRVImageView
