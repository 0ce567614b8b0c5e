/*
 * Lists the session delegate's response selectors and tests whether a name is one of them.
 */
#include "src/sdk/pemo/kit/rezidar_delegates.h"

#include <algorithm>

const std::vector<std::string>& RezidarSessionDelegate::responseSelectors() {
  static const std::vector<std::string> selectors{
      "getUserInfoResponse:",   "getListAlbumResponse:",     "getListPhotoResponse:",  "checkPageFansResponse:",
      "addShareResponse:",      "addAlbumResponse:",         "uploadPicResponse:",     "addTopicResponse:",
      "getVipInfoResponse:",    "getVipRichInfoResponse:",   "matchNickTipsResponse:", "getIntimateFriendsResponse:",
      "setUserHeadpicResponse:", "sendStoryResponse:"};
  return selectors;
}

bool RezidarSessionDelegate::isResponseSelector(const std::string& selector) {
  const auto& all = responseSelectors();
  // A linear search over the 14 names; the match is exact, so the trailing colon is part of the
  // selector.
  return std::find(all.begin(), all.end(), selector) != all.end();
}
