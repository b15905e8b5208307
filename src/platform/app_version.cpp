/*
 * Returns the version and build strings fixed by macros at compile time.
 */
#include "platform/app_version.h"

AppVersionInfo BuiltInAppVersion::read() const
{
    return {QStringLiteral(BRIVANA_VERSION), QStringLiteral(BRIVANA_BUILD)};
}
