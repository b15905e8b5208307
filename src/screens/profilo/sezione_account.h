#pragma once

#include <QCoroTask>
#include <QWidget>

// The account actions at the foot of the profile: the tutorial again, a new
// password, signing out and deleting the account.
class SezioneAccount : public QWidget
{
    Q_OBJECT
public:
    explicit SezioneAccount(QWidget* parent = nullptr);

    QCoro::Task<> cambiaPassword();
    QCoro::Task<> eliminaAccount();
};
