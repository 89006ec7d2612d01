// The record editor's fields one by one: each loads from and is stored in
// its own column, marks the form unsaved when changed, and keeps or
// upper-cases what is typed.
#include "EditorFixture.h"
#include "ParkList.h"
#include "TestMain.h"

#include <QHash>

using namespace editortest;

namespace {

// The 19 stored fields: the control and the column it shows.
QList<QPair<QString, QString>> FieldColumns()
{
    // Tests find a control by its object name, so the first string must match it exactly. The
    // second is joined into SQL text and is also a key of the stored row, so it must be spelt as
    // the schema spells it. The order matters too: the mode stands before both reports.
    return {{"txtCallsign", "Callsign"},
            {"txtContactDate", "ContactDate"},
            {"txtContactTime", "ContactTime"},
            {"cbBand", "Band"},
            {"cbMode", "Mode"},
            {"cmbQSOFlags", "QSOFlags"},
            {"txtRSTSent", "RST_Sent"},
            {"txtFrequency", "fldFrequency"},
            {"txtPower", "fldPower"},
            {"txtRSTRcvd", "RST_Rcvd"},
            {"txtYourPark", "My_Sig_Info"},
            {"txtTheirPark", "Sig_Info"},
            {"txtYourGrid", "YOUR_GRID"},
            {"txtTheirGrid", "THEIR_GRID"},
            {"txtComments", "Comment"},
            {"txtLastCardSentFile", "LastCardSentFile"},
            {"txtLastCardSentTimestamp", "LastCardSentTimestamp"},
            {"txtMyCall", "My_Call"},
            {"txtSATName", "SAT_NAME"}};
}

// A value no other column holds (the status code 4 is "VIDIDUR" in the list).
QString DistinctValue(const QString& column)
{
    // Keyed by column name: a column added to FieldColumns() needs an entry here, or the lookup
    // gives an empty string. Calls, parks and grids are already in upper case, so typing them
    // leaves them unchanged.
    static const QHash<QString, QString> values = {
        {"Callsign", "K7CALL"},          {"ContactDate", "2023-04-05"},
        {"ContactTime", "06:07"},        {"Band", "17M"},
        {"Mode", "RTTY"},                {"QSOFlags", "4"},
        {"RST_Sent", "571"},             {"fldFrequency", "18.100"},
        {"fldPower", "55"},              {"RST_Rcvd", "572"},
        {"My_Sig_Info", "K-0011"},       {"Sig_Info", "K-0022"},
        {"YOUR_GRID", "FN11"},           {"THEIR_GRID", "FN22"},
        {"Comment", "tnx for the qso"},  {"LastCardSentFile", "card-file.jpg"},
        {"LastCardSentTimestamp", "2023-04-06 10:11:12"},
        {"My_Call", "W9OWN"},            {"SAT_NAME", "AO-91"}};
    return values.value(column);
}

// Writes straight to the table instead of through the editor, so the load tests do not depend on
// saving. Call it before the editor opens, since an open form has already loaded the old values.
void StoreDistinctValues(qint64 key)
{
    for (const auto& field : FieldColumns()) {
        SQLite::Statement s(*App().db(), ("UPDATE Contacts SET " + field.second + " = ? WHERE PriKey = ?").toStdString());
        s.bind(1, DistinctValue(field.second).toStdString());
        s.bind(2, static_cast<int64_t>(key));
        s.exec();
    }
}

// Reads what the user would see in any of the three kinds of control. A combo box gives its shown
// text and not the item's data, so the status code 4 comes back as VIDIDUR.
QString FieldText(wndADIFDBEditor* ed, const QString& control)
{
    QWidget* w = ed->findChild<QWidget*>(control);
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->text();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    if (auto* area = qobject_cast<QPlainTextEdit*>(w))
        return area->toPlainText();
    return QStringLiteral("<no control %1>").arg(control);
}

} // namespace

// Every case builds its own database, then the main window, then the editor, in that order,
// because the window loads the contacts and the editor is opened over it.
class TestEditorFields : public QObject {
    Q_OBJECT

    testsupport::RecordingSeam* seam = nullptr;
    wndADIFDBEditor* ed = nullptr;

private Q_SLOTS:
    // Once is enough, as no case here moves the rig endpoint afterwards; without it, the new-entry
    // case could pick up values from a rig program running on the machine.
    void initTestCase() { PointRigAtNothing(); }
    void init() { BeginCase(seam); }
    // Qt Test runs this even after a failed check has left the case early, so the deletion belongs
    // here and not at the end of each case.
    void cleanup() { EndCase(ed, seam); }

