// Search, the exclude filter and the header sort of the contact list.
#include "mainwindow/Window1.h"

#include "core/modLog.h"
#include "core/modSettings.h"
#include "mainwindow/ContactListGuard.h"
#include "mainwindow/ContactListQuery.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimer>

using ContactListGuard::Guarded;

void Window1::sfSearch_TextChanged()
{
    Guarded(QStringLiteral("Search"), [&] {
        mSearchText = sfSearch->text().trimmed();
        tmrSearchDebounce->stop();
        tmrSearchDebounce->setSingleShot(true);
        tmrSearchDebounce->setInterval(300);
        tmrSearchDebounce->start();
        UpdateProcessStatus();
        modLog::Write(QStringLiteral("Search conducted."));
    });
}

void Window1::tmrSearchDebounce_Action()
{
    Guarded(QStringLiteral("Search"), [&] {
        tmrSearchDebounce->stop();
        // Skipped, not queued: the text in mSearchText applies at the next reload.
        if (mInStartup || mIsLoading)
            return;
        const QString text = mSearchText.trimmed();
        if (text.compare(mLastAppliedSearch, Qt::CaseInsensitive) == 0)
            return;
        mLastAppliedSearch = text;
        const QScopedValueRollback searching(mSearchInProgress, true);
        ApplySearchFilter(text);
    });
}

void Window1::sfSearch_Pressed()
{
    Guarded(QStringLiteral("Search"), [&] {
        // Enter applies the field's text at once and leaves it in the field,
        // so the field, the filter and the list always agree; the pending
        // debounce has nothing left to do.
        tmrSearchDebounce->stop();
        const QString text = sfSearch->text().trimmed();
        mLastAppliedSearch = text;
        ApplySearchFilter(text);
        sfSearch->setFocus();
    });
}

void Window1::ApplySearchFilter(const QString& text)
{
    mSearchText = text.trimmed();
    ResetAndLoadFirstPage();
}

void Window1::chkExclude_ValueChanged()
{
    Guarded(QStringLiteral("Exclude filter"), [&] {
        if (mIgnoreExcludeChange)
            return;
        modSettings::Exclude = chkExclude->isChecked();
        modSettings::SaveSettings();
        ResetAndLoadFirstPage();
        UpdateProcessStatus();
    });
}

bool Window1::lbContacts_HeaderPressed(int column)
{
    Guarded(QStringLiteral("Sort"), [&] {
        if (mInStartup || column < 0 || column >= mColumnMap.size())
            return;
        if (column == mSortCol) {
            mSortAsc = !mSortAsc;
        } else {
            mSortCol = column;
            mSortAsc = true;
        }
        modSettings::SortColumn = mSortCol;
        modSettings::SortAsc = mSortAsc;
        modSettings::SaveSettings();
        mSortExpr = ContactListQuery::SortExpression(mColumnMap[column], mSortAsc);
        ResetAndLoadFirstPage();
    });
    // The list never reorders its rows itself.
    return true;
}
