/*
 * Supplies the build's support address unless a test has set another.
 */
#include "mail/MailConfig.h"

#ifndef ORVANDEL_SUPPORT_EMAIL
#define ORVANDEL_SUPPORT_EMAIL ""
#endif

namespace mail {

namespace {
QString gTestAddress;
}

QString SupportAddress()
{
    // Null decides, so an empty test address still counts.
    return gTestAddress.isNull() ? QStringLiteral(ORVANDEL_SUPPORT_EMAIL) : gTestAddress;
}

void SetSupportAddressForTesting(const QString& address) { gTestAddress = address; }

} // namespace mail
