#include "src/sdk/sayo/sy_authorize_web_view.h"

#include <algorithm>

NS_DEFINE_CLASS(SYAuthorizeWebView, ui::View)

namespace {

std::vector<std::shared_ptr<SYAuthorizeWebView>>& shown() {
  static auto* views = new std::vector<std::shared_ptr<SYAuthorizeWebView>>();
  return *views;
}

}  // namespace

void SYAuthorizeWebView::show() {
  auto self = std::static_pointer_cast<SYAuthorizeWebView>(shared_from_this());
  if (std::find(shown().begin(), shown().end(), self) == shown().end()) shown().push_back(self);
}

void SYAuthorizeWebView::hide() {
  auto& views = shown();
  views.erase(std::remove(views.begin(), views.end(), shared_from_this()), views.end());
}

std::vector<std::shared_ptr<SYAuthorizeWebView>> SYAuthorizeWebView::shownViews() { return shown(); }

void SYAuthorizeWebView::resetForTesting() { shown().clear(); }
