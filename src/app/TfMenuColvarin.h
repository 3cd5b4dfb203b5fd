#pragma once

#include <QWidget>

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

    // What the login button uses; given once, before the menu is shown. Not at construction: the login dialog opens
    // over the menu, so the menu is made first.
    void wire(TdmCon& dmCon, TdmColvarin& dmColvarin, TfrmLogin& frmLogin);

    void ButtonLoginClick();
    void ButtonFiseServiceClick();

Q_SIGNALS:
    void closed();
    // "Documente": the document window is shown by its owner.
    void documentsRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TdmCon* m_dmCon = nullptr;
    TdmColvarin* m_dmColvarin = nullptr;
    TfrmLogin* m_frmLogin = nullptr;
    Messages& m_messages;
    QWidget* m_panelLogin;
    QWidget* m_panelMenu;
    QLabel* m_labelDataBase;
    QLabel* m_labelUser;
};
