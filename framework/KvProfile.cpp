#include "KvProfile.h"

#include "KvProfileFile.h"
#include "KvUtil.h"

#include <QDir>

// The profiles are read and written by the program's own rules
// (CKvProfileFile), not through QSettings: that writes the whole file again
// in its own form for any change ("@ab" as "@@ab", comments dropped), and
// reads values by rules of its own ("@@ab" as "@ab", "a,b" as a list).

QString AppProfilePath()
{
    return QDir(GetAppDirectory()).filePath(QStringLiteral("Quillmer.ini"));
}

QString WinIniPath()
{
    return QDir(GetAppDirectory()).filePath(QStringLiteral("win.ini"));
}

QString GetAppProfileString(const QString& section, const QString& key, const QString& defaultValue)
{
    return CKvProfileFile(AppProfilePath()).Value(section, key).value_or(defaultValue);
}

KvProfileWrite WriteAppProfileString(const QString& section, const QString& key, const QString& value)
{
    return CKvProfileFile(AppProfilePath()).SetValue(section, key, value);
}

QString GetWinIniString(const QString& section, const QString& key, const QString& defaultValue)
{
    return CKvProfileFile(WinIniPath()).Value(section, key).value_or(defaultValue);
}

KvProfileWrite WriteWinIniString(const QString& section, const QString& key, const QString& value)
{
    return CKvProfileFile(WinIniPath()).SetValue(section, key, value);
}
