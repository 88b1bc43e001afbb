/*
 * Tests the recordset leased from a connection over a scratch database. Each fixture opens a fresh
 * database in its own temporary folder with a three-row Pay table and leases one recordset, which
 * TearDown hands back with Release. The tests open queries, move the cursor and read fields by
 * name or by index. They cover counting, typed conversion, nulls, reopening, int range, and name
 * lookup through lasting texts and through reused buffers. Two suites need no connection: one
 * checks KvIsLastingText alone and one checks that CDbResult rows on reused blocks stay their own.
 */
#include "CAdoConnection.h"
#include "CAdoRecordset.h"
#include "CDbResult.h"
#include "CKvException.h"
#include "KvLastingText.h"
#include "KvTestSupport.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

class RecordsetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Row 1 has a null Note and a date with a time, row 2 an integer Amount and a bare date,
        // and row 3 an Amount inserted as the text '3.25' with an empty Note; the typed-read and
        // null tests depend on these exact values.
        db = OpenScratchDatabase(dir.filePath("t.db"), QStringLiteral(R"(
create table Pay (PayIndex integer primary key, ClientNo text, Amount real, Paid text, Note text);
insert into Pay values (1, 'A01', 12.5, '2005-03-01 08:30:00', null);
insert into Pay values (2, 'A02', 7, '2005-03-02', 'cash');
insert into Pay values (3, 'A03', '3.25', '2005-03-03', '');
)"));
        // The recordset is kept as a raw pointer and returned with Release in TearDown, which runs
        // while db is still open.
        rs = db->AcquireRecordset();
    }
    void TearDown() override { rs->Release(); }

    // dir is declared before db, so members are destroyed in reverse: the connection goes before
    // the folder holding its file is removed.
    QTemporaryDir dir;
    std::unique_ptr<CAdoConnection> db;
    CAdoRecordset* rs = nullptr;
};

// After a count the cursor is on the first row, not the row it was on: MoveNext and then a count
// gives 2, and PayIndex reads 1 again.
TEST_F(RecordsetTest, CountIsBySteppingAndLeavesTheCursorOnTheFirstRow)
{
    rs->Open(QStringLiteral("select * from Pay order by PayIndex"));
    EXPECT_EQ(rs->GetRecordCount(), 3);
    EXPECT_EQ(rs->GetFieldInt("PayIndex"), 1);
    rs->MoveNext();
    EXPECT_EQ(rs->GetRecordCount(), 2) << "counting starts at the current row";
    EXPECT_EQ(rs->GetFieldInt("PayIndex"), 1);

    // An empty result is at BOF and EOF at once and counts 0.
    rs->Open(QStringLiteral("select * from Pay where PayIndex > 10"));
    EXPECT_EQ(rs->GetRecordCount(), 0);
    EXPECT_TRUE(rs->IsBOF());
    EXPECT_TRUE(rs->IsEOF());

    rs->Close();
    EXPECT_EQ(rs->GetRecordCount(), 0) << "a closed recordset counts nothing";
}

TEST_F(RecordsetTest, WalkingToTheEnd)
{
    rs->Open(QStringLiteral("select PayIndex from Pay order by PayIndex"));
    QList<int> seen;
    while (!rs->IsEOF()) {
        // Names match without regard to case: "payindex" reads the PayIndex column.
        seen << rs->GetFieldInt("payindex");
        rs->MoveNext();
    }
    EXPECT_EQ(seen, (QList<int>{1, 2, 3}));
    // MoveFirst rewinds a cursor that has passed EOF.
    rs->MoveFirst();
    EXPECT_EQ(rs->GetFieldInt("PayIndex"), 1);
}

TEST_F(RecordsetTest, TypedReadsConvertStoredValues)
{
    rs->Open(QStringLiteral("select * from Pay order by PayIndex"));
    EXPECT_DOUBLE_EQ(rs->GetFieldDouble("Amount"), 12.5);
    EXPECT_EQ(rs->GetFieldString("Amount"), QStringLiteral("12.5"));
    // Dates stored as text read with or without a time part; a bare date reads as midnight.
    EXPECT_EQ(rs->GetFieldDateTime("Paid"), QDateTime(QDate(2005, 3, 1), QTime(8, 30)));
    rs->MoveNext();
    // In the real column the 7 is stored as a real and still reads back as int 7.
    EXPECT_EQ(rs->GetFieldInt("Amount"), 7);
    EXPECT_EQ(rs->GetFieldDateTime("Paid"), QDateTime(QDate(2005, 3, 2), QTime(0, 0)));
    rs->MoveNext();
    EXPECT_DOUBLE_EQ(rs->GetFieldDouble("Amount"), 3.25) << "text read as a number";
}

