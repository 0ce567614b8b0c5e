// How a request writes its parameters and headers, and how it reads a reply body.
#include <gtest/gtest.h>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/image_object.h"
#include "src/sdk/pemo/request/rezidar_request.h"
#include "src/sdk/pemo/request/url_tools.h"

namespace {

// The request always uses this fixed boundary, in both the Content-Type and the body, which lets
// the tests compare bodies byte for byte.
constexpr const char* kBoundary = "mq0SH8fhhvp767GF05xx5p70i6Z0aBs9qZ70HDM8";

// A 4×4 single-colour bitmap for cases that need a picture value.
gfx::ImagePtr picture() {
  gfx::Bitmap pixels(4, 4);
  pixels.fill({10, 200, 30, 255});
  return std::make_shared<const gfx::Image>(std::move(pixels));
}

// Builds a POST to a get_user_info URL with an empty header dictionary unless told otherwise.
std::shared_ptr<RezidarRequest> request(ns::Dictionary params, const char* method = "POST",
                                        const char* url = "https://openapi.example.invalid/v3/user/get_user_info") {
  return RezidarRequest::getRequestWithParams(params, method, {}, url);
}

std::string text(const ns::Data& data) { return ns::stringFromData(data); }

TEST(RezidarRequestSerialising, QueriesOfTheRequestAndOfURLTools) {
  const std::string base = "https://openapi.example.invalid/v3/share";
  struct Case {
    const char* what;
    std::string url;
    ns::Dictionary params;
    std::string expected;
  };
  // A URL with no query gets a bare "?" even with no pairs, and an existing query is joined with
  // '&'. Pairs keep dictionary order (b before a), and the number 5 is written "5". serializeURL
  // escapes '@', ''' and space, writes non-ASCII as percent-encoded UTF-8, and leaves data and
  // pictures out.
  const Case cases[] = {
      {"no query, no pairs", base, {}, base + "?"},
      {"a query and one pair", base + "?a=1", {{"k", "v"}}, base + "?a=1&k=v"},
      {"pairs in order", base, {{"b", "2"}, {"a", "1"}, {"n", 5}}, base + "?b=2&a=1&n=5"},
      {"the request escapes @ and '", base, {{"v", "a@b'c d"}}, base + "?v=a%40b%27c%20d"},
      {"non-ASCII as UTF-8", base, {{"v", "\u2019中"}}, base + "?v=%E2%80%99%E4%B8%AD"},
      {"reserved characters", base, {{"v", "!*();:&=+$,/?%#[]"}},
       base + "?v=%21%2A%28%29%3B%3A%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
      {"data and pictures are left out", base,
       {{"a", "b"}, {"pic", gfx::ImageObject::value(picture())}, {"raw", ns::Data{1, 2}}, {"c", "d"}},
       base + "?a=b&c=d"},
  };
  for (const Case& c : cases) EXPECT_EQ(RezidarRequest::serializeURL(c.url, c.params), c.expected) << c.what;

  // GetURLWithParam returns the URL unchanged with no pairs (no "?"), and gives nothing for a null
  // URL.
  EXPECT_EQ(URLTools::GetURLWithParam(base, {}), base);
  EXPECT_FALSE(URLTools::GetURLWithParam(std::nullopt, {{"a", "b"}}));
  // Unlike serializeURL, GetURLWithParam leaves '@' and ''' raw while still escaping space,
  // non-ASCII and ';'.
  EXPECT_EQ(URLTools::GetURLWithParam(base, {{"v", "a@b'c d"}, {"w", "\u2019;"}}),
            base + "?v=a@b'c%20d&w=%E2%80%99%3B");
}

TEST(RezidarRequestSerialising, MultipartBodyIsByteExact) {
  const ns::Data bytes{0xFF, 0xD8, 0x00, 0x01};
  // "filename" is not sent as a part of its own; it names the file part. Text parts come before
  // file parts, so "a" precedes "pic" even though it is listed last. Raw bytes are still labelled
  // image/jpeg.
  const ns::Dictionary params{{"filename", "f.png"}, {"pic", bytes}, {"a", "b"}};
  const std::string expected = std::string("--") + kBoundary +
                               "\r\n"
                               "Content-Disposition: form-data; name=\"a\"\r\n\r\n"
                               "b\r\n--" +
                               kBoundary +
                               "\r\n"
                               "Content-Disposition: form-data; name=\"pic\"; filename=\"f.png\"\r\n"
                               "Content-Type: image/jpeg\r\n\r\n" +
                               text(bytes) + "\r\n--" + kBoundary + "--\r\n";
  EXPECT_EQ(text(request(params)->generatePostBody()), expected);

  // Without "filename" the part is "picture"; a picture goes as JPEG at 0.4; a file part first
  // has no separator before it.
  const gfx::ImagePtr image = picture();
  const std::string jpeg = text(*gfx::JPEGRepresentation(*image, 0.4));
  const std::string onlyPicture = std::string("--") + kBoundary +
                                  "\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"picture\"\r\n"
                                  "Content-Type: image/jpeg\r\n\r\n" +
                                  jpeg + "\r\n--" + kBoundary + "--\r\n";
  EXPECT_EQ(text(request({{"pic", gfx::ImageObject::value(image)}, {"filename", ""}})->generatePostBody()),
            onlyPicture);
}

TEST(RezidarRequestSerialising, HeadersAndBodiesOfThePlatformRequest) {
  // Text uin and skey produce the Cookie and also stay in the form body.
  auto form = request({{"a", "b"}, {"c", "x@y"}, {"uin", "1"}, {"skey", "k"}});
  form->httpHeaders().set("X-Extra", "1");
  // Header values that are not text are dropped, as the X-Number check shows; a set User-Agent
  // replaces the default.
  form->httpHeaders().set("X-Number", 2);
  form->httpHeaders().set("User-Agent", "overridden");
  auto made = form->makeURLRequest();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->HTTPMethod(), "POST");
  EXPECT_EQ(made->url().absoluteString(), "https://openapi.example.invalid/v3/user/get_user_info");
  EXPECT_EQ(made->valueForHTTPHeaderField("User-Agent"), "overridden");
  EXPECT_EQ(made->valueForHTTPHeaderField("Cookie"), "_uin=1;_oskey=k");
  EXPECT_EQ(made->valueForHTTPHeaderField("X-Extra"), "1");
  EXPECT_FALSE(made->valueForHTTPHeaderField("X-Number"));
  EXPECT_FALSE(made->valueForHTTPHeaderField("Content-Type")) << "a form body names no type";
  // The form body escapes '@' ("x%40y") and keeps the dictionary order.
  EXPECT_EQ(text(*made->HTTPBody()), "a=b&c=x%40y&uin=1&skey=k");
  EXPECT_EQ(made->timeoutInterval(), 60);
  EXPECT_EQ(made->cachePolicy(), ns::URLRequest::CachePolicy::ReloadIgnoringLocalCacheData);

  // A numeric uin gives no Cookie.
  auto numericUin = request({{"uin", 1}, {"skey", "k"}})->makeURLRequest();
  EXPECT_FALSE(numericUin->valueForHTTPHeaderField("Cookie")) << "uin must be text";
  EXPECT_EQ(request({})->makeURLRequest()->valueForHTTPHeaderField("User-Agent"), "RederirIzidazo");

  // Any data parameter switches the body to multipart and names the boundary in the Content-Type.
  auto multipart = request({{"a", "b"}, {"raw", ns::Data{1}}})->makeURLRequest();
  EXPECT_EQ(multipart->valueForHTTPHeaderField("Content-Type"),
            std::string("multipart/form-data; boundary=") + kBoundary);

  // A GET puts the text parameters in the URL, leaves the picture out and sends no body.
  auto get = request({{"a", "b"}, {"pic", gfx::ImageObject::value(picture())}}, "GET")->makeURLRequest();
  EXPECT_EQ(get->url().absoluteString(), "https://openapi.example.invalid/v3/user/get_user_info?a=b");
  EXPECT_FALSE(get->HTTPBody());

  // A URL that cannot be parsed yields no platform request.
  EXPECT_FALSE(request({}, "GET", "not a url")->makeURLRequest());
}

TEST(RezidarRequestReply, BodiesAsJSON) {
  struct Case {
    const char* what;
    std::string body;
    ns::Value result;
    int64_t errorCode;  // 0: no error
  };
  const ns::Dictionary withMessage{{"a", 1}, {"error_msg", "m"}};
  // "true" becomes {"result":"true"}; objects and arrays come back as they are. "false" and
  // {"error":…} give null with code 10000. error_code, as a number or as text, gives that code and
  // null. error_msg or error_reason alone keep the object but still report 10000. Text that is not
  // JSON, or is empty, gives null with no error. GB 18030 is decoded when the body is not UTF-8.
  const Case cases[] = {
      {"true", "true", ns::Value(ns::Dictionary{{"result", "true"}}), 0},
      {"false", "false", ns::Value(), 10000},
      {"an object", "{\"ret\":0,\"nick\":\"n\"}", ns::Value(ns::Dictionary{{"ret", 0}, {"nick", "n"}}), 0},
      {"an array", "[1,2]", ns::Value(ns::Array{1, 2}), 0},
      {"error", "{\"error\":null}", ns::Value(), 10000},
      {"error_code", "{\"error_code\":7,\"error_msg\":\"m\"}", ns::Value(), 7},
      {"error_code as text", "{\"error_code\":\"12\"}", ns::Value(), 12},
      {"error_msg keeps the object", "{\"a\":1,\"error_msg\":\"m\"}", ns::Value(withMessage), 10000},
      {"error_reason", "{\"error_reason\":\"r\"}", ns::Value(ns::Dictionary{{"error_reason", "r"}}), 10000},
      {"not JSON", "<html>", ns::Value(), 0},
      {"empty", "", ns::Value(), 0},
      {"GB 18030", "{\"msg\":\"\xD6\xD0\xCE\xC4\"}", ns::Value(ns::Dictionary{{"msg", "中文"}}), 0},
      {"neither UTF-8 nor GB 18030", "{\"msg\":\"\xFF\xFF\"}", ns::Value(), 0},
  };
  for (const Case& c : cases) {
    ns::ErrorPtr error;
    EXPECT_EQ(RezidarRequest::parseJsonResponse(ns::dataFromString(c.body), &error), c.result) << c.what;
    if (c.errorCode == 0) {
      EXPECT_EQ(error, nullptr) << c.what;
    } else {
      ASSERT_NE(error, nullptr) << c.what;
      EXPECT_EQ(error->domain(), "rezidarErrDomain");
      EXPECT_EQ(error->code(), c.errorCode) << c.what;
    }
  }
  // The error for "false" carries a fixed error_msg in its userInfo.
  ns::ErrorPtr falseError;
  (void)RezidarRequest::parseJsonResponse(ns::dataFromString("false"), &falseError);
  EXPECT_EQ(falseError->userInfo(), (ns::Dictionary{{"error_msg", "This operation can not be completed"}}));
  // A null error pointer is accepted and the result is unchanged.
  EXPECT_EQ(RezidarRequest::parseJsonResponse(ns::dataFromString("false"), nullptr), ns::Value());

  // textOfBody falls back to GB 18030 and gives nothing for a lone 0xFF byte.
  EXPECT_EQ(RezidarRequest::textOfBody(ns::dataFromString("\xD6\xD0\xCE\xC4")), "中文");
  EXPECT_FALSE(RezidarRequest::textOfBody(ns::Data{0xFF}));
}

}  // namespace
