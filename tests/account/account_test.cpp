// The account screens driven as a person would, against the operator's form API on loopback:
// the sign-up road, the code screen's countdown on the manual clock, the checks of the number,
// the code and the passwords, the server's refusals, the already-registered alert, sign-in, the
// reset road, the agreement page and the welcome pages.
#include <gtest/gtest.h>

#include "platform/foundation/notification_center.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/page_control.h"
#include "src/global/qm_vendor_entry.h"
#include "src/signin/qm_sign_in_view_controller.h"
#include "src/signup/qm_service_view_controller.h"
#include "src/signup/qm_set_password_view_controller.h"
#include "src/signup/qm_sign_up_view_controller.h"
#include "src/signup/qm_verification_view_controller.h"
#include "tests/account/account_fixture.h"

namespace qmtest {
namespace {

// Runs sign-up from the number through the code and password screens to the home page. The
// observer counts home reload notifications, and exactly one is expected.
TEST_F(AccountTest, SignUpGoesFromTheNumberToTheHomePageWithTheCodeTheServerSent) {
  int reloads = 0;
  ns::NotificationCenter::defaultCenter().addObserver(this, "kHomeReloadNotification", nullptr,
                                                      [&](const ns::Notification&) { ++reloads; });
  tap("注册");
  auto signUp = top<QMSignUpViewController>();
  ASSERT_TRUE(signUp);
  EXPECT_EQ(barTitle(*signUp), "使用手机号码注册");
  EXPECT_FALSE(signUp->serviceLabel()->isHidden());

  // The leading space and trailing newline check that the number is trimmed: the decrypted
  // "account" field must equal kPhone.
  type("请输入你的手机号码", " 13800138000\n");
  tap("下一步");
  settle();
  auto code = top<QMVerificationViewController>();
  ASSERT_TRUE(code);
  EXPECT_EQ(barTitle(*code), "输入验证码");
  EXPECT_TRUE(code->isFromSignUpPage());
  // The label groups the number after the country code with two spaces between groups.
  EXPECT_EQ(code->phoneLabel()->text(), "+86  138  0013  8000");
  // The code request's "account" field is sent RSA-encrypted as hex, and decrypted() reads it
  // back.
  auto requested = lastForm("/code.do");
  ASSERT_TRUE(requested);
  EXPECT_EQ(decrypted(*requested, "account"), kPhone);

  type("请输入6位验证码", kCode);
  tap("提交");
  settle();
  auto password = top<QMSetPasswordViewController>();
  ASSERT_TRUE(password);
  EXPECT_EQ(barTitle(*password), "设置密码");
  // The tip repeats the number that was typed.
  EXPECT_EQ(password->tipLabel()->text(), "请设置登录密码，之后你可以使用手机号13800138000+登录密码登录");

  type("请输入6-12位密码", "secret1");
  type("请再次输入密码", "secret1");
  tap("完成");
  settle();
  expectHomeOnTop();
  EXPECT_EQ(reloads, 1);
  const auto accounts = server().formAPI().accounts();
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].password, "secret1");
  // The token the server issued for the new account is the one the client stored.
  EXPECT_EQ(store()->objectForKey(kFetchToken).stringValue(), accounts[0].token);
  auto registered = lastForm("/regist.do");
  ASSERT_TRUE(registered);
  EXPECT_EQ(registered->field("smscode"), kCode);
  EXPECT_EQ(registered->field("os"), "ios");
  // The expected list holds the get-code event twice. Any missing, extra or reordered event fails
  // the comparison.
  const std::vector<std::string> events = {"1100_click_reg_btn", "1200_click_get_verification_code_btn",
                                           "1200_click_get_verification_code_btn",
                                           "1250_click_confirm_verification_code_btn", "1300_click_setup_passwork"};
  EXPECT_EQ(QMAnalytics::recordedEvents(), events);
  ns::NotificationCenter::defaultCenter().removeObserver(this);
}

