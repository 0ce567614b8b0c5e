// PHTextView: a text view that shows a grey placeholder while it holds no text (the feedback and
// compose screens).
//
// The placeholder is made when it is set, from the view's typing attributes while it is being
// edited, else from its font, a light grey and its alignment, and keeps those attributes until a
// different placeholder is set: a later font change does not restyle it. Every change of text,
// typed or set, redraws, so the placeholder leaves with the first character and returns when the
// text is emptied.
//
// Ownership: shared_ptr, as every view; it observes its own text-change notifications until it is
// destroyed. Threads: main thread only. Failure: none; a nil placeholder clears it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/text_view.h"

class PHTextView : public ui::TextView {
  NS_DECLARE_CLASS(PHTextView)
 public:
  // The placeholder's grey (white level, opaque).
  static constexpr double kPlaceholderWhite = 0.702;

  PHTextView();
  explicit PHTextView(const gfx::Rect& frame);
  ~PHTextView() override;

  // The placeholder's plain text, or nullopt.
  std::optional<std::string> placeholder() const;
  // Nothing happens when the text equals the current placeholder's.
  void setPlaceholder(const std::optional<std::string>& placeholder);
  const std::shared_ptr<ns::AttributedString>& attributedPlaceholder() const { return attributedPlaceholder_; }
  // Stored and redrawn only when it differs from the current one.
  void setAttributedPlaceholder(std::shared_ptr<ns::AttributedString> placeholder);
  // Where the placeholder is drawn within bounds: inside the content inset, the text container's
  // inset and its line padding, where the first typed character would go.
  gfx::Rect placeholderRectForBounds(const gfx::Rect& bounds) const;

  void setText(std::string text) override;
  bool insertText(const std::string& text) override;
  void setContentInset(gfx::EdgeInsets insets) override;
  void setFont(const ui::Font& font) override;
  void textChanged(const ns::Notification& notification);
  void drawRect(const gfx::Rect& rect) override;

 private:
  void observeOwnChanges();

  std::shared_ptr<ns::AttributedString> attributedPlaceholder_;
};
