// The service client's form calls and picture upload against the operator's server on loopback:
// what travels (encrypted accounts, percent-encoded values, "ver"), what is stored from the
// replies, how refusals and failures reach the handlers, and the multipart upload to a storage host
// drawn at random.
#include <gtest/gtest.h>

#include "platform/foundation/random.h"
#include "platform/ui/window.h"
#include "tests/global/service_fixture.h"
#include "tests/support/rsa_private.h"

namespace {

// Exercises the client's form-encoded calls and its multipart picture upload against a loopback
// server. Each test then compares what the server recorded with what the client stored in its
// key-value store. FormTest makes every call synchronous: run and runWithToken hand the client a
// handler that copies its arguments into an Answer and sets a flag, then pump the run loop until
// that flag is set. Server scripts replace the reply for one path, which produces refusals,
// malformed bodies and dropped connections. Some tests install a fixed random sequence to choose
// the storage host, and the destructor removes it so later tests do not inherit it.
constexpr char kPhone[] = "13912345678";

class FormTest : public qmtest::ServiceTest {
 protected:
  FormTest() : ServiceTest(5) {}
  // Installing nullptr here keeps a SequenceRandom set by one upload test from choosing hosts in
  // the next test.
  ~FormTest() override { ns::Random::install(nullptr); }

  qmop::FormAPI& forms() { return server().formAPI(); }
  // The last form posted to path.
  qmop::FormAPI::Form lastForm(const std::string& path) {
    // formsTo lists every form the server received on that path in arrival order, so back() is the
    // most recent one.
    auto posted = forms().formsTo(path);
    EXPECT_FALSE(posted.empty()) << path;
    // If nothing was posted, the expectation above has already failed, and an empty Form is
    // returned so the caller's field reads still have an object to work on.
    return posted.empty() ? qmop::FormAPI::Form{} : posted.back();
  }
  // Runs one form call whose handler answers (result, errcode); waits for it.
  struct Answer {
    // 99 matches no result or errcode any test expects, so a field the handler never wrote shows
    // up as a mismatch.
    int32_t result = 99;
    int32_t errcode = 99;
    ns::Value token;
    ns::ErrorPtr error;
  };
  // The handler captures answer and done by reference and must run before this returns. If
  // pumpUntil gives up, the expectation fails and the Answer keeps its 99 sentinels.
  Answer run(const std::function<void(QMHTTPManager::FormHandler)>& call) {
    Answer answer;
    bool done = false;
    call([&](int32_t result, int32_t errcode, const ns::ErrorPtr& error) {
      // FormHandler passes no token, so token stays a default Value and only the token-returning
      // calls can fill it.
      answer = {result, errcode, ns::Value(), error};
      done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return done; }));
    return answer;
  }
  // This is the same wait as run, for handlers that also receive the token from the reply.
  Answer runWithToken(const std::function<void(QMHTTPManager::TokenHandler)>& call) {
    Answer answer;
    bool done = false;
    call([&](int32_t result, int32_t errcode, const ns::Value& token, const ns::ErrorPtr& error) {
      answer = {result, errcode, token, error};
      done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return done; }));
    return answer;
  }
  Answer signIn(const std::string& phone, const std::string& password) {
    return runWithToken([&](auto handler) { client().signInFetchWithUserName(phone, password, handler); });
  }
};

