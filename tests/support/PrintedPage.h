#pragma once
// A print taken to paper as a test can see it: the page set-up and printer
// dialogs answered as an operator who prints to a PDF file, and that file's
// page read back as pixels by poppler's pdftoppm.
#include "Deadlines.h"

#include <QDialog>
#include <QDir>
#include <QImage>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <functional>

namespace testsupport {

// Accepts both print dialogs, printing to `pdf` on a page of `points`
// without margins (for RecordingSeam::onDialog). Any other dialog is
// rejected.
inline std::function<int(QDialog&)> PrintToPdf(const QString& pdf, const QSizeF& points)
{
    return [pdf, points](QDialog& dialog) {
        QPrinter* printer = nullptr;
        if (auto* setup = qobject_cast<QPageSetupDialog*>(&dialog))
            printer = setup->printer();
        if (auto* print = qobject_cast<QPrintDialog*>(&dialog))
            printer = print->printer();
        if (!printer)
            return int(QDialog::Rejected);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        printer->setPageSize(QPageSize(points, QPageSize::Point));
        printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        return int(QDialog::Accepted);
    };
}

inline bool CanReadPdfPages() { return !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty(); }

// The first page of `pdf` at 72 dots per inch (one pixel a point), rendered
// into `folder`; a null picture when it cannot be read.
inline QImage PdfPage(const QString& pdf, const QString& folder)
{
    const QString base = QDir(folder).filePath(QStringLiteral("page"));
    QProcess render;
    render.start(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")),
                 {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                  pdf, base});
    if (!FinishWithin(render, "pdftoppm") || render.exitCode() != 0)
        return {};
    return QImage(base + QStringLiteral(".png"));
}

// Whether two colours are alike after the page's round trip through PDF.
inline bool NearColour(const QColor& seen, const QColor& expected)
{
    return qAbs(seen.red() - expected.red()) + qAbs(seen.green() - expected.green())
               + qAbs(seen.blue() - expected.blue())
           < 60;
}

} // namespace testsupport