    // The mark follows a comparison with the loaded values, not the mere fact of an edit. So a
    // step changes a field, checks the mark and puts the field back, and the next one starts from
    // an unchanged form.
    void dirtyTracking()
    {
        OpenDbWithKeys({1});
        OpenMain();
        ed = OpenEditor(1);
        const QString date = ed->txtContactDate->text();
        ed->txtContactDate->setText(date + "1");
        QVERIFY(ed->mIsDirty);
        ed->txtContactDate->setText(date);
        QVERIFY(!ed->mIsDirty);
        ed->txtContactDate->setText(date + " ");
        QVERIFY(ed->mIsDirty); // a key field's blanks are its stored form
        ed->txtContactDate->setText(date);
        const QString frequency = ed->txtFrequency->text();
        ed->txtFrequency->setText(frequency + " ");
        QVERIFY(!ed->mIsDirty); // blanks at the ends of a value the save trims
        ed->txtFrequency->setText(frequency);
        ed->txtComments->setPlainText(QStringLiteral(" "));
        QVERIFY(ed->mIsDirty); // the comments count as typed
        ed->txtComments->clear();
        QVERIFY(!ed->mIsDirty);
        ed->txtRSTSent->setText(QStringLiteral("57"));
        QVERIFY(ed->mIsDirty);
        ed->txtRSTSent->clear();
        // The stored 1L shows as row 2, so row 3 is another status. Setting the flags 1L again
        // returns to the loaded one; the L is an upload letter and does not affect the row.
        ed->cmbQSOFlags->setCurrentIndex(3);
        QVERIFY(ed->mIsDirty);
        ed->SetQSOFlagCombo(QStringLiteral("1L"));
        QVERIFY(!ed->mIsDirty);
        ed->txtLastCardSentFile->setText(QStringLiteral("Card.JPG"));
        ed->txtLastCardSentFile->setText(QStringLiteral("card.jpg"));
        QVERIFY(ed->mIsDirty);
    }

    void upperCaseTyping()
    {
        OpenDbWithKeys({1});
        OpenMain();
        ed = OpenEditor(1);
        ed->txtCallsign->clear();
        QTest::keyClicks(ed->txtCallsign, QStringLiteral("k1abc/p"));
        QCOMPARE(ed->txtCallsign->text(), QString("K1ABC/P"));
        ed->txtTheirGrid->setText(QStringLiteral("xx99"));
        // With everything selected, the one typed letter replaces the lower-case text, so the
        // result is F alone and not XX99F.
        ed->txtTheirGrid->selectAll();
        QTest::keyClicks(ed->txtTheirGrid, QStringLiteral("f"));
        QCOMPARE(ed->txtTheirGrid->text(), QString("F"));
        QTest::keyClicks(ed->txtComments, QStringLiteral("tnx"));
        QCOMPARE(ed->txtComments->toPlainText(), QString("tnx"));
    }

