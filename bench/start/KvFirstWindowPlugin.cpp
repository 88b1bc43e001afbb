// Loaded into a program under test through QT_QPA_GENERIC_PLUGINS: when the
// program's first window has been shown and painted, prints
// "FIRST WINDOW <ns> <class>: <title>" (ns on the monotonic clock the bench
// reads too) and closes that window as the
// Escape key would, so that the program ends its own way. A program that
// is still running some seconds later is ended.
#include <QApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

class CFirstWindowWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_seen || event->type() != QEvent::Expose)
            return false;
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window || !window->isExposed())
            return false;
        m_seen = true;
        // The expose paints the window before control comes back to the
        // event loop: the time is taken then.
        QTimer::singleShot(0, this, [this, window] { report(window); });
        return false;
    }

private:
    void report(QWindow* window)
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        QWidget* widget = QApplication::activeModalWidget();
        if (!widget)
            widget = QApplication::activeWindow();
        std::printf("FIRST WINDOW %lld %s: %s\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                    widget ? widget->metaObject()->className() : "QWindow", qPrintable(window->title()));
        std::fflush(stdout);
        if (widget) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(widget, &escape);
        }
        QTimer::singleShot(10000, [] { std::_Exit(3); });
    }

    bool m_seen = false;
};

} // namespace

class CKvFirstWindowPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "kvfirstwindow.json")

public:
    QObject* create(const QString& key, const QString&) override
    {
        if (key.compare(QLatin1String("kvfirstwindow"), Qt::CaseInsensitive) != 0)
            return nullptr;
        auto* watch = new CFirstWindowWatch;
        QCoreApplication::instance()->installEventFilter(watch);
        return watch;
    }
};

#include "KvFirstWindowPlugin.moc"
