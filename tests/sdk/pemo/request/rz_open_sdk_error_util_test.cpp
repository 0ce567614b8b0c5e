// The kit's error codes, the server and URL-error maps, and the response object.
#include <gtest/gtest.h>

#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/url_error.h"
#include "src/sdk/pemo/request/rz_open_sdk_error_util.h"

namespace {

TEST(RZOpenSDKErrorUtil, CodesAndTheirTexts) {
  struct Case {
    int32_t code;
    const char* text;  // nullptr: no text
  };
  const Case cases[] = {{0, "操作成功"},       {1, "未知错误"},      {3, "请重新登录"},
                        {8, "传入参数有误"},   {13, "页面错误"},     {65536, "设置头像图片过大, 需要小于(3264 * 2448)"},
                        {-2, "不支持的接口"},  {14, nullptr},        {-1, nullptr}};
  // Codes 14 and -1 have no text; the code table has gaps on both sides.
  for (const Case& c : cases) {
    const auto text = RZOpenSDKErrorUtil::openSDKErrorMsgForErrorCode(c.code);
    if (c.text) {
      EXPECT_EQ(text, c.text) << c.code;
    } else {
      EXPECT_FALSE(text) << c.code;
    }
  }
}

TEST(RZOpenSDKErrorUtil, ErrorDictionaries) {
  // A code without text is reported as code 1 with the text for 1, not as 14.
  EXPECT_EQ(RZOpenSDKErrorUtil::openSDKErrorWithCode(14, ns::Value()),
            (ns::Dictionary{{"ret", 1}, {"msg", "未知错误"}}));
  EXPECT_EQ(RZOpenSDKErrorUtil::openSDKErrorWithCode(5, ns::Value()),
            (ns::Dictionary{{"ret", 5}, {"msg", "网络异常或没有网络"}}));
  // Extra info goes under RZOpenSDKErrorExtraInfoKey only when a non-nil value is passed; a nil
  // value leaves the key out.
  EXPECT_EQ(RZOpenSDKErrorUtil::openSDKErrorWithCode(2, ns::Value("why")),
            (ns::Dictionary{{"ret", 2}, {"msg", "用户取消"}, {"RZOpenSDKErrorExtraInfoKey", "why"}}));

  auto urlError = ns::makeURLError(ns::kURLErrorTimedOut, "http://127.0.0.1/x");
  // URL-domain errors go through filterURLErrorCode, which gives 9 here, and carry the error's
  // userInfo as extra info.
  const ns::Dictionary fromURL = RZOpenSDKErrorUtil::openSDKErrorFromOSError(urlError);
  EXPECT_EQ(fromURL.get("ret"), ns::Value(9));
  EXPECT_EQ(fromURL.get("RZOpenSDKErrorExtraInfoKey"), ns::Value(urlError->userInfo()));
  // Under any other domain the code isn't mapped, and the result is 1.
  const ns::Dictionary other = RZOpenSDKErrorUtil::openSDKErrorFromOSError(ns::Error::make("OtherDomain", -1001));
  EXPECT_EQ(other.get("ret"), ns::Value(1));
}

TEST(RZOpenSDKErrorUtil, URLErrorsMapOntoKitCodes) {
  struct Case {
    int64_t urlCode;
    int32_t kitCode;
  };
  const Case cases[] = {{-999, 1},   {-1009, 5},  {-3007, 11}, {-2000, 10}, {-1000, 6},  {-1002, 6},
                        {-1001, 9},  {-1003, 5},  {-1006, 5},  {-1018, 5},  {-1020, 5},  {-1007, 12},
                        {-1010, 12}, {-1011, 12}, {-1014, 12}, {-1008, 11}, {-1021, 11}, {-1100, 11},
                        {-1103, 11}, {-3000, 11}, {-1012, 10}, {-1013, 10}, {-1200, 10}, {-1206, 10},
                        {-1015, 7},  {-1017, 7},  {-1207, 1},  {-3008, 1},  {-1104, 1},  {0, 1}};
  // URL codes outside every group of the map, such as -1207, -3008, -1104 and 0, fall to 1.
  for (const Case& c : cases) EXPECT_EQ(RZOpenSDKErrorUtil::filterURLErrorCode(c.urlCode), c.kitCode) << c.urlCode;
}

TEST(RZOpenSDKErrorUtil, ServerCodesMapOntoKitCodes) {
  struct Case {
    int64_t serverCode;
    int32_t kitCode;
  };
  const Case cases[] = {{0, 0},      {100000, 8}, {100013, 8}, {100014, 3}, {100015, 3}, {100016, 8},
                        {100022, 8}, {100023, 3}, {100027, 3}, {100028, 8}, {100029, 8}, {100030, 3},
                        {100031, 4}, {100032, 8}, {123, 8},    {-1, 8}};
  // Only 0 keeps 0; the listed server codes go to 3 or 4, and anything else, such as 123 or -1,
  // becomes 8.
  for (const Case& c : cases) {
    EXPECT_EQ(RZOpenSDKErrorUtil::openSDKErrorWithCommonServerCode(c.serverCode, ns::Value()).get("ret"),
              ns::Value(c.kitCode))
        << c.serverCode;
  }
}

TEST(RZOpenSDKErrorUtil, ConvertingAResponseTakesTheServersRet) {
  struct Case {
    ns::Value ret;
    int32_t detail;
    const char* text;
  };
  const Case cases[] = {{0, 0, "操作成功"},
                        {100030, 3, "请重新登录"},
                        {100031, 4, "应用没有操作权限"},
                        {123, 8, "传入参数有误"}};
  for (const Case& c : cases) {
    auto response = std::make_shared<APIResponse>();
    response->setJsonResponse(ns::Dictionary{{"ret", c.ret}, {"data", "x"}});
    // Conversion fills detailRetCode and errorMsg from the server's numeric ret through the server
    // map, so 100030 gives 3 and the text for 3. retCode stays 0 and the JSON keeps the server's
    // ret.
    RZOpenSDKErrorUtil::apiResponseConvert(response);
    EXPECT_EQ(response->detailRetCode(), c.detail) << c.ret.description();
    EXPECT_EQ(response->errorMsg(), c.text);
    EXPECT_EQ(response->retCode(), 0);
    EXPECT_EQ(response->jsonResponse()->get("ret"), c.ret) << "the server's own code stays";
  }

  auto textual = std::make_shared<APIResponse>();
  textual->setDetailRetCode(42);
  textual->setJsonResponse(ns::Dictionary{{"ret", "100030"}});
  // A ret given as text isn't read as a number: the detail of 42 set earlier stays and no message
  // is set.
  RZOpenSDKErrorUtil::apiResponseConvert(textual);
  EXPECT_EQ(textual->detailRetCode(), 42);
  EXPECT_FALSE(textual->errorMsg());
  // A response without JSON and a null pointer must both be passed over without effect.
  RZOpenSDKErrorUtil::apiResponseConvert(std::make_shared<APIResponse>());
  RZOpenSDKErrorUtil::apiResponseConvert(nullptr);
}

TEST(RZOpenSDKErrorUtil, ResponsesFromErrorDictionaries) {
  // A dictionary without ret becomes detail 1 with the text for 1.
  auto unknown = RZOpenSDKErrorUtil::apiResponse(ns::Value(ns::Dictionary{{"msg", "x"}}));
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->detailRetCode(), 1);
  EXPECT_EQ(unknown->errorMsg(), "未知错误");
  // Anything that isn't a dictionary yields a null response.
  EXPECT_EQ(RZOpenSDKErrorUtil::apiResponse(ns::Value("not a dictionary")), nullptr);

