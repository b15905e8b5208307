#include "services/comuni/anno_anticipato.h"

#include "services/comuni/anno_tenuto.h"

namespace AnnoAnticipato {

void perLaHome()
{
    AnnoTenuto::instance().anticipa({QStringLiteral("fatture_emesse"), QStringLiteral("fatture")});
}

} // namespace AnnoAnticipato
