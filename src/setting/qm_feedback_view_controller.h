// QMFeedbackViewController: "意见反馈", a free-text message to the operator, pushed by the settings
// screen. The text goes trimmed of blanks and line breaks at both ends; nothing is sent when
// nothing is left. After a send the server accepted, both bar items stay disabled and the page
// goes back 1.2 s later; after a refusal the text stays for another try.
//
// Main thread only; the service client answers there. Held by its navigation controller.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/ui/view_controller.h"
#include "src/uikit/ph_text_view.h"

class QMFeedbackViewController : public ui::ViewController {
  NS_DECLARE_CLASS(QMFeedbackViewController)
 public:
  static constexpr const char* kNibName = "QMFeedbackViewController";
  static constexpr const char* kTitle = "意见反馈";
  static constexpr const char* kPlaceholder = "描述一下你遇到的问题";
  static constexpr double kCloseDelay = 1.2;

  QMFeedbackViewController();

  std::shared_ptr<PHTextView> feedbackTextView() const { return feedbackTextView_.lock(); }

  void viewDidLoad() override;
  void closeAction();
  void commitAction();
  // The text's layout asks this for the room after each line: always 5 points.
  double layoutManagerLineSpacingAfterGlyphAtIndex(size_t glyphIndex, const gfx::Rect& proposedLineFragment) const;

 private:
  static void registerMembers();
  std::shared_ptr<QMFeedbackViewController> self();
  void setBarItemsEnabled(bool enabled);

  std::weak_ptr<PHTextView> feedbackTextView_;
};
