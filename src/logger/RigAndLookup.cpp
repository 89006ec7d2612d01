#include "logger/RigAndLookup.h"

#include "core/modSettings.h"
#include "logger/LoggerEntry.h"
#include "lookup/modQRZ.h"
#include "stationlinks/modFLRig.h"

#include <QComboBox>
#include <QLineEdit>

namespace logger {

bool ReadRigInto(QLineEdit& frequency, QComboBox& band, QLineEdit& power)
{
    QString mhz, rigBand, mode, watts;
    if (!modFLRig::ReadRigProfile(mhz, rigBand, mode, watts))
        return false;
    if (!mhz.isEmpty())
        frequency.setText(QString::number(modSettings::NumberValue(mhz), 'f', 3));
    if (!rigBand.isEmpty()) {
        const QString wanted = UppercaseAndTrim(rigBand);
        for (int row = 0; row < band.count(); ++row) {
            if (UppercaseAndTrim(band.itemText(row)) == wanted) {
                band.setCurrentIndex(row);
                band.setEditText(band.itemText(row));
                break;
            }
        }
    }
    if (!watts.isEmpty())
        power.setText(watts);
    return true;
}

QString NameAndState(const modQRZ::QRZRecord& record)
{
    const QString name = record.UserWname.trimmed();
    const QString state = UppercaseAndTrim(record.Userstate);
    return !name.isEmpty() && !state.isEmpty() ? name + QStringLiteral(" - ") + state : name + state;
}

} // namespace logger