TEST_F(RecordsetTest, NullRaisesOnATypedReadOnly)
{
    rs->Open(QStringLiteral("select * from Pay where PayIndex = 1"));
    // A null cell throws on typed reads but gives a null QString from GetFieldText; an unknown
    // column throws even from GetFieldText.
    EXPECT_THROW(rs->GetFieldString("Note"), CKvException);
    EXPECT_THROW(rs->GetFieldInt("Note"), CKvException);
    EXPECT_EQ(rs->GetFieldText("Note"), QString());
    EXPECT_TRUE(rs->IsFieldNull("Note"));
    EXPECT_THROW(rs->GetFieldText("NoSuchColumn"), CKvException);
}

TEST_F(RecordsetTest, ReopeningReplacesTheResultAndPassesEngineErrorsOn)
{
    rs->Open(QStringLiteral("select * from Pay"));
    rs->Open(QStringLiteral("select ClientNo from Pay where PayIndex = 2"));
    EXPECT_EQ(rs->GetRecordCount(), 1);
    EXPECT_EQ(rs->GetFieldString("ClientNo"), QStringLiteral("A02"));
    // A failing query throws and leaves the recordset closed, not on the result it had before.
    EXPECT_THROW(rs->Open(QStringLiteral("select * from Nowhere")), CKvException);
    EXPECT_FALSE(rs->IsOpen());
}

TEST_F(RecordsetTest, AnIntegerReadOutsideTheRangeOfIntFailsInsteadOfWrapping)
{
    struct Case
    {
        const char* value;
        bool fits;
        int read;
    };
    // -2147483647 - 1 writes INT_MIN without the literal 2147483648, which does not fit an int.
    // 4294967297 would read as 1 if cut to 32 bits. '12.5' rounds to 13.
    for (const Case& c : {Case{"2147483647", true, 2147483647}, Case{"-2147483648", true, -2147483647 - 1},
                          Case{"2147483648", false, 0}, Case{"-2147483649", false, 0}, Case{"4294967297", false, 0},
                          Case{"3e9", false, 0}, Case{"'5000000000'", false, 0}, Case{"'12.5'", true, 13}}) {
        // Each value goes into the SQL as it stands, so quoted entries come back as text and
        // unquoted ones as numbers.
        rs->Open(QStringLiteral("select %1 as v").arg(QString::fromLatin1(c.value)));
        if (c.fits)
            EXPECT_EQ(rs->GetFieldInt("v"), c.read) << c.value;
        else
            EXPECT_THROW(rs->GetFieldInt("v"), CKvException) << c.value;
    }
}

