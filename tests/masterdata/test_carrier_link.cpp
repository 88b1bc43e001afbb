// The carrier link: the 188-byte record as the carrier library reads it, and
// what each answer of the library lets a meter operation do.

#include "CCliPre.h"
#include "CClient.h"
#include "CKvException.h"
#include "CarrierTestHelpers.h"
#include "KvBuildFolders.h"
#include "KvFreshDatabase.h"
#include "KvGbk.h"

#include <QByteArray>
#include <cstring>

namespace {

// Copies the struct's raw bytes, sizeof of the whole struct, so the offsets checked below are its
// in-memory layout including any padding; the first test requires 188 bytes.
QByteArray Bytes(const CarrierMeterInfo& record)
{
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}

// A field of the record: its bytes up to the terminator, and whether every
// byte behind it is zero.
QByteArray Text(const QByteArray& bytes, int offset, int size, bool* clean = nullptr)
{
    // mid clamps to the array, so an offset past the end gives a shorter or empty field instead of
    // failing.
    const QByteArray field = bytes.mid(offset, size);
    const int end = field.indexOf('\0');
    // clean needs a terminator and zeros from it to the field's end: for the 4-byte field
    // "ab\0\0", end is 2 and two zeros remain, so clean is true; "ab\0c" or a field with no zero
    // at all is not clean.
    if (clean)
        *clean = end >= 0 && field.mid(end).count('\0') == field.size() - end;
    // With no zero the whole field is returned, so a text filling every byte shows in full and
    // fails the comparison.
    return end < 0 ? field : field.left(end);
}

qint32 Int(const QByteArray& bytes, int offset)
{
    // memcpy reads the four bytes at any offset without an aligned load, in the host's byte order.
    qint32 value = 0;
    std::memcpy(&value, bytes.constData() + offset, sizeof value);
    return value;
}

class CarrierLinkTest : public FreshDatabaseTest
{
protected:
    // Each test of this fixture gets the built carrier library in its fresh program folder; the
    // tests that want no library or another one use CFreshDatabase alone.
    void SetUp() override { CopyCarrierLibrary(fresh.AppDir()); }
};

TEST(CarrierMeterInfoTest, TheRecordCarriesTheMeterAndItsUserAtTheirOffsets)
{
    CFreshDatabase fresh;
    CCliPre meter;
    meter.SetMeterNo(QStringLiteral("00001234"));
    meter.SetClientNo(QStringLiteral("C001"));
    meter.SetModelId(QStringLiteral("DTSY-3"));
    meter.SetCt(5);
    meter.SetPt(3);
    meter.SetMeterLevel(QStringLiteral("二级"));
    meter.SetSuperNo(QStringLiteral("00000001"));
    CClient user;
    user.SetClientName(QStringLiteral("李四"));
    user.SetAddr(QStringLiteral("东风路1号"));

    const QByteArray bytes = Bytes(CCarrierLink::MakeMeterInfo(meter, &user));
    ASSERT_EQ(bytes.size(), 188);
    // The offsets chain field by field: 0x00 plus 21 is 0x15, plus 21 is 0x2a, plus 41 is 0x53,
    // plus 51 is 0x86, plus 22 is 0x9c; two 4-byte integers sit at 0x9c and 0xa0, and 0xa4 plus 24
    // ends the record at 188.
    const struct
    {
        int offset;
        int size;
        QByteArray text;
    } texts[] = {
        {0x00, 21, "00001234"},
        {0x15, 21, "C001"},
        {0x2a, 41, GbkEncode(QStringLiteral("李四"))},
        {0x53, 51, GbkEncode(QStringLiteral("东风路1号"))},
        {0x86, 22, GbkEncode(QStringLiteral("三功预付"))},
        {0xa4, 24, "00000001"},
    };
    // Each text must match and its field must be zero from the terminator on, so no bytes of a
    // longer value are left behind it.
    for (const auto& expected : texts) {
        bool clean = false;
        EXPECT_EQ(Text(bytes, expected.offset, expected.size, &clean), expected.text) << expected.offset;
        EXPECT_TRUE(clean) << expected.offset;
    }
    EXPECT_EQ(Int(bytes, 0x9c), 15);
    // The level 二级 gives 2 here, as it does in the next test's cases.
    EXPECT_EQ(Int(bytes, 0xa0), 2);
}

TEST(CarrierMeterInfoTest, KindAndLevelFollowTheTypeCodeAndTheLevelName)
{
    CFreshDatabase fresh;
    // Expected per case: a DTSY model gives 三功预付 and any other model here 单功预付; 一级 gives 1 and 二级
    // 2, while 三级 and an empty level both give 0.
    const struct
    {
        const char* modelId;
        const char* level;
        const char* kind;
        int code;
    } cases[] = {
        {"DDSY-1", "一级", "单功预付", 1},
        {"DTSY-1", "二级", "三功预付", 2},
        {"DDSY/DTSY", "三级", "单功预付", 0},
        {"QM-H1", "", "单功预付", 0},
    };
    for (const auto& c : cases) {
        CCliPre meter;
        meter.SetModelId(QString::fromUtf8(c.modelId));
        meter.SetMeterLevel(QString::fromUtf8(c.level));
        // With a null user the record is still made and its name field stays empty.
        const QByteArray bytes = Bytes(CCarrierLink::MakeMeterInfo(meter, nullptr));
        EXPECT_EQ(Text(bytes, 0x86, 22), GbkEncode(QString::fromUtf8(c.kind))) << c.modelId;
        EXPECT_EQ(Int(bytes, 0xa0), c.code) << c.level;
        EXPECT_EQ(Text(bytes, 0x2a, 41), QByteArray()) << "no user, no name";
    }
}

// A text longer than its field is cut at a whole GBK character, and the last
// byte of the field stays the terminator.
TEST(CarrierMeterInfoTest, ALongTextIsCutAtAWholeCharacter)
{
    // Traced for size 5, which leaves 4 bytes before the terminator: "abcde" drops the e; "ab中文"
    // keeps a, b and 中, 4 bytes, since 文 would need 6; "a中文" keeps 3 bytes since 文 would need 5;
    // "中" in size 2 has one byte left, too few for a 2-byte character, so nothing is kept.
    const struct
    {
        const char* text;
        int size;
        const char* kept;
    } cases[] = {
        {"abcd", 5, "abcd"}, {"abcde", 5, "abcd"}, {"ab中文", 5, "ab中"}, {"a中文", 5, "a中"}, {"中", 2, ""},
    };
    for (const auto& c : cases) {
        // The 8-byte buffer is prefilled with 'x', so a byte written at index size would show;
        // QByteArray(field) stops at the first zero.
        char field[8];
        std::memset(field, 'x', sizeof field);
        CCarrierLink::CopyText(field, c.size, QString::fromUtf8(c.text));
        EXPECT_EQ(QByteArray(field), GbkEncode(QString::fromUtf8(c.kept))) << c.text;
        EXPECT_EQ(field[c.size - 1], '\0') << c.text;
        EXPECT_EQ(field[c.size], 'x') << c.text << ": nothing written past the field";
    }
    // A name of 21 Chinese characters is 42 bytes: 20 characters fit the 41.
    CFreshDatabase fresh;
    CCliPre meter;
    CClient user;
    user.SetClientName(QString(21, QChar(0x674E)));
    const QByteArray bytes = Bytes(CCarrierLink::MakeMeterInfo(meter, &user));
    EXPECT_EQ(Text(bytes, 0x2a, 41), GbkEncode(QString(20, QChar(0x674E))));
}

// The record's texts are GBK: a character it cannot hold is refused by the
// field's name instead of reaching the carrier as '?'. A name longer than its
// field is named before the carrier is asked.
TEST(CarrierMeterInfoTest, TextsGbkCannotHoldAreRefusedAndCutNamesAreNamed)
{
    CFreshDatabase fresh;
    // Each case puts a character GBK cannot encode into at most one field; field holds the name
    // the exception text must begin with, or "" when the record must be made.
    const struct
    {
        const char* clientNo;
        const char* name;
        const char* superNo;
        const char* field; // "" = the record is made
    } cases[] = {
        {"E1", "张三", "00000001", ""},
        {"E😀", "张三", "", "用户代码"},
        {"E1", "张😀", "", "用户姓名"},
        {"E1", "张三", "0000😀", "上级表号"},
    };
    for (const auto& c : cases) {
        CCliPre meter;
        meter.SetMeterNo(QStringLiteral("00001234"));
        meter.SetClientNo(QString::fromUtf8(c.clientNo));
        meter.SetSuperNo(QString::fromUtf8(c.superNo));
        CClient user;
        user.SetClientName(QString::fromUtf8(c.name));
        // Both paths check the case: a made record needs an empty field, and a thrown CKvException
        // needs a non-empty field that starts its text.
        try {
            CCarrierLink::MakeMeterInfo(meter, &user);
            EXPECT_STREQ(c.field, "") << c.clientNo << c.name << c.superNo;
        } catch (const CKvException& e) {
            EXPECT_TRUE(e.text().startsWith(QString::fromUtf8(c.field))) << e.text().toStdString();
            EXPECT_NE(std::string(c.field), "");
        }
    }

    CClient user;
    user.SetClientName(QString(20, QChar(0x674E)));
    user.SetAddr(QString(25, QChar(0x8DEF)));
    // 20 two-byte characters make 40 bytes and 25 make 50, one byte under the name's 41 and the
    // address's 51, which leaves room for the terminator; one more ASCII byte fills each field,
    // and CutTexts then names both, name first.
    EXPECT_TRUE(CCarrierLink::CutTexts(&user).isEmpty()) << "40 and 50 bytes fit";
    user.SetClientName(QString(20, QChar(0x674E)) + QStringLiteral("a"));
    user.SetAddr(QString(25, QChar(0x8DEF)) + QStringLiteral("1"));
    EXPECT_EQ(CCarrierLink::CutTexts(&user), (QStringList{"用户姓名", "地址"}));
    EXPECT_TRUE(CCarrierLink::CutTexts(nullptr).isEmpty());
}

TEST_F(CarrierLinkTest, ANewNumberIsTakenAKnownOneIsEnabledAgain)
{
    CCliPre meter;
    meter.SetMeterNo(QStringLiteral("00001234"));
    meter.SetClientNo(QStringLiteral("C001"));
    CarrierMeterInfo record = CCarrierLink::MakeMeterInfo(meter, nullptr);
    // The first call takes the new number; the second meets the known number, which the log shows
    // as the answer -5 followed by EditMeterInfoFromCarrier with status 启用, and both calls agree.
    EXPECT_TRUE(CCarrierLink().AgreeToAdd(record));
    EXPECT_TRUE(CCarrierLink().AgreeToAdd(record));
    // The meters file still holds one line, so the second add did not register the number again.
    EXPECT_EQ(CarrierMeters(fresh.AppDir()), QStringList{"00001234 启用"});
    const QStringList log = CarrierLog(fresh.AppDir());
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[0].startsWith("PondrakeToTmp meter=00001234 client=C001 ")) << log[0].toStdString();
    EXPECT_TRUE(log[0].endsWith("=> 1"));
    EXPECT_TRUE(log[1].endsWith("=> -5"));
    EXPECT_TRUE(log[2].startsWith("EditMeterInfoFromCarrier meter=00001234"));
    EXPECT_TRUE(log[2].endsWith("status=启用 => 1"));
}