// Timing on the manual clock: tap and settle each advance one transition, and the label counts
// down from 59 once per second.
TEST_F(AccountTest, TheCountdownShowsTheSecondsLeftThenTheResendButton) {
  openCodeScreen();
  auto code = top<QMVerificationViewController>();
  ASSERT_TRUE(code);
  auto label = code->resendMessageLable();
  auto resend = code->resendMessageButton();
  // settle() let the transition's 0.35 s pass; the first second has not ended.
  EXPECT_EQ(label->text(), "接收短信大约需要59秒");
  // With 0.35 s already gone, this brings the total to 58 s, so the label reads 59 - 58 = 1.
  advance(58 - ui::kTransitionDuration);
  EXPECT_EQ(label->text(), "接收短信大约需要1秒");
  EXPECT_FALSE(label->isHidden());
  EXPECT_TRUE(resend->isHidden());
  // One more second reaches 0: the label hides and the resend button appears.
  advance(1);
  EXPECT_TRUE(label->isHidden());
  EXPECT_FALSE(resend->isHidden());

  // The resend restarts the countdown at 59 at once.
  tap("重新获取验证码");
  EXPECT_TRUE(resend->isHidden());
  EXPECT_FALSE(label->isHidden());
  EXPECT_EQ(label->text(), "接收短信大约需要59秒");
  settle();
  // Two code requests: the one that opened the screen and the resend.
  EXPECT_EQ(server().formAPI().formsTo("/code.do").size(), 2u);
  // Since the resend, tap and settle have already passed two transitions, so this brings the count
  // to 58 s.
  advance(58 - 2 * ui::kTransitionDuration);
  EXPECT_EQ(label->text(), "接收短信大约需要1秒");

  // Leaving the screen does not end the countdown: it holds the screen until it reaches 0.
  std::weak_ptr<QMVerificationViewController> weak = code;
  // The test's strong reference is dropped so that only the running countdown keeps the screen
  // alive.
  code.reset();
  tap("取消");
  tap("取消");
  EXPECT_EQ(root_->presentedViewController(), nullptr);
  EXPECT_FALSE(weak.expired());
  // The one second left runs out within these 2 seconds, the countdown ends and the screen is
  // freed.
  advance(2);
  EXPECT_TRUE(weak.expired());
}

// The two refused cases come first, because the accepted one leaves the code screen.
TEST_F(AccountTest, TheCodeIsTrimmedAndMustHaveSixCharacters) {
  openCodeScreen();
  struct Case {
    const char* typed;
    bool sent;
  } cases[] = {{"24681", false}, {"2468100", false}, {"  246810 ", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The toast count is taken before each case, so each refusal must add exactly one toast.
    const size_t before = toasts().size();
    type("请输入6位验证码", c.typed);
    tap("提交");
    settle();
    // No form yet means nothing was sent to the server for a refused code.
    auto checked = lastForm("/islegalcode.do");
    if (c.sent) {
      ASSERT_TRUE(checked);
      EXPECT_EQ(checked->field("smscode"), kCode);
      EXPECT_TRUE(top<QMSetPasswordViewController>());
    } else {
      EXPECT_FALSE(checked);
      ASSERT_EQ(toasts().size(), before + 1);
      EXPECT_EQ(toasts().back(), "请输入正确的验证码");
    }
  }
}

TEST_F(AccountTest, PasswordsOfSixToTwelveCharactersTypedTwiceAreSent) {
  // No code was issued for the number, so the server refuses each registration that is sent.
  auto password = std::make_shared<QMSetPasswordViewController>();
  password->setTitleName("设置密码");
  password->setPhone(kPhone);
  password->setVerificationCode(kCode);
  // Presented directly over the welcome screen without animation, so the test starts on the
  // password screen.
  guide_->presentViewController(std::make_shared<ui::NavigationController>(password), false);
  struct Case {
    const char* first;
    const char* second;
    const char* toast;
    const char* sent;
  } cases[] = {
      {"12345", "12345", "密码长度为6-12位", nullptr},
      {"1234567890123", "1234567890123", "密码长度为6-12位", nullptr},
      {"abcdef", "abcdeg", "输入设置密码不一致，请重新输入", nullptr},
      {"123456", "123456", "设置密码失败，请重新设置", "123456"},
      {"123456789012", "123456789012", "设置密码失败，请重新设置", "123456789012"},
      {" abcdef", "abcdef \n", "设置密码失败，请重新设置", "abcdef"},
  };
  size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.second);
    type("请输入6-12位密码", c.first);
    type("请再次输入密码", c.second);
    tap("完成");
    settle();
    EXPECT_EQ(toasts().back(), c.toast);
    const auto forms = server().formAPI().formsTo("/regist.do");
    if (c.sent) {
      // Each accepted case must add exactly one registration form.
      ASSERT_EQ(forms.size(), ++sent);
      EXPECT_EQ(decrypted(forms.back(), "pwd"), c.sent);
    } else {
      EXPECT_EQ(forms.size(), sent);
    }
    // After every refusal, local or from the server, the same password screen stays on top.
    EXPECT_EQ(top<QMSetPasswordViewController>(), password);
  }
}

TEST_F(AccountTest, AMalformedNumberIsRefusedBeforeAnyRequest) {
  tap("注册");
  // Ten digits, a leading 2, twelve digits, and a letter.
  for (const char* number : {"1380013800", "23800138000", "138001380001", "1380013800a"}) {
    SCOPED_TRACE(number);
    type("请输入你的手机号码", number);
    tap("下一步");
    // The toast comes without settle, so the check runs before any request could finish.
    EXPECT_EQ(toasts().back(), "手机号码格式错误，请重新输入");
    EXPECT_TRUE(top<QMSignUpViewController>());
  }
  // settle lets any request that was sent arrive before the check that none reached the server.
  settle();
  EXPECT_TRUE(server().formAPI().formsTo("/code.do").empty());
}

