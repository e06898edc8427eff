#ifndef LEDGERUNDOCOMMAND_H
#define LEDGERUNDOCOMMAND_H

#include "app/ledgerchange.h"

#include <QPointer>
#include <QUndoCommand>

#include <functional>

class TakeModel;

// A delete, clear or replace of the ledger on the window's undo stack. The change is already
// made when the command is pushed: the first redo does nothing. Undo and redo go through
// TakeModel::undoChange and redoChange; one the database refuses is reported through the
// failure function and leaves the command obsolete, so the stack drops it.
class LedgerUndoCommand : public QUndoCommand
{
public:
    LedgerUndoCommand(TakeModel *model, const LedgerChange &change, const QString &text,
                      std::function<void()> onFailure);

    void undo() override;
    void redo() override;

    const LedgerChange &change() const { return change_; }

private:
    TakeModel *model_;
    LedgerChange change_;
    std::function<void()> onFailure_;
    bool done_ = true;
};

#endif // LEDGERUNDOCOMMAND_H
