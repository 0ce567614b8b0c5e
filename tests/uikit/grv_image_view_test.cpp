// Image views loading pictures by URL from a loopback server: placeholder and error images, the
// stale-reply check, the cache lifetime, and URLs that make no request.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/device/reachability_flags.h"
#include "platform/foundation/paths.h"
#include "platform/graphics/bitmap_context.h"
#include "src/storage/grv_kvdb.h"
#include "src/transport/grv_http_manager.h"
#include "src/uikit/grv_image_view.h"
#include "src/uikit/grv_view.h"
#include "tests/support/loopback_server.h"
#include "tests/support/main_loop.h"

namespace {

using qmtest::LoopbackReply;

// The PNG bytes of a width x height picture.
std::string pngOf(int width, int height) {
  // Fills the whole canvas at scale 1, so the decoded picture is exactly width by height pixels,
  // which the tests compare against the delivered image's size.
  gfx::BitmapContext context(gfx::Size{static_cast<double>(width), static_cast<double>(height)}, 1);
  context.setFillColor(gfx::Color::redColor());
  context.fillRect(gfx::Rect(0, 0, width, height));
  return ns::stringFromData(*gfx::PNGRepresentation(*context.image()));
}

// With hold set, the server keeps this reply back until releaseHeld, so a test can have several
// requests outstanding before any reply is handled.
LoopbackReply png(int width, int height, bool hold = false) {
  LoopbackReply reply;
  reply.headers = {{"Content-Type", "image/png"}};
  reply.body = pngOf(width, height);
  reply.hold = hold;
  return reply;
}

// What the after-blocks received, by the load they belonged to.
struct Afters {
  // Keyed by the name passed to block; a second delivery under the same name overwrites the first
  // image.
  std::map<std::string, gfx::ImagePtr> images;
  int calls = 0;
  // The callback captures this, so the Afters must outlive every load that can still call back;
  // each call stores the image, which may be nullptr, and bumps calls.
  GRVImageView::AfterBlock block(const std::string& name) {
    return [this, name](const std::shared_ptr<ui::ImageView>&, const gfx::ImagePtr& image) {
      images[name] = image;
      ++calls;
    };
  }
};

class ImageViewTest : public qmtest::MainLoopTest {
 protected:
  // Installs the fake reachability and resets the HTTP manager, key-value store and view additions
  // before the view is built, then gives the view its placeholder and error images.
  ImageViewTest() : reachability_(std::make_shared<dev::FakeReachabilityFlags>()) {
    dev::ReachabilityFlagsProvider::install(reachability_);
    std::filesystem::create_directories(ns::paths::temporary());
    GRVHTTPManager::resetForTesting();
    GRVKVDB::reset();
    GRVView::resetAdditionValuesForTesting();
    view_ = std::make_shared<ui::ImageView>(gfx::Rect(0, 0, 40, 40));
    GRVImageView::setPlaceHolderImage(view_, placeholder_);
    GRVImageView::setErrorImage(view_, error_);
  }
  // Stops the server first, then clears the same global state the constructor reset, and
  // uninstalls the reachability provider.
  ~ImageViewTest() override {
    server_.stop();
    GRVHTTPManager::resetForTesting();
    GRVKVDB::reset();
    GRVView::resetAdditionValuesForTesting();
    dev::ReachabilityFlagsProvider::install(nullptr);
  }

