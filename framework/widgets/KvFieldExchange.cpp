/*
 * Copies one line edit's text to or from its dialog member.
 */
#include "KvFieldExchange.h"

#include <QLineEdit>

void KvExchangeText(bool save, QLineEdit* edit, QString& member)
{
    if (!save)
        edit->setText(member);
    else if (!edit->isReadOnly())
        member = edit->text();
}
