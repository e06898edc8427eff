#include "app/ledgerundocommand.h"

#include "app/takemodel.h"

#include <utility>

LedgerUndoCommand::LedgerUndoCommand(TakeModel *model, const LedgerChange &change,
                                     const QString &text, std::function<void()> onFailure)
    : QUndoCommand(text), model_(model), change_(change), onFailure_(std::move(onFailure))
{
}

void LedgerUndoCommand::undo()
{
    if (!model_ || !done_)
        return;
    if (!model_->undoChange(change_)) {
        setObsolete(true);
        if (onFailure_)
            onFailure_();
        return;
    }
    done_ = false;
}

void LedgerUndoCommand::redo()
{
    // Pushed after the change was made: nothing to do until it is undone.
    if (!model_ || done_)
        return;
    if (!model_->redoChange(&change_)) {
        setObsolete(true);
        if (onFailure_)
            onFailure_();
        return;
    }
    done_ = true;
}
