// The peer of the program's start: a bare Qt Widgets program that opens one
// window, a question box like the program's first.
#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示"),
                    QStringLiteral("现在系统时间是 2026-12-12 09:00:00\n\n系统时间正确吗？"),
                    QMessageBox::Yes | QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? 0 : 1;
}
