#ifndef SKRINFO_H
#define SKRINFO_H

#include "ui_skrinfo.h"

#include <QDialog>
#include <QString>

// The about dialog: the program's name, its version and the credits.
class SKRInfo : public QDialog, public Ui_SKRInfo
{
    Q_OBJECT

public:
    explicit SKRInfo(QWidget *parent = nullptr, const char *name = nullptr, bool modal = false,
                     Qt::WindowFlags flags = {});

    // Shows the text in place of the version placeholder.
    void setVersion(const QString &text);
};

#endif // SKRINFO_H
