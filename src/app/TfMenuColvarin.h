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

    explicit TfMenuColvarin(Messages& messages, QWidget* parent = nullptr);
    // A menu alone, wired at once.
    TfMenuColvarin(TdmCon& dmCon, TdmColvarin& dmColvarin, TfrmLogin& frmLogin, Messages& messages,
                   std::function<void()> showDocuments, QWidget* parent = nullptr);

    // What the buttons use; given once, before the menu is shown.
    void wire(TdmCon& dmCon, TdmColvarin& dmColvarin, TfrmLogin& frmLogin, std::function<void()> showDocuments);

    void ButtonLoginClick();
    void ButtonFiseServiceClick();

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TdmCon* m_dmCon = nullptr;
    TdmColvarin* m_dmColvarin = nullptr;
    TfrmLogin* m_frmLogin = nullptr;
    Messages& m_messages;
    std::function<void()> m_showDocuments;
    QWidget* m_panelLogin;
    QWidget* m_panelMenu;
    QLabel* m_labelDataBase;
    QLabel* m_labelUser;
};
