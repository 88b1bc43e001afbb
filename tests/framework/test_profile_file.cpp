#include "KvBuildFolders.h"
#include "KvGbk.h"
#include "KvProfileFile.h"
#include "KvServerConfig.h"
#include "KvUnwritableFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ProfileFileTest : public ::testing::Test
{
protected:
    QString path() const { return dir.filePath(QStringLiteral("Quillmer.ini")); }
    void writeFile(const QByteArray& content) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    QByteArray fileContent() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

// A file as an administrator writes it: a byte-order mark, comments, CRLF
// line ends, blanks around the '=', values quoted and not, non-ASCII text,
// and a last line without its line end.
const QByteArray kWrittenByHand = "\xEF\xBB\xBF; 本柜台的设置\r\n"
                                  "[SystemSetup]\r\n"
                                  "bRemote=否\r\n"
                                  "  bTell = 否 \r\n"
                                  "# 住户报数: \"是\" 或 \"否\"\r\n"
                                  "\r\n"
                                  "[Server]\r\n"
                                  "Login=counter\r\n"
                                  "Password=@ab\r\n"
                                  "Quoted=\"a,b\\\\c\\\"d\"\r\n"
                                  "Raw=x;y#z \\ 住户\r\n"
                                  "[Installation]\r\n"
                                  "MachineCode=A07";

// A change rewrites its own line and nothing else; a new entry goes after
// the last entry of its section; a new section at the end of the file.
TEST_F(ProfileFileTest, AChangeLeavesEveryOtherLineByteForByte)
{
    writeFile(kWrittenByHand);
    QByteArray expected = kWrittenByHand;

    EXPECT_TRUE(CKvProfileFile(path()).SetValue(QStringLiteral("SystemSetup"), QStringLiteral("bRemote"),
                                                QStringLiteral("是")));
    expected.replace("bRemote=否", "bRemote=是");
    EXPECT_EQ(fileContent(), expected);

    // Names without regard to case; the key and the blanks after '=' as they stand.
    EXPECT_TRUE(
        CKvProfileFile(path()).SetValue(QStringLiteral("systemsetup"), QStringLiteral("BTELL"), QStringLiteral("是")));
    expected.replace("  bTell = 否 \r\n", "  bTell = 是\r\n");
    EXPECT_EQ(fileContent(), expected);

    EXPECT_TRUE(
        CKvProfileFile(path()).SetValue(QStringLiteral("SystemSetup"), QStringLiteral("Added"), QStringLiteral("1")));
    expected.replace("  bTell = 是\r\n", "  bTell = 是\r\nAdded=1\r\n");
    EXPECT_EQ(fileContent(), expected);

    EXPECT_TRUE(CKvProfileFile(path()).SetValue(QStringLiteral("Installation"), QStringLiteral("Station"),
                                                QStringLiteral("02")));
    expected += "\r\nStation=02\r\n";
    EXPECT_EQ(fileContent(), expected);

    EXPECT_TRUE(CKvProfileFile(path()).SetValue(QStringLiteral("新段"), QStringLiteral("Key"), QStringLiteral("值")));
    expected += "[新段]\r\nKey=值\r\n";
    EXPECT_EQ(fileContent(), expected);

    // A value that reads the same already leaves the file alone.
    EXPECT_TRUE(CKvProfileFile(path()).SetValue(QStringLiteral("Server"), QStringLiteral("Quoted"),
                                                QStringLiteral("a,b\\c\"d")));
    EXPECT_EQ(fileContent(), expected);

    // What the program reads: as written after '=', quoted values unquoted.
    const CKvProfileFile read(path());
    EXPECT_EQ(read.Value(QStringLiteral("Server"), QStringLiteral("Password")), QStringLiteral("@ab"));
    EXPECT_EQ(read.Value(QStringLiteral("Server"), QStringLiteral("Raw")), QStringLiteral("x;y#z \\ 住户"));
    EXPECT_EQ(read.Value(QStringLiteral("Server"), QStringLiteral("Quoted")), QStringLiteral("a,b\\c\"d"));
    EXPECT_EQ(read.Value(QStringLiteral("Server"), QStringLiteral("Missing")), std::nullopt);
    EXPECT_EQ(read.Value(QStringLiteral("Nowhere"), QStringLiteral("Login")), std::nullopt);
    EXPECT_EQ(KvReadServerLogin(dir.path()).password, QStringLiteral("@ab"));
}

// Every value the program writes reads back as it was, by the profile's
// reader and by the server login's; values another INI reader would read
// otherwise are written in quotes.
TEST_F(ProfileFileTest, EveryValueWrittenReadsBackAsItWas)
{
    const struct
    {
        const char* value;
        const char* written;
    } cases[] = {
        {"@ab", "@ab"},
        {"@@ab", "@@ab"},
        {"@String(ab)", "@String(ab)"},
        {"密码", "密码"},
        {"", ""},
        {" ab ", "\" ab \""},
        {"a,b", "\"a,b\""},
        {"x;y", "\"x;y\""},
        {"#x", "\"#x\""},
        {"a\\b", "\"a\\\\b\""},
        {"a\"b", "\"a\\\"b\""},
        {"\"q\"", "\"\\\"q\\\"\""},
        {"x=y}{", "x=y}{"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const QString value = QString::fromUtf8(c.value);
        EXPECT_EQ(CKvProfileFile::WrittenValue(value), QString::fromUtf8(c.written));
        writeFile("[Server]\nLogin=counter\nPassword=old\n");
        ASSERT_TRUE(CKvProfileFile(path()).SetValue(QStringLiteral("Server"), QStringLiteral("Password"), value));
        EXPECT_EQ(fileContent(), "[Server]\nLogin=counter\nPassword=" + QByteArray(c.written) + "\n");
        EXPECT_EQ(CKvProfileFile(path()).Value(QStringLiteral("Server"), QStringLiteral("Password")), value);
        if (!value.isEmpty()) {
            EXPECT_EQ(KvReadServerLogin(dir.path()).password, value);
        }
    }
}

// A new file is made; a file kept readable by its user alone stays so.
TEST_F(ProfileFileTest, ANewFileIsMadeAndAPrivateOneStaysPrivate)
{
    ASSERT_TRUE(
        CKvProfileFile(path()).SetValue(QStringLiteral("Server"), QStringLiteral("Login"), QStringLiteral("c")));
    EXPECT_EQ(fileContent(), "[Server]\nLogin=c\n");
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(
        CKvProfileFile(path()).SetValue(QStringLiteral("Server"), QStringLiteral("Password"), QStringLiteral("p")));
    EXPECT_EQ(fileContent(), "[Server]\nLogin=c\nPassword=p\n");
    EXPECT_EQ(QFile::permissions(path()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A write that cannot be made is never lost without a word: it says so, names
// the file and why, and leaves the file as it was.
TEST_F(ProfileFileTest, AWriteThatCannotBeMadeSaysWhy)
{
    const struct
    {
        CUnwritableFile::Way way;
        const char* reason;
    } cases[] = {
        {CUnwritableFile::ReadOnlyFile, "文件不可写入"},
        {CUnwritableFile::ReadOnlyFolder, "中建立锁文件"},
        {CUnwritableFile::ImmutableFile, "文件不可写入"},
        {CUnwritableFile::ImmutableFolder, "中建立锁文件"},
        {CUnwritableFile::LockIsFolder, "不是一个文件"},
        {CUnwritableFile::PathIsFolder, "这个路径是一个文件夹"},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(CUnwritableFile::Name(c.way));
        writeFile(kWrittenByHand);
        CUnwritableFile unwritable(path(), c.way);
        if (!unwritable.Made())
            continue; // not on this machine, or not for root
        ++made;
        const KvProfileWrite write =
            CKvProfileFile(path()).SetValue(QStringLiteral("SystemSetup"), QStringLiteral("bRemote"), QStringLiteral("是"));
        EXPECT_FALSE(write);
        EXPECT_EQ(write.Path(), path());
        EXPECT_TRUE(write.Text().contains(QDir::toNativeSeparators(path()))) << write.Text().toStdString();
        EXPECT_TRUE(write.Reason().contains(QString::fromUtf8(c.reason))) << write.Reason().toStdString();
        unwritable.Undo();
        if (c.way != CUnwritableFile::PathIsFolder) {
            EXPECT_EQ(fileContent(), kWrittenByHand);
        }
    }
    EXPECT_GE(made, 4) << "two ways rest on permissions (not for root), two on chattr, two on neither";
}

// Another program in the middle of a save holds the lock: it is waited for a
// few seconds at most and the write says why it was not made. Once that
// program has ended, the lock it left is taken over at once.
TEST_F(ProfileFileTest, AnotherProgramsLockIsWaitedForBoundedlyAndTakenOverWhenItEnds)
{
    writeFile(kWrittenByHand);
    QProcess holder;
    holder.start(KvBuiltTestFile(QStringLiteral("profile_lock_holder")), {path() + QStringLiteral(".lock")});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readAllStandardOutput().trimmed(), "held");

    // The windows are kept painted all through the wait.
    int waitSteps = 0;
    CKvProfileFile::SetLockWaitHandler([&waitSteps] { ++waitSteps; });
    const KvProfileWrite held =
        CKvProfileFile(path()).SetValue(QStringLiteral("SystemSetup"), QStringLiteral("bRemote"), QStringLiteral("是"));
    CKvProfileFile::SetLockWaitHandler({});
    EXPECT_GE(waitSteps, CKvProfileFile::LockWaitMs / 200);
    EXPECT_FALSE(held);
    EXPECT_TRUE(held.Reason().contains(QStringLiteral("另一个程序正在保存这个文件"))) << held.Reason().toStdString();
    EXPECT_EQ(fileContent(), kWrittenByHand);

    holder.kill(); // ended at once: its lock file stays behind
    ASSERT_TRUE(holder.waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(path() + QStringLiteral(".lock")));
    const KvProfileWrite after =
        CKvProfileFile(path()).SetValue(QStringLiteral("SystemSetup"), QStringLiteral("bRemote"), QStringLiteral("是"));
    EXPECT_TRUE(after) << after.Text().toStdString();
    EXPECT_EQ(fileContent(), QByteArray(kWrittenByHand).replace("bRemote=否", "bRemote=是"));
}

// A lock file that no running program holds is taken over: an empty one (a
// program ended while making it) and one naming a process that is gone.
TEST_F(ProfileFileTest, ALockFileNoRunningProgramHoldsIsTakenOver)
{
    const struct
    {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"empty", QByteArray()},
        {"of a process that is gone", "2147483600\nQuillmer\n" + QSysInfo::machineHostName().toUtf8() + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("[SystemSetup]\nbRemote=否\n");
        {
            QFile lock(path() + QStringLiteral(".lock"));
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
            lock.write(c.content);
        }
        const KvProfileWrite write =
            CKvProfileFile(path()).SetValue(QStringLiteral("SystemSetup"), QStringLiteral("bRemote"), QStringLiteral("是"));
        EXPECT_TRUE(write) << write.Text().toStdString();
        EXPECT_EQ(fileContent(), "[SystemSetup]\nbRemote=是\n");
    }
}

// A profile saved by a Windows editor is in GBK: it reads as written, and a
// change goes into its own line in GBK, every other line byte for byte.
TEST_F(ProfileFileTest, AGbkFileReadsAsWrittenAndIsWrittenInGbk)
{
    const QByteArray gbk = GbkEncode(QStringLiteral("; 本柜台的设置\r\n[SystemSetup]\r\nbRemote=是\r\nbTell = 否\r\n"
                                                    "[站点]\r\n名称=一号柜台\r\n"));
    ASSERT_TRUE(gbk.contains("bRemote=\xCA\xC7\r\n"));
    writeFile(gbk);
    const CKvProfileFile read(path());
    EXPECT_EQ(read.Value(QStringLiteral("SystemSetup"), QStringLiteral("bRemote")), QStringLiteral("是"));
    EXPECT_EQ(read.Value(QStringLiteral("SystemSetup"), QStringLiteral("bTell")), QStringLiteral("否"));
    EXPECT_EQ(read.Value(QStringLiteral("站点"), QStringLiteral("名称")), QStringLiteral("一号柜台"));

    QByteArray expected = gbk;
    EXPECT_TRUE(CKvProfileFile(path()).SetValue(QStringLiteral("SystemSetup"), QStringLiteral("bTell"), QStringLiteral("是")));
    expected.replace("bTell = \xB7\xF1", "bTell = \xCA\xC7");
    EXPECT_EQ(fileContent(), expected);
    EXPECT_TRUE(CKvProfileFile(path()).SetValue(QStringLiteral("站点"), QStringLiteral("备注"), QStringLiteral("收费室")));
    expected += GbkEncode(QStringLiteral("备注=收费室\r\n"));
    EXPECT_EQ(fileContent(), expected);

    // A character GBK cannot hold would come back as a '?': not written, and told.
    const KvProfileWrite unheld =
        CKvProfileFile(path()).SetValue(QStringLiteral("站点"), QStringLiteral("备注"), QString::fromUtf8("收费室\xF0\x9F\x98\x80"));
    EXPECT_FALSE(unheld);
    EXPECT_TRUE(unheld.Reason().contains(QStringLiteral("GBK"))) << unheld.Reason().toStdString();
    EXPECT_EQ(fileContent(), expected);
}

// A file edited by two editors holds UTF-8 lines and GBK lines: each line
// reads in its own encoding, and a changed line is written in the encoding
// it had, every other line byte for byte.
TEST_F(ProfileFileTest, AFileMixingUtf8AndGbkLinesReadsAndWritesEachLineInItsOwn)
{
    const QByteArray mixed = GbkEncode(QStringLiteral("; 本柜台的设置\r\n[SystemSetup]\r\n")) +
                             QByteArray("bRemote=是\r\n") + GbkEncode(QStringLiteral("bTell=否\r\n")) +
                             QByteArray("[站点]\r\n名称=一号柜台\r\n");
    writeFile(mixed);
    const CKvProfileFile read(path());
    EXPECT_EQ(read.Value(QStringLiteral("SystemSetup"), QStringLiteral("bRemote")), QStringLiteral("是"));
    EXPECT_EQ(read.Value(QStringLiteral("SystemSetup"), QStringLiteral("bTell")), QStringLiteral("否"));
    EXPECT_EQ(read.Value(QStringLiteral("站点"), QStringLiteral("名称")), QStringLiteral("一号柜台"));

    QByteArray expected = mixed;
    const struct
    {
        const char* key;
        const char* value;
        QByteArray before;
        QByteArray after;
    } changes[] = {
        {"bRemote", "否", QByteArray("bRemote=是"), QByteArray("bRemote=否")},
        {"bTell", "是", GbkEncode(QStringLiteral("bTell=否")), GbkEncode(QStringLiteral("bTell=是"))},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.key);
        const KvProfileWrite write = CKvProfileFile(path()).SetValue(
            QStringLiteral("SystemSetup"), QString::fromUtf8(change.key), QString::fromUtf8(change.value));
        EXPECT_TRUE(write) << write.Text().toStdString();
        expected.replace(change.before, change.after);
        EXPECT_EQ(fileContent(), expected);
        EXPECT_EQ(CKvProfileFile(path()).Value(QStringLiteral("SystemSetup"), QString::fromUtf8(change.key)),
                  QString::fromUtf8(change.value));
    }
    // A UTF-8 line holds what GBK cannot.
    const QString smile = QString::fromUtf8("一号柜台\xF0\x9F\x98\x80");
    EXPECT_TRUE(CKvProfileFile(path()).SetValue(QStringLiteral("站点"), QStringLiteral("名称"), smile));
    EXPECT_EQ(CKvProfileFile(path()).Value(QStringLiteral("站点"), QStringLiteral("名称")), smile);
}

// Short GBK text can be valid UTF-8 too ("说" is CB B5, UTF-8's "˵"): such a
// line reads, and is changed, in the encoding of the file's other lines that
// are only one of the two; in a UTF-8 file the same bytes stay UTF-8.
TEST_F(ProfileFileTest, ALineValidInBothEncodingsTakesTheEncodingOfTheFilesOtherLines)
{
    const QByteArray both = GbkEncode(QStringLiteral("说"));
    ASSERT_EQ(both, QByteArray("\xCB\xB5"));
    ASSERT_EQ(QString::fromUtf8(both), QString::fromUtf8("\xCB\xB5"));
    const struct
    {
        const char* file;
        QByteArray content;
        QString read;
        QByteArray changed; // the line after "Name" is set to 说话
    } files[] = {
        {"GBK", GbkEncode(QStringLiteral("[站点]\r\n名称=一号柜台\r\n")) + "Name=" + both + "\r\n",
         QStringLiteral("说"), GbkEncode(QStringLiteral("Name=说话"))},
        {"UTF-8", QByteArray("[站点]\r\n名称=一号柜台\r\nName=") + both + "\r\n", QString::fromUtf8("\xCB\xB5"),
         QByteArray("Name=说话")},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.file);
        writeFile(file.content);
        EXPECT_EQ(CKvProfileFile(path()).Value(QStringLiteral("站点"), QStringLiteral("Name")), file.read);
        EXPECT_EQ(CKvProfileFile(path()).Value(QStringLiteral("站点"), QStringLiteral("名称")),
                  QStringLiteral("一号柜台"));
        EXPECT_TRUE(
            CKvProfileFile(path()).SetValue(QStringLiteral("站点"), QStringLiteral("Name"), QStringLiteral("说话")));
        QByteArray expected = file.content;
        expected.replace(QByteArray("Name=") + both, file.changed);
        EXPECT_EQ(fileContent(), expected);
        EXPECT_EQ(CKvProfileFile(path()).Value(QStringLiteral("站点"), QStringLiteral("Name")), QStringLiteral("说话"));
    }
}

} // namespace