// What each answer lets the operation do, the library's exports forced.
TEST_F(CarrierLinkTest, TheAnswersDecideWhetherTheOperationGoesOn)
{
    // A default CCliPre's record is enough, since the forced answers alone decide each outcome.
    CarrierMeterInfo record = CCarrierLink::MakeMeterInfo(CCliPre(), nullptr);
    // forced lists the answers queued for a case and agrees the result the call must give:
    // PondrakeToTmp agrees on 2 and refuses on 0 or -1, and -5 goes on to
    // EditMeterInfoFromCarrier, whose 0 refuses.
    const struct
    {
        QStringList forced;
        std::function<bool(CCarrierLink&)> call;
        bool agrees;
    } cases[] = {
        {{"PondrakeToTmp 0"}, [&](CCarrierLink& l) { return l.AgreeToAdd(record); }, false},
        {{"PondrakeToTmp -1"}, [&](CCarrierLink& l) { return l.AgreeToAdd(record); }, false},
        {{"PondrakeToTmp 2"}, [&](CCarrierLink& l) { return l.AgreeToAdd(record); }, true},
        {{"PondrakeToTmp -5", "EditMeterInfoFromCarrier 0"},
         [&](CCarrierLink& l) { return l.AgreeToAdd(record); },
         false},
        {{"EditMeterInfoFromCarrier 0"}, [&](CCarrierLink& l) { return l.AgreeToModify(record); }, false},
        {{"EditMeterInfoFromCarrier 1"}, [&](CCarrierLink& l) { return l.AgreeToModify(record); }, true},
        {{"PauseMeterFromCarrier 0"}, [](CCarrierLink& l) { return l.PauseMeter("00001234"); }, false},
        {{"PauseMeterFromCarrier 1"}, [](CCarrierLink& l) { return l.PauseMeter("00001234"); }, true},
        {{"ReOpenAccountInCarrier -1"}, [](CCarrierLink& l) { return l.ReOpenAccount("00001234", 12.5); }, false},
        {{"ReOpenAccountInCarrier 1"}, [](CCarrierLink& l) { return l.ReOpenAccount("00001234", 12.5); }, true},
    };
    // ForceCarrierAnswers appends, so each case queues its answers just before a new link makes
    // its call.
    for (const auto& c : cases) {
        ForceCarrierAnswers(fresh.AppDir(), c.forced);
        CCarrierLink link;
        EXPECT_EQ(c.call(link), c.agrees) << c.forced.join(", ").toStdString();
    }
    // Only the agreeing reopen is looked for; its amount of 12.5 appears with two decimals.
    EXPECT_TRUE(CarrierLog(fresh.AppDir()).contains("ReOpenAccountInCarrier 00001234 12.50 0 0 => 1"));
}

