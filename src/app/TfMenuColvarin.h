#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class TdmCon;
class TdmColvarin;
class TfrmLogin;
class Messages;

// The main window: a login strip until the operator has logged in, then the menu for the rest of the run.
class TfMenuColvarin : public QWidget
{
    Q_OBJECT

public:
    static const QString versionText;

    TfMenuColvarin(TdmCon& dmCon, TdmColvarin& dmColvarin, TfrmLogin& frmLogin, Messages& messages,
                   std::function<void()> showDocuments, QWidget* parent = nullptr);

    void ButtonLoginClick();
    void ButtonFiseServiceClick();

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TdmCon& m_dmCon;
    TdmColvarin& m_dmColvarin;
    TfrmLogin& m_frmLogin;
    Messages& m_messages;
    std::function<void()> m_showDocuments;
    QWidget* m_panelLogin;
    QWidget* m_panelMenu;
    QLabel* m_labelDataBase;
    QLabel* m_labelUser;
};
