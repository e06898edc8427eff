#include "inputs/inputsundocommand.h"

#include <utility>

InputsUndoCommand::InputsUndoCommand(SKRConfigWidget *form, SKRConfigWidget::InputsState before,
                                     SKRConfigWidget::InputsState after, const QString &text)
    : QUndoCommand(text), form_(form), before_(std::move(before)), after_(std::move(after))
{
}

void InputsUndoCommand::undo()
{
    if (!form_ || !done_)
        return;
    form_->restoreInputs(before_);
    done_ = false;
}

void InputsUndoCommand::redo()
{
    // Pushed after the change was made: nothing to do until it is undone.
    if (!form_ || done_)
        return;
    form_->restoreInputs(after_);
    done_ = true;
}
