/*
 * A modal login dialog whose widgets are built at the first show. Each show that is not
 * spontaneous refills the company and user name from the remembered-login file when it exists, and
 * puts the focus on the password. The login button saves the company and user name, then runs the
 * login. Only when both return without throwing is the password cleared and the dialog accepted.
 */
#include "TfrmLogin.h"

#include "LoginProcess.h"
#include "RememberedLogin.h"
#include "app/Messages.h"
#include "widgets/ScreenFit.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The password is masked with "*" whatever mask character the platform style prefers.
class AsteriskMaskStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // The mask character is returned as its character code, which is how this style hint
        // reports it.
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QLineEdit* makeEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // 200 is also the length RememberedLogin keeps for each name.
    edit->setMaxLength(200);
    return edit;
}

} // namespace

TfrmLogin::TfrmLogin(LoginProcess& login, Messages& messages, QString rememberedPath, QWidget* parent)
    : BuiltAtFirstShow(parent)
    , m_login(login)
    , m_messages(messages)
    , m_rememberedPath(std::move(rememberedPath))
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("frmLogin"));
    fitToScreen(this);
    setModal(true);
}

void TfrmLogin::build()
{
    m_edit1 = makeEdit("Edit1", this);
    m_edit2 = makeEdit("Edit2", this);
    m_edit3 = makeEdit("Edit3", this);
    m_edit3->setEchoMode(QLineEdit::Password);
    // QWidget::setStyle does not take ownership, so the style is parented to the edit and is
    // deleted with it.
    auto* maskStyle = new AsteriskMaskStyle;
    maskStyle->setParent(m_edit3);
    m_edit3->setStyle(maskStyle);
    // The password is not held to the 200 characters of the two name edits; 32767 is QLineEdit's
    // own default maximum.
    m_edit3->setMaxLength(32767);
    m_button1 = new QPushButton(QStringLiteral("Login"), this);
    m_button1->setObjectName(QStringLiteral("Button1"));
    m_button1->setDefault(true);
    m_button1->setAutoDefault(true);

    auto* layout = new QVBoxLayout(this);
    for (auto [caption, edit] :
         { std::pair { "Company", m_edit1 }, { "UserName", m_edit2 }, { "Password", m_edit3 } }) {
        auto* label = new QLabel(QString::fromLatin1(caption), this);
        label->setBuddy(edit);
        layout->addWidget(label);
        layout->addWidget(edit);
    }
    layout->addSpacing(8);
    layout->addWidget(m_button1);
    setMinimumWidth(320);

    // The password has the focus when the dialog opens.
    setTabOrder(m_edit3, m_button1);
    // Tab goes from the password to the button, then to company and user name.
    setTabOrder(m_button1, m_edit1);
    setTabOrder(m_edit1, m_edit2);

    connect(m_button1, &QPushButton::clicked, this, &TfrmLogin::Button1Click);
}

void TfrmLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Restoring a minimized dialog is not a new show.
    if (event->spontaneous())
        return;
    FormShow();
    // Tab order only decides where Tab goes next, so the focus is put on the password explicitly
    // after each show.
    m_edit3->setFocus();
}

void TfrmLogin::FormShow()
{
    runGuarded(m_messages, this, [this] {
        // Without a file the edits keep what they show; a file replaces it, even with empty or no names.
        if (!QFileInfo::exists(m_rememberedPath))
            return;
        const RememberedLogin remembered = RememberedLogin::load(m_rememberedPath);
        m_edit1->setText(remembered.company);
        m_edit2->setText(remembered.username);
    });
}

void TfrmLogin::Button1Click()
{
    // The method is public and can run before any show, so the widgets are built first.
    ensureBuilt();
    runGuarded(m_messages, this, [this] {
        // The names are saved before the login is tried, so they are remembered even when the
        // login fails. A save that throws means the login is not attempted.
        RememberedLogin { m_edit1->text(), m_edit2->text() }.save(m_rememberedPath);
        m_login.login(m_edit1->text(), m_edit2->text(), m_edit3->text());
        m_edit3->clear();
        accept();
    });
}
