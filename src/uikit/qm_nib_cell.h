// A nib lays a cell's parts on the cell itself, while a row shows what is in its content view:
// the nib cells move their parts into the content view when they wake. Main thread only.
#pragma once

#include "platform/ui/table_view_cell.h"

void moveNibPartsIntoContentView(ui::TableViewCell& cell);
