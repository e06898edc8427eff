#ifndef KEL_NAVPANELVIEW_H
#define KEL_NAVPANELVIEW_H

#include <QTreeView>

namespace kel {

// The tree view of the navigation panel. A double-click neither expands nor collapses:
// it is left to the window, which triggers the entry.
class NavPanelView : public QTreeView
{
    Q_OBJECT

public:
    explicit NavPanelView(QWidget *parent = nullptr);
};

} // namespace kel

#endif // KEL_NAVPANELVIEW_H
