#include "CKvReadOnlyGuard.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

bool CKvReadOnlyGuard::IsReadOnlyField(const QObject* object)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(object))
        return line->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(object))
        return plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(object))
        return rich->isReadOnly();
    // A spin box hands input-method text to its inner edit directly, past
    // any filter: it is judged by its own flag.
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(object))
        return spin->isReadOnly();
    return false;
}

bool CKvReadOnlyGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::InputMethod:
        if (!IsReadOnlyField(watched))
            return false;
        event->accept();
        return true;
    case QEvent::InputMethodQuery: {
        auto* query = static_cast<QInputMethodQueryEvent*>(event);
        if (!query->queries().testFlag(Qt::ImEnabled) || !IsReadOnlyField(watched))
            return false;
        // The field answers the other queries as usual; only ImEnabled is ours.
        watched->event(query);
        query->setValue(Qt::ImEnabled, false);
        query->accept();
        return true;
    }
    default:
        return false;
    }
}
