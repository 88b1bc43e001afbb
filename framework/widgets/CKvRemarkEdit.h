#pragma once

#include <QPlainTextEdit>

// The edit box of a 备注 of several lines. Like a one-line field
// (CKvOneLineValidator), it refuses as a whole a pasted, dropped or committed
// text holding a surrogate without its other half: no character, it would be
// stored as "?". The dialog still leaves out control characters when it takes
// the text (CKvOneLineValidator::WithoutControls).
class CKvRemarkEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit CKvRemarkEdit(QWidget* parent = nullptr);

protected:
    void insertFromMimeData(const QMimeData* source) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