TEST_F(FormTest, SignInStoresTheTokenAndUserAndSendsTheAccountEncrypted) {
  // addAccount returns the server's uid for the new account, which is later compared with both the
  // stored user id and the MRP identity.
  const int64_t uid = forms().addAccount(kPhone, "pa$$ word");
  const Answer answer = signIn(kPhone, "pa$$ word");
  EXPECT_EQ(answer.result, 1);
  EXPECT_EQ(answer.errcode, 0);
  EXPECT_EQ(answer.error, nullptr);
  ASSERT_TRUE(answer.token.isString());
  EXPECT_EQ(store()->objectForKey(kFetchToken).stringValue(), answer.token.stringValue());
  // The server's uid is a JSON number; its decimal text is stored.
  EXPECT_EQ(store()->objectForKey(kUserID).stringValue(), std::to_string(uid));

  const auto form = lastForm("/login.do");
  EXPECT_EQ(form.method, "POST");
  ASSERT_EQ(form.fields.size(), 3u);
  EXPECT_EQ(form.fields[0].first, "account");
  // The field is 256 hex digits, which is 128 bytes of ciphertext; rsaDecryptHex turns it back
  // into the plain phone number.
  EXPECT_EQ(form.fields[0].second.size(), 256u);
  EXPECT_EQ(qmtest::rsaDecryptHex(form.fields[0].second), kPhone);
  EXPECT_EQ(form.fields[1].first, "pwd");
  EXPECT_EQ(qmtest::rsaDecryptHex(form.fields[1].second), "pa$$ word");
  // "ver" is the third and last field, which is why the raw body must end with "&ver=110".
  EXPECT_EQ(form.fields[2], (std::pair<std::string, std::string>{"ver", "110"}));
  EXPECT_TRUE(form.body.ends_with("&ver=110"));
  // With no Content-Encoding header, the form body goes out uncompressed, exactly as it was
  // encoded.
  EXPECT_EQ(form.headers.end(), std::find_if(form.headers.begin(), form.headers.end(), [](const auto& h) {
              return h.first == "Content-Encoding";
            }));

  // The next MRP call carries the new session.
  bool counted = false;
  // getNotificationCount is an MRP call rather than a form, so this checks that the stored token
  // and uid reach the other transport's caller identity.
  client().getNotificationCountWithCompleteHandle([&](auto...) { counted = true; });
  waitFor([&] { return counted; });
  auto identity = server().lastRequest<ZARNGetMsgNumReq>("getMsgNum")->tbe_tUserId();
  EXPECT_EQ(identity->tbe_sToken(), answer.token.stringValue());
  EXPECT_EQ(identity->tbe_lUId(), uid);
}

