#include "KvProfileFile.h"
#include "KvServerConfig.h"

#include <QDir>
#include <QFile>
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
} // namespace
