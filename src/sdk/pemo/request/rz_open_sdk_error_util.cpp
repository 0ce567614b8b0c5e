/*
 * Turns codes from three sources into the kit's error dictionaries and APIResponse objects. Kit
 * codes get their text from kMessages, while server result codes and URL-loading codes go through
 * inclusive range tables first. openSDKErrorWithCode is the one place a dictionary is built, so
 * every path falls back to code 1 with its text when a code has none. apiResponse reads such a
 * dictionary back into a response, and apiResponseConvert rewrites a response in place from the
 * "ret" of its own reply.
 */
#include "src/sdk/pemo/request/rz_open_sdk_error_util.h"

#include "platform/foundation/url_error.h"

namespace {

struct CodeText {
  int32_t code;
  const char* text;
};

// Each of the enum's 16 codes has exactly one entry; openSDKErrorMsgForErrorCode scans it in
// order.
constexpr CodeText kMessages[] = {
    {kRZOpenSDKErrorSuccess, RZOpenSDKErrorMsgSuccess},
    {kRZOpenSDKErrorUnknown, RZOpenSDKErrorMsgUnknown},
    {kRZOpenSDKErrorUserCancel, RZOpenSDKErrorMsgUserCancel},
    {kRZOpenSDKErrorReLogin, RZOpenSDKErrorMsgReLogin},
    {kRZOpenSDKErrorOperationDeny, RZOpenSDKErrorMsgOperationDeny},
    {kRZOpenSDKErrorNetwork, RZOpenSDKErrorMsgNetwork},
    {kRZOpenSDKErrorURL, RZOpenSDKErrorMsgURL},
    {kRZOpenSDKErrorDataParse, RZOpenSDKErrorMsgDataParse},
    {kRZOpenSDKErrorParam, RZOpenSDKErrorMsgParam},
    {kRZOpenSDKErrorTimeout, RZOpenSDKErrorMsgTimeout},
    {kRZOpenSDKErrorSecurity, RZOpenSDKErrorMsgSecurity},
    {kRZOpenSDKErrorIO, RZOpenSDKErrorMsgIO},
    {kRZOpenSDKErrorServer, RZOpenSDKErrorMsgServer},
    {kRZOpenSDKErrorWebPage, RZOpenSDKErrorMsgWebPage},
    {kRZOpenSDKErrorUserHeadPicLarge, RZOpenSDKErrorMsgUserHeadPicLarge},
    {kRZOpenSDKErrorUnsupportedAPI, RZOpenSDKErrorMsgUnsupportedAPI},
};

// Inclusive ranges of URL-loading codes and the kit code each stands for.
struct CodeRange {
  int64_t first;
  int64_t last;
  int32_t kitCode;
};

// Codes are negative, so first is the more negative bound: {-1006, -1003} covers -1006 through
// -1003, and -1004 gives the network code. A code in no range, such as -1022, yields 1.
constexpr CodeRange kURLErrorRanges[] = {
    {-1000, -1000, kRZOpenSDKErrorURL},      {-1002, -1002, kRZOpenSDKErrorURL},
    {-1001, -1001, kRZOpenSDKErrorTimeout},  {-1006, -1003, kRZOpenSDKErrorNetwork},
    {-1009, -1009, kRZOpenSDKErrorNetwork},  {-1020, -1018, kRZOpenSDKErrorNetwork},
    {-1007, -1007, kRZOpenSDKErrorServer},   {-1011, -1010, kRZOpenSDKErrorServer},
    {-1014, -1014, kRZOpenSDKErrorServer},   {-1008, -1008, kRZOpenSDKErrorIO},
    {-1021, -1021, kRZOpenSDKErrorIO},       {-1103, -1100, kRZOpenSDKErrorIO},
    {-3007, -3000, kRZOpenSDKErrorIO},       {-1013, -1012, kRZOpenSDKErrorSecurity},
    {-1206, -1200, kRZOpenSDKErrorSecurity}, {-2000, -2000, kRZOpenSDKErrorSecurity},
    {-1017, -1015, kRZOpenSDKErrorDataParse},
};

// 0 is the only success; a code in none of these ranges, such as 100016, takes the parameter-error
// fallback that openSDKErrorWithCommonServerCode passes.
constexpr CodeRange kServerCodeRanges[] = {
    {0, 0, kRZOpenSDKErrorSuccess},
    {100014, 100015, kRZOpenSDKErrorReLogin},
    {100023, 100027, kRZOpenSDKErrorReLogin},
    {100030, 100030, kRZOpenSDKErrorReLogin},
    {100031, 100031, kRZOpenSDKErrorOperationDeny},
};

template <size_t N>
int32_t lookUp(const CodeRange (&ranges)[N], int64_t code, int32_t otherwise) {
  for (const CodeRange& range : ranges) {
    if (code >= range.first && code <= range.last) return range.kitCode;
  }
  return otherwise;
}

}  // namespace

