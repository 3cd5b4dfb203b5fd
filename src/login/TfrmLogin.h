#pragma once

#include "widgets/BuiltAtFirstShow.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class LoginProcess;
class Messages;

// The login dialog: company, user name, password. It succeeds only by closing itself after a good login.
class TfrmLogin : public BuiltAtFirstShow<QDialog>
{
    Q_OBJECT

public:
    TfrmLogin(LoginProcess& login, Messages& messages, QString rememberedPath, QWidget* parent = nullptr);

    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    // The widgets are made at the first show: most runs open the dialog once, some never.
    void build() override;

    LoginProcess& m_login;
    Messages& m_messages;
    QString m_rememberedPath;
    QLineEdit* m_edit1 = nullptr;
    QLineEdit* m_edit2 = nullptr;
    QLineEdit* m_edit3 = nullptr;
    QPushButton* m_button1 = nullptr;
};
