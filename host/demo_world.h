// The demonstration operator's world: a dozen secrets in Chinese from friends, friends of friends
// and people nearby, some over photos kept in the operator's own picture storage, with comments
// and likes, a guide list, and unread notifications for the demonstration account.
//
// Main thread or any: it only calls the server's own thread-safe methods.
#pragma once

#include <cstdint>
#include <string>

#include "operator/operator_server.h"
#include "platform/graphics/image.h"

namespace quillmere {

struct DemoWorld {
  // The demonstration account: what a signed-in run is signed in as.
  std::string phone;
  std::string password;
  int64_t userID = 0;
  // Notifications the account has not read.
  int unread = 0;
  // The SMS code the form API issues.
  std::string smsCode;
};

// A photo of a sky over hills (seed 1, 2, ... gives another light), 320 points square.
gfx::ImagePtr drawDemoPhoto(int seed);

// Seeds server; photos are linked under pictureBase (the storage host serving them, no trailing "/").
DemoWorld seedDemoWorld(qmop::OperatorServer& server, const std::string& pictureBase);

}  // namespace quillmere