// Names whose text lasts as long as the program (a literal's does) are found
// again by that text: each still reads its own column after a reopening that
// moved the columns, in any order, beyond the number of names kept, and a
// shorter name sharing the start of another's text reads its own column.
TEST_F(RecordsetTest, ANameWhoseTextLastsReadsItsOwnColumnInEachResult)
{
    constexpr int kColumns = 40;
    // "c0" … "c39", each with its terminator, made by the compiler: read-only
    // texts, as literals are.
    struct Texts
    {
        char16_t text[kColumns][4];
    };
    // made{} zero-fills the arrays, so the slot after each name is its terminator: for i = 12 the
    // text is 'c', '1', '2', 0.
    static constexpr Texts texts = [] {
        Texts made{};
        for (int i = 0; i < kColumns; ++i) {
            char16_t* t = made.text[i];
            *t++ = u'c';
            if (i >= 10)
                *t++ = static_cast<char16_t>(u'0' + i / 10);
            *t = static_cast<char16_t>(u'0' + i % 10);
        }
        return made;
    }();
    QList<QString> names;
    for (int i = 0; i < kColumns; ++i)
        names << QString::fromRawData(reinterpret_cast<const QChar*>(texts.text[i]), i >= 10 ? 3 : 2);
    ASSERT_EQ(names[39], QStringLiteral("c39"));
    // Were the names copied into writable memory, the reads below would not use lasting names at
    // all, so the test stops here.
    ASSERT_FALSE(names[0].data_ptr().isMutable()) << "the names must be read as lasting texts";
    ASSERT_TRUE(KvIsLastingText(names[0].constData(), 4)) << "the names must be read as lasting texts";
    QStringList forward, backward;
    for (int i = 0; i < kColumns; ++i) {
        // Each item is "i as ci", so column ci holds the value i; backward lists the same items
        // last to first, moving every column's position.
        forward << QStringLiteral("%1 as c%1").arg(i);
        backward.prepend(forward.last());
    }
    QList<int> inOrder, reversed, twiceRunning;
    for (int i = 0; i < kColumns; ++i) {
        inOrder << i;
        reversed.prepend(i);
        twiceRunning << i << i;
    }
    // Each reopening moves every column, so a read that reused a position from the previous result
    // would get the wrong value.
    for (const QStringList& select : {forward, backward, forward}) {
        rs->Open(QStringLiteral("select ") + select.join(u','));
        // twiceRunning reads each name twice in a row, covering a repeated read as well as a first
        // one.
        for (const QList<int>& order : {inOrder, reversed, twiceRunning}) {
            for (const int i : order)
                EXPECT_EQ(rs->GetFieldInt(names[i]), i) << select.first().toStdString() << ", c" << i;
        }
        // "c1" written over the start of "c12": the same text, one character fewer.
        EXPECT_EQ(rs->GetFieldInt(names[12]), 12);
        // Same start pointer as names[12] but length 2: this must read c1 = 1, not c12.
        EXPECT_EQ(rs->GetFieldInt(QString::fromRawData(names[12].constData(), 2)), 1);
        // There are only forty columns, c0 to c39, so c40 throws.
        EXPECT_THROW(rs->GetFieldInt(QString::fromRawData(reinterpret_cast<const QChar*>(u"c40"), 3)), CKvException);
    }
}

// A name made over a buffer that later holds another name of the same length
// (QString::fromRawData over a static, a local or an allocated buffer) reads
// the column it names at each read, never the column of the name before it.
TEST_F(RecordsetTest, ANameOverAReusedBufferReadsTheColumnItNamesNow)
{
    rs->Open(QStringLiteral("select * from Pay where PayIndex = 2"));
    static char16_t staticBuffer[8];
    char16_t localBuffer[8];
    std::vector<char16_t> allocated(8);
    // A static, a stack and a heap buffer, all writable, so none of them counts as lasting text.
    for (char16_t* buffer : {staticBuffer, localBuffer, allocated.data()}) {
        // name keeps pointing into buffer while its characters change, so each read must take the
        // text as it is now.
        const QString name = QString::fromRawData(reinterpret_cast<const QChar*>(buffer), 8);
        for (const auto& [column, value] :
             {std::pair{u"PayIndex", "2"}, std::pair{u"ClientNo", "A02"}, std::pair{u"PayIndex", "2"}}) {
            // PayIndex and ClientNo are both eight characters, so exactly eight are copied and the
            // name's length never changes.
            std::copy_n(column, 8, buffer);
            EXPECT_EQ(rs->GetFieldString(name), QString::fromLatin1(value)) << name.toStdString();
            EXPECT_EQ(rs->GetFieldText(name), QString::fromLatin1(value)) << name.toStdString();
        }
    }
}

// Only memory nothing may write holds a lasting text.
TEST(LastingTextTest, OnlyReadOnlyTextsOfTheProgramLast)
{
    static char16_t writable[4] = u"abc";
    char16_t local[4] = u"abc";
    const std::vector<char16_t> allocated(4, u'a');
    static constexpr char16_t constant[] = u"abc";
    const QString literal = QStringLiteral("abc");
    // The second argument is a byte count: 6 bytes for three char16_t.
    EXPECT_TRUE(KvIsLastingText(literal.constData(), 6));
    EXPECT_TRUE(KvIsLastingText(u"abc", 6));
    EXPECT_TRUE(KvIsLastingText(constant, sizeof constant));
    EXPECT_FALSE(KvIsLastingText(writable, sizeof writable));
    EXPECT_FALSE(KvIsLastingText(local, sizeof local));
    EXPECT_FALSE(KvIsLastingText(allocated.data(), 8));
    // The append makes a writable copy, so its data does not last even though it began as a
    // literal.
    EXPECT_FALSE(KvIsLastingText(QString(literal).append(u'd').constData(), 8));
    EXPECT_FALSE(KvIsLastingText(nullptr, 1));
}

