#pragma once
// Where mail of the program itself goes: the support address that receives
// the debug log (build option ORVANDEL_SUPPORT_EMAIL; empty: none).
#include <QString>

namespace mail {

QString SupportAddress();
// Tests only: another support address (a null string restores the build's).
void SetSupportAddressForTesting(const QString& address);

} // namespace mail
