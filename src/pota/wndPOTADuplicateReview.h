#pragma once
// "POTA Possible Duplicate Review": the possible-duplicate report in a
// monospaced face; Locate Record opens the contact whose record number is
// selected on a detail line. One at a time.
#include "pota/DuplicateReport.h"

#include <QPointer>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

class wndPOTADuplicateReview : public QWidget {
    Q_OBJECT
public:
    // The open window, created (not shown) when none is open.
    static wndPOTADuplicateReview& instance();
    static wndPOTADuplicateReview* existing();
    // For the record editor's closing: refreshes an open, visible review
    // window; never creates one.
    static void RefreshIfOpen();

    QPlainTextEdit* txtReport = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnLocateRecord = nullptr;

    // Rebuilds the report; on an error the old text stays.
    void RefreshReport();
    void btnLocateRecord_Pressed();

    // The record number the current selection names, or 0 (after the
    // message) when it names none of the report's detail lines.
    qint64 SelectedRecordNumber();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    explicit wndPOTADuplicateReview(QWidget* parent);
    static inline QPointer<wndPOTADuplicateReview> sInstance;
    // The detail lines of the report shown.
    pota::DetailLines mDetailLines;
};
