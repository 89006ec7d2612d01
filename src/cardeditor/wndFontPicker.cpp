/*
 * Lets the user edit one font choice and hands it back in the public Selected members. The
 * constructor and Setup load those members into the controls while mLoading is set, so the change
 * handlers do not take these writes for edits. After that each handler copies its control into its
 * member and repaints the sample. OK reads name, size and style once more from the controls, but
 * the colour comes from SelectedColor alone, because the hex box may hold an unfinished value. OK,
 * Cancel and the close box set WasAccepted and then call done().
 */
#include "cardeditor/wndFontPicker.h"

#include "card/CardLayout.h"
#include "card/CardPrimitives.h"
#include "cardeditor/EditorRules.h"
#include "core/Ui.h"
#include "mainwindow/DialogPlacement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <functional>

namespace {

// The sample canvas: its paint goes to the picker.
class PreviewBox : public QWidget {
public:
    PreviewBox(QWidget* parent, std::function<void(QPainter&)> paint) : QWidget(parent), mPaint(std::move(paint))
    {
        // Without focus the sample stays out of the Tab chain set up in the constructor.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter g(this);
        mPaint(g);
    }

private:
    std::function<void(QPainter&)> mPaint;
};

QLabel* blackLabel(const QString& text, QWidget* parent, const QRect& r)
{
    auto* l = new QLabel(text, parent);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(pal);
    l->setGeometry(r);
    return l;
}

QPushButton* plainButton(const QString& text, QWidget* parent, const QRect& r)
{
    auto* b = new QPushButton(text, parent);
    // Push buttons in a QDialog are auto-default by default, so Enter in one of the boxes could
    // press one of them.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setGeometry(r);
    return b;
}

QComboBox* editableBox(QWidget* parent, const QRect& r)
{
    auto* c = new QComboBox(parent);
    c->setEditable(true);
    // Enter must not add the typed text to the list, and without a completer typed text stays as
    // typed: "1" in the size box could otherwise be completed to "10".
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr);
    c->setGeometry(r);
    return c;
}

// Sizes go through the layout reader, so the box is read by the same rules as a number in a
// layout. Callers handle results below 1 themselves.
qint64 sizeFromText(const QString& text) { return cardlayout::ReadLayoutInteger(text); }

} // namespace

wndFontPicker::wndFontPicker(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Font Picker"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(500, 360);
    lblFontName = blackLabel(QStringLiteral("Font Name:"), this, {20, 38, 100, 20});
    lblFontSize = blackLabel(QStringLiteral("Font Size:"), this, {20, 77, 100, 20});
    lblStyle = blackLabel(QStringLiteral("Style:"), this, {20, 117, 100, 20});
    lblColor = blackLabel(QStringLiteral("Color:"), this, {20, 156, 100, 20});
    cbFontName = editableBox(this, {108, 38, 310, 20});
    cbFontSize = editableBox(this, {108, 77, 123, 20});
    chkBold = new QCheckBox(QStringLiteral("Bold"), this);
    chkBold->setGeometry(108, 117, 100, 20);
    chkItalic = new QCheckBox(QStringLiteral("Italic"), this);
    chkItalic->setGeometry(200, 117, 100, 20);
    btnColor = plainButton(QStringLiteral("Color"), this, {108, 156, 80, 20});
    cnvPreview = new PreviewBox(this, [this](QPainter& g) { cnvPreview_Paint(g); });
    cnvPreview->setGeometry(90, 193, 373, 63);
    lblColorSample = blackLabel(QStringLiteral("Color Sample"), this, {90, 266, 170, 20});
    lblCoolorSample1 = blackLabel(QStringLiteral("Hex Color:"), this, {319, 266, 79, 20});
    txtHexColor = new QLineEdit(this);
    txtHexColor->setGeometry(389, 266, 74, 22);
    QPalette pal = txtHexColor->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    txtHexColor->setPalette(pal);
    btnOK = plainButton(QStringLiteral("OK"), this, {124, 313, 80, 20});
    btnCancel = plainButton(QStringLiteral("Cancel"), this, {292, 313, 80, 20});
    setTabOrder(cbFontName, cbFontSize);
    setTabOrder(cbFontSize, chkBold);
    setTabOrder(chkBold, chkItalic);
    setTabOrder(chkItalic, btnColor);
    setTabOrder(btnColor, txtHexColor);
    setTabOrder(txtHexColor, btnOK);
    setTabOrder(btnOK, btnCancel);

    // The handlers are connected before the first fill, so Event_Opening has to set mLoading
    // before it touches a control.
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOK_Pressed(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Pressed(); });
    connect(cbFontName, &QComboBox::currentTextChanged, this, [this] { cbFontName_TextChanged(); });
    connect(cbFontSize, &QComboBox::currentTextChanged, this, [this] { cbFontSize_TextChanged(); });
    connect(chkBold, &QCheckBox::toggled, this, [this] { chkBold_ValueChanged(); });
    connect(chkItalic, &QCheckBox::toggled, this, [this] { chkItalic_ValueChanged(); });
    connect(btnColor, &QPushButton::clicked, this, [this] { btnColor_Pressed(); });
    connect(txtHexColor, &QLineEdit::textChanged, this, [this] { txtHexColor_TextChanged(); });
    Event_Opening();
}

