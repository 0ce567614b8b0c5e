// Pictures and system versions for the Kalo kit's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/foundation/data.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/image.h"
#include "platform/ui/device.h"
#include "src/sdk/kalo/kalo_api_util.h"

namespace kalotest {

inline gfx::ImagePtr smallPicture() {
  gfx::Bitmap pixels(8, 8);
  pixels.fill({200, 40, 40, 255});
  return std::make_shared<const gfx::Image>(std::move(pixels));
}

// A JPEG of exactly size bytes that still decodes: a comment segment right after the start
// marker takes up the room.
inline ns::Data jpegOfSize(size_t size) {
  ns::Data jpeg = *gfx::JPEGRepresentation(*smallPicture(), 0.6);
  const size_t segment = size - jpeg.size();  // marker, length and text
  EXPECT_GE(segment, 4u);
  EXPECT_LE(segment, 65537u);
  ns::Data comment = {0xFF, 0xFE, static_cast<uint8_t>((segment - 2) >> 8), static_cast<uint8_t>((segment - 2) & 0xFF)};
  comment.resize(segment, 'x');
  jpeg.insert(jpeg.begin() + 2, comment.begin(), comment.end());
  return jpeg;
}

// A test on a device of a given system version; the kit reads the version once, so each test
// starts it afresh.
class KaloTest : public ::testing::Test {
 protected:
  void SetUp() override { useSystemVersion("7.0"); }
  void TearDown() override {
    ui::Device::resetForTesting();
    KaloApiUtil::resetForTesting();
  }
  static void useSystemVersion(const std::string& version) {
    ui::Device::currentDevice()->setSystemVersion(version);
    KaloApiUtil::resetForTesting();
  }
};

}  // namespace kalotest
