// QMQuestionViewController: "常见问题", the operator's FAQ page ("/faq.html" of its share site) in
// a web view, pushed by the settings screen. Whatever the page load gives is what the web view
// shows; nothing is reported.
//
// Main thread only. Held by its navigation controller.
#pragma once

#include <memory>

#include "platform/ui/view_controller.h"
#include "platform/ui/web_view.h"

class QMQuestionViewController : public ui::ViewController {
  NS_DECLARE_CLASS(QMQuestionViewController)
 public:
  static constexpr const char* kNibName = "QMQuestionViewController";
  static constexpr const char* kTitle = "常见问题";
  static constexpr const char* kPagePath = "/faq.html";

  QMQuestionViewController();

  std::shared_ptr<ui::WebView> faqWebView() const { return faqWebView_.lock(); }

  void viewDidLoad() override;
  void closeAction();

 private:
  static void registerMembers();

  std::weak_ptr<ui::WebView> faqWebView_;
};
