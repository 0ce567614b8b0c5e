// ui::TableViewCell: one row of a table view: a content view that holds what the row shows (the
// text label, detail label and image view of the standard styles are made there on first use),
// background views, an accessory, and the row's selection, highlight and editing states. A cell
// with a reuse identifier goes back to its table's reuse pool when its row leaves the screen and
// is handed out again by dequeueReusableCellWithIdentifier (after prepareForReuse).
//
// A touch that ends in the cell selects its row, as a tap on the row does.
//
// Ownership: held by shared_ptr; the cell owns its subviews; the table is a weak back reference,
// set while the table shows the cell. Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace ui {

class TableView;

enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };
enum class TableViewCellAccessoryType { None = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2, Checkmark = 3, DetailButton = 4 };
enum class TableViewCellEditingStyle { None = 0, Delete = 1, Insert = 2 };

// Puts `view` behind every other subview of `owner`, filling its bounds, in place of the view `slot`
// held; nothing happens when `slot` holds it already. Table views and their cells keep their
// background views this way.
void installBackgroundView(View& owner, ViewPtr& slot, ViewPtr view);

class TableViewCell;
// A nib lays a cell's parts on the cell itself, where the platform's nib puts them in the
// content view: a nib cell moves them there when it wakes.
void moveNibPartsIntoContentView(TableViewCell& cell);

class TableViewCell : public View {
  NS_DECLARE_CLASS(TableViewCell)
 public:
  TableViewCell();
  TableViewCell(TableViewCellStyle style, std::string reuseIdentifier);

  TableViewCellStyle style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }

  // Made with the cell; fills the cell.
  ViewPtr contentView();
  // In the content view, made on first use. The default style has no detail label (nullptr).
  std::shared_ptr<Label> textLabel();
  std::shared_ptr<Label> detailTextLabel();
  std::shared_ptr<ImageView> imageView();

  ViewPtr backgroundView() const { return backgroundView_; }
  void setBackgroundView(ViewPtr view);
  ViewPtr selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(ViewPtr view);
  TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(TableViewCellAccessoryType t) { accessoryType_ = t; }
  ViewPtr accessoryView() const { return accessoryView_; }
  void setAccessoryView(ViewPtr view);
  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle s) { selectionStyle_ = s; }
  // The cell's own inset of its separator; none means the table's.
  const std::optional<gfx::EdgeInsets>& separatorInset() const { return separatorInset_; }
  void setSeparatorInset(std::optional<gfx::EdgeInsets> insets) { separatorInset_ = insets; }

  bool isSelected() const { return selected_; }
  void setSelected(bool selected) { setSelected(selected, false); }
  virtual void setSelected(bool selected, bool animated);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
  virtual void setHighlighted(bool highlighted, bool animated);
  bool isEditing() const { return editing_; }
  // The table calls the two-argument form; the one-argument form forwards to it.
  virtual void setEditing(bool editing) { setEditing(editing, false); }
  virtual void setEditing(bool editing, bool animated);
  // The swipe's delete confirmation button shows on this row.
  bool showingDeleteConfirmation() const { return showingDeleteConfirmation_; }

  // Called by the table before it hands the cell out again; subclasses reset what a new row
  // must not inherit.
  virtual void prepareForReuse() {}

  // The table showing the cell, or nullptr.
  std::shared_ptr<TableView> tableView() const { return tableView_.lock(); }

  void layoutSubviews() override;
  void touchesBegan(const std::vector<Touch>& touches) override;
  void touchesEnded(const std::vector<Touch>& touches) override;
  void touchesCancelled(const std::vector<Touch>& touches) override;
  std::string outlineText() const override;

 private:
  friend class TableView;
  void ensureContentView();

  TableViewCellStyle style_ = TableViewCellStyle::Default;
  std::string reuseIdentifier_;
  ViewPtr contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  ViewPtr backgroundView_;
  ViewPtr selectedBackgroundView_;
  ViewPtr accessoryView_;
  TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
  std::optional<gfx::EdgeInsets> separatorInset_;
  bool selected_ = false;
  bool highlighted_ = false;
  bool editing_ = false;
  bool showingDeleteConfirmation_ = false;
  std::weak_ptr<TableView> tableView_;
};

}  // namespace ui
