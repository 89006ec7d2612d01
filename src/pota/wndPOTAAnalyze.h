#pragma once
// "POTA Analyze": the activation analysis report with the ways on to the
// duplicate review and the export of one activation. One at a time; while it
// is open the main window does not close.
#include <QPointer>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

class wndPOTAAnalyze : public QWidget {
    Q_OBJECT
public:
    // The open window, created (not shown) when none is open.
    static wndPOTAAnalyze& instance();
    static wndPOTAAnalyze* existing();

    QString AnalysisText;
    QPlainTextEdit* txtAnalysis = nullptr;
    QPushButton* btnReviewDuplicates = nullptr;
    QPushButton* btnExportActivation = nullptr;
    QPushButton* btnClose = nullptr;

    // Rebuilds the report and shows it; on an error the old text stays.
    void RefreshAnalysis();
    void LoadAnalysis(const QString& text, bool, bool);

    void btnReviewDuplicates_Pressed();
    void btnExportActivation_Pressed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    explicit wndPOTAAnalyze(QWidget* parent);
    static inline QPointer<wndPOTAAnalyze> sInstance;
};