const QList<int>& wndFontPicker::SizeList()
{
    // These are only suggestions: the box is editable and ApplyFromControls accepts other sizes
    // from 1 up.
    static const QList<int> sizes = {4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32, 36, 48, 72};
    return sizes;
}

void wndFontPicker::Event_Opening()
{
    // Clearing and filling the boxes emits currentTextChanged. Unguarded, cbFontName_TextChanged
    // would replace SelectedFontName with whatever the list shows at that moment. ShowChoice ends
    // the guard.
    mLoading = true;
    PopulateFonts();
    cbFontSize->clear();
    for (int size : SizeList())
        cbFontSize->addItem(QString::number(size));
    ShowChoice();
}

void wndFontPicker::PopulateFonts()
{
    cbFontName->clear();
    QStringList families = QFontDatabase::families();
    std::sort(families.begin(), families.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    cbFontName->addItems(families);
    // setEditText can show a font that is not in the installed list, which choosing by index could
    // not.
    if (!SelectedFontName.trimmed().isEmpty())
        cbFontName->setEditText(SelectedFontName);
    else if (cbFontName->count() > 0)
        cbFontName->setCurrentIndex(0);
}

// Copies the members into the controls. It has to run with mLoading set, which both routes into
// ShowChoice see to.
void wndFontPicker::ShowValues()
{
    cbFontName->setEditText(SelectedFontName);
    cbFontSize->setEditText(QString::number(SelectedFontSize));
    chkBold->setChecked(SelectedBold);
    chkItalic->setChecked(SelectedItalic);
    txtHexColor->setText(editorrules::HexFromColor(SelectedColor));
    UpdateColorLabel();
}

void wndFontPicker::Setup(const QString& name, qint64 size, bool bold, bool italic, const QColor& color)
{
    // The constructor has already ended its own guard, so it is set again before the controls are
    // rewritten.
    mLoading = true;
    SelectedFontName = name.trimmed();
    SelectedFontSize = size;
    SelectedBold = bold;
    SelectedItalic = italic;
    SelectedColor = color;
    ShowChoice();
}

// The defaults go into the members before ShowValues, so controls and members agree: an empty name
// with size 0 shows as Arial 18. The repaint is asked for here because the guarded handlers return
// before theirs.
void wndFontPicker::ShowChoice()
{
    if (SelectedFontName.trimmed().isEmpty())
        SelectedFontName = QStringLiteral("Arial");
    if (SelectedFontSize < 1)
        SelectedFontSize = 18;
    ShowValues();
    mLoading = false;
    cnvPreview->update();
}

QString wndFontPicker::StyleText() const
{
    // Both flags are tested first, or bold italic would come back as plain "BOLD".
    if (SelectedBold && SelectedItalic)
        return QStringLiteral("BOLD+ITALIC");
    if (SelectedBold)
        return QStringLiteral("BOLD");
    if (SelectedItalic)
        return QStringLiteral("ITALIC");
    return QStringLiteral("REGULAR");
}

void wndFontPicker::UpdateColorLabel()
{
    lblColorSample->setText(QStringLiteral("R:%1 G:%2 B:%3")
                                .arg(SelectedColor.red())
                                .arg(SelectedColor.green())
                                .arg(SelectedColor.blue()));
}

void wndFontPicker::ApplyFromControls()
{
    // A blank name box gives the font the sample was drawn in.
    SelectedFontName = cbFontName->currentText().trimmed();
    if (SelectedFontName.isEmpty())
        SelectedFontName = QStringLiteral("Arial");
    // The size is read afresh, not taken from SelectedFontSize: a blank box gives 18 here even
    // though cbFontSize_TextChanged kept the last valid size.
    const qint64 size = sizeFromText(cbFontSize->currentText());
    SelectedFontSize = size < 1 ? 18 : size;
    SelectedBold = chkBold->isChecked();
    SelectedItalic = chkItalic->isChecked();
}

void wndFontPicker::btnOK_Pressed()
{
    // The members must be final before done() ends the modal loop, as the caller reads them
    // afterwards.
    ApplyFromControls();
    WasAccepted = true;
    done(QDialog::Accepted);
}

void wndFontPicker::btnCancel_Pressed()
{
    WasAccepted = false;
    // done() is called directly because this class overrides reject() to do nothing.
    done(QDialog::Rejected);
}

void wndFontPicker::closeEvent(QCloseEvent* event)
{
    // The close box cancels and only hides, so the caller can still read
    // the picker afterwards.
    WasAccepted = false;
    event->ignore();
    done(QDialog::Rejected);
}

void wndFontPicker::keyPressEvent(QKeyEvent* event)
{
    // Keys that SwallowDialogKey leaves go on to QDialog. An Escape among them ends in the empty
    // reject(), so it does not close the picker.
    if (!dialogs::SwallowDialogKey(event))
        QDialog::keyPressEvent(event);
}

void wndFontPicker::btnColor_Pressed()
{
    const QColor chosen = ui::seam().chooseColor(this, SelectedColor, QStringLiteral("Color"));
    // An invalid colour means nothing was chosen, and the current one stays.
    if (!chosen.isValid())
        return;
    // Rebuilding from red, green and blue drops any alpha, which the "#RRGGBB" text could not
    // show.
    SelectedColor = QColor(chosen.red(), chosen.green(), chosen.blue());
    // The guard keeps this setText from being parsed back as a typed colour. The label and the
    // sample are therefore updated by hand below.
    mLoading = true;
    txtHexColor->setText(editorrules::HexFromColor(SelectedColor));
    mLoading = false;
    UpdateColorLabel();
    cnvPreview->update();
}

void wndFontPicker::txtHexColor_TextChanged()
{
    if (mLoading)
        return;
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    const QString t = txtHexColor->text().trimmed();
    // ColorFromText turns unknown text white, so half-typed values must stop here. "#FF80" keeps
    // the previous colour, while "#FF8000" is taken and the label reads R:255 G:128 B:0.
    if (!hex.match(t).hasMatch())
        return;
    SelectedColor = editorrules::ColorFromText(t);
    UpdateColorLabel();
    cnvPreview->update();
}

void wndFontPicker::cbFontName_TextChanged()
{
    if (mLoading)
        return;
    SelectedFontName = cbFontName->currentText().trimmed();
    cnvPreview->update();
}

void wndFontPicker::cbFontSize_TextChanged()
{
    if (mLoading)
        return;
    const qint64 size = sizeFromText(cbFontSize->currentText());
    // While the box is blank or below 1 the member keeps its last valid size, although the sample
    // is drawn at 18.
    if (size > 0)
        SelectedFontSize = size;
    cnvPreview->update();
}

void wndFontPicker::chkBold_ValueChanged()
{
    if (mLoading)
        return;
    SelectedBold = chkBold->isChecked();
    cnvPreview->update();
}

void wndFontPicker::chkItalic_ValueChanged()
{
    if (mLoading)
        return;
    SelectedItalic = chkItalic->isChecked();
    cnvPreview->update();
}

// Draws from the controls rather than the members, except for the colour, and applies the same
// Arial and 18 fallbacks as ApplyFromControls, so the sample shows what OK would return.
void wndFontPicker::cnvPreview_Paint(QPainter& g)
{
    const double w = cnvPreview->width();
    const double h = cnvPreview->height();
    g.fillRect(QRectF(0, 0, w, h), QColor(30, 30, 30));
    g.setPen(QColor(90, 90, 90));
    // A one-pixel outline reaches one pixel beyond its rectangle, so the size is reduced by 1 to
    // keep the right and bottom edges on the canvas.
    g.drawRect(QRectF(0, 0, w - 1, h - 1));
    QString name = cbFontName->currentText().trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Arial");
    qint64 size = sizeFromText(cbFontSize->currentText());
    if (size < 1)
        size = 18;
    carddraw::EnsureFontSubstitutions();
    QFont font(name);
    // The cap applies to the sample only; OK still returns a larger size unchanged.
    font.setPointSizeF(double(std::min<qint64>(size, 2000)));
    font.setBold(chkBold->isChecked());
    font.setItalic(chkItalic->isChecked());
    g.setFont(font);
    g.setPen(SelectedColor);
    const QString sample = QStringLiteral("Sample ABC 123");
    // Measuring for the painter's own device keeps the centring right at its resolution. The y
    // value is the text baseline: with a line height of 30 on the 63 high canvas it is (63 + 30) /
    // 2 - 6 = 40.5. Text wider than the canvas gets a negative x and is cut equally on both sides.
    const QFontMetricsF fm(font, g.device());
    g.drawText(QPointF((w - fm.horizontalAdvance(sample)) / 2.0, (h + fm.height()) / 2.0 - 6), sample);
}
