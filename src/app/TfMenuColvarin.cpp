/*
 * Builds the main window as two stacked panels: a login strip with the version label, and a menu
 * panel that stays hidden until a login is accepted. wire must be called before the login button
 * is pressed, because ButtonLoginClick dereferences the pointers it sets. An accepted login swaps
 * the panels, fills the database and user labels, and then loads the courier configuration. The
 * documents button and closing the window only emit signals, and the owner acts on them.
 */
#include "TfMenuColvarin.h"

#include "Messages.h"
#include "TdmColvarin.h"
#include "db/TdmCon.h"
#include "login/TfrmLogin.h"
#include "widgets/ScreenFit.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

const QString TfMenuColvarin::versionText = QStringLiteral("wColvarin v. 2025.09.01");

namespace {

// Both panels show the version in this style, and so do the menu's two labels. A fresh label is
// made each time because a widget can have only one parent.
QLabel* boldNavyLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    label->setPalette(palette);
    return label;
}

} // namespace

TfMenuColvarin::TfMenuColvarin(Messages& messages, QWidget* parent)
    : QWidget(parent)
    , m_messages(messages)
{
    setObjectName(QStringLiteral("fMenuColvarin"));
    setWindowTitle(QStringLiteral("fMenuColvarin"));
    resize(460, 220);
    fitToScreen(this);

    m_panelLogin = new QWidget(this);
    m_panelLogin->setObjectName(QStringLiteral("PanelLogin"));
    auto* loginButton = new QPushButton(QStringLiteral("Login"), m_panelLogin);
    loginButton->setObjectName(QStringLiteral("ButtonLogin"));
    auto* loginLayout = new QHBoxLayout(m_panelLogin);
    loginLayout->addWidget(loginButton);
    loginLayout->addStretch();
    loginLayout->addWidget(boldNavyLabel(versionText, m_panelLogin), 0, Qt::AlignTop | Qt::AlignRight);

    m_panelMenu = new QWidget(this);
    m_panelMenu->setObjectName(QStringLiteral("PanelMenu"));
    m_labelDataBase = boldNavyLabel({}, m_panelMenu);
    m_labelDataBase->setObjectName(QStringLiteral("LabelDataBase"));
    m_labelDataBase->setWordWrap(true);
    m_labelUser = boldNavyLabel({}, m_panelMenu);
    m_labelUser->setObjectName(QStringLiteral("LabelUser"));
    auto* rule = new QFrame(m_panelMenu);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: silver;"));
    auto* documentsButton = new QPushButton(QStringLiteral("Documente"), m_panelMenu);
    documentsButton->setObjectName(QStringLiteral("ButtonFiseService"));
    documentsButton->setMinimumHeight(40);

    auto* labels = new QVBoxLayout;
    labels->addWidget(m_labelDataBase);
    labels->addWidget(m_labelUser);
    auto* top = new QHBoxLayout;
    top->addLayout(labels, 1);
    top->addWidget(boldNavyLabel(versionText, m_panelMenu), 0, Qt::AlignTop | Qt::AlignRight);
    auto* menuLayout = new QVBoxLayout(m_panelMenu);
    menuLayout->addLayout(top);
    menuLayout->addWidget(rule);
    menuLayout->addWidget(documentsButton);
    menuLayout->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panelLogin);
    // Stretch factor 1 lets the menu panel take the spare height once it is shown; until then the
    // trailing stretch takes it, since a hidden widget takes no space.
    layout->addWidget(m_panelMenu, 1);
    layout->addStretch();
    // The window starts with only the login strip; ButtonLoginClick is the only place that shows
    // the menu.
    m_panelMenu->hide();

    connect(loginButton, &QPushButton::clicked, this, &TfMenuColvarin::ButtonLoginClick);
    connect(documentsButton, &QPushButton::clicked, this, &TfMenuColvarin::ButtonFiseServiceClick);
}

void TfMenuColvarin::wire(TdmCon& dmCon, TdmColvarin& dmColvarin, TfrmLogin& frmLogin)
{
    m_dmCon = &dmCon;
    m_dmColvarin = &dmColvarin;
    m_frmLogin = &frmLogin;
}

void TfMenuColvarin::ButtonLoginClick()
{
    // A rejected or cancelled dialog leaves the login strip in place, so the operator can try
    // again.
    if (m_frmLogin->exec() != QDialog::Accepted)
        return;
    m_panelLogin->hide();
    m_panelMenu->show();
    m_labelDataBase->setText(m_dmCon->glDataBase);
    m_labelUser->setText(QStringLiteral("User ") + m_dmCon->glUser);
    // The configuration is read after the panels swap, and runGuarded is given the messages and
    // this window. A failure here therefore does not undo the menu view; fields set before the
    // failure keep their values.
    runGuarded(m_messages, this, [this] { m_dmColvarin->loadConfiguration(); });
}

void TfMenuColvarin::ButtonFiseServiceClick()
{
    Q_EMIT documentsRequested();
}

void TfMenuColvarin::closeEvent(QCloseEvent* event)
{
    // The base handler runs first, and only then is closed emitted; main connects that signal to
    // quit, which ends the program.
    QWidget::closeEvent(event);
    Q_EMIT closed();
}
