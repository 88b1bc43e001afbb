#include "KvNumberCheck.h"

#include "KvMessage.h"

#include <QLineEdit>
#include <QWidget>

bool KvCheckNumberFields(QWidget* dialog, std::initializer_list<KvNumberEntry> entries)
{
    for (const KvNumberEntry& entry : entries) {
        double value = 0;
        if (KvReadNumber(entry.text, entry.field, &value))
            continue;
        PromptBox(entry.field.Refusal(), dialog);
        if (entry.focus)
            entry.focus->setFocus();
        return false;
    }
    for (const KvNumberEntry& entry : entries) {
        double read = 0;
        KvTakeNumber(entry.text, entry.field, &read);
        // The edit shows the number as handed on, so that a dialog reading its
        // controls again on OK reads it too.
        auto* edit = qobject_cast<QLineEdit*>(entry.focus);
        double shown = 0;
        if (edit && edit->text() != entry.text && KvReadNumber(edit->text(), entry.field, &shown) && shown == read)
            edit->setText(entry.text);
    }
    return true;
}
