/*
 * Implements the headless text composer. Shared fake state decides whether texting is possible and
 * what a send yields. send() and cancel() both lead to finish(), which marks the controller done
 * and tells the delegate at most once. loadView() builds a fixed screen whose two buttons call
 * back into those methods. Tests set the fake state through the static setters and clear it with
 * resetForTesting().
 */
#include "platform/ui/message_compose_view_controller.h"

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"
#include "platform/ui/text_view.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(MessageComposeViewController, ViewController, "MFMessageComposeViewController")

namespace {
// One instance is shared by every controller in the process. The defaults mean texting works, the
// class is available and a send succeeds.
struct ComposerFakes {
  bool canSend = true;
  bool available = true;
  MessageComposeResult sendResult = MessageComposeResult::Sent;
  std::vector<MessageComposeViewController::Message> sent;
};
// A function-local static, so the state is built on first use.
ComposerFakes& composerFakes() {
  static ComposerFakes shared;
  return shared;
}

// Joins with a comma and space and no leading separator: {"a", "b"} gives "a, b", and an empty
// vector gives "".
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : ", ") + part;
  return out;
}
}  // namespace

// Texting also requires the class to be available, so setAvailableForTesting(false) turns this off
// whatever canSend holds.
bool MessageComposeViewController::canSendText() { return composerFakes().available && composerFakes().canSend; }
bool MessageComposeViewController::isAvailable() { return composerFakes().available; }
void MessageComposeViewController::setCanSendTextForTesting(bool can) { composerFakes().canSend = can; }
void MessageComposeViewController::setAvailableForTesting(bool available) { composerFakes().available = available; }
void MessageComposeViewController::setSendResultForTesting(MessageComposeResult result) {
  composerFakes().sendResult = result;
}
const std::vector<MessageComposeViewController::Message>& MessageComposeViewController::sentMessages() {
  return composerFakes().sent;
}
// Replaces the whole state with defaults, which also empties the record of sent messages.
void MessageComposeViewController::resetForTesting() { composerFakes() = ComposerFakes{}; }

// Once finished, a second tap neither records nor reports again.
void MessageComposeViewController::send() {
  if (finished_) return;
  MessageComposeResult result = composerFakes().sendResult;
  // Only a Sent result is recorded; Failed still reaches the delegate through finish() but leaves
  // sentMessages() unchanged.
  if (result == MessageComposeResult::Sent) composerFakes().sent.push_back({recipients_, body_});
  finish(result);
}

void MessageComposeViewController::cancel() { finish(MessageComposeResult::Cancelled); }

void MessageComposeViewController::finish(MessageComposeResult result) {
  if (finished_) return;
  // The flag is set before the delegate runs, so a delegate that calls send() or cancel() again
  // gets no second callback.
  finished_ = true;
  // Keeps the controller alive for the whole callback, even if the delegate drops its own
  // reference to it.
  auto keep = shared_from_this();
  if (auto d = messageComposeDelegate()) d->messageComposeViewControllerDidFinishWithResult(*this, result);
}

void MessageComposeViewController::loadView() {
  const gfx::Rect screen = Screen::mainScreen()->bounds();
  auto root = std::make_shared<View>(screen);
  root->setBackgroundColor(gfx::Color::whiteColor());
  auto to = std::make_shared<Label>(gfx::Rect(10, 64, screen.width() - 20, 44));
  to->setText("收件人：" + joined(recipients_));
  root->addSubview(to);
  auto body = std::make_shared<TextView>(gfx::Rect(10, 108, screen.width() - 20, 200));
  body->setText(body_);
  // The body is shown read-only; it can't be edited on this screen.
  body->setEditable(false);
  root->addSubview(body);
  // The handlers check this weak pointer before calling through `this`, so a tap after the
  // controller is gone does nothing.
  std::weak_ptr<ns::Object> weak = weak_from_this();
  // Captures root by reference, so it may only run inside loadView(). Each button is 80 wide, at
  // the left edge or flush with the right edge.
  auto button = [&](const char* title, double x, void (MessageComposeViewController::*action)()) {
    auto b = std::make_shared<Button>(gfx::Rect(x, 20, 80, 44));
    b->setTitle(std::string(title), UIControlStateNormal);
    b->setTitleColor(gfx::Color::rgba(0, 122.0 / 255, 1), UIControlStateNormal);
    b->addTarget(b.get(), [weak, this, action](Control&) {
      if (weak.lock()) (this->*action)();
    }, UIControlEventTouchUpInside);
    root->addSubview(b);
  };
  button("取消", 0, &MessageComposeViewController::cancel);
  button("发送", screen.width() - 80, &MessageComposeViewController::send);
  setView(root);
}

}  // namespace ui
