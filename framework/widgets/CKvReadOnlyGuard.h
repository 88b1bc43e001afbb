#pragma once

#include <QObject>

// Keeps every field drawn read-only as the program set it. Qt refuses keys,
// pastes, drops and undo in a read-only QLineEdit, QPlainTextEdit, QTextEdit
// or spin box, but still tells an input method that such a field takes text
// (its ImEnabled answer) and inserts what the input method commits. Installed
// on the application, the guard answers ImEnabled false for those fields, so
// that no input method (a Chinese one, a compose key) opens on them, and drops
// every input-method event sent to them.
class CKvReadOnlyGuard : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // A text field, date box or spin box that is read-only.
    static bool IsReadOnlyField(const QObject* object);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
