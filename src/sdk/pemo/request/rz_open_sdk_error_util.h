// The Pemo kit's own error codes with their texts, and RZOpenSDKErrorUtil, which maps server
// result codes and URL-loading errors onto them and builds error dictionaries and responses.
//
// An error dictionary is how the kit's parts pass an error: {"ret": code, "msg": text} and, when
// the caller gives some, its extra information under "RZOpenSDKErrorExtraInfoKey". Stateless;
// any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"
#include "src/sdk/pemo/request/api_response.h"

inline constexpr const char* RZOpenSDKErrorKeyRetCode = "ret";
inline constexpr const char* RZOpenSDKErrorKeyMsg = "msg";
inline constexpr const char* RZOpenSDKErrorKeyExtraInfo = "RZOpenSDKErrorExtraInfoKey";

// The kit's codes.
enum RZOpenSDKErrorCode : int32_t {
  kRZOpenSDKErrorSuccess = 0,
  kRZOpenSDKErrorUnknown = 1,
  kRZOpenSDKErrorUserCancel = 2,
  kRZOpenSDKErrorReLogin = 3,
  kRZOpenSDKErrorOperationDeny = 4,
  kRZOpenSDKErrorNetwork = 5,
  kRZOpenSDKErrorURL = 6,
  kRZOpenSDKErrorDataParse = 7,
  kRZOpenSDKErrorParam = 8,
  kRZOpenSDKErrorTimeout = 9,
  kRZOpenSDKErrorSecurity = 10,
  kRZOpenSDKErrorIO = 11,
  kRZOpenSDKErrorServer = 12,
  kRZOpenSDKErrorWebPage = 13,
  kRZOpenSDKErrorUserHeadPicLarge = 65536,
  kRZOpenSDKErrorUnsupportedAPI = -2,
};

inline constexpr const char* RZOpenSDKErrorMsgSuccess = "操作成功";
inline constexpr const char* RZOpenSDKErrorMsgUnknown = "未知错误";
inline constexpr const char* RZOpenSDKErrorMsgUserCancel = "用户取消";
inline constexpr const char* RZOpenSDKErrorMsgReLogin = "请重新登录";
inline constexpr const char* RZOpenSDKErrorMsgOperationDeny = "应用没有操作权限";
inline constexpr const char* RZOpenSDKErrorMsgNetwork = "网络异常或没有网络";
inline constexpr const char* RZOpenSDKErrorMsgURL = "URL格式或协议错误";
inline constexpr const char* RZOpenSDKErrorMsgDataParse = "解析数据出错";
inline constexpr const char* RZOpenSDKErrorMsgParam = "传入参数有误";
inline constexpr const char* RZOpenSDKErrorMsgTimeout = "连接超时";
inline constexpr const char* RZOpenSDKErrorMsgSecurity = "安全问题";
inline constexpr const char* RZOpenSDKErrorMsgIO = "文件读写错误";
inline constexpr const char* RZOpenSDKErrorMsgServer = "服务器端错误";
inline constexpr const char* RZOpenSDKErrorMsgWebPage = "页面错误";
inline constexpr const char* RZOpenSDKErrorMsgUserHeadPicLarge = "设置头像图片过大, 需要小于(3264 * 2448)";
inline constexpr const char* RZOpenSDKErrorMsgUnsupportedAPI = "不支持的接口";

class RZOpenSDKErrorUtil {
 public:
  // The code's text, or nullopt for a code the kit does not have.
  static std::optional<std::string> openSDKErrorMsgForErrorCode(int32_t code);
  // A code without a text becomes code 1 with the unknown-error text. extraInfo nil adds no key.
  static ns::Dictionary openSDKErrorWithCode(int32_t code, const ns::Value& extraInfo);
  // The kit code of a server result code: 0 is 0, 100014-15, 100023-27 and 100030 ask for a new
  // login (3), 100031 is a denied operation (4), anything else a parameter error (8).
  static ns::Dictionary openSDKErrorWithCommonServerCode(int64_t serverCode, const ns::Value& extraInfo);
  // A URL-loading error by its code (other domains and nullptr give 1), its user info as extra.
  static ns::Dictionary openSDKErrorFromOSError(const ns::ErrorPtr& error);
  static int32_t filterURLErrorCode(int64_t code);

  // A response of the error dictionary (retCode 0): nullptr when it is not a dictionary; without
  // a numeric "ret", code 1 and the unknown-error text.
  static std::shared_ptr<APIResponse> apiResponse(const ns::Value& errorDictionary);
  static std::shared_ptr<APIResponse> apiResponseFromErrorCode(int32_t code);
  // Gives a response whose reply holds a numeric "ret" the kit code and text of that server code;
  // anything else is left alone.
  static void apiResponseConvert(const std::shared_ptr<APIResponse>& response);
};
