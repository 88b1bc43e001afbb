#include "CQuillmerView.h"
#include "KvFileChooser.h"
#include "KvModalScript.h"
#include "KvTestSupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A throw-away folder as the operator might find it in a chooser: a file and a
// folder with a file below it.
struct ThrowAwayFolder
{
    ThrowAwayFolder()
    {
        QDir root(dir.path());
        root.mkpath(QStringLiteral("work"));
        for (const QString& name : {QStringLiteral("work/Qrdb.db"), QStringLiteral("picture.bmp")}) {
            QFile file(root.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write("kept");
        }
    }
    QStringList Entries() const
    {
        QStringList all;
        for (const QString& name :
             {QStringLiteral("work"), QStringLiteral("work/Qrdb.db"), QStringLiteral("picture.bmp")})
            if (QFileInfo::exists(QDir(dir.path()).filePath(name)))
                all << name;
        return all;
    }
    QTemporaryDir dir;
};

// What the operator can do to the folder in an open chooser: Delete and F2 on
// each entry (with text typed into any editor F2 opened), every action its
// context menu offers, and the new-folder button. Records what was offered.
void TryToChangeTheFolder(QFileDialog* dialog, const QString& folder, QStringList* offered)
{
    dialog->setDirectory(folder);
    ShowActive(dialog);
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    auto* model = qobject_cast<QFileSystemModel*>(list->model());
    ASSERT_NE(model, nullptr);
    const QModelIndex root = model->index(folder);
    QTRY_COMPARE(model->rowCount(root), 2);

    for (const QString& name : {QStringLiteral("work"), QStringLiteral("picture.bmp")}) {
        const QModelIndex entry = model->index(QDir(folder).filePath(name));
        ASSERT_TRUE(entry.isValid()) << name.toStdString();
        list->setFocus();
        list->setCurrentIndex(entry);
        QTest::keyClick(list, Qt::Key_Delete);
        QTest::keyClick(list, Qt::Key_F2);
        if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            editor && list->isAncestorOf(editor)) {
            QTest::keyClicks(editor, QStringLiteral("renamed"));
            QTest::keyClick(editor, Qt::Key_Return);
        }

        // The context menu of the entry, as a right click opens it.
        QTimer::singleShot(0, [offered] {
            QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions()) {
                if (action->isSeparator() || !action->isEnabled())
                    continue;
                *offered << action->text();
                if (action->objectName() != QLatin1String("qt_show_hidden_action"))
                    action->trigger();
            }
            menu->close();
        });
        const QPoint at = list->visualRect(entry).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        QTest::qWait(20);
    }
    if (auto* button = dialog->findChild<QAbstractButton*>(QStringLiteral("newFolderButton")); button) {
        if (button->isEnabled()) {
            *offered << button->toolTip();
            button->click();
        }
    }
}

class FileChooserTest : public ::testing::Test
{
protected:
    CRecordingMessageSink sink;
    CTempAppDirectory app;
    ThrowAwayFolder folder;
};

// Every chooser of the program (backup, restore, the home picture) chooses a
// file and nothing else: Delete, F2, the context menu and the new-folder button
// change nothing in the folder shown, and none of them is offered.
TEST_F(FileChooserTest, NoChooserCanDeleteRenameOrCreateAFileOrFolder)
{
    const struct
    {
        const char* name;
        std::function<void()> open;
    } choosers[] = {
        {"backup (save)",
         [] {
             KvFileRequest request;
             request.mode = KvFileRequest::SaveFile;
             request.title = QStringLiteral("选择备份文件");
             ChooseFile(nullptr, request);
         }},
        {"restore (open)",
         [] {
             KvFileRequest request;
             request.mode = KvFileRequest::OpenFile;
             request.title = QStringLiteral("选择恢复文件");
             ChooseFile(nullptr, request);
         }},
        {"home picture",
         [] {
             CQuillmerView view;
             view.OnChangeBackground();
         }},
    };
    for (const auto& chooser : choosers) {
        SCOPED_TRACE(chooser.name);
        QStringList offered;
        CModalScript script;
        script.Then([&](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(files, nullptr);
            TryToChangeTheFolder(files, folder.dir.path(), &offered);
            files->reject();
        });
        chooser.open();
        EXPECT_TRUE(script.Exhausted());
        EXPECT_EQ(folder.Entries(), QStringList({"work", "work/Qrdb.db", "picture.bmp"}));
        EXPECT_EQ(QDir(folder.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList({"picture.bmp", "work"}));
        // Only 显示隐藏文件 may stay on offer.
        for (const QString& text : offered) {
            EXPECT_FALSE(text.contains(QStringLiteral("删除")) || text.contains(QStringLiteral("重命名")) ||
                         text.contains(QStringLiteral("新建")) || text.contains(QStringLiteral("Delete")) ||
                         text.contains(QStringLiteral("Rename")) || text.contains(QStringLiteral("New")))
                << text.toStdString();
        }
    }
}

} // namespace
