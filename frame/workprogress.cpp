#include "frame/workprogress.h"

namespace kel {

WorkProgress::WorkProgress(const QString &title, const QString &label, int maximum, QWidget *parent)
    : QProgressDialog(label, tr("Cancel"), 0, maximum, parent)
{
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setMinimumDuration(500);
    setAutoReset(false);
    setAutoClose(false);
    setValue(0);
}

} // namespace kel
