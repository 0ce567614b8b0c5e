// ui::MessageComposeViewController: the system's text-message composer that screens present to
// send an SMS: recipients, a body, and a delegate told how it ended. Headless: its view shows
// the recipients and the body with "取消" and "发送" buttons that a person (a test, the host's
// script) taps; sending succeeds or fails as the test or script chose beforehand
// (setSendResultForTesting), and every sent message is recorded (sentMessages()). The delegate
// hears the result once, whatever is tapped after. canSendText() and whether the class exists
// at all (isAvailable(), what screens check before making one) are fixed by tests.
//
// Ownership: held by shared_ptr; the delegate is held weakly. Threads: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/view_controller.h"

namespace ui {

class MessageComposeViewController;

enum class MessageComposeResult { Cancelled = 0, Sent = 1, Failed = 2 };

class MessageComposeViewControllerDelegate {
 public:
  virtual ~MessageComposeViewControllerDelegate() = default;
  virtual void messageComposeViewControllerDidFinishWithResult(MessageComposeViewController& controller,
                                                               MessageComposeResult result) = 0;
};

class MessageComposeViewController : public ViewController {
  NS_DECLARE_CLASS(MessageComposeViewController)
 public:
  struct Message {
    std::vector<std::string> recipients;
    std::string body;
  };

  MessageComposeViewController() = default;

  // Whether the device can send texts (true unless a test says otherwise).
  static bool canSendText();
  // Whether the class exists on this system (true unless a test takes it away).
  static bool isAvailable();
  static void setCanSendTextForTesting(bool can);
  static void setAvailableForTesting(bool available);
  // What tapping "发送" gives: Sent (recorded) unless a test or script chooses Failed.
  static void setSendResultForTesting(MessageComposeResult result);
  static const std::vector<Message>& sentMessages();
  static void resetForTesting();

  const std::vector<std::string>& recipients() const { return recipients_; }
  void setRecipients(std::vector<std::string> recipients) { recipients_ = std::move(recipients); }
  const std::string& body() const { return body_; }
  void setBody(std::string body) { body_ = std::move(body); }
  std::shared_ptr<MessageComposeViewControllerDelegate> messageComposeDelegate() const { return delegate_.lock(); }
  void setMessageComposeDelegate(const std::shared_ptr<MessageComposeViewControllerDelegate>& d) { delegate_ = d; }

  // What the two buttons do.
  void send();
  void cancel();
  bool isFinished() const { return finished_; }

  void loadView() override;

 private:
  void finish(MessageComposeResult result);

  std::vector<std::string> recipients_;
  std::string body_;
  std::weak_ptr<MessageComposeViewControllerDelegate> delegate_;
  bool finished_ = false;
};

}  // namespace ui
