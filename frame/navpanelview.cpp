#include "navpanelview.h"

namespace kel {

NavPanelView::NavPanelView(QWidget *parent) : QTreeView(parent)
{
    setExpandsOnDoubleClick(false);
    setHeaderHidden(true);
}

} // namespace kel
