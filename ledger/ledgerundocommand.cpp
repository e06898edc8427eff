#include "ledger/ledgerundocommand.h"

#include "ledger/takemodel.h"

#include <QUndoStack>

#include <utility>

LedgerUndoCommand::LedgerUndoCommand(TakeModel *model, const LedgerChange &change,
                                     const QString &text, std::function<void(bool)> onFailure)
    : QUndoCommand(text), model_(model), change_(change), onFailure_(std::move(onFailure))
{
}

LedgerUndoCommand::Outcome
LedgerUndoCommand::make(const std::function<bool(TakeModel &takes)> &change)
{
    if (runner_) {
        const qint64 size =
            change_.removedAny() ? change_.lastRemoved - change_.firstRemoved + 1 : qint64(1);
        return runner_(model_, size, change);
    }
    return change(*model_) ? MADE : REFUSED;
}

void LedgerUndoCommand::undo()
{
    if (!model_ || !done_)
        return;
    const Outcome outcome = make([this](TakeModel &takes) { return takes.undoChange(change_); });
    refused_ = outcome != MADE;
    if (refused_) {
        if (onFailure_ && outcome == REFUSED)
            onFailure_(true);
        return;
    }
    done_ = false;
}

void LedgerUndoCommand::redo()
{
    // Pushed after the change was made: nothing to do until it is undone.
    if (!model_ || done_)
        return;
    // A copy: a change made on a worker thread writes its new removal there.
    LedgerChange change = change_;
    const Outcome outcome = make([&change](TakeModel &takes) { return takes.redoChange(&change); });
    refused_ = outcome != MADE;
    if (refused_) {
        if (onFailure_ && outcome == REFUSED)
            onFailure_(false);
        return;
    }
    change_ = change;
    done_ = true;
}

namespace {

const LedgerUndoCommand *ledgerCommand(const QUndoStack *stack, int index)
{
    return dynamic_cast<const LedgerUndoCommand *>(stack->command(index));
}

} // namespace

bool LedgerUndoCommand::undoOn(QUndoStack *stack)
{
    if (!stack || !stack->canUndo())
        return false;
    const LedgerUndoCommand *command = ledgerCommand(stack, stack->index() - 1);
    stack->undo();
    if (!command || !command->wasRefused())
        return true;
    // The change is still made: its redo does nothing and only puts the stack's place back.
    stack->redo();
    return false;
}

bool LedgerUndoCommand::redoOn(QUndoStack *stack)
{
    if (!stack || !stack->canRedo())
        return false;
    const LedgerUndoCommand *command = ledgerCommand(stack, stack->index());
    stack->redo();
    if (!command || !command->wasRefused())
        return true;
    // The change is still taken back: its undo does nothing and only puts the place back.
    stack->undo();
    return false;
}