TEST_F(FormTest, RefusalsShowNoToastUntilTheScreenHandsOnTheErrcode) {
  auto window = std::make_shared<ui::Window>(gfx::Rect(0, 0, 320, 568));
  window->makeKeyAndVisible();
  forms().addAccount(kPhone, "right");
  auto global = QMGlobal::shareInstance();
  const struct {
    const char* name;
    std::function<Answer()> call;
    int32_t errcode;
    const char* toast;
  } cases[] = {
      {"unknown account", [&] { return signIn("13800000000", "x"); }, -107, "该账号不存在"},
      {"wrong password", [&] { return signIn(kPhone, "wrong"); }, -108, "账号密码不正确"},
      {"code never sent",
       [&] {
         // No code was ever requested for this number, so the server has nothing to compare and
         // answers -98.
         return runWithToken([&](auto h) { client().verificationCodeVerificateWithPhone("13700000000", "1234", h); });
       },
       -98, "验证码未生成"},
      {"wrong code",
       [&] {
         // Requesting a code first makes the server compare codes. The registration test succeeds
         // with "1234", so "0000" is refused with -99.
         run([&](auto h) { client().getVerificationCodeWithPhone(kPhone, h); });
         return runWithToken([&](auto h) { client().verificationCodeVerificateWithPhone(kPhone, "0000", h); });
       },
       -99, "输入验证码不正确"},
      {"existing account",
       [&] {
         // kPhone was added as an account at the start of this test, so signing it up again is
         // refused with -109.
         QMSignUpInfo info;
         info.setPhone(kPhone);
         info.setPassword("p");
         info.setSmsCode("1234");
         return runWithToken([&](auto h) { client().signUpFetchWithSignUpInfo(info, h); });
       },
       -109, "该注册账号已存在"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = c.call();
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(answer.errcode, c.errcode);
    EXPECT_EQ(answer.error, nullptr);
    // The handler by itself raises no toast; the toast only appears once the errcode is handed to
    // notifyMessageWithErrorType on the next line.
    EXPECT_TRUE(global->messagesArray().empty());
    client().notifyMessageWithErrorType(answer.errcode);
    ASSERT_EQ(global->messagesArray().size(), 1u);
    EXPECT_EQ(global->messagesArray().front(), c.toast);
    // Advancing by the toast's duration plus its animation removes the toast, so the next case
    // again starts from an empty messagesArray.
    clock_->advance(QMGlobal::kToastDuration + PGProgressHUD::kAnimationDuration);
  }
  // None of the refused calls stored a token.
  EXPECT_TRUE(store()->objectForKey(kFetchToken).isNil());

  // A scripted refusal of any code reaches the handler as it is.
  server().script("/code.do", {.status = -96});
  // The server is scripted with a bare status, and the client passes -96 to the handler without
  // mapping it.
  const Answer limited = run([&](auto h) { client().getVerificationCodeWithPhone(kPhone, h); });
  EXPECT_EQ(limited.errcode, -96);
}

TEST_F(FormTest, RegistrationStoresTheSessionAndTheServerReadsTheForm) {
  // Registration needs a code to have been sent; the server accepts "1234" for it, and that code
  // is used below.
  EXPECT_EQ(run([&](auto h) { client().getVerificationCodeWithPhone(kPhone, h); }).result, 1);
  QMSignUpInfo info;
  info.setPhone(kPhone);
  info.setPassword("新密码1");
  info.setSmsCode("1234");
  info.setDevID("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  info.setModel("iPhone 5s");
  info.setOs("7.1");
  const Answer answer = runWithToken([&](auto h) { client().signUpFetchWithSignUpInfo(info, h); });
  EXPECT_EQ(answer.result, 1);
  EXPECT_EQ(store()->objectForKey(kFetchToken).stringValue(), answer.token.stringValue());
  // The server decrypted what the client sent and now holds exactly one account, with the
  // non-ASCII password intact.
  const auto accounts = forms().accounts();
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].phone, kPhone);
  EXPECT_EQ(accounts[0].password, "新密码1");
  const auto form = lastForm("/regist.do");
  EXPECT_EQ(form.field("smscode"), "1234");
  EXPECT_EQ(form.field("devid"), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_EQ(form.field("model"), "iPhone 5s");
  EXPECT_EQ(form.field("os"), "7.1");
  EXPECT_EQ(form.field("ver"), "110");
}

TEST_F(FormTest, TokenAndUidAreStoredOnlyWhenTheyAreText) {
  // A refusal that carries an empty token string and a numeric uid: the empty token is not stored,
  // but the uid 12 is stored as "12".
  server().script("/login.do", {.rawBody = std::string(R"({"result":0,"errcode":-108,"token":"","uid":12})")});
  const Answer empty = signIn(kPhone, "x");
  EXPECT_EQ(empty.result, 0);
  EXPECT_EQ(empty.errcode, -108);
  EXPECT_EQ(empty.token.stringValue(), "");
  EXPECT_TRUE(empty.token.isString());
  EXPECT_TRUE(store()->objectForKey(kFetchToken).isNil());
  EXPECT_EQ(store()->objectForKey(kUserID).stringValue(), "12");

  // A JSON null token reaches the handler as a null Value and is not stored, even though the
  // result is 1.
  server().script("/login.do", {.rawBody = std::string(R"({"result":1,"token":null})")});
  const Answer null = signIn(kPhone, "x");
  EXPECT_EQ(null.result, 1);
  EXPECT_TRUE(null.token.isNull());
  EXPECT_TRUE(store()->objectForKey(kFetchToken).isNil());
}

TEST_F(FormTest, FailuresGiveZeroesWithOrWithoutTheError) {
  // A body that is not JSON gives result 0 and errcode 0 with no error object, so callers cannot
  // tell it apart from a plain zero reply.
  server().script("/logout.do", {.rawBody = std::string("<html>busy</html>")});
  const Answer notJSON = run([&](auto h) { client().loginOutFetchwithCompleteHandle(h); });
  EXPECT_EQ(notJSON.result, 0);
  EXPECT_EQ(notJSON.errcode, 0);
  EXPECT_EQ(notJSON.error, nullptr);

  // A dropped connection also gives zeros, but here the transport error reaches the handler.
  server().script("/logout.do", {.closeWithoutReply = true});
  const Answer closed = run([&](auto h) { client().loginOutFetchwithCompleteHandle(h); });
  EXPECT_EQ(closed.result, 0);
  EXPECT_EQ(closed.errcode, 0);
  EXPECT_NE(closed.error, nullptr);
  // Sign-out without a stored token sends the empty text.
  EXPECT_EQ(lastForm("/logout.do").field("token"), "");
}

TEST_F(FormTest, PermissionReportSendsItsStatusAndDevice) {
  store()->setObjectForever(ns::Value("tok"), kFetchToken);
  client().SetAuthorizeAddressBookFetchWithStatus(2);
  // This call takes no handler, so the test waits until the server has recorded the report.
  waitFor([&] { return !forms().permissionReports().empty(); });
  EXPECT_EQ(forms().permissionReports(), std::vector<int32_t>{2});
  const auto form = lastForm("/setAddressBookdevAuthorize.do");
  EXPECT_EQ(form.field("token"), "tok");
  EXPECT_EQ(form.field("status"), "2");
  EXPECT_EQ(form.field("os"), "iOS");
  // devid is the advertising identifier taken from QMGlobal, and model is only required to be
  // non-empty because it depends on the host.
  EXPECT_EQ(form.field("devid"), QMGlobal::getIDFA());
  EXPECT_FALSE(form.field("model").value_or("").empty());
}

TEST_F(FormTest, VersionCheckReadsTheNewestVersion) {
  forms().setNewestVersion({"1.2.0", 120, "ios", "http://example.invalid/app", "2014-07-01"});
  struct {
    std::optional<std::string> name, platform, url, date;
    int32_t code = -1;
    int calls = 0;
  } got;
  // Each handler run records all its values and increments calls, so the test can also detect a
  // handler that is never run.
  auto check = [&] {
    client().checkUpdateAppVersionwithCompleteHandle(
        [&](const auto& name, int32_t code, const auto& platform, const auto& url, const auto& date, const auto& error) {
          got = {name, platform, url, date, code, got.calls + 1};
          EXPECT_EQ(error, nullptr);
        });
  };
  check();
  waitFor([&] { return got.calls == 1; });
  EXPECT_EQ(got.name, "1.2.0");
  EXPECT_EQ(got.code, 120);
  EXPECT_EQ(got.platform, "ios");
  EXPECT_EQ(got.url, "http://example.invalid/app");
  EXPECT_EQ(got.date, "2014-07-01");
  const auto form = lastForm("/newestversion.do");
  EXPECT_EQ(form.method, "GET");
  // The version check is a GET, and its two parameters travel in the query string rather than in a
  // body.
  EXPECT_EQ(form.query, "pl=ios&ver=110");

  // A reply with only a name still reaches the handler, with code 0 and the missing strings as
  // nullopt.
  server().script("/newestversion.do", {.rawBody = std::string(R"({"version_name":"1.0"})")});
  check();
  waitFor([&] { return got.calls == 2; });
  EXPECT_EQ(got.code, 0);
  EXPECT_EQ(got.platform, std::nullopt);

  // No JSON object: nothing is called. The fetch holds the client until its completion has run.
  server().script("/newestversion.do", {.rawBody = std::string("[1,2]")});
  check();
  // Three requests on the path show the reply was served. use_count reaching 1 shows the fetch has
  // let go of the client, so calls staying at 2 means the handler was skipped rather than late.
  waitFor([&] { return forms().formsTo("/newestversion.do").size() == 3 && QMHTTPManager::defaultManager().use_count() == 1; });
  EXPECT_EQ(got.calls, 2);
}

TEST_F(FormTest, AtTaSendsEachPhoneEncryptedAndTheSecretId) {
  store()->setObjectForever(ns::Value("tok"), kFetchToken);
  const Answer answer = run([&](auto h) {
    // The empty middle phone is dropped, and the secret id and content go out alongside the two
    // real numbers.
    client().atTaFetchWithPhones({"13900000001", "", "13900000002"}, 1234567890123, "看看这个 & 那个", h);
  });
  EXPECT_EQ(answer.result, 1);
  const auto alerts = forms().atTas();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].phones, (std::vector<std::string>{"13900000001", "13900000002"}));
  EXPECT_EQ(alerts[0].secretID, "1234567890123");
  EXPECT_EQ(alerts[0].content, "看看这个 & 那个");
  const auto form = lastForm("/at.do");
  EXPECT_EQ(form.field("token"), "tok");
  // Two encrypted numbers of 256 hex digits each, plus one separator, give 513 characters.
  EXPECT_EQ(form.field("accounts")->size(), 2 * 256u + 1);

  // When every phone is empty, accounts is the empty text, and a negative id still travels as its
  // decimal text "-5".
  run([&](auto h) { client().atTaFetchWithPhones({"", ""}, -5, "", h); });
  EXPECT_EQ(lastForm("/at.do").field("accounts"), "");
  EXPECT_EQ(lastForm("/at.do").field("pid"), "-5");
}

