#pragma once
// Shared set-up for the card tests: the build's "Starter.png", a main window
// with the four comment types, and a clean card layout.
#include "card/CardLayout.h"
#include "card/Starter.h"
#include "core/modSettings.h"
#include "mainwindow/CurrentContact.h"
#include "mainwindow/Window1.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtGlobal>

namespace cardtest {

inline QString runtimeDir() { return qEnvironmentVariable("ORVANDEL_RUNTIME_DIR"); }

// The main window ready for card work: no picture, no comment, an empty
// default comment, the comment types listed with "Default" chosen.
inline Window1& freshWindow()
{
    SetStarterFolderForTests(runtimeDir());
    Window1& w = Window1::instance();
    w.mBaseCard = QImage();
    w.mRenderedCard = QImage();
    w.mCurrentImagePath.clear();
    w.CurrentCardFileName.clear();
    w.TempComment.clear();
    w.CommentType = 0;
    w.mIgnoreCommentTypeChange = false;
    w.SAT_NAME.clear();
    w.mCurrentQRZRec.reset();
    modSettings::DefaultCardComment.clear();
    modSettings::CardImageICF.clear();
    modSettings::UserCallsign.clear();
    modSettings::TestMode = false;
    w.cbCommentType->blockSignals(true);
    w.cbCommentType->clear();
    w.cbCommentType->addItems({QStringLiteral("Default"), QStringLiteral("One Time"),
                               QStringLiteral("Temporary"), QStringLiteral("Custom")});
    w.cbCommentType->setCurrentIndex(0);
    w.cbCommentType->blockSignals(false);
    return w;
}

// Every layout value back to its start (0, empty, MAXCOMMENTLEN 80).
inline void clearLayout()
{
    for (const cardlayout::Key& k : cardlayout::Keys()) {
        if (k.integer)
            *k.integer = 0;
        else
            *k.text = QString();
    }
    GlobalVariables::MAXCOMMENTLEN = 80;
}

inline QImage solidPicture(int w, int h, const QColor& color)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    return img;
}

inline bool writeText(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace cardtest
