#include "core/fuso_orario.h"

#include <QFileInfo>
#include <QtGlobal>

#include <ctime>

namespace FusoOrario {

void leggiUnaVolta()
{
#if defined(__GLIBC__)
    static const char* const kFile = "/etc/localtime";
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QString::fromLatin1(kFile)))
        return;
    qputenv("TZ", QByteArray(":") + kFile);
    tzset();
#endif
}

} // namespace FusoOrario