TEST_F(FormTest, InvitationValuesArriveIntact) {
  // The lists travel as the invitation screen sends them: encrypted numbers joined by "\r".
  const std::string contacts =
      QMGlobal::RSAEncrypotoTheData("13900000001") + "\r" + QMGlobal::RSAEncrypotoTheData("13900000002");
  const std::string typed = QMGlobal::RSAEncrypotoTheData("13900000003");
  // The nickname and content contain &, =, + and non-ASCII characters, which must survive
  // percent-encoding unchanged.
  const Answer answer = run([&](auto h) { client().onekeyInviteWithNickName("小明", "a&b=c+中", contacts, typed, h); });
  EXPECT_EQ(answer.result, 1);
  const auto invitations = forms().invitations();
  ASSERT_EQ(invitations.size(), 1u);
  EXPECT_EQ(invitations[0].nickname, "小明");
  EXPECT_EQ(invitations[0].content, "a&b=c+中");
  EXPECT_EQ(invitations[0].contacts, contacts);
  EXPECT_EQ(invitations[0].activityContacts, typed);
  // The server decrypts each \r-separated entry, so the plain numbers here show that the lists
  // reached it intact.
  EXPECT_EQ(invitations[0].contactPhones, (std::vector<std::string>{"13900000001", "13900000002"}));
  EXPECT_EQ(invitations[0].activityPhones, std::vector<std::string>{"13900000003"});
  // No token was stored in this test, so the form carries the empty text.
  EXPECT_EQ(lastForm("/onekeyshare.do").field("token"), "");
}

