/*
 * Moves each direct subview of a cell, except its content view, into that content view, in order.
 */
#include "src/uikit/qm_nib_cell.h"

void moveNibPartsIntoContentView(ui::TableViewCell& cell) {
  auto content = cell.contentView();
  // Copied first, since each move changes the cell's subviews.
  const std::vector<ui::ViewPtr> laid = cell.subviews();
  for (const auto& view : laid) {
    if (view == content) continue;
    view->removeFromSuperview();
    content->addSubview(view);
  }
}
