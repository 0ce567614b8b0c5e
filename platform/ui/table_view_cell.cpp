/*
 * Implements the table row cell: it builds the content view lazily, makes the standard labels and
 * image view inside it on first use, installs the background, selected-background and accessory
 * views, and lays them all out on each layout pass. Setters that change what shows call
 * setNeedsLayout, and layoutSubviews then sizes the content view beside the accessory and places
 * the image and text by style. Touches go through tableView(): with no table showing the cell they
 * only clear the highlight.
 */
#include "platform/ui/table_view_cell.h"

#include "platform/ui/table_view.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(TableViewCell, View, "UITableViewCell")

TableViewCell::TableViewCell() : TableViewCell(TableViewCellStyle::Default, {}) {}

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(gfx::Rect(0, 0, 320, 44)),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(std::make_shared<View>(gfx::Rect(0, 0, 320, 44))) {}

// The content view cannot be added while the cell is being made (it has no owner yet).
void TableViewCell::ensureContentView() {
  // This check lets every accessor and layoutSubviews call it freely, so the content view is
  // inserted once, at index 1 when a background view holds index 0, keeping it above the
  // background.
  if (contentView_->superview().get() == this) return;
  insertSubviewAtIndex(contentView_, backgroundView_ ? 1 : 0);
  contentView_->setFrame(bounds());
}

ViewPtr TableViewCell::contentView() {
  ensureContentView();
  return contentView_;
}

std::shared_ptr<Label> TableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = std::make_shared<Label>();
    textLabel_->setFont(Font::boldSystemFontOfSize(style_ == TableViewCellStyle::Default ? 20 : 17));
    contentView()->addSubview(textLabel_);
    setNeedsLayout();
  }
  return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
  // Default-style cells never get a detail label, so callers must handle nullptr here.
  if (style_ == TableViewCellStyle::Default) return nullptr;
  if (!detailTextLabel_) {
    detailTextLabel_ = std::make_shared<Label>();
    detailTextLabel_->setFont(Font::systemFontOfSize(style_ == TableViewCellStyle::Subtitle ? 14 : 17));
    detailTextLabel_->setTextColor(gfx::Color::grayColor());
    contentView()->addSubview(detailTextLabel_);
    setNeedsLayout();
  }
  return detailTextLabel_;
}

std::shared_ptr<ImageView> TableViewCell::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<ImageView>();
    // Index 0 puts the image beneath any labels already in the content view.
    contentView()->insertSubviewAtIndex(imageView_, 0);
    setNeedsLayout();
  }
  return imageView_;
}

void installBackgroundView(View& owner, ViewPtr& slot, ViewPtr view) {
  // Setting the view already held must not remove it and insert it again.
  if (slot == view) return;
  if (slot) slot->removeFromSuperview();
  slot = std::move(view);
  if (slot) {
    owner.insertSubviewAtIndex(slot, 0);
    slot->setFrame(owner.bounds());
  }
}

void moveNibPartsIntoContentView(TableViewCell& cell) {
  auto content = cell.contentView();
  // The list is copied first because removing views changes the live subview list; each part
  // except the content view moves into it, in its old order.
  const std::vector<ViewPtr> laid = cell.subviews();
  for (const auto& view : laid) {
    if (view == content) continue;
    view->removeFromSuperview();
    content->addSubview(view);
  }
}

void TableViewCell::setBackgroundView(ViewPtr view) { installBackgroundView(*this, backgroundView_, std::move(view)); }

void TableViewCell::setSelectedBackgroundView(ViewPtr view) {
  // The view is not added here; layoutSubviews adds or removes it as selection and highlight
  // change.
  if (selectedBackgroundView_ == view) return;
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  setNeedsLayout();
}

void TableViewCell::setAccessoryView(ViewPtr view) {
  if (accessoryView_ == view) return;
  if (accessoryView_) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(view);
  if (accessoryView_) addSubview(accessoryView_);
  setNeedsLayout();
}

void TableViewCell::setSelected(bool selected, bool /*animated*/) {
  if (selected_ == selected) return;
  selected_ = selected;
  setNeedsLayout();
}

void TableViewCell::setHighlighted(bool highlighted, bool /*animated*/) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  // With selection style None the cell's state still changes, but the labels never show it.
  bool shows = selectionStyle_ != TableViewCellSelectionStyle::None;
  if (textLabel_) textLabel_->setHighlighted(highlighted && shows);
  if (detailTextLabel_) detailTextLabel_->setHighlighted(highlighted && shows);
}