TEST_F(FormTest, AcceptedContactBatchIsRememberedAndCarriesNoGzipHeader) {
  // Each contact is an encrypted name and an encrypted number joined by ",", and contacts are
  // joined by "\r".
  const std::string batch = QMGlobal::RSAEncrypotoTheData("张三") + "," + QMGlobal::RSAEncrypotoTheData("13900000001") +
                            "\r" + QMGlobal::RSAEncrypotoTheData("李四") + "," +
                            QMGlobal::RSAEncrypotoTheData("13900000002");
  server().script("/contact/upload.do", {.status = -89});
  // A refused batch is passed back with its errcode and is not remembered locally.
  EXPECT_EQ(run([&](auto h) { client().uploadAddressBookWithInfo(batch, h); }).errcode, -89);
  EXPECT_TRUE(store()->objectForKey(kLocalAddressBook).isNil());

  // Once the script is cleared, the server's normal reply accepts the batch, and only then is it
  // stored exactly as sent.
  server().clearScripts();
  EXPECT_EQ(run([&](auto h) { client().uploadAddressBookWithInfo(batch, h); }).result, 1);
  EXPECT_EQ(store()->objectForKey(kLocalAddressBook).stringValue(), batch);
  const auto contacts = forms().contacts();
  ASSERT_EQ(contacts.size(), 2u);
  EXPECT_EQ(contacts[1].name, "李四");
  EXPECT_EQ(contacts[1].phone, "13900000002");
  const auto form = lastForm("/contact/upload.do");
  EXPECT_EQ(form.field("contact"), batch);
  for (const auto& [name, value] : form.headers) EXPECT_NE(name, "Content-Encoding") << value;
}