  // Declared first, so it is built before and destroyed after every other member.
  ns::paths::ScopedTemporaryHome home_;
  std::shared_ptr<dev::FakeReachabilityFlags> reachability_;
  qmtest::LoopbackServer server_;
  std::shared_ptr<ui::ImageView> view_;
  // Placeholder and error are told apart from loaded pictures by pointer identity, not by pixels.
  gfx::ImagePtr placeholder_ = std::make_shared<gfx::Image>(gfx::Size{40, 40}, 1, "placeholder");
  gfx::ImagePtr error_ = std::make_shared<gfx::Image>(gfx::Size{40, 40}, 1, "error");
};

TEST_F(ImageViewTest, OnlyTheLatestLoadOfAViewIsDelivered) {
  // Both replies are held, so neither load can finish before the second one starts.
  server_.reply("GET", "/a.png", png(3, 2, true));
  server_.reply("GET", "/b.png", png(5, 4, true));
  Afters afters;
  int befores = 0;
  auto before = [&](const std::shared_ptr<ui::ImageView>& view) {
    EXPECT_EQ(view->image(), placeholder_);
    ++befores;
  };
  // Each call runs before at once with the placeholder already shown, which is why befores is 2
  // right after the two calls.
  GRVImageView::loadImageWithURLString(view_, server_.url("/a.png"), before, afters.block("a"));
  GRVImageView::loadImageWithURLString(view_, server_.url("/b.png"), before, afters.block("b"));
  EXPECT_EQ(befores, 2);
  EXPECT_EQ(view_->image(), placeholder_);
  // Both requests are out before either reply is handled.
  ASSERT_TRUE(server_.waitForHeld(2));
  // Releasing both lets a's reply arrive after b became the view's current URL.
  server_.releaseHeld();
  ASSERT_TRUE(pumpUntil([&] { return afters.calls == 2; }));

  // The load that was superseded still calls its after-block, but with nullptr.
  EXPECT_EQ(afters.images.at("a"), nullptr);
  ASSERT_NE(afters.images.at("b"), nullptr);
  EXPECT_EQ(afters.images.at("b")->size(), (gfx::Size{5, 4}));
  // The stale reply showed the error image; the delivered picture is the caller's to set.
  EXPECT_EQ(view_->image(), error_);
}

TEST_F(ImageViewTest, ShortFormShowsThePictureItself) {
  server_.reply("GET", "/p.png", png(6, 3));
  // Without blocks, the load sets the picture on the view itself.
  GRVImageView::loadImageWithURLString(view_, server_.url("/p.png"));
  EXPECT_EQ(view_->image(), placeholder_);
  // Pumps the main loop until something replaces the placeholder.
  ASSERT_TRUE(pumpUntil([&] { return view_->image() != placeholder_; }));
  ASSERT_NE(view_->image(), nullptr);
  EXPECT_EQ(view_->image()->size(), (gfx::Size{6, 3}));
  EXPECT_EQ(server_.requests().at(0).method, "GET");
}

TEST_F(ImageViewTest, FailedLoadShowsTheErrorImage) {
  struct Case {
    const char* name;
    LoopbackReply reply;
  };
  // One case answers 404 with a text body, the other closes the connection without any reply.
  const Case cases[] = {{"not found", LoopbackReply::text("gone", 404)}, {"cut off", LoopbackReply::closed()}};
  for (const Case& c : cases) {
    server_.reply("GET", "/x.png", c.reply);
    Afters afters;
    // Cleared each round so that seeing error_ afterwards proves this case set it.
    view_->setImage(nullptr);
    GRVImageView::loadImageWithURLString(view_, server_.url("/x.png"), nullptr, afters.block("x"));
    ASSERT_TRUE(pumpUntil([&] { return afters.calls == 1; })) << c.name;
    EXPECT_EQ(afters.images.at("x"), nullptr) << c.name;
    EXPECT_EQ(view_->image(), error_) << c.name;
  }
}

TEST_F(ImageViewTest, RedirectedPictureIsStillTheCurrentOne) {
  LoopbackReply moved;
  moved.status = 302;
  moved.headers = {{"Location", "/real.png"}};
  // The 302 points at a path on the same server, so the redirect is followed there.
  server_.reply("GET", "/moved.png", moved);
  server_.reply("GET", "/real.png", png(2, 2));
  Afters afters;
  GRVImageView::loadImageWithURLString(view_, server_.url("/moved.png"), nullptr, afters.block("moved"));
  ASSERT_TRUE(pumpUntil([&] { return afters.calls == 1; }));
  ASSERT_NE(afters.images.at("moved"), nullptr);
  EXPECT_EQ(afters.images.at("moved")->size(), (gfx::Size{2, 2}));
  // One request for /moved.png and one for /real.png; the image is delivered rather than treated
  // as stale.
  EXPECT_EQ(server_.requestCount(), 2u);
}

TEST_F(ImageViewTest, URLWithoutAHostDoesNothing) {
  view_->setImage(nullptr);
  int calls = 0;
  // No scheme, a bare path, a file URL, a host with a space, and the empty string.
  for (const char* url : {"avatar", "/pics/1.png", "file:///tmp/a.png", "http://bad host/a.png", ""}) {
    GRVImageView::loadImageWithURLString(
        view_, url, [&](const std::shared_ptr<ui::ImageView>&) { ++calls; },
        [&](const std::shared_ptr<ui::ImageView>&, const gfx::ImagePtr&) { ++calls; });
    // The short form is tried with each URL too, and must also leave the view untouched.
    GRVImageView::loadImageWithURLString(view_, url);
  }
  // Runs the loop for 50 ms so that any callback queued by mistake would have fired before the
  // count is checked.
  ns::RunLoop::main().runFor(0.05);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(view_->image(), nullptr);
  // No URL is recorded on the view for these strings.
  EXPECT_TRUE(GRVView::valueForAdditionKey(*view_, GRVImageView::kURLStringKey).isNil());
  EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(ImageViewTest, CacheTimeDefaultsToADayAndDecidesTheCache) {
  // 86400 seconds is one day.
  EXPECT_EQ(GRVImageView::cacheTime(*view_), 86400);
  auto other = std::make_shared<ui::ImageView>();
  // 1.9 is stored truncated to the integer 1.
  GRVImageView::setCacheTime(other, 1.9);
  EXPECT_EQ(GRVImageView::cacheTime(*other), 1);
  EXPECT_TRUE(GRVView::valueForAdditionKey(*other, GRVImageView::kCacheTimeKey).isInt());

  // Within the day the second load is answered from the response cache, before the call returns.
  server_.reply("GET", "/c.png", png(4, 4));
  Afters afters;
  GRVImageView::loadImageWithURLString(view_, server_.url("/c.png"), nullptr, afters.block("first"));
  ASSERT_TRUE(pumpUntil([&] { return afters.calls == 1; }));
  // No pumping here: the cached reply must reach the after-block before this call returns.
  GRVImageView::loadImageWithURLString(view_, server_.url("/c.png"), nullptr, afters.block("second"));
  EXPECT_EQ(afters.calls, 2);
  ASSERT_NE(afters.images.at("second"), nullptr);
  EXPECT_EQ(server_.requestCount(), 1u);

  // A negative cache time reads nothing from the cache.
  GRVImageView::setCacheTime(view_, -1);
  // With a cache time of -1 the load goes to the server again, raising the count to 2.
  GRVImageView::loadImageWithURLString(view_, server_.url("/c.png"), nullptr, afters.block("third"));
  ASSERT_TRUE(pumpUntil([&] { return afters.calls == 3; }));
  EXPECT_EQ(server_.requestCount(), 2u);
}

}  // namespace
