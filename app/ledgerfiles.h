#ifndef LEDGERFILES_H
#define LEDGERFILES_H

#include "ledger/ledgersession.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QMenu;
class QWidget;
class SKRConfigWidget;

// The user's side of the ledger files: the file dialogs and messages of File > New Ledger,
// Open Ledger and Recent Ledgers, and those of the start, when the ledger to start with cannot
// be opened. The session does the opening; the window follows it through the session's
// signals, and through ledgerLost() when no ledger is left open at all.
class LedgerFiles : public QObject
{
    Q_OBJECT

public:
    using LedgerOpening = LedgerSession::LedgerOpening;

    // window is the parent of every dialog; programName gives the title of the message boxes
    // as the window has it at the time; form gives the input form (null when there is none),
    // which names the edits that a lock held back.
    LedgerFiles(QWidget *window, LedgerSession &session, std::function<QString()> programName,
                std::function<SKRConfigWidget *()> form);

    // The filter of the ledger file dialogs.
    static QString fileFilter();

    // Opens the ledger to start with, the recent ones or the default one, saying which were
    // passed over and why. When another copy holds every one of them, offers to open another
    // ledger or to start a new one. False when no ledger was opened. A requested ledger (the
    // file the program was started with) comes first; one that does not exist is passed over
    // (never created).
    bool openAtStart(const QString &requested = QString());
    // Makes the ledger file at the path the one in use, in place of the current one. A file
    // that cannot be used is refused with a message and the current ledger stays open. True
    // when the file is the ledger in use afterwards.
    bool openLedger(const QString &path);
    // The same, read-only.
    bool openLedgerReadOnly(const QString &path);
    // For a ledger refused only for its triggers: asks whether to open it read-only, and does
    // so on Yes. True when it is the ledger in use afterwards.
    bool offerReadOnly(const QString &path, const QStringList &objects);
    // Creates a new, empty ledger file at the path and opens it. An existing file is never
    // overwritten: a ledger is opened after a question, any other file refused.
    bool newLedger(const QString &path);
    // File > New Ledger... and Open Ledger...: the file dialogs, then newLedger() and
    // openLedger().
    void onNewLedger();
    void onOpenLedger();
    // Fills the menu with one entry per recent ledger, the most recent first; entries whose
    // file is gone are disabled. Does nothing without a menu.
    void updateRecentMenu(QMenu *menu);
    // Writes the edits that another program's lock held back; for those it still cannot
    // write, asks whether to retry, go on without them (the button goOn) or cancel. False
    // only for cancel.
    bool settleHeldEdits(const QString &goOn);

signals:
    // A command's outcome for the status bar.
    void status(const QString &message);
    // A switch left no ledger open: neither the new file nor the one in use could be opened.
    void ledgerLost();
    // The list of recent ledgers may have changed.
    void recentLedgersChanged();

private:
    // Tells the user why a ledger file was not opened.
    void reportLedgerOpening(LedgerOpening opening, const QString &path);
    // Why a ledger was passed over at start, naming its file.
    static QString skippedLedgerText(LedgerOpening opening, const QString &path);
    // At start, when every ledger to start with is held by another copy of the program:
    // offers to open another ledger or to start a new one. False, with the session marked as
    // in use elsewhere, when the user quits instead.
    bool offerAnotherLedger(const QStringList &skipped);
    // The labels of the held edits, by the names the form gives them.
    QStringList heldEdits(bool strataWritten) const;

    QWidget *window_;
    LedgerSession &session_;
    std::function<QString()> programName_;
    std::function<SKRConfigWidget *()> form_;
};

#endif // LEDGERFILES_H