  auto timeout = RZOpenSDKErrorUtil::apiResponseFromErrorCode(9);
  EXPECT_EQ(timeout->detailRetCode(), 9);
  EXPECT_EQ(timeout->errorMsg(), "连接超时");
  // retCode stays 0; only the detail carries the kit code.
  EXPECT_EQ(timeout->retCode(), 0);
}

TEST(APIResponse, ArchiveKeepsEverythingButUserData) {
  auto response = std::make_shared<APIResponse>();
  response->setDetailRetCode(3);
  response->setRetCode(1);
  response->setSeq(1007);
  response->setErrorMsg("请重新登录");
  response->setJsonResponse(ns::Dictionary{{"ret", 100030}, {"list", ns::Array{"a", 2}}});
  response->setMessage("{\"ret\":100030}");
  response->setUserData(ns::Value("caller's own"));

  const auto archive = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(response));
  ASSERT_TRUE(archive);
  auto back = ns::KeyedUnarchiver::unarchiveObjectWithData(*archive).objectAs<APIResponse>();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->detailRetCode(), 3);
  EXPECT_EQ(back->retCode(), 1);
  EXPECT_EQ(back->seq(), 1007);
  EXPECT_EQ(back->errorMsg(), "请重新登录");
  EXPECT_EQ(back->jsonResponse(), response->jsonResponse());
  EXPECT_EQ(back->message(), "{\"ret\":100030}");
  // userData isn't archived, so it comes back nil while every other field round-trips.
  EXPECT_TRUE(back->userData().isNil());
}

}  // namespace
