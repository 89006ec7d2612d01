/*
 * Carries values from the rig and the callsign lookup to the loggers, keeping no state of its own:
 * the caller passes in its widgets, its client pointer and its last call. A client runs from
 * NewLookupClient through any number of StartLookup calls to DropLookupClient.
 */
#include "logger/RigAndLookup.h"

#include "core/modSettings.h"
#include "logger/LoggerEntry.h"
#include "lookup/QRZClient.h"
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
        // A band that matches no row leaves the box as it was.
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

QRZClient* NewLookupClient(QObject* owner)
{
    auto* client = new QRZClient(owner);
    client->Username = modSettings::QRZUser.trimmed();
    client->Password = modSettings::QRZPassword.trimmed();
    client->Agent = QStringLiteral("velmo-agent");
    return client;
}

void DropLookupClient(QRZClient*& client, QObject* owner)
{
    if (!client)
        return;
    // The connections go first, so nothing sent during Dispose reaches the owner. Without a
    // parent, the client is no longer deleted along with the owner's children.
    client->disconnect(owner);
    client->setParent(nullptr);
    client->Dispose();
    // The caller's own pointer is cleared through the reference, which makes a second call do
    // nothing.
    client = nullptr;
}

bool StartLookup(QRZClient* client, const QString& call, QString& lastCall)
{
    const QString wanted = UppercaseAndTrim(call);
    if (!client || wanted.isEmpty() || wanted == lastCall || client->IsBusy())
        return false;
    // Noted before the answer is known: a call whose lookup fails is not sent again while it stays
    // the last call.
    lastCall = wanted;
    client->LookupCallsign(wanted);
    return true;
}

QString NameAndState(const modQRZ::QRZRecord& record)
{
    const QString name = record.UserWname.trimmed();
    const QString state = UppercaseAndTrim(record.Userstate);
    return !name.isEmpty() && !state.isEmpty() ? name + QStringLiteral(" - ") + state : name + state;
}

} // namespace logger
