/*
 * Tests the home view's background picture and the style command. HomeViewTest gives each test a
 * temporary program folder and a message recorder, and it sets the starting current folder back on
 * destruction because some tests change it. Pictures are written as small single-colour images and
 * judged by the centre pixel of the grabbed view, so a picture stretched over the view can be told
 * apart from the plain colour 220, 220, 250. StyleTest copies the skin library and three skin
 * files from the build into the temporary folder and clears the application style sheet after each
 * test. Stored choices are read back from the Quillmer section; failures to store are provoked by
 * making WinIniPath unwritable.
 */
#include "CQuillmerApp.h"
#include "CQuillmerView.h"
#include "CStyleDlg.h"
#include "KvBuildFolders.h"
#include "KvModalScript.h"
#include "KvProfile.h"
#include "KvSkin.h"
#include "KvTestSupport.h"
#include "KvUnwritableFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// The centre pixel works for any view size, because a picture stretched over the view also covers
// its middle.
QColor centreOf(QWidget& view)
{
    const QImage image = view.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

void writePicture(const QString& path, const QColor& colour, const char* format)
{
    // Parent folders are created first so that deep paths, such as the long one in the next tests,
    // can be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // An opaque 8 by 6 image is enough, because the view stretches it and only one pixel is
    // compared.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, format)) << path.toStdString();
}

class HomeViewTest : public ::testing::Test
{
protected:
    ~HomeViewTest() override { QDir::setCurrent(m_startFolder); }

    // The starting folder is captured at construction, before any test moves the current folder.
    const QString m_startFolder = QDir::currentPath();
    CRecordingMessageSink sink;
    CTempAppDirectory app;
};

TEST_F(HomeViewTest, WithoutAPictureTheViewShowsItsPlainColour)
{
    CQuillmerView view;
    view.resize(200, 120);
    // The default path is relative, and nothing exists at it in the temporary folder, so the view
    // shows its plain colour.
    EXPECT_EQ(view.GetPicturePath(), QStringLiteral("./bg/KvHome1.bmp"));
    EXPECT_EQ(centreOf(view), QColor(220, 220, 250));
    EXPECT_FALSE(view.HasPicture());
    EXPECT_TRUE(sink.Texts().isEmpty()) << "a missing picture is not reported";
}

TEST_F(HomeViewTest, DefaultPictureBelowTheProgramFolderIsStretchedOverTheView)
{
    writePicture(app.FilePath("bg/KvHome1.bmp"), Qt::red, "BMP");
    // Moving the current folder shows that the relative default is resolved against the program
    // folder, not the current one.
    QDir::setCurrent(QDir::tempPath()); // the relative default rests on the program folder
    CQuillmerView view;
    view.resize(300, 200);
    EXPECT_EQ(centreOf(view), QColor(Qt::red));
    EXPECT_TRUE(view.HasPicture());
}

TEST_F(HomeViewTest, ChosenPictureShowsAtOnceAndAgainAfterTheNextStartHoweverLongItsPath)
{
    // Far beyond the 48 bytes that the stored path once had room for.
    const QString path = app.FilePath(QStringLiteral("背景图片/a-rather-long-folder-name-for-pictures-of-the-counter/"
                                                     "another-level-of-folders/首页背景.jpg"));
    writePicture(path, Qt::blue, "JPG");
    // The UTF-8 length includes the Chinese folder and file names, and it must pass 100 bytes.
    ASSERT_GT(path.toUtf8().size(), 100);

    {
        CQuillmerView view;
        view.resize(200, 120);
        // Before any choice, the view shows its plain colour.
        EXPECT_EQ(centreOf(view), QColor(220, 220, 250));

        CModalScript script;
        script.Then([&](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(files, nullptr);
            EXPECT_EQ(files->windowTitle(), QStringLiteral("选择背景文件"));
            files->selectFile(path);
            static_cast<QDialog*>(files)->accept();
        });
        view.OnChangeBackground();
        EXPECT_TRUE(script.Exhausted());
        const QColor shown = centreOf(view);
        // JPG is lossy, so the colour is checked against bounds rather than exactly.
        EXPECT_LT(shown.red(), 40);
        EXPECT_GT(shown.blue(), 200);
    }
    // The full path is stored, unshortened, under the key QrBk.
    EXPECT_EQ(GetWinIniString(QStringLiteral("Quillmer"), QStringLiteral("QrBk")), path);

    // A new view stands for the next start. It must find the stored path and show the picture.
    CQuillmerView nextStart;
    nextStart.resize(200, 120);
    EXPECT_EQ(nextStart.GetPicturePath(), path);
    EXPECT_GT(centreOf(nextStart).blue(), 200);
}

TEST_F(HomeViewTest, CancelledPictureChoiceChangesNothing)
{
    CQuillmerView view;
    CModalScript script;
    script.Then([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
    view.OnChangeBackground();
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(view.GetPicturePath(), QStringLiteral("./bg/KvHome1.bmp"));
    // A cancelled choice must not even create the settings file.
    EXPECT_FALSE(QFile::exists(WinIniPath()));
}

// A picture that cannot be stored is told, with the file and the reason; the
// view stays as it was and the file dialog opens again.
TEST_F(HomeViewTest, APictureThatCannotBeStoredIsToldAndAskedForAgain)
{
    const QString picture = app.FilePath(QStringLiteral("bg/其他.bmp"));
    writePicture(picture, Qt::blue, "BMP");
    // Making the settings file unwritable is what makes storing the chosen picture fail.
    CUnwritableFile unwritable(WinIniPath(), CUnwritableFile::PathIsFolder);
    ASSERT_TRUE(unwritable.Made());
    CQuillmerView view;
    view.resize(200, 120);

    CModalScript script;
    script.Then([&](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        files->selectFile(picture);
        static_cast<QDialog*>(files)->accept();
    });
    // After the failure the file dialog opens a second time; rejecting it ends the command.
    script.Then([](QWidget* dialog) {
        ASSERT_NE(qobject_cast<QFileDialog*>(dialog), nullptr) << "asked again";
        qobject_cast<QDialog*>(dialog)->reject();
    });
    view.OnChangeBackground();
    EXPECT_TRUE(script.Exhausted());
    ASSERT_EQ(sink.Texts().size(), 1);
    EXPECT_TRUE(sink.Texts().first().contains(QStringLiteral("未能保存到文件 ") + QDir::toNativeSeparators(WinIniPath())))
        << sink.Texts().first().toStdString();
    // The path and the shown colour both stay as they were before the choice.
    EXPECT_EQ(view.GetPicturePath(), QStringLiteral("./bg/KvHome1.bmp"));
    EXPECT_EQ(centreOf(view), QColor(220, 220, 250));
}

// The skin library and the skin files of the build, copied into the
// temporary program folder.
class StyleTest : public HomeViewTest
{
protected:
    void SetUp() override
    {
        // The build's program folder.
        const QDir built(KvBuiltAppDir());
        // The library's file name is built from SkinLibraryName as lib<name>.so.
        const QString library = QStringLiteral("lib%1.so").arg(SkinLibraryName());
        for (const QString& file : {library, QStringLiteral("SoftCrystal.ssk"), QStringLiteral("XPCorona.ssk"),
                                    QStringLiteral("Minimized.ssk")}) {
            ASSERT_TRUE(QFile::copy(built.filePath(file), app.FilePath(file))) << file.toStdString();
        }
    }
    // The style sheet belongs to the application object shared by all tests, so it is cleared
    // after each one.
    void TearDown() override { qApp->setStyleSheet(QString()); }

    QString sheet(const char* file) const
    {
        QFile f(app.FilePath(QString::fromLatin1(file)));
        // An unreadable or missing file gives an empty string.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    static QString stored() { return GetWinIniString(QStringLiteral("Quillmer"), QStringLiteral("QrStyle")); }

    // Runs the style command with a radio button clicked (0: none).
    void chooseStyle(int radio)
    {
        CQuillmerApp quillmer;
        CModalScript script;
        script.Then([radio](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("切换风格"));
            if (radio)
                CModalScript::Click(dialog, radio);
            CModalScript::Click(dialog, 1000);
        });
        quillmer.OnSwitchStyle();
        EXPECT_TRUE(script.Exhausted());
    }
};

TEST_F(StyleTest, EachChoiceLoadsItsSkinAndStoresItsName)
{
    struct Case
    {
        int radio;
        const char* loaded;
        const char* stored;
    };
    const Case cases[] = {
        {1091, "XPCorona.ssk", "XPCorona.ssk"},
        {1160, "Minimized.ssk", "Minimized.ssk"},
        {1089, "SoftCrystal.ssk", "Softcrystal.ssk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaded);
        chooseStyle(c.radio);
        EXPECT_EQ(qApp->styleSheet(), sheet(c.loaded));
        EXPECT_EQ(stored(), QString::fromLatin1(c.stored));
    }
    EXPECT_NE(sheet("SoftCrystal.ssk"), sheet("XPCorona.ssk"));

    // OK without a choice: the standard look, and the stored name stays.
    chooseStyle(0);
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(stored(), QStringLiteral("Softcrystal.ssk"));
}

// A style that cannot be stored is told, with the file and the reason, and
// not shown; the chooser stays open, and OK there stores it once it can.
TEST_F(StyleTest, AStyleThatCannotBeStoredIsToldAndTheChooserStaysOpen)
{
    CUnwritableFile unwritable(WinIniPath(), CUnwritableFile::PathIsFolder);
    ASSERT_TRUE(unwritable.Made());
    CQuillmerApp quillmer;
    CModalScript script;
    script.Then([&](QWidget* dialog) {
        CModalScript::Click(dialog, 1091);
        CModalScript::Click(dialog, 1000);
        // After a failed store the chooser stays visible. Once Undo makes the file writable again,
        // the second click stores the choice and shows it.
        EXPECT_TRUE(dialog->isVisible()) << "the chooser stays open";
        ASSERT_EQ(sink.Texts().size(), 1);
        EXPECT_TRUE(
            sink.Texts().first().contains(QStringLiteral("未能保存到文件 ") + QDir::toNativeSeparators(WinIniPath())))
            << sink.Texts().first().toStdString();
        EXPECT_TRUE(qApp->styleSheet().isEmpty()) << "what is not stored is not shown";
        unwritable.Undo();
        CModalScript::Click(dialog, 1000);
    });
    quillmer.OnSwitchStyle();
    EXPECT_TRUE(script.Exhausted());
    EXPECT_EQ(stored(), QStringLiteral("XPCorona.ssk"));
    EXPECT_EQ(qApp->styleSheet(), sheet("XPCorona.ssk"));
}

TEST_F(StyleTest, StoredNameFindsItsFileWhateverItsLetterCase)
{
    EXPECT_EQ(FindSkinFile(QStringLiteral("softcrystal.SSK")), app.FilePath("SoftCrystal.ssk"));

    EXPECT_TRUE(WriteWinIniString(QStringLiteral("Quillmer"), QStringLiteral("QrStyle"), QStringLiteral("Softcrystal.ssk")));
    RestoreStoredStyle();
    EXPECT_EQ(qApp->styleSheet(), sheet("SoftCrystal.ssk"));

    // A name that leads out of the program folder is not followed.
    qApp->setStyleSheet(QString());
    // Only the name part of a stored path is used, so the program folder's Minimized.ssk is loaded
    // instead of a file in ../other.
    EXPECT_TRUE(WriteWinIniString(QStringLiteral("Quillmer"), QStringLiteral("QrStyle"), QStringLiteral("../other/Minimized.ssk")));
    RestoreStoredStyle();
    EXPECT_EQ(qApp->styleSheet(), sheet("Minimized.ssk"));
}

TEST_F(StyleTest, MissingSkinFileLeavesTheLookAsItWas)
{
    chooseStyle(1091);
    // The file of the second choice is removed, so that choice keeps the XPCorona look and shows
    // no message.
    QFile::remove(app.FilePath("Minimized.ssk"));
    chooseStyle(1160);
    EXPECT_EQ(qApp->styleSheet(), sheet("XPCorona.ssk"));
    EXPECT_TRUE(sink.Texts().isEmpty());
}

} // namespace
