/*
 * Helpers the secret lists share: a loading footer as wide as the screen, a scroll to the top that
 * first jumps close, and removal of one secret from both the server and a list's rows.
 */
#include "src/card/qm_secret_card_lists.h"

#include "platform/ui/font.h"
#include "platform/ui/screen.h"
#include "src/global/qm_http_manager.h"

namespace QMSecretCardLists {

namespace {

constexpr double kFooterHeight = 30;

}  // namespace

std::shared_ptr<ui::Label> makeFooterLabel() {
  const double width = ui::Screen::mainScreen()->bounds().size.width;
  auto label = std::make_shared<ui::Label>(gfx::Rect{{0, 0}, {width, kFooterHeight}});
  label->setText(kLoadingText);
  label->setFont(ui::Font::systemFontOfSize(15));
  label->setTextColor(gfx::Color::grayColor());
  label->setTextAlignment(ui::TextAlignment::Center);
  return label;
}

void gotoTop(ui::TableView& table) {
  // Example: on a 320-wide screen the limit is 1280, so a list at offset 5000 jumps to 1280 and
  // only that last stretch is animated.
  const double limit = 4 * ui::Screen::mainScreen()->bounds().size.width;
  if (table.contentOffset().y > limit) table.setContentOffset({0, limit}, false);
  table.scrollRectToVisible({{0, 0}, {320, 320}}, true);
}

void removeRow(std::vector<std::shared_ptr<QMSecretInfo>>& rows, ui::TableView& table,
               const ui::IndexPath& indexPath) {
  // An index outside rows does nothing, not even the request.
  if (indexPath.row < 0 || indexPath.row >= static_cast<int64_t>(rows.size())) return;
  const auto secret = rows[static_cast<size_t>(indexPath.row)];
  QMHTTPManager::defaultManager()->removeSecrettWithSecretID(secret->secretID(), secret->userID(),
                                                             [](int32_t, int32_t, const ns::ErrorPtr&) {});
  // rows shrinks before the table deletes the row, so the count the table reads back already lacks
  // it.
  rows.erase(rows.begin() + indexPath.row);
  table.deleteRowsAtIndexPaths({indexPath}, ui::TableViewRowAnimation::Right);
  table.reloadData();
}

}  // namespace QMSecretCardLists