std::optional<std::string> RZOpenSDKErrorUtil::openSDKErrorMsgForErrorCode(int32_t code) {
  for (const CodeText& entry : kMessages) {
    if (entry.code == code) return entry.text;
  }
  return std::nullopt;
}

ns::Dictionary RZOpenSDKErrorUtil::openSDKErrorWithCode(int32_t code, const ns::Value& extraInfo) {
  // A code missing from kMessages, such as 14, is replaced by 1 before the dictionary is built, so
  // "ret" and "msg" always belong together.
  std::optional<std::string> text = openSDKErrorMsgForErrorCode(code);
  if (!text) {
    code = kRZOpenSDKErrorUnknown;
    text = RZOpenSDKErrorMsgUnknown;
  }
  ns::Dictionary error{{RZOpenSDKErrorKeyRetCode, code}, {RZOpenSDKErrorKeyMsg, *text}};
  if (!extraInfo.isNil()) error.set(RZOpenSDKErrorKeyExtraInfo, extraInfo);
  return error;
}

ns::Dictionary RZOpenSDKErrorUtil::openSDKErrorWithCommonServerCode(int64_t serverCode, const ns::Value& extraInfo) {
  return openSDKErrorWithCode(lookUp(kServerCodeRanges, serverCode, kRZOpenSDKErrorParam), extraInfo);
}

int32_t RZOpenSDKErrorUtil::filterURLErrorCode(int64_t code) {
  return lookUp(kURLErrorRanges, code, kRZOpenSDKErrorUnknown);
}

ns::Dictionary RZOpenSDKErrorUtil::openSDKErrorFromOSError(const ns::ErrorPtr& error) {
  // A null error still yields a full dictionary with code 1, but carries no extra info.
  if (!error) return openSDKErrorWithCode(kRZOpenSDKErrorUnknown, ns::Value());
  // Only URL-domain errors go through the range table; userInfo is attached as extra info whatever
  // the domain.
  const int32_t code = error->domain() == ns::kURLErrorDomain ? filterURLErrorCode(error->code()) : kRZOpenSDKErrorUnknown;
  return openSDKErrorWithCode(code, ns::Value(error->userInfo()));
}

std::shared_ptr<APIResponse> RZOpenSDKErrorUtil::apiResponse(const ns::Value& errorDictionary) {
  const ns::Dictionary* error = errorDictionary.asDictionary();
  if (!error) return nullptr;
  auto response = std::make_shared<APIResponse>();
  const ns::Value ret = error->get(RZOpenSDKErrorKeyRetCode);
  // A numeric "ret" is copied even if it is not a kit code. "msg" is set only when it is a string,
  // so a number without text leaves errorMsg untouched here.
  if (ret.isNumber()) {
    response->setDetailRetCode(ret.int32Value());
    const ns::Value msg = error->get(RZOpenSDKErrorKeyMsg);
    if (const std::string* text = msg.asString()) response->setErrorMsg(*text);
  } else {
    response->setDetailRetCode(kRZOpenSDKErrorUnknown);
    response->setErrorMsg(RZOpenSDKErrorMsgUnknown);
  }
  return response;
}

std::shared_ptr<APIResponse> RZOpenSDKErrorUtil::apiResponseFromErrorCode(int32_t code) {
  // Goes through the dictionary so that an unknown code comes back as 1 with the unknown-error
  // text, matching error dictionaries.
  return apiResponse(ns::Value(openSDKErrorWithCode(code, ns::Value())));
}

void RZOpenSDKErrorUtil::apiResponseConvert(const std::shared_ptr<APIResponse>& response) {
  // Only a response whose JSON reply has a numeric "ret" is touched, and the reply itself stays as
  // it is. For example, ret 100031 becomes detail code 4 with that code's text. converted cannot
  // be null, since apiResponse is handed a dictionary.
  if (!response || !response->jsonResponse()) return;
  const ns::Value ret = response->jsonResponse()->get(RZOpenSDKErrorKeyRetCode);
  if (!ret.isNumber()) return;
  auto converted = apiResponse(ns::Value(openSDKErrorWithCommonServerCode(ret.int64Value(), ns::Value())));
  response->setDetailRetCode(converted->detailRetCode());
  response->setErrorMsg(converted->errorMsg());
}
