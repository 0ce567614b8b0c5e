// The key and value constants of the facade's dialog pages and head picture (their values are
// wire format, shared with the pages and the REdov application), and the gift request's options.
#pragma once

#include <optional>
#include <string>

inline constexpr const char* PARAM_SENDSTORY_TITLE = "title";
inline constexpr const char* PARAM_SENDSTORY_SUMMARY = "summary";
inline constexpr const char* PARAM_SENDSTORY_COMMENT = "description";
inline constexpr const char* PARAM_SENDSTORY_RECEIVER = "receiver";
inline constexpr const char* PARAM_SENDSTORY_RECIVER = "receiver";
inline constexpr const char* PARAM_SENDSTORY_KEY_STR = "keystr";
inline constexpr const char* PARAM_SENDSTORY_KEY_TYPE = "keytype";
inline constexpr const char* PARAM_SENDSTORY_KEY_TYPE_VALUE = "0x80";
inline constexpr const char* PARAM_SENDSTORY_H_OPENID = "hopenid";
inline constexpr const char* PARAM_SENDSTORY_PLATFORM = "platform";
inline constexpr const char* PARAM_SENDSTORY_PLATFORM_VALUE = "iosrd";
inline constexpr const char* PARAM_SENDSTORY_OAUTH_CONSUMER_KEY = "oauth_consumer_key";
inline constexpr const char* PARAM_SENDSTORY_SHARE_TYPE = "type";
inline constexpr const char* PARAM_SENDSTORY_SHARE_TYPE_VALUE = "21";
inline constexpr const char* PARAM_SENDSTORY_WEB_TITLE = "分享";
inline constexpr const char* PARAM_SETUSERHEAD_PIC = "picture";
inline constexpr const char* PARAM_SETUSERHEAD_FILENAME = "filename";

// Where a story's parameters and friends wait in the bridge's pool for the script's answer.
inline constexpr const char* kSendStoryParamsKey = "sendStoryParams";
inline constexpr const char* kSendStoryIdArrayKey = "sendStoryIdArray";

// sendGiftRequest:exclude:specified:only:type:title:message:imageURL:source:.
struct GiftRequest {
  std::optional<std::string> receiver;
  std::optional<std::string> exclude;
  std::optional<std::string> specified;
  bool only = false;
  // "request" or "freegift".
  std::optional<std::string> type;
  std::optional<std::string> title;
  std::optional<std::string> message;
  std::optional<std::string> imageURL;
  std::optional<std::string> source;
};