TEST_F(AccountTest, WithoutNetworkTheNumberStepSaysSoAndStays) {
  tap("注册");
  // Flags of 0 report no network. The wait lasts until the client has read the new status.
  reachability_->setFlags(0u);
  waitFor([] { return GRVHTTPManager::shareInstance()->reachabilityStatus() == 0; });
  type("请输入你的手机号码", kPhone);
  tap("下一步");
  EXPECT_EQ(toasts().back(), "无法连接网络");
  EXPECT_TRUE(top<QMSignUpViewController>());
}

// Each case starts from a new welcome screen and must end with its toast while the flow stays
// presented.
TEST_F(AccountTest, ServerRefusalsShowTheToastsOfTheirCodes) {
  server().formAPI().addAccount("13900139000", "right-pass");
  struct Case {
    const char* name;
    std::function<void()> steps;
    const char* toast;
  } cases[] = {
      {"too many code requests",
       [&] {
         // The code request reads a refusal from a negative "result".
         server().script("/code.do", {.rawBody = std::string(R"({"result":-1,"errcode":-96})")});
         openCodeScreen();
       },
       "验证码获取次数过多，请稍候重试"},
      {"wrong code",
       [&] {
         openCodeScreen();
         type("请输入6位验证码", "000000");
         tap("提交");
         settle();
       },
       "输入验证码不正确"},
      {"wrong password",
       [&] {
         tap("登录");
         type("手机号码", "13900139000");
         type("密码", "wrong-pass");
         tap("登录");
         settle();
       },
       "账号密码不正确"},
      {"unknown account",
       [&] {
         tap("登录");
         type("手机号码", "13700137000");
         type("密码", "whatever");
         tap("登录");
         settle();
       },
       "该账号不存在"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window with the welcome screen on top, so each case starts from the same place.
    showWelcome();
    c.steps();
    // Scripts are cleared after each case, so the scripted refusal affects only the code-request
    // case.
    server().clearScripts();
    ASSERT_FALSE(toasts().empty());
    EXPECT_EQ(toasts().back(), c.toast);
    EXPECT_NE(root_->presentedViewController(), nullptr) << "the flow stays open";
  }
}

TEST_F(AccountTest, AnAlreadyRegisteredNumberOffersToSignInDirectly) {
  server().formAPI().addAccount(kPhone, "old-pass");
  // Button 1 accepts signing in directly and button 0 declines.
  for (int64_t answer : {1, 0}) {
    SCOPED_TRACE(answer == 1 ? "直接登录" : "不了");
    showWelcome();
    // The token and user ID are removed each round, so the decline round cannot pass on values
    // left from the sign-in round.
    store()->removeObjectForKey(kFetchToken);
    store()->removeObjectForKey(kUserID);
    openCodeScreen();
    type("请输入6位验证码", kCode);
    tap("提交");
    settle();
    auto alert = ui::AlertView::lastVisibleAlertView();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "提醒");
    EXPECT_EQ(alert->message(), "该手机号码已经注册过了，是否直接登录？");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "不了");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "直接登录");
    ASSERT_TRUE(alert->pressButton(answer));
    settle();
    if (answer == 1) {
      expectHomeOnTop();
      EXPECT_TRUE(store()->objectForKey(kFetchToken).isString());
    } else {
      // Declining returns to the welcome screen with its bar hidden and stores no token or user
      // ID.
      EXPECT_EQ(root_->topViewController(), guide_);
      EXPECT_TRUE(root_->isNavigationBarHidden());
      EXPECT_EQ(root_->presentedViewController(), nullptr);
      EXPECT_TRUE(store()->objectForKey(kFetchToken).isNil());
      EXPECT_TRUE(store()->objectForKey(kUserID).isNil());
    }
    // In neither round is a registration sent.
    EXPECT_TRUE(server().formAPI().formsTo("/regist.do").empty());
  }
}

TEST_F(AccountTest, SignInLeavesTheHomePageOnTopWithItsBar) {
  server().formAPI().addAccount(kPhone, "right-pass");
  tap("登录");
  auto signIn = top<QMSignInViewController>();
  ASSERT_TRUE(signIn);
  EXPECT_EQ(barTitle(*signIn), "登录Quillmere");
  // An empty number, a password of one space, and a ten-digit number. Each gives the same toast
  // without any request, as the check after the loop confirms.
  for (auto [phone, password] : {std::pair{"", "right-pass"}, std::pair{kPhone, " "}, std::pair{"1380013800", "x"}}) {
    type("手机号码", phone);
    type("密码", password);
    tap("登录");
    EXPECT_EQ(toasts().back(), "请输入正确的手机号码和密码");
  }
  EXPECT_TRUE(server().formAPI().formsTo("/login.do").empty());

  type("手机号码", kPhone);
  type("密码", "right-pass");
  tap("登录");
  settle();
  expectHomeOnTop();
  EXPECT_EQ(store()->objectForKey(kFetchToken).stringValue(), server().formAPI().accounts().at(0).token);
}