void TableViewCell::setEditing(bool editing, bool /*animated*/) {
  if (editing_ == editing) return;
  editing_ = editing;
  setNeedsLayout();
}

void TableViewCell::layoutSubviews() {
  ensureContentView();
  gfx::Rect b = bounds();
  double accessoryWidth = 0;
  if (accessoryView_) {
    gfx::Size size = accessoryView_->frame().size;
    // Example: a 30-wide accessory in a 320-wide cell gives accessoryWidth 45, the accessory at x
    // 275, and a content view 275 wide.
    accessoryWidth = size.width + 15;
    accessoryView_->setFrame(gfx::Rect(b.size.width - size.width - 15, (b.size.height - size.height) / 2, size.width,
                                       size.height));
  }
  contentView_->setFrame(gfx::Rect(0, 0, std::max(0.0, b.size.width - accessoryWidth), b.size.height));
  if (backgroundView_) backgroundView_->setFrame(b);
  if (selectedBackgroundView_) {
    // It shows only while selected or highlighted and the style is not None; it goes below the
    // content view so the row's content draws over it.
    bool shows = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
    if (shows && selectedBackgroundView_->superview().get() != this) {
      insertSubviewBelowSubview(selectedBackgroundView_, contentView_);
    } else if (!shows) {
      selectedBackgroundView_->removeFromSuperview();
    }
    selectedBackgroundView_->setFrame(b);
  }
  // The standard styles: image on the left, then the text (and the detail as the style places it).
  gfx::Rect content = contentView_->bounds();
  // Text starts after a 15-point margin; an image with content pushes it on by its width plus 15,
  // so a 40-wide image starts the text at 70, leaving width = content width - 70 - 15.
  double x = 15;
  if (imageView_ && imageView_->image()) {
    gfx::Size size = imageView_->sizeThatFits({});
    imageView_->setFrame(gfx::Rect(x, (content.size.height - size.height) / 2, size.width, size.height));
    x += size.width + 15;
  }
  double width = std::max(0.0, content.size.width - x - 15);
  // Subtitle stacks text over detail, each half the height; the other styles with a detail label
  // put them side by side, each half the width.
  if (style_ == TableViewCellStyle::Subtitle && detailTextLabel_) {
    double half = content.size.height / 2;
    if (textLabel_) textLabel_->setFrame(gfx::Rect(x, 0, width, half));
    detailTextLabel_->setFrame(gfx::Rect(x, half, width, half));
  } else if (detailTextLabel_) {
    if (textLabel_) textLabel_->setFrame(gfx::Rect(x, 0, width / 2, content.size.height));
    detailTextLabel_->setFrame(gfx::Rect(x + width / 2, 0, width / 2, content.size.height));
  } else if (textLabel_) {
    textLabel_->setFrame(gfx::Rect(x, 0, width, content.size.height));
  }
}

void TableViewCell::touchesBegan(const std::vector<Touch>& touches) {
  if (touches.empty()) return;
  // A cell highlights on touch only when its table allows selection.
  if (auto table = tableView(); table && table->allowsSelection()) setHighlighted(true, false);
}

void TableViewCell::touchesEnded(const std::vector<Touch>& touches) {
  setHighlighted(false, false);
  // The highlight always clears, but a touch ending outside the cell is not a tap.
  if (touches.empty() || !pointInside(touches.front().locationInView(this))) return;
  auto table = tableView();
  if (!table) return;
  // Holds the cell alive for the rest of the call even if the tap's delegate calls make the table
  // drop it.
  auto keep = shared_from_this();
  if (auto indexPath = table->indexPathForCell(*this)) table->simulateTapOnRow(*indexPath);
}

void TableViewCell::touchesCancelled(const std::vector<Touch>& /*touches*/) { setHighlighted(false, false); }

std::string TableViewCell::outlineText() const {
  if (!textLabel_) return {};
  // Gives "text | detail" when the detail is non-empty, and empty text when no text label was ever
  // made.
  if (detailTextLabel_ && !detailTextLabel_->text().empty()) return textLabel_->text() + " | " + detailTextLabel_->text();
  return textLabel_->text();
}

}  // namespace ui