TEST_F(FormTest, PictureUploadIsByteExactToTheDrawnStorageHost) {
  ns::Random::install(std::make_shared<ns::SequenceRandom>(std::vector<uint32_t>{7}));  // 7 % 5 + 1: host 3
  // The picture contains CR LF and 0xff bytes, so any text handling of the body would change the
  // bytes compared below.
  const ns::Data jpeg = {0xff, 0xd8, 0xff, 0xe0, 0x00, '\r', '\n', 0xff, 0xd9};
  std::optional<std::string> url;
  bool done = false;
  client().uploadImage(jpeg, [&](const auto& u, const auto& error) {
    url = u;
    EXPECT_EQ(error, nullptr);
    done = true;
  });
  waitFor([&] { return done; });

  // Host 3 in the draw's one-based count is index 2 here, and none of the other four hosts saw a
  // request.
  ASSERT_EQ(operator_.storageHost(2).requestCount(), 1u);
  for (size_t other : {0u, 1u, 3u, 4u}) EXPECT_EQ(operator_.storageHost(other).requestCount(), 0u);
  const auto request = operator_.storageHost(2).requests().back();
  EXPECT_EQ(request.path, "/api_storage.php");
  // The parts go in this order: op, fileext, an empty path, group_name, then the file. The body
  // ends at the closing boundary with no trailing CRLF.
  const std::string expected =
      "--QMFormBoundaryUoBKFJTqwNSCAwOp\r\nContent-Disposition: form-data; name=\"op\"\r\n\r\nupload\r\n"
      "--QMFormBoundaryUoBKFJTqwNSCAwOp\r\nContent-Disposition: form-data; name=\"fileext\"\r\n\r\njpg\r\n"
      "--QMFormBoundaryUoBKFJTqwNSCAwOp\r\nContent-Disposition: form-data; name=\"path\"\r\n\r\n\r\n"
      "--QMFormBoundaryUoBKFJTqwNSCAwOp\r\nContent-Disposition: form-data; name=\"group_name\"\r\n\r\nzarn\r\n"
      "--QMFormBoundaryUoBKFJTqwNSCAwOp\r\nContent-Disposition: form-data; name=\"filedata\"; "
      "filename=\"test.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n" +
      std::string(jpeg.begin(), jpeg.end()) + "\r\n--QMFormBoundaryUoBKFJTqwNSCAwOp--";
  EXPECT_EQ(request.body, expected);
  // Content-Length must equal the exact byte size of the multipart body built above.
  EXPECT_EQ(request.header("Content-Length"), std::to_string(expected.size()));
  EXPECT_EQ(request.header("Content-Type"), "multipart/form-data; boundary=QMFormBoundaryUoBKFJTqwNSCAwOp");

  const auto uploads = server().pictureStorage().uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].picture, std::string(jpeg.begin(), jpeg.end()));
  EXPECT_EQ(uploads[0].fields.at("group_name"), "zarn");
  // The returned URL is the drawn host's base URL joined by "/" to the path the storage service
  // reported for the upload.
  EXPECT_EQ(url, operator_.storageBaseURLs()[2] + "/" + uploads[0].path);
}

TEST_F(FormTest, StorageRepliesThatAreNoPicturePathAreErrors) {
  // A draw of 0 gives 0 % 5 + 1, which is host 1, and that is storageBaseURLs()[0] below.
  ns::Random::install(std::make_shared<ns::SequenceRandom>(std::vector<uint32_t>{0}));  // host 1
  const struct {
    const char* reply;
    std::optional<std::string> path;
  } cases[] = {
      {"<html>", std::nullopt},
      {"", std::nullopt},
      {"/./.", std::nullopt},
      {"zarn/a b.jpg", std::nullopt},
      {"zarn/1.jpg\n", std::nullopt},
      {"/.zarn/./M00/1.jpg", "zarn/M00/1.jpg"},
      {"zarn/M00/%E4.jpg", "zarn/M00/%E4.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    server().script("/api_storage.php", {.rawBody = std::string(c.reply)});
    std::optional<std::string> url;
    ns::ErrorPtr error;
    bool done = false;
    // The picture bytes do not matter here; only the scripted reply decides the outcome.
    client().uploadImage({1, 2, 3}, [&](const auto& u, const auto& e) {
      url = u;
      error = e;
      done = true;
    });
    waitFor([&] { return done; });
    if (c.path) {
      EXPECT_EQ(url, operator_.storageBaseURLs()[0] + "/" + *c.path);
      EXPECT_EQ(error, nullptr);
    } else {
      EXPECT_EQ(url, std::nullopt);
      // Every rejection arrives as a manager error with the BadPictureReply code and no URL, never
      // as a partial path.
      ASSERT_NE(error, nullptr);
      EXPECT_EQ(error->domain(), QMHTTPManagerErrorDomain);
      EXPECT_EQ(error->code(), QMHTTPManagerErrorBadPictureReply);
    }
  }
}

}  // namespace
