#pragma once

#include "KvProfileFile.h"

#include <QString>

// The two profiles of the program, as INI files in the program folder:
//   the application profile (Quillmer.ini): section "SystemSetup" and the like;
//   the desktop profile (win.ini): the product-named section with QrStyle, QrBk.
// A write says whether it was made, and why not (KvProfileWrite::Text).
QString GetAppProfileString(const QString& section, const QString& key, const QString& defaultValue = QString());
KvProfileWrite WriteAppProfileString(const QString& section, const QString& key, const QString& value);
QString GetWinIniString(const QString& section, const QString& key, const QString& defaultValue = QString());
KvProfileWrite WriteWinIniString(const QString& section, const QString& key, const QString& value);

QString AppProfilePath();
QString WinIniPath();