    // Each of the 19 stored fields loads from its own column: a contact whose
    // columns all differ shows each value in its own control.
    void everyFieldLoadsFromItsColumn_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("shown");
        for (const auto& [control, column] : FieldColumns())
            QTest::newRow(qPrintable(control)) << control << QString(DistinctValue(column));
    }
    void everyFieldLoadsFromItsColumn()
    {
        QFETCH(QString, control);
        QFETCH(QString, shown);
        OpenDbWithKeys({1});
        StoreDistinctValues(1);
        OpenMain();
        ed = OpenEditor(1);
        QCOMPARE(FieldText(ed, control), control == "cmbQSOFlags" ? QString("VIDIDUR") : shown);
        // Filling the controls while loading must not count as an edit.
        QVERIFY(!ed->mIsDirty);
    }

    // Each of the 19 fields is stored in its own column, for a new entry and
    // an edited contact alike: a distinct value typed into every field comes
    // back column by column, and the columns without a field keep theirs.
    void everyFieldIsStoredInItsColumn_data()
    {
        QTest::addColumn<qint64>("key"); // 0: a new entry
        QTest::newRow("new entry") << qint64(0);
        QTest::newRow("edited contact") << qint64(1);
    }
    void everyFieldIsStoredInItsColumn()
    {
        QFETCH(qint64, key);
        OpenDbWithKeys({1});
        // These three columns have no control in the editor. Giving them values lets the
        // comparison at the end notice a save that blanks them.
        App().db()->exec("UPDATE Contacts SET QSL_Sent='Y', QSL_Rcvd='N', POTA_Logged='Y' WHERE PriKey=1");
        OpenMain();
        ed = OpenEditor(key);
        // The edited contact starts from its whole stored row, the new entry from a row of NULLs,
        // because no contact has key -1. The loop overwrites just the columns with a field, so the
        // rest must come out of the save as they are here.
        QMap<QString, QString> expected = key > 0 ? StoredRow(key) : StoredRow(-1);
        for (const auto& [control, column] : FieldColumns()) {
            QWidget* field = ed->findChild<QWidget*>(control);
            QVERIFY2(field, qPrintable(control));
            const QString value = DistinctValue(column);
            if (auto* combo = qobject_cast<QComboBox*>(field); combo && control == "cmbQSOFlags") {
                combo->setCurrentIndex(combo->findData(value));
            } else if (combo) {
                combo->setEditText(value);
            } else {
                // The field may hold loaded or prefilled text, so it is emptied before typing. The
                // reports come after the mode in the list, so a report filled in by the mode
                // change is replaced here too.
                if (auto* line = qobject_cast<QLineEdit*>(field))
                    line->clear();
                else
                    qobject_cast<QPlainTextEdit*>(field)->clear();
                QTest::keyClicks(field, value);
            }
            QCOMPARE(FieldText(ed, control), control == "cmbQSOFlags" ? QString("VIDIDUR") : value);
            expected[column] = value;
        }
        QVERIFY(ed->SaveCurrent());
        const qint64 stored = key > 0 ? key : 2;
        QCOMPARE(ed->mCurrentPK, stored);
        expected["PriKey"] = QString::number(stored);
        // The edited contact had 1L: the 1 gives way to 4 and the L stays, making 4L. The new
        // entry had no flags, which leaves 4.
        expected["QSOFlags"] = key > 0 ? "4L" : "4"; // an edit keeps the upload letters
        const QMap<QString, QString> row = StoredRow(stored);
        // Compared first because operator[] on the expected map would quietly add an empty value
        // for a missing column.
        QCOMPARE(row.keys(), expected.keys());
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            QVERIFY2(it.value() == expected[it.key()],
                     qPrintable(it.key() + ": " + it.value() + ", expected " + expected[it.key()]));
    }

    // A change typed into any one field alone marks the form unsaved; taking
    // it back clears the mark.
    void everyFieldChangeMarksUnsaved_data()
    {
        QTest::addColumn<QString>("control");
        for (const auto& field : FieldColumns())
            QTest::newRow(qPrintable(field.first)) << field.first;
    }
    void everyFieldChangeMarksUnsaved()
    {
        QFETCH(QString, control);
        OpenDbWithKeys({1});
        StoreDistinctValues(1);
        OpenMain();
        ed = OpenEditor(1);
        QVERIFY(!ed->mIsDirty);
        QWidget* field = ed->findChild<QWidget*>(control);
        QVERIFY(field);
        // The stored status 4 is row 5. Row 1 is a different status, and going back to row 5
        // restores the loaded one.
        if (auto* status = qobject_cast<QComboBox*>(field); status && control == "cmbQSOFlags") {
            status->setCurrentIndex(1);
            QVERIFY(ed->mIsDirty);
            status->setCurrentIndex(5);
        } else {
            // An editable combo box takes its text through an inner line edit, so the keys go
            // there.
            QWidget* typed = qobject_cast<QComboBox*>(field) ? qobject_cast<QComboBox*>(field)->lineEdit() : field;
            // A digit reads the same whether or not the field upper-cases. The Backspace below
            // deletes the character just before the cursor, which is the 7 wherever the cursor
            // stood.
            QTest::keyClicks(typed, QStringLiteral("7"));
            QVERIFY2(FieldText(ed, control).contains('7'), qPrintable(FieldText(ed, control)));
            QVERIFY(ed->mIsDirty);
            QCOMPARE(ed->lblTitle->text(), QString("\u25CF Contact Data"));
            QTest::keyClick(typed, Qt::Key_Backspace);
        }
        QVERIFY(!ed->mIsDirty);
        QCOMPARE(ed->lblTitle->text(), QString("Contact Data"));
    }

    // Letters typed into the call-sign, park, grid and own-call fields appear
    // in upper case, the ends of the alphabet included; other fields keep
    // what is typed.
    void upperCaseTypingPerField_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("shown");
        // The text typed is az9mZA/, with both ends of the alphabet in each case plus a digit and
        // a slash, which have no upper case and must pass through: AZ9MZA/.
        for (const char* upper : {"txtCallsign", "txtYourPark", "txtTheirPark", "txtYourGrid", "txtTheirGrid",
                                  "txtMyCall"})
            QTest::newRow(upper) << upper << "AZ9MZA/";
        for (const char* kept : {"txtSATName", "txtComments", "txtRSTSent", "txtLastCardSentFile"})
            QTest::newRow(kept) << kept << "az9mZA/";
    }
    void upperCaseTypingPerField()
    {
        QFETCH(QString, control);
        QFETCH(QString, shown);
        OpenDbWithKeys({1});
        OpenMain();
        ed = OpenEditor(1);
        QWidget* field = ed->findChild<QWidget*>(control);
        QVERIFY(field);
        if (auto* line = qobject_cast<QLineEdit*>(field))
            line->clear();
        else
            qobject_cast<QPlainTextEdit*>(field)->clear();
        QTest::keyClicks(field, QStringLiteral("az9mZA/"));
        QCOMPARE(FieldText(ed, control), shown);
        QVERIFY(ed->mIsDirty);
    }
};

ORV_TEST_MAIN(TestEditorFields)
#include "test_editor_fields.moc"
