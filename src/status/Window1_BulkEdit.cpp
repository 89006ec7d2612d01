// Opening the bulk editor on the selected contacts.
#include "mainwindow/Window1.h"

#include "core/Ui.h"
#include "status/wndEditSelectedQSOs.h"

void Window1::ShowEditSelectedQSOs(const QList<qint64>& keys)
{
    wndEditSelectedQSOs editor(this);
    editor.SelectedPKs = keys;
    CenterOverMainWindow(&editor);
    ui::seam().exec(editor);
}
