/*
 * Checks each way text enters the edit (paste or drop, input-method commit, key press) for a lone
 * surrogate and drops the whole input if one is found; otherwise the base class inserts it.
 */
#include "CKvRemarkEdit.h"

#include "CKvOneLineValidator.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

CKvRemarkEdit::CKvRemarkEdit(QWidget* parent) : QPlainTextEdit(parent) {}

void CKvRemarkEdit::insertFromMimeData(const QMimeData* source)
{
    // The paste or drop is refused, the text stays as it was.
    if (source && source->hasText() && CKvOneLineValidator::HasLoneSurrogate(source->text()))
        return;
    QPlainTextEdit::insertFromMimeData(source);
}

void CKvRemarkEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (CKvOneLineValidator::HasLoneSurrogate(event->commitString())) {
        // Accepted, so the commit counts as handled and the text stays as it was.
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void CKvRemarkEdit::keyPressEvent(QKeyEvent* event)
{
    if (CKvOneLineValidator::HasLoneSurrogate(event->text())) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
