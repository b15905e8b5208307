#pragma once

#include <QPointer>
#include <QWidget>
#include <QCoroTask>
#include <functional>

// "Riconnetti Fatture in Cloud": opens the authorisation page and says so.
namespace RiconnessioneFic {

using Servizio = std::function<QCoro::Task<>()>;
QCoro::Task<> avvia(QPointer<QWidget> contesto);
// FicService's link unless another is plugged in; empty puts that one back.
void setServizio(Servizio servizio);

} // namespace RiconnessioneFic