// Results reuse the blocks of results that ended: a result made on them holds
// its own rows only, whatever the sizes of its texts, and a result moved away
// leaves an empty one that fills again on its own.
TEST(DbResultTest, AResultOnReusedBlocksHoldsItsOwnRowsOnly)
{
    // Reads column 0 of each row back as text, writing <null> for a null cell, so a result can be
    // compared with the list that filled it.
    const auto textsOf = [](const CDbResult& r) {
        QStringList texts;
        for (int row = 0; row < r.rowCount; ++row) {
            const CDbResult::Cell& c = r.cell(row, 0);
            texts << (c.type() == CDbResult::Null ? QStringLiteral("<null>") : r.text(c));
        }
        return texts;
    };
    // The <null> marker becomes appendNull and every other text its UTF-8 bytes; rowCount is
    // raised here after each appended cell.
    const auto fill = [](CDbResult& r, const QStringList& texts) {
        r.columns = {QStringLiteral("T")};
        for (const QString& t : texts) {
            if (t == QStringLiteral("<null>")) {
                r.appendNull();
            } else {
                const QByteArray utf8 = t.toUtf8();
                r.appendText(utf8.constData(), static_cast<int>(utf8.size()));
            }
            ++r.rowCount;
        }
    };
    QStringList many;
    for (int i = 0; i < 30000; ++i)
        many << QStringLiteral("住户%1").arg(i, 8, 10, QChar(u'0'));
    {
        // large ends at the closing brace, so the results made after it are built on the blocks it
        // used.
        CDbResult large;
        fill(large, many);
        ASSERT_EQ(textsOf(large), many);
    }
    // Mixes empty texts, a null cell and texts of 70000 and 65536 characters, so rows far larger
    // than the earlier ones land on reused blocks.
    const QStringList mixed{QString(),           QStringLiteral("a"), QString(70000, u'长'), QStringLiteral("<null>"),
                            QStringLiteral("b"), QString(),           QString(65536, u'x'),  QStringLiteral("c")};
    CDbResult first;
    fill(first, mixed);
    EXPECT_EQ(textsOf(first), mixed);

    // Moving leaves first with no rows; refilling it must not touch the rows that moved.
    CDbResult moved(std::move(first));
    EXPECT_EQ(textsOf(moved), mixed);
    EXPECT_EQ(first.rowCount, 0);
    fill(first, {QStringLiteral("again")});
    EXPECT_EQ(textsOf(first), QStringList{QStringLiteral("again")});
    EXPECT_EQ(textsOf(moved), mixed);

    // After clearRows, none of the mixed rows may show among the refilled ones.
    moved.clearRows();
    fill(moved, many.mid(0, 5000));
    EXPECT_EQ(textsOf(moved), many.mid(0, 5000));
}

TEST_F(RecordsetTest, ATextWrittenIntoABufferIsTheTextReadAlone)
{
    // One buffer for every cell, longer texts after shorter ones and back:
    // each reads as the cell read on its own.
    rs->Open(QStringLiteral(
        "select 'A01', '住户１２３号', '', x'efbbbf41', x'41ff42', '😀 ok', 12.5, 7, 'a much longer text than the "
        "others, written to make the buffer grow', 'b', cast(x'efbbbf41' as text), cast(x'41ff42' as text), "
        "cast(x'41000942' as text), '~ASCII 0123', cast(x'41e4bd8f' as text)"));
    // One QString is reused for every cell. Whatever length the previous cell left in it, the
    // two-argument ValueToText must give what the one-argument form gives.
    QString buffer;
    for (int i = 0; i < rs->GetFieldCount(); ++i) {
        const CDbResult::Cell& cell = rs->GetFieldCell(i);
        EXPECT_EQ(rs->ValueToText(cell, buffer), rs->ValueToText(cell)) << i;
    }
}

} // namespace
