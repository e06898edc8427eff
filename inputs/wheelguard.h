#ifndef WHEELGUARD_H
#define WHEELGUARD_H

#include <QObject>

class QWidget;

// Keeps the mouse wheel from changing a value the user did not mean to change. A spin box, a
// date field or a combo box takes the wheel only while it has the keyboard focus (the user
// clicked or tabbed into it); otherwise the wheel passes on to what holds it, so that
// scrolling a form over its fields scrolls the form. Every such widget gets the strong focus
// policy: the wheel alone never gives it the focus. Installed once on the application, it
// covers every window, the cell editors of tables included.
class WheelGuard : public QObject
{
public:
    // Installs the guard on the application, once however often it is called; the widgets
    // that exist already get their focus policy at once.
    static void install();

    // True for the widgets the guard is about: spin boxes, date and time fields, combo boxes.
    static bool guards(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WheelGuard(QObject *parent);
};

#endif // WHEELGUARD_H
