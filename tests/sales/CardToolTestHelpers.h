#pragma once

#include "CCardWriter.h"
#include "KvBuildFolders.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// The meters of the card tests' fixtures.
inline const QString kMeter = QStringLiteral("00001234");
inline const QString kOther = QStringLiteral("00005678");

// Copies the built stand-ins of the card tools into a (temporary) program
// folder, where CCardWriter starts them.
inline void CopyCardTools(const QString& folder)
{
    const QDir built(KvBuiltAppDir());
    for (const QString& tool : {CCardWriter::SaleToolName(), CCardWriter::TransferToolName()})
        ASSERT_TRUE(QFile::copy(built.filePath(tool), QDir(folder).filePath(tool))) << tool.toStdString();
}
