// What the lists of secret cards (the two feeds and the notification list) do alike: the footer
// they write their state in, the title's way back to the top, and removing a row. Main thread
// only.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "src/bean/qm_secret_info.h"

namespace QMSecretCardLists {

inline constexpr const char* kLoadingText = "加载中...";
inline constexpr const char* kListEndText = "没有更多可加载";

// As wide as the screen, grey and centred, reading "加载中..." until the first reply.
std::shared_ptr<ui::Label> makeFooterLabel();
// Back to the first card, jumping without animation over most of a long list first.
void gotoTop(ui::TableView& table);
// Removes the secret of the row on the server (the answer is not looked at), from rows and from the
// table, sliding it out to the right. A row past the end changes nothing.
void removeRow(std::vector<std::shared_ptr<QMSecretInfo>>& rows, ui::TableView& table,
               const ui::IndexPath& indexPath);

}  // namespace QMSecretCardLists
