#pragma once

#include <QString>

class QWidget;

// Opens a partner's page when it is a web address; says so in `contesto` when it cannot.
void apriLinkPartner(QWidget* contesto, const QString& link);
