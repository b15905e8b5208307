#include "screens/dashboard/carte_altrui.h"

#include <QWidget>

namespace CarteAltrui {

QWidget* assistente(const ValueMap&)
{
    return nullptr;
}

QWidget* campanellaNotifiche()
{
    return nullptr;
}

QWidget* doveMettere()
{
    return nullptr;
}

QWidget* contiIncassi()
{
    return nullptr;
}

} // namespace CarteAltrui
