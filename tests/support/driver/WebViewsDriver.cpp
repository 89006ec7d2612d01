// A Qt plugin that drives the real program from inside, the way an operator
// would: loaded into `orvandel` through QT_QPA_GENERIC_PLUGINS=orvdriver, it
// waits for the main window, opens Setup > Edit message body and waits for its
// preview page, then opens Tools > Map ADIF File on the file named by
// ORVANDEL_DRIVER_ADIF and waits for the map page, and quits the program.
// It reports each step as one line on standard output; a message box is
// reported ("message: ...") and answered, and a run that stalls ends with
// "stalled at ..." and exit code 3. Qt only: nothing of the program is linked.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>

namespace {

void report(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QWidget* shownWindow(const char* className)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && qstrcmp(w->metaObject()->className(), className) == 0)
            return w;
    }
    return nullptr;
}

class Driver : public QObject {
public:
    explicit Driver(QString adif) : mAdif(std::move(adif))
    {
        mSince.start();
        connect(&mTick, &QTimer::timeout, this, &Driver::step);
        mTick.start(20);
    }

private:
    enum class Step { MainWindow, BodyEditor, MapFile, Map, Done };

    void step()
    {
        answerMessageBoxes();
        switch (mStep) {
        case Step::MainWindow:
            if (shownWindow("Window1")) {
                report(QStringLiteral("main window shown"));
                trigger("mnuItemEditMessageBody");
                mStep = Step::BodyEditor;
            }
            break;
        case Step::BodyEditor:
            if (QWidget* editor = shownWindow("wndEditEmailBody")) {
                // The preview runs no script: its page is read back whole.
                whenShown(editor, QStringLiteral("class=\"mail-card\""), [this, editor] {
                    report(QStringLiteral("message body preview loaded"));
                    static_cast<QDialog*>(editor)->reject();
                    trigger("ToolsMapADIF");
                    mStep = Step::MapFile;
                });
            }
            break;
        case Step::MapFile:
            // The whole path typed into the file name field, then Open, once
            // the dialog is up and takes the typed name as its choice.
            if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                chooser && chooser->isVisible()) {
                auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (name && name->text() != mAdif)
                    name->setText(mAdif);
                mLastAnswer = chooser->selectedFiles().join(QLatin1Char(','));
                if (QFileInfo(chooser->selectedFiles().value(0)) == QFileInfo(mAdif)) {
                    static_cast<QDialog*>(chooser)->accept(); // as the Open button does
                    mStep = Step::Map;
                }
            }
            break;
        case Step::Map:
            if (QWidget* map = shownWindow("wndMapViewer")) {
                // The page's own scripts ran: Leaflet is there.
                whenScripted(map, QStringLiteral("Orvandel_ADIF_Map.html"), QStringLiteral("typeof L === 'object'"),
                             [this, map] {
                                 report(QStringLiteral("map loaded"));
                                 map->close();
                                 mStep = Step::Done;
                                 report(QStringLiteral("done"));
                                 QApplication::closeAllWindows();
                                 QCoreApplication::quit();
                             });
            }
            break;
        case Step::Done:
            break;
        }
        if (mStep != Step::Done && mSince.elapsed() > 150000) {
            QStringList shown;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    shown << QString::fromLatin1(w->metaObject()->className());
            report(QStringLiteral("stalled at step %1 (shown: %2; last answer: %3)")
                       .arg(int(mStep))
                       .arg(shown.join(QStringLiteral(", ")), mLastAnswer));
            std::_Exit(3);
        }
    }

    void trigger(const char* item)
    {
        for (QAction* action : qApp->findChildren<QAction*>()) {
            if (action->objectName() == QLatin1String(item)) {
                report(QStringLiteral("menu ") + QLatin1String(item));
                // Queued: the command may run a modal loop of its own.
                QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
                return;
            }
        }
        report(QStringLiteral("no menu item ") + QLatin1String(item));
        std::_Exit(4);
    }

    // Asks the window's web view (again every half second until it holds,
    // since a question put while the page is being replaced may never be
    // answered) about its page; `then` runs once, in the step it was asked in.
    template <typename Ask, typename Then>
    void whenAnswered(QWidget* window, Ask ask, Then then)
    {
        auto* view = window->findChild<QWebEngineView*>();
        if (!view || (mAsking && mAsked.elapsed() < 500))
            return;
        mAsking = true;
        mAsked.start();
        QPointer<QWidget> alive(window);
        const Step asked = mStep;
        ask(view->page(), [this, then, alive, asked](bool holds) {
            mAsking = false;
            if (alive && holds && mStep == asked)
                then();
        });
    }

    // The page's HTML holds `text`.
    template <typename Then>
    void whenShown(QWidget* window, const QString& text, Then then)
    {
        whenAnswered(window, [text](QWebEnginePage* page, auto answer) {
            page->toHtml([text, answer](const QString& html) { answer(html.contains(text)); });
        }, then);
    }

    // The page whose address ends in `page` is complete and `check` holds.
    template <typename Then>
    void whenScripted(QWidget* window, const QString& page, const QString& check, Then then)
    {
        // Parsed and its scripts run (the map's tiles, which never come
        // without a network, may keep it from "complete").
        const QString script = QStringLiteral("location.href + '|' + document.readyState + '|' + (%1)").arg(check);
        whenAnswered(window, [this, page, script](QWebEnginePage* webPage, auto answer) {
            webPage->runJavaScript(script, [this, page, answer](const QVariant& result) {
                mLastAnswer = result.toString();
                const QStringList parts = mLastAnswer.split(QLatin1Char('|'));
                answer(parts.size() == 3 && parts[0].endsWith(page) && parts[1] != QLatin1String("loading")
                       && parts[2] == QLatin1String("true"));
            });
        }, then);
    }

    void answerMessageBoxes()
    {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            report(QStringLiteral("message: ") + QString(box->text()).replace(QLatin1Char('\n'), QLatin1Char(' ')));
            box->done(QMessageBox::Ok);
        }
    }

    QString mAdif;
    QTimer mTick;
    QElapsedTimer mSince;
    QElapsedTimer mAsked;
    QString mLastAnswer;
    Step mStep = Step::MainWindow;
    bool mAsking = false;
};

} // namespace

class WebViewsDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "driver.json")

public:
    QObject* create(const QString& key, const QString&) override
    {
        if (key.compare(QLatin1String("orvdriver"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new Driver(qEnvironmentVariable("ORVANDEL_DRIVER_ADIF"));
    }
};

#include "WebViewsDriver.moc"
