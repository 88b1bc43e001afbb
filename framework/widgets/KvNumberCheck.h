#pragma once

#include "KvNumberField.h"

#include <QString>
#include <initializer_list>

class QWidget;

// One number field of a dialog on OK: its text (the dialog's member that is
// handed on), what it accepts and the control that takes the focus when it is
// refused.
struct KvNumberEntry
{
    QString& text;
    KvNumberField field;
    QWidget* focus = nullptr;
};

// Reads the entries in order; the first one refused shows its refusal (an
// information box over `dialog`) and takes the focus. When all are read, each
// text is put back as the number read (KvTakeNumber), and so is the edit that
// holds it, so that the number the dialog hands on is the one checked here;
// true is returned.
bool KvCheckNumberFields(QWidget* dialog, std::initializer_list<KvNumberEntry> entries);