// Password reset runs through the same screens as sign-up.
TEST_F(AccountTest, TheResetRoadHidesTheAgreementAndGoesStraightToThePassword) {
  server().formAPI().addAccount(kPhone, "old-pass");
  tap("登录");
  tap("忘记密码？");
  auto reset = top<QMSignUpViewController>();
  ASSERT_TRUE(reset);
  EXPECT_EQ(barTitle(*reset), "忘记密码");
  // The agreement text is hidden on this route.
  EXPECT_TRUE(reset->serviceLabel()->isHidden());
  EXPECT_EQ(QMAnalytics::recordedEvents().back(), "1255_click_forget_password_btn");

  type("请输入你的手机号码", kPhone);
  tap("下一步");
  settle();
  EXPECT_FALSE(top<QMVerificationViewController>()->isFromSignUpPage());
  type("请输入6位验证码", kCode);
  tap("提交");
  settle();
  // The number is registered, but the reset route shows no already-registered alert.
  EXPECT_EQ(ui::AlertView::lastVisibleAlertView(), nullptr);
  ASSERT_TRUE(top<QMSetPasswordViewController>());
  type("请输入6-12位密码", "new-pass");
  type("请再次输入密码", "new-pass");
  tap("完成");
  settle();
  expectHomeOnTop();
  // The server now holds the new password for the existing account.
  EXPECT_EQ(server().formAPI().accounts().at(0).password, "new-pass");
}

TEST_F(AccountTest, TheAgreementLinkOpensTheServicePage) {
  tap("注册");
  auto signUp = top<QMSignUpViewController>();
  auto label = signUp->serviceLabel();
  ASSERT_EQ(label->links().size(), 1u);
  const auto& link = label->links().front();
  const std::string expected = operator_.baseURL() + "/licence.html";
  EXPECT_EQ(link->URL(), expected);
  const std::string text = label->text();
  // The link's location counts UTF-16 units, so the byte offset from find is converted by
  // measuring the prefix before it.
  const size_t at = ns::utf16::length(text.substr(0, text.find(QMSignUpViewController::kAgreementText)));
  EXPECT_EQ(link->range().location, at);

  // A tap on the link reaches the delegate with its URL.
  signUp->attributedLabelDidSelectLinkWithURL(*label, *ns::URL::URLWithString(link->URL()));
  advance(ui::kTransitionDuration);
  auto service = top<QMServiceViewController>();
  ASSERT_TRUE(service);
  EXPECT_EQ(barTitle(*service), "Quillmere软件许可及服务协议");
  ASSERT_FALSE(service->webView()->loadedRequests().empty());
  EXPECT_EQ(service->webView()->loadedRequests().front().url().absoluteString(), expected);
  // The operator serves the agreement, and the page is there to read.
  auto web = service->webView();
  // Waits for the web view to finish loading before reading the page source.
  waitFor([&] { return !web->isLoading(); });
  EXPECT_NE(web->pageSource().find("<h1>Quillmere软件许可及服务协议</h1>"), std::string::npos) << web->pageSource();
  tap("取消");
  // Cancel closes the agreement page and returns to the same sign-up screen.
  EXPECT_EQ(top<QMSignUpViewController>(), signUp);
}

TEST_F(AccountTest, TheWelcomePagesFollowThePageControlAndTheSwipe) {
  auto control = guide_->guidePageConrol();
  auto scroll = guide_->guideScrollView();
  ASSERT_TRUE(control && scroll);
  EXPECT_EQ(control->numberOfPages(), 2);
  // Two pages side by side: the content is two frames wide.
  EXPECT_EQ(scroll->contentSize().width, 2 * scroll->frame().size.width);
  control->setCurrentPage(1);
  // The page control's change is delivered by calling the action directly, and the scroll then
  // takes kPageScrollDuration.
  guide_->pageChangedAction();
  advance(QMGuideViewController::kPageScrollDuration);
  EXPECT_EQ(scroll->contentOffset().x, scroll->frame().size.width);

  scroll->setContentOffset({0, 0});
  // A swipe back to offset 0 is delivered through the scroll delegate, which must set the control
  // back to page 0.
  guide_->scrollViewDidEndDecelerating(*scroll);
  EXPECT_EQ(control->currentPage(), 0);
}

}  // namespace
}  // namespace qmtest
