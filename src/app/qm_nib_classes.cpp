/*
 * Touches each application class a nib can name, once per process at the first call, so every one
 * is registered before any nib looks it up. A function-local static initialiser holds the work, so
 * later calls return at once and concurrent first callers wait for the one run.
 */
#include "src/app/qm_nib_classes.h"

#include "src/card/qm_home_page_cell.h"
#include "src/card/qm_post_detail_comment_cell_table_view_cell.h"
#include "src/contacts/qm_contacts_list_cell.h"
#include "src/guide/qm_home_guide_cell.h"
#include "src/homepage/qm_home_unlock_cell.h"
#include "src/setting/qm_setting_cell.h"
#include "src/uikit/atl_attributed_label.h"
#include "src/uikit/live_blur_view.h"
#include "src/uikit/lk_burst_button.h"
#include "src/uikit/ph_text_view.h"
#include "src/uikit/st_label.h"

namespace QMNibClasses {

void registerAll() {
  // The lambda runs exactly once; the language makes the initialisation of a function-local static
  // thread-safe.
  static const bool once = [] {
    // Building this list is what registers the classes: each staticClass() call happens while the
    // list is made.
    for (const ns::Class* cls : {
             // The view kit's views.
             &ATLAttributedLabel::staticClass(), &LiveBlurView::staticClass(), &LKBurstButton::staticClass(),
             &PHTextView::staticClass(), &STLabel::staticClass(),
             // The screens' cells and the views their nibs hold.
             &QMHomePageCell::staticClass(), &QMBackgroundChangeView::staticClass(), &QMHomeUnlockCell::staticClass(),
             &QMOpenAddressBookCell::staticClass(), &QMHomeGuideCell::staticClass(),
             &QMPostDetailCommentCellTableViewCell::staticClass(), &QMContactsListCell::staticClass(),
             &QMSettingCell::staticClass()})
      (void)cls;
    return true;
  }();
  (void)once;
}

}  // namespace QMNibClasses
