/*
 * Draws the home view's background picture and lets the user replace it. The path comes from the
 * desktop profile when the view is built. m_reload marks the picture as stale, so paintEvent reads
 * the file again only on the first drawing after start-up or after a change. SetBackgroundPicture
 * writes the profile first and changes the shown picture only when the write succeeds.
 * OnChangeBackground keeps asking for a file until one is stored or the user cancels.
 */
#include "CQuillmerView.h"

#include "CSysPara.h"
#include "KvFileChooser.h"
#include "KvMessage.h"
#include "KvProfile.h"
#include "KvUtil.h"
#include "SysGlobals.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace {
const QString kSection = QStringLiteral("Quillmer");
const QString kPictureKey = QStringLiteral("QrBk");
} // namespace

CQuillmerView::CQuillmerView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("quillmerView"));
    // paintEvent always covers the whole rectangle, with either the picture or the colour, so Qt
    // does not need to erase the area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_picturePath = GetWinIniString(kSection, kPictureKey, DefaultPicturePath());
}

void CQuillmerView::loadPicture()
{
    // Cleared first, so a missing or unreadable file makes the view fall back to the plain colour
    // rather than keep the old picture.
    m_picture = QPixmap();
    // A relative path is one below the program folder, wherever the current
    // folder happens to be.
    const QString path = QDir(GetAppDirectory()).filePath(m_picturePath);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Decoding from the bytes lets the image format be found from the content, whatever the file's
    // suffix.
    const QImage image = QImage::fromData(file.readAll());
    if (!image.isNull())
        m_picture = QPixmap::fromImage(image);
}

void CQuillmerView::paintEvent(QPaintEvent*)
{
    if (m_reload) {
        // The flag is cleared before loading, so a file that fails to load is not tried again
        // until the next change.
        m_reload = 0;
        loadPicture();
    }
    QPainter painter(this);
    if (m_picture.isNull())
        painter.fillRect(rect(), BackgroundColour());
    else
        painter.drawPixmap(rect(), m_picture); // stretched; the aspect ratio is not kept
}

void CQuillmerView::OnChangeBackground()
{
    KvFileRequest request;
    request.mode = KvFileRequest::OpenFile;
    request.title = QStringLiteral("选择背景文件");
    request.filter = QStringLiteral("BMP Files(*.bmp);;JPG Files (*.jpg);;All Files (*.*)");
    request.defaultSuffix = QStringLiteral("bmp");
    request.initialPath = QDir(GetMainSysPara()->GetAppDir()).filePath(QStringLiteral("bg/KvHome1"));
    for (;;) {
        const QString chosen = ChooseFile(this, request);
        if (chosen.isEmpty())
            return;
        // The returned write status converts to true on success and supplies Text() for the
        // message on failure.
        const KvProfileWrite stored = SetBackgroundPicture(chosen);
        if (stored)
            return;
        PromptBox(QStringLiteral("背景图片的") + stored.Text(), this);
        // After a failure the dialog opens again at the refused file, so the user starts from
        // where they were.
        request.initialPath = chosen;
    }
}

KvProfileWrite CQuillmerView::SetBackgroundPicture(const QString& path)
{
    // When the write fails, the path, the picture and the reload flag keep their old values.
    KvProfileWrite stored = WriteWinIniString(kSection, kPictureKey, path);
    if (!stored)
        return stored;
    m_picturePath = path;
    // update() only schedules a repaint; the file is read in that paintEvent.
    m_reload = 1;
    update();
    return stored;
}
