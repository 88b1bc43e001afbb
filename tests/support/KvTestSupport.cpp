/*
 * Provides test helpers: a message sink that records each box and answers from a queue, a
 * temporary program folder, a scratch SQLite connection, and a byte patcher for dBASE tables. The
 * sink puts back the sink it replaced when destroyed. The temporary folder resets the program
 * folder to an empty path rather than to an earlier one.
 */
#include "KvTestSupport.h"

#include "CAdoConnection.h"
#include "CSqliteEngine.h"
#include "KvUtil.h"

#include <QFile>
#include <gtest/gtest.h>

// The replaced sink is kept for the destructor, so sinks that overlap must end in the reverse
// order of their creation.
CRecordingMessageSink::CRecordingMessageSink() : m_previous(SetMessageSink(this)) {}

CRecordingMessageSink::~CRecordingMessageSink()
{
    SetMessageSink(m_previous);
}

int CRecordingMessageSink::Show(QObject*, const QString& caption, const QString& text, int style)
{
    m_messages.push_back({caption, text, style});
    if (m_answers.empty())
        return KvDefaultAnswer(style);
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

QStringList CRecordingMessageSink::Texts() const
{
    QStringList texts;
    for (const Message& m : m_messages)
        texts << m.text;
    return texts;
}

CTempAppDirectory::CTempAppDirectory()
{
    EXPECT_TRUE(m_dir.isValid());
    SetAppDirectory(m_dir.path());
}

CTempAppDirectory::~CTempAppDirectory()
{
    SetAppDirectory(QString());
}

std::unique_ptr<CAdoConnection> OpenScratchDatabase(const QString& path, const QString& script)
{
    CSqliteEngine::createFile(path, script);
    auto connection = std::make_unique<CAdoConnection>();
    connection->Open(0, QStringLiteral("Data Source=%1").arg(path));
    return connection;
}

void PutNulsForMarkers(const QString& table, char marker)
{
    QFile file(table);
    // An unopenable file, or one too short to hold the header length, is left unchanged without
    // any report.
    if (!file.open(QIODevice::ReadWrite))
        return;
    QByteArray bytes = file.readAll();
    if (bytes.size() < 10)
        return;
    // The header's length: bytes 8 and 9, little-endian.
    const int header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
    // Only bytes past the header change. For example, bytes 8 and 9 holding C1 00 give header 193,
    // so patching starts at offset 193.
    for (qsizetype i = header; i < bytes.size(); ++i)
        if (bytes[i] == marker)
            bytes[i] = '\0';
    // The array keeps its length, so writing from offset 0 overwrites the whole file in place.
    file.seek(0);
    file.write(bytes);
}
