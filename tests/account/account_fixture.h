// A fixture for the account screens: the service client's fixture (the operator's server on
// loopback, the manual clock) with the nibs of the source tree and a window whose root navigation
// controller holds a stand-in home page under the welcome screen, its bar hidden, as after a
// launch without a token.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "src/guide/qm_guide_view_controller.h"
#include "tests/global/service_fixture.h"

namespace qmtest {

class AccountTest : public ServiceTest {
 protected:
  static constexpr const char* kPhone = "13800138000";
  static constexpr const char* kCode = "246810";

  AccountTest();
  ~AccountTest() override;

  // The welcome screen over the home page again, in a new window.
  void showWelcome();
  // Taps the front-most view showing text and lets the transitions it starts end.
  void tap(const std::string& text);
  // Types into the top screen's field whose placeholder is placeholder, replacing what it holds.
  void type(const std::string& placeholder, const std::string& text);
  // Waits for the HTTP client to finish and the handlers to run, then lets animations end.
  void settle();
  // Clock time passing, with what falls due run.
  void advance(double seconds);

  // The controller the user sees: the root navigation's top, or the top of what it presents.
  std::shared_ptr<ui::ViewController> topScreen() const;
  template <class T>
  std::shared_ptr<T> top() const {
    return std::dynamic_pointer_cast<T>(topScreen());
  }
  // The title label's text of the screen's bar.
  static std::string barTitle(const ui::ViewController& screen);
  static std::vector<std::string> toasts();
  // The form last posted to path with "account" and "pwd" decrypted; none when nothing came.
  std::optional<qmop::FormAPI::Form> lastForm(const std::string& path);
  std::optional<std::string> decrypted(const qmop::FormAPI::Form& form, const std::string& field);
  // The home page on top of the root stack with its bar and nothing presented.
  void expectHomeOnTop();
  // Signing up up to the code screen, the number typed and sent.
  void openCodeScreen(const std::string& phone = kPhone);

  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ui::ViewController> home_;
  std::shared_ptr<ui::NavigationController> root_;
  std::shared_ptr<QMGuideViewController> guide_;
};

}  // namespace qmtest
