// A Qt plugin that tells on standard output each message box the real
// program shows: loaded into `orvandel` through
// QT_QPA_GENERIC_PLUGINS=orvboxwatch, it prints "box shown: " and the box's
// text (line breaks as "\n") once the box is on screen, so a test can wait
// for a box to be up instead of for a time. Qt only: nothing of the program
// is linked.
#include <QCoreApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QObject>
#include <cstdio>

namespace {

class BoxWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                QString text = box->text();
                text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
                std::printf("box shown: %s\n", text.toUtf8().constData());
                std::fflush(stdout);
            }
        }
        return false;
    }
};

} // namespace

class BoxWatchPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "boxwatch.json")

public:
    // Asked for by its one key only; called as the application object is
    // made, before the start-up's first stage.
    QObject* create(const QString&, const QString&) override
    {
        auto* watch = new BoxWatch(this);
        QCoreApplication::instance()->installEventFilter(watch);
        return watch;
    }
};

#include "BoxWatch.moc"
