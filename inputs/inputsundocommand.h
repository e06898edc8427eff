#ifndef INPUTSUNDOCOMMAND_H
#define INPUTSUNDOCOMMAND_H

#include "inputs/skrconfigwidget.h"

#include <QPointer>
#include <QUndoCommand>

// A change of the input form by a command (Split Evenly, Load Inputs, the fitting of the
// strata to the bins) on the window's undo stack: the form's inputs before and after it. The
// change is already made when the command is pushed: the first redo does nothing. Undo and
// redo put the whole state back through the settings and the strata table, so that every
// field shows it.
class InputsUndoCommand : public QUndoCommand
{
public:
    InputsUndoCommand(SKRConfigWidget *form, SKRConfigWidget::InputsState before,
                      SKRConfigWidget::InputsState after, const QString &text);

    void undo() override;
    void redo() override;

    const SKRConfigWidget::InputsState &before() const { return before_; }
    const SKRConfigWidget::InputsState &after() const { return after_; }

private:
    QPointer<SKRConfigWidget> form_;
    SKRConfigWidget::InputsState before_;
    SKRConfigWidget::InputsState after_;
    bool done_ = true;
};

#endif // INPUTSUNDOCOMMAND_H
