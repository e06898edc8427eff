#ifndef EDITCOMMITTER_H
#define EDITCOMMITTER_H

#include <QObject>

#include <functional>

class QWidget;

// Ends the edit under way before a command of the window runs, as a spreadsheet does: the
// commit function is called when a command's key is pressed (before the command sees the key)
// and when one of the window's menus opens (before an entry of it can be chosen). A command
// started by a click elsewhere needs nothing: the click takes the focus, and leaving the
// field ends its edit. A menu of the field being edited (its context menu) leaves the edit
// alone.
class EditCommitter : public QObject
{
public:
    // Watches the whole application for the window; gone with the window.
    EditCommitter(QWidget *window, std::function<void()> commit);
    ~EditCommitter() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // True when the shortcut or menu belongs to the window.
    bool belongsToWindow(QObject *object) const;

    QWidget *window_;
    std::function<void()> commit_;
};

#endif // EDITCOMMITTER_H
