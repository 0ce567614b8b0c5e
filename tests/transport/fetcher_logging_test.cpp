// The fetch log: nothing while off; while on, a run folder with the index, a text file per fetch,
// saved bodies and the newest-run link, with secrets snipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "src/transport/grv_http_fetcher_logging.h"
#include "src/transport/grv_mime_document.h"
#include "tests/transport/fetcher_support.h"

namespace {

using fetchertest::FetcherTest;
using qmtest::LoopbackReply;

// Reads the whole file in binary, so saved bodies containing zero bytes compare exactly; a file
// that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// access with F_OK tests only that the path exists, not that it can be read.
bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class FetcherLoggingTest : public FetcherTest {
 protected:
  // Logging state is global, so it is reset before each test and again on teardown. The fetcher's
  // logging hooks are also cleared there so they cannot reach later tests.
  FetcherLoggingTest() {
    GRVHTTPFetcherLogging::resetForTesting();
    logs_ = ns::paths::temporary() + "/logs";
  }
  ~FetcherLoggingTest() override {
    GRVHTTPFetcherLogging::resetForTesting();
    GRVHTTPFetcher::setLoggingHooks({});
  }
  // Fixing the directory, process name and date stamp makes the run folder name predictable, e.g.
  // logs_ + "/qmtest_log_3-07_09-15-30PM".
  void startRun() {
    GRVHTTPFetcherLogging::resetForTesting();
    GRVHTTPFetcherLogging::setLoggingDirectory(logs_);
    GRVHTTPFetcherLogging::setLoggingProcessName("qmtest");
    GRVHTTPFetcherLogging::setLoggingDateStamp("3-07_09-15-30PM");
    GRVHTTPFetcherLogging::setLoggingEnabled(true);
  }
  // Replaces the text reply's headers with one Content-Type, which decides how the body is shown
  // and the extension of its saved file.
  static LoopbackReply typed(std::string body, std::string type) {
    LoopbackReply reply = LoopbackReply::text(std::move(body));
    reply.headers = {{"Content-Type", std::move(type)}};
    return reply;
  }

  std::string logs_;
};

TEST_F(FetcherLoggingTest, LoggingOffMakesNoFolderAndWrapsNoStream) {
  GRVHTTPFetcherLogging::setLoggingEnabled(true);  // installs the hooks
  GRVHTTPFetcherLogging::setLoggingEnabled(false);
  server_.reply("POST", "/a", LoopbackReply::text("ok"));
  auto f = fetcher("/a");
  auto stream = std::make_shared<ns::DataInputStream>(ns::dataFromString("up"));
  f->setPostStream(stream);
  // With the hooks installed but logging off, the fetch must behave as if unlogged.
  EXPECT_EQ(fetch(*f)->body(), "ok");
  // The same stream object comes back, so nothing wrapped it.
  EXPECT_EQ(f->postStream(), stream);
  EXPECT_EQ(f->log(), "");
  EXPECT_FALSE(exists(ns::paths::documents() + "/GRVHTTPDebugLogs"));
  EXPECT_EQ(GRVHTTPFetcherLogging::runDirectory(), std::nullopt);
}

TEST_F(FetcherLoggingTest, ARunWritesTheIndexTheFetchFilesAndTheNewestLinkWithSecretsSnipped) {
  startRun();
  // The secrets arrive in three forms, a JSON body, a header and a URL-encoded form, so each
  // snipping path is exercised.
  server_.reply("POST", "/token",
                typed(R"({"access_token":"SECRET-A","refresh_token":"SECRET-R","user":"ann"})", "application/json"));
  server_.reply("GET", "/feed.xml", typed("<feed>one</feed>", "application/atom+xml; charset=utf-8"));
  server_.reply("GET", "/p.png", typed(std::string("\x89PNG\r\n\x1a\n\0\0", 10), "image/png"));
  server_.reply("GET", "/missing", LoopbackReply::text("gone", 404));

  ns::URLRequest tokenRequest = request("/token");
  tokenRequest.setValue("Bearer SECRET-B", "Authorization");
  auto token = GRVHTTPFetcher::fetcherWithRequest(tokenRequest);
  token->setComment("sign in");
  token->setPostData(ns::dataFromString("client_secret=SECRET-C&grant=1&Passwd=SECRET-P"));
  fetch(*token);
  fetch(*fetcher("/feed.xml"));
  fetch(*fetcher("/p.png"));
  fetch(*fetcher("/missing"));

  // The folder is named from process name and stamp, and fetch files are numbered from 1 in the
  // order the fetches ran.
  const std::string run = logs_ + "/qmtest_log_3-07_09-15-30PM";
  ASSERT_EQ(GRVHTTPFetcherLogging::runDirectory(), run);
  const std::string first = readFile(run + "/fetch_1.txt");
  // The file holds exactly the fetcher's own log text.
  EXPECT_EQ(first, token->log());
  for (const char* secret : {"SECRET-A", "SECRET-R", "SECRET-B", "SECRET-C", "SECRET-P"}) {
    EXPECT_EQ(first.find(secret), std::string::npos) << secret;
  }
  // The JSON is reformatted with a space after each colon. Secret values are replaced while fields
  // such as user stay.
  EXPECT_NE(first.find("\"access_token\": \"_snip_\""), std::string::npos) << first;
  EXPECT_NE(first.find("Authorization: Bearer _snip_"), std::string::npos);
  EXPECT_NE(first.find("client_secret=_snip_&grant=1&Passwd=_snip_"), std::string::npos);
  EXPECT_NE(first.find("\"user\": \"ann\""), std::string::npos);
  // The log begins with the fetch's comment.
  EXPECT_EQ(first.rfind("sign in\n", 0), 0u);
  EXPECT_NE(first.find("Request: POST " + server_.url("/token") + "\n"), std::string::npos);
  EXPECT_NE(first.find("Request body: (" + std::to_string(token->postData()->size()) + " bytes)\n"),
            std::string::npos);
  EXPECT_NE(first.find("Response: status 200\n"), std::string::npos);
  // Each fetch's text ends with a line of 59 dashes.
  EXPECT_TRUE(first.ends_with(std::string(59, '-') + "\n"));

  // Saved bodies take their extension from the reply's type: atom+xml gives .xml and image/png
  // gives .png. The PNG bytes, zero bytes included, are kept exactly.
  EXPECT_EQ(readFile(run + "/fetch_2_response.xml"), "<feed>one</feed>");
  EXPECT_EQ(readFile(run + "/fetch_3_response.png"), std::string("\x89PNG\r\n\x1a\n\0\0", 10));
  // A 404 saves no body file, and its text records an error instead.
  EXPECT_FALSE(exists(run + "/fetch_4_response.txt"));
  EXPECT_NE(readFile(run + "/fetch_4.txt").find("Error: "), std::string::npos);

  const std::string index = readFile(run + "/fetch_http_log.html");
  EXPECT_EQ(index.rfind("<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">"
                        "<title>qmtest HTTP fetch log 3-07_09-15-30PM</title>",
                        0),
            0u);
  // The index links each fetch's text file and shows images inline.
  EXPECT_NE(index.find("<a href=\"fetch_4.txt\">request/response log</a>"), std::string::npos);
  EXPECT_NE(index.find("<img src=\"fetch_3_response.png\">"), std::string::npos);
  EXPECT_EQ(index.find("SECRET"), std::string::npos);

  // readlink adds no terminating zero, so the buffer starts zeroed and readlink is given one byte
  // less than its size.
  char target[4096] = {};
  ASSERT_GT(readlink((logs_ + "/qmtest_log_newest.html").c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), run + "/fetch_http_log.html");
}

TEST_F(FetcherLoggingTest, ASecondRunWithTheSameStampGetsItsOwnFolderAndTheLink) {
  server_.reply("GET", "/a", LoopbackReply::text("ok"));
  startRun();
  fetch(*fetcher("/a"));
  startRun();
  fetch(*fetcher("/a"));
  // A second run with the same stamp gets "_2" appended rather than reusing the first folder.
  const std::string second = logs_ + "/qmtest_log_3-07_09-15-30PM_2";
  EXPECT_EQ(GRVHTTPFetcherLogging::runDirectory(), second);
  EXPECT_TRUE(exists(second + "/fetch_1.txt"));
  char target[4096] = {};
  ASSERT_GT(readlink((logs_ + "/qmtest_log_newest.html").c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), second + "/fetch_http_log.html");
}

TEST_F(FetcherLoggingTest, WithoutFileLoggingTheTextIsKeptAndNothingWritten) {
  startRun();
  // Turned off after startRun and before any fetch, so this run never touches the disk.
  GRVHTTPFetcherLogging::setLoggingToFileEnabled(false);
  server_.reply("GET", "/a", LoopbackReply::text("hello"));
  auto f = fetcher("/a");
  fetch(*f);
  // The log text still carries the body and its byte count.
  EXPECT_NE(f->log().find("Response body: (5 bytes)\nhello\n"), std::string::npos) << f->log();
  EXPECT_FALSE(exists(logs_));
}

TEST_F(FetcherLoggingTest, AnUploadStreamIsCopiedAsItIsReadAndItsBinaryPartsSummarised) {
  startRun();
  server_.reply("POST", "/up", LoopbackReply::text("ok"));
  auto document = GRVMIMEDocument::MIMEDocument();
  document->addPartWithHeaders({{"Content-Type", "text/plain"}}, ns::dataFromString("caption"));
  document->addPartWithHeaders({{"Content-Type", "image/png"}}, ns::Data{0x89, 0, 0xff});
  // The boundary from the generated stream must go in Content-Type so the logged copy can later be
  // split into its parts.
  auto generated = document->generateInputStream();
  ns::URLRequest r = request("/up");
  r.setValue("multipart/related; boundary=" + generated.boundary, "Content-Type");
  auto f = GRVHTTPFetcher::fetcherWithRequest(r);
  f->setPostStream(generated.stream);
  EXPECT_EQ(fetch(*f)->body(), "ok");
  EXPECT_NE(f->postStream(), generated.stream) << "the stream was wrapped";
  // The logged copy grows as the upload reads the stream, so the test pumps until the copy reaches
  // the full length instead of checking right after the fetch.
  ASSERT_TRUE(pumpUntil([&] { return f->loggedStreamData().size() == generated.length; }));
  EXPECT_EQ(server_.requests().back().body.size(), generated.length);

  // Rendered as multipart, the copy keeps text parts and replaces a binary part's bytes with a
  // byte-count marker.
  const std::string text = GRVHTTPFetcherLogging::stringFromStreamData(f->loggedStreamData(), "multipart/related");
  EXPECT_NE(text.find("caption"), std::string::npos);
  EXPECT_NE(text.find("Content-Type: image/png\r<<5 bytes>>\r"), std::string::npos) << text;
}

TEST(FetcherLoggingTextTest, SnippingAndHeaderLines) {
  struct Case {
    std::string text, start, end, expected;
  };
  // The text between the start marker and the end marker, or the end of the string, becomes
  // _snip_. Text without the start marker is returned unchanged.
  const Case cases[] = {
      {"a=1&token=xyz&b=2", "token=", "&", "a=1&token=_snip_&b=2"},
      {"token=xyz", "token=", "&", "token=_snip_"},
      {"nothing here", "token=", "&", "nothing here"},
      {"OAuth oauth_token=\"abc\", x", "oauth_token=\"", "\"", "OAuth oauth_token=\"_snip_\", x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GRVHTTPFetcherLogging::snipSubstringOfString(c.text, c.start, c.end), c.expected);
  }
  ns::HTTPHeaderFields headers{{"b", "2"}, {"Authorization", "TokenLogin auth=secret"}, {"A", "1"}};
  // Header lines come out sorted by name and indented two spaces, with the Authorization value
  // snipped after "auth=".
  EXPECT_EQ(GRVHTTPFetcherLogging::headersStringForDictionary(headers),
            "  A: 1\n  Authorization: TokenLogin auth=_snip_\n  b: 2\n");
}

TEST(FetcherLoggingTextTest, BodiesReadAsTextJSONOrByteCounts) {
  bool isJSON = true;
  // Plain text comes back unchanged and sets isJSON to false.
  EXPECT_EQ(GRVHTTPFetcherLogging::formattedStringFromData(ns::dataFromString("plain"), "text/plain", &isJSON),
            "plain");
  EXPECT_FALSE(isJSON);
  // Bytes that do not decode as text give no string, and the isJSON pointer may be null.
  EXPECT_EQ(GRVHTTPFetcherLogging::formattedStringFromData(ns::Data{0xff, 0xfe}, "text/plain", nullptr),
            std::nullopt);
  // Broken JSON is still shown as the text it is.
  EXPECT_EQ(GRVHTTPFetcherLogging::formattedStringFromData(ns::dataFromString("{\"a\":"), "application/json",
                                                           &isJSON),
            "{\"a\":");
  // Stream data whose type is not multipart is summarised by its byte count alone.
  EXPECT_EQ(GRVHTTPFetcherLogging::stringFromStreamData(ns::Data{1, 0, 0x90}, "application/octet-stream"),
            "<<3 bytes>>");
}

}  // namespace
