#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class LoginProcess;
class Messages;

// The login dialog: company, user name, password. It succeeds only by closing itself after a good login.
class TfrmLogin : public QDialog
{
    Q_OBJECT

public:
    TfrmLogin(LoginProcess& login, Messages& messages, QString rememberedPath, QWidget* parent = nullptr);

    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    LoginProcess& m_login;
    Messages& m_messages;
    QString m_rememberedPath;
    QLineEdit* m_edit1;
    QLineEdit* m_edit2;
    QLineEdit* m_edit3;
    QPushButton* m_button1;
};
