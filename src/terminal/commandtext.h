#pragma once
// The command line's text as the keys and the senders need it; the window's
// command-line widget implements it, so nothing here holds the widget.
#include <QString>

class CommandText
{
public:
    virtual ~CommandText() = default;
    virtual QString text() const = 0;
    // Empties the line; an empty line is left alone.
    virtual void clearText() = 0;
    // The line shown empty at once, before a long wait begins.
    virtual void showCleared() = 0;
    // Replaces the text for the operator to edit: the caret at its end, the
    // keyboard in the line where it can take it.
    virtual void editText(const QString &t) = 0;
    // Moves t to the top of the history.
    virtual void remember(const QString &t) = 0;
};
