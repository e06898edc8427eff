#ifndef KEL_NAVPANELVIEW_H
#define KEL_NAVPANELVIEW_H

#include <QTreeView>

namespace kel {

// The tree view of the navigation panel. A single click on an entry, or Enter on the current
// one, chooses it: the window triggers it. A double-click neither expands nor collapses.
class NavPanelView : public QTreeView
{
    Q_OBJECT

public:
    explicit NavPanelView(QWidget *parent = nullptr);

signals:
    // The entry was clicked, or Enter or Return was pressed on it.
    void entryChosen(const QModelIndex &index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace kel

#endif // KEL_NAVPANELVIEW_H
