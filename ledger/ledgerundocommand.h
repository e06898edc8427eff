#ifndef LEDGERUNDOCOMMAND_H
#define LEDGERUNDOCOMMAND_H

#include "ledger/ledgerchange.h"

#include <QPointer>
#include <QUndoCommand>

#include <functional>

class QUndoStack;
class TakeModel;

// A delete, clear or replace of the ledger on the window's undo stack. The change is already
// made when the command is pushed: the first redo does nothing. Undo and redo go through
// TakeModel::undoChange and redoChange; one the database refuses (another program's lock) is
// reported through the failure function, with true for an undo, and leaves the change as it
// was, so that it can be tried again.
class LedgerUndoCommand : public QUndoCommand
{
public:
    LedgerUndoCommand(TakeModel *model, const LedgerChange &change, const QString &text,
                      std::function<void(bool undoing)> onFailure);

    // How an undo or redo went.
    enum Outcome
    {
        MADE,
        REFUSED,
        // The user stopped it; the ledger is as it was, and nothing is reported.
        CANCELLED
    };
    // Makes a change with the model: `size` results move. The default makes it at once on
    // the command's model; the window gives one that moves a long change to a worker thread.
    using Runner = std::function<Outcome(TakeModel *model, qint64 size,
                                         const std::function<bool(TakeModel &takes)> &change)>;
    void setRunner(Runner runner) { runner_ = std::move(runner); }

    void undo() override;
    void redo() override;

    const LedgerChange &change() const { return change_; }
    // Whether the last undo or redo was refused by the database.
    bool wasRefused() const { return refused_; }

    // QUndoStack::undo and redo move the stack's place whatever the command did. These move
    // it only when the change was taken back or made again: a refused one stays where it was
    // on the stack, to be tried again. Another kind of command on the stack (a change of the
    // input form) is undone or redone as QUndoStack does it. False when nothing was undone
    // (or redone).
    static bool undoOn(QUndoStack *stack);
    static bool redoOn(QUndoStack *stack);

private:
    Outcome make(const std::function<bool(TakeModel &takes)> &change);

    TakeModel *model_;
    LedgerChange change_;
    std::function<void(bool undoing)> onFailure_;
    Runner runner_;
    bool done_ = true;
    bool refused_ = false;
};

#endif // LEDGERUNDOCOMMAND_H
