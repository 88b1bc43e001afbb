/*
 * Gives the program folder and test-file paths from folders compiled in as macros.
 */
#include "KvBuildFolders.h"

#include <QDir>

QString KvBuiltAppDir()
{
    return QStringLiteral(QUILLMER_BUILD_APP_DIR);
}

QString KvBuiltTestFile(const QString& relative)
{
    return QDir(QStringLiteral(QUILLMER_BUILD_TESTS_DIR)).filePath(relative);
}
