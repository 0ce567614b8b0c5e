// SYAuthorizeWebView: the window in which the user authorizes this application on the Sayo web
// site when the Sayo application cannot. For now a shell: it is made for a request, shown and
// hidden; showing keeps it alive until it is hidden. Threads: main thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/view.h"

class SYAuthorizeRequest;

class SYAuthorizeWebView : public ui::View {
  NS_DECLARE_CLASS(SYAuthorizeWebView)
 public:
  SYAuthorizeWebView() = default;
  explicit SYAuthorizeWebView(std::shared_ptr<SYAuthorizeRequest> request) : authorizeRequest_(std::move(request)) {}

  const std::shared_ptr<SYAuthorizeRequest>& authorizeRequest() const { return authorizeRequest_; }
  void show();
  void hide();

  // Views shown and not yet hidden, in the order shown.
  static std::vector<std::shared_ptr<SYAuthorizeWebView>> shownViews();
  static void resetForTesting();

 private:
  std::shared_ptr<SYAuthorizeRequest> authorizeRequest_;
};
