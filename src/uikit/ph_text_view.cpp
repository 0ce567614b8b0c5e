/*
 * Draws a placeholder attributed string over the text view while its text is empty. Every override
 * that can change the text, font or insets, and a notification observer for typed edits, marks the
 * view for redraw. drawRect then decides again whether the placeholder shows. The placeholder is
 * built once in setPlaceholder and laid out in placeholderRectForBounds. Both constructors
 * register the observer, and the destructor removes it.
 */
#include "src/uikit/ph_text_view.h"

#include "platform/graphics/context.h"
#include "platform/ui/framesetter.h"
#include "platform/ui/text_attributes.h"
#include "platform/ui/text_drawing.h"

NS_DEFINE_CLASS(PHTextView, ui::TextView)

PHTextView::PHTextView() { observeOwnChanges(); }

PHTextView::PHTextView(const gfx::Rect& frame) : ui::TextView(frame) { observeOwnChanges(); }

// Removing the observer stops its stored lambda, which captures this, from running once the view
// is gone.
PHTextView::~PHTextView() { ns::NotificationCenter::defaultCenter().removeObserver(this); }

void PHTextView::observeOwnChanges() {
  // Observed by owner and filtered here: the view is not yet shared while it is being built.
  ns::NotificationCenter::defaultCenter().addObserver(
      this, ui::UITextViewTextDidChangeNotification, nullptr, [this](const ns::Notification& notification) {
        const auto* sender = notification.object.asObject();
        if (sender && sender->get() == this) textChanged(notification);
      });
}

std::optional<std::string> PHTextView::placeholder() const {
  if (!attributedPlaceholder_) return std::nullopt;
  return attributedPlaceholder_->string();
}

void PHTextView::setPlaceholder(const std::optional<std::string>& placeholder) {
  // Only the plain text is compared. Setting the same text again returns early, so an attributed
  // placeholder whose text matches keeps its own styling.
  if (placeholder == this->placeholder()) return;
  if (!placeholder) {
    setAttributedPlaceholder(nullptr);
    return;
  }
  ns::Attributes attributes = typingAttributes();
  if (attributes.empty()) {
    attributes.set(ui::kFontAttributeName, ui::fontValue(font()));
    attributes.set(ui::kForegroundColorAttributeName, ui::colorValue(gfx::Color::white(kPlaceholderWhite, 1)));
    // Left alignment needs no paragraph style, so the style attribute is added only for other
    // alignments.
    if (textAlignment() != ui::TextAlignment::Left) {
      ui::ParagraphStyle style;
      style.alignment = textAlignment();
      attributes.set(ui::kParagraphStyleAttributeName, ui::paragraphStyleValue(style));
    }
  }
  setAttributedPlaceholder(ns::AttributedString::make(*placeholder, std::move(attributes)));
}

void PHTextView::setAttributedPlaceholder(std::shared_ptr<ns::AttributedString> placeholder) {
  // Equal pointers (both null included) or equal contents count as the same, so a rebuilt but
  // identical string causes no redraw.
  const bool same = placeholder == attributedPlaceholder_ ||
                    (placeholder && attributedPlaceholder_ && placeholder->isEqualToAttributedString(*attributedPlaceholder_));
  if (same) return;
  attributedPlaceholder_ = std::move(placeholder);
  setNeedsDisplay();
}

// Each inset narrows the rectangle in turn. Bounds 0,0 320x100 with no content inset, a container
// inset of 8 top and bottom and 0 at the sides, and padding 5 give 5,8 310x84.
gfx::Rect PHTextView::placeholderRectForBounds(const gfx::Rect& bounds) const {
  const gfx::EdgeInsets content = contentInset();
  gfx::Rect rect(bounds.origin.x + content.left, bounds.origin.y + content.top,
                 bounds.size.width - content.left - content.right, bounds.size.height - content.top - content.bottom);
  const gfx::EdgeInsets container = textContainerInset();
  rect = gfx::Rect(rect.origin.x + container.left, rect.origin.y + container.top,
                   rect.size.width - container.left - container.right,
                   rect.size.height - container.top - container.bottom);
  const double padding = lineFragmentPadding();
  return gfx::Rect(rect.origin.x + padding, rect.origin.y, rect.size.width - 2 * padding, rect.size.height);
}

// Like the overrides below, it forwards to the base view and then redraws, so the placeholder's
// visibility and position are reconsidered.
void PHTextView::setText(std::string text) {
  ui::TextView::setText(std::move(text));
  setNeedsDisplay();
}

bool PHTextView::insertText(const std::string& text) {
  // The base result is passed through unchanged, and the redraw happens even when nothing was
  // inserted.
  const bool inserted = ui::TextView::insertText(text);
  setNeedsDisplay();
  return inserted;
}

void PHTextView::setContentInset(gfx::EdgeInsets insets) {
  ui::TextView::setContentInset(insets);
  setNeedsDisplay();
}

void PHTextView::setFont(const ui::Font& font) {
  ui::TextView::setFont(font);
  setNeedsDisplay();
}

void PHTextView::textChanged(const ns::Notification& /*notification*/) { setNeedsDisplay(); }

void PHTextView::drawRect(const gfx::Rect& rect) {
  ui::TextView::drawRect(rect);
  gfx::Context* context = gfx::currentContext();
  // The base text view draws first, so the placeholder lies over it. It is drawn only with a
  // context, empty text and a placeholder set.
  if (!context || !text().empty() || !attributedPlaceholder_) return;
  const gfx::Rect area = placeholderRectForBounds(bounds());
  ui::Framesetter framesetter(*attributedPlaceholder_);
  // Laid out in a rectangle of the area's size at the origin, then drawn shifted to the area's
  // origin.
  ui::Frame frame = framesetter.createFrame(ns::Range{0, 0}, gfx::Rect(0, 0, area.size.width, area.size.height));
  ui::drawFrame(*context, frame, area.origin);
}