TEST(CarrierLinkWithoutLibraryTest, EveryOperationGoesOnWithoutTheCarrier)
{
    CFreshDatabase fresh; // a program folder without the library
    CarrierMeterInfo record = CCarrierLink::MakeMeterInfo(CCliPre(), nullptr);
    CCarrierLink link;
    // Without the library every agreeing call returns true, and the calls with no result only have
    // to return.
    EXPECT_TRUE(link.AgreeToAdd(record));
    EXPECT_TRUE(link.AgreeToModify(record));
    EXPECT_TRUE(link.PauseMeter("00001234"));
    EXPECT_TRUE(link.ReOpenAccount("00001234", 1));
    link.ForgetAdded("00001234");
    link.DeleteMeter("00001234");
}

// A number the carrier knows is only enabled again through
// EditMeterInfoFromCarrier: a library without it refuses the meter.
TEST(CarrierLinkWithoutEditTest, AKnownNumberIsRefusedWithoutTheEditExport)
{
    CFreshDatabase fresh;
    // The variant library lacks the edit export and is copied under the usual library name, so
    // CCarrierLink loads it in the full library's place.
    ASSERT_TRUE(QFile::copy(KvBuiltTestFile(QStringLiteral("masterdata/testlibs/libPondrakeWithoutEdit.so")),
                            QDir(fresh.AppDir()).filePath(CarrierLibraryFile())));
    CarrierMeterInfo record = CCarrierLink::MakeMeterInfo(CCliPre(), nullptr);
    // Two answers are queued: 1 for the first add and -5, the known-number answer, for the second.
    ForceCarrierAnswers(fresh.AppDir(), {"PondrakeToTmp 1", "PondrakeToTmp -5"});
    CCarrierLink link;
    EXPECT_TRUE(link.AgreeToAdd(record));
    // After -5 the meter is only enabled again through EditMeterInfoFromCarrier, which this
    // library lacks, so the second add is refused.
    EXPECT_FALSE(link.AgreeToAdd(record));
    EXPECT_TRUE(link.AgreeToModify(record)) << "a missing export lets a change go on";
}

} // namespace
