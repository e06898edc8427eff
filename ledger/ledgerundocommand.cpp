#include "ledger/ledgerundocommand.h"

#include "ledger/takemodel.h"

#include <QUndoStack>

#include <utility>

LedgerUndoCommand::LedgerUndoCommand(TakeModel *model, const LedgerChange &change,
                                     const QString &text, std::function<void(bool)> onFailure)
    : QUndoCommand(text), model_(model), change_(change), onFailure_(std::move(onFailure))
{
}

void LedgerUndoCommand::undo()
{
    if (!model_ || !done_)
        return;
    refused_ = !model_->undoChange(change_);
    if (refused_) {
        if (onFailure_)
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
    refused_ = !model_->redoChange(&change_);
    if (refused_) {
        if (onFailure_)
            onFailure_(false);
        return;
    }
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
