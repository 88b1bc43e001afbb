#pragma once

#include <QString>

class QLineEdit;

// The data exchange of one text field of a dialog: the member into the field,
// or on save the field's text into the member. A field drawn read-only is
// never read back: the operator could not change it, so the member keeps the
// value the dialog was given, whatever reached the field. A dialog that writes
// into such a field itself sets the member with it.
void KvExchangeText(bool save, QLineEdit* edit, QString& member);
