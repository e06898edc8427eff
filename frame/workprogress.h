#ifndef KEL_WORKPROGRESS_H
#define KEL_WORKPROGRESS_H

#include <QProgressDialog>

namespace kel {

// The progress dialog of a long command that runs off the user-interface thread: window-modal
// (nothing changes what the command reads or writes while it runs, and the window keeps
// repainting), shown only once the command has taken half a second, with a Cancel button, and
// left open at its maximum until the command's end hides it. maximum 0 shows a busy bar.
class WorkProgress : public QProgressDialog
{
    Q_OBJECT

public:
    WorkProgress(const QString &title, const QString &label, int maximum, QWidget *parent);
};

} // namespace kel

#endif // KEL_WORKPROGRESS_H
