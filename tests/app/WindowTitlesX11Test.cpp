#include "app/AppTitle.h"
#include "app/ColvarinApplication.h"
#include "app/Messages.h"
#include "documents/FileOpener.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QString kTitle = QStringLiteral("wcolvarin");

// One property of an X window as xprop prints it ("_NET_WM_NAME = \"x\"" gives x); empty when it is not set.
QString xProperty(WId window, const char* property)
{
    QProcess xprop;
    xprop.start(
        QStringLiteral("xprop"),
        { QStringLiteral("-id"), QString::number(window), QStringLiteral("-notype"), QString::fromLatin1(property) });
    if (!xprop.waitForFinished(10000))
        return QStringLiteral("(xprop did not answer)");
    const QString line = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const qsizetype equals = line.indexOf(QStringLiteral(" = "));
    if (equals < 0)
        return {};
    QString value = line.mid(equals + 3);
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

// The window title that a window manager shows: the window's _NET_WM_NAME.
QString shownTitle(WId window)
{
    return xProperty(window, "_NET_WM_NAME");
}

} // namespace

// What the X server holds as each window's title; run under Xvfb with the xcb platform.
class WindowTitlesX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void programShowsTheMenuUnderItsCaptionAlone();
    void formsCarryTheirCaptionsAlone();
    void errorBoxCarriesTheApplicationTitle();
};

void WindowTitlesX11Test::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server and QT_QPA_PLATFORM=xcb");
    setApplicationTitle(kTitle);
}

void WindowTitlesX11Test::programShowsTheMenuUnderItsCaptionAlone()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(home.path());
    program.start(QStringLiteral(WCOLVARIN_EXE), {});
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));

    // The program's main menu: the window of its process whose name begins with the menu's caption.
    const QString pid = QString::number(program.processId());
    const QRegularExpression windowLine(QStringLiteral("^\\s*(\\d+) \"([^\"]*)\""));
    WId menu = 0;
    const auto findMenu = [&] {
        QProcess xwininfo;
        xwininfo.start(QStringLiteral("xwininfo"),
                       { QStringLiteral("-root"), QStringLiteral("-tree"), QStringLiteral("-int") });
        xwininfo.waitForFinished(10000);
        for (const QString& line : QString::fromUtf8(xwininfo.readAllStandardOutput()).split(u'\n')) {
            const QRegularExpressionMatch match = windowLine.match(line);
            const WId id = match.hasMatch() ? match.captured(1).toULongLong() : 0;
            if (id != 0 && match.captured(2).startsWith(QLatin1String("fMenuColvarin"))
                && xProperty(id, "_NET_WM_PID") == pid) {
                menu = id;
                return true;
            }
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(findMenu(), 20000);
    QCOMPARE(shownTitle(menu), QStringLiteral("fMenuColvarin"));
    QCOMPARE(xProperty(menu, "WM_NAME"), QStringLiteral("fMenuColvarin"));

    program.kill();
    program.waitForFinished(10000);
}

void WindowTitlesX11Test::formsCarryTheirCaptionsAlone()
{
    QTemporaryDir dir;
    RecordingMessages messages;
    RecordingFileOpener fileOpener;
    ColvarinApplication::Services services;
    services.title = kTitle;
    services.rememberedLoginPath = dir.filePath(QStringLiteral("KorlinDravo.json"));
    services.messages = &messages;
    services.fileOpener = &fileOpener;
    ColvarinApplication colvarin(std::move(services));

    const std::pair<QWidget*, const char*> windows[] = {
        { &colvarin.menu(), "fMenuColvarin" },
        { &colvarin.loginDialog(), "frmLogin" },
        { &colvarin.pickupForm(), "fAwbFanCourierPreluareTerti" },
        { &colvarin.documentWindow(), "fRepServCauta" },
        { &colvarin.localityPicker(), "fLocalitatiFanCourier" },
        { &colvarin.jsonViewer(), "fJsonPretty" },
    };
    // Creating the native window hands the title to the server without showing the form (a show would read the
    // databases).
    for (const auto& [window, caption] : windows) {
        const WId id = window->winId();
        QTRY_COMPARE(shownTitle(id), QString::fromLatin1(caption));
    }
    // The menu is also shown for real, as at start.
    colvarin.menu().show();
    QVERIFY(QTest::qWaitForWindowExposed(&colvarin.menu()));
    QTRY_COMPARE(shownTitle(colvarin.menu().winId()), QStringLiteral("fMenuColvarin"));
    QVERIFY(messages.entries.empty());
}

void WindowTitlesX11Test::errorBoxCarriesTheApplicationTitle()
{
    QtMessages messages(kTitle);
    QString seen;
    QTimer::singleShot(0, this, [&] {
        QWidget* box = nullptr;
        if (!QTest::qWaitFor([&] { return (box = QApplication::activeModalWidget()) != nullptr; }, 10000))
            return;
        [[maybe_unused]] const bool same =
            QTest::qWaitFor([&] { return (seen = shownTitle(box->winId())) == kTitle; }, 10000);
        // Closed whatever was seen, so a wrong title fails the test instead of leaving it waiting.
        box->close();
    });
    messages.error(nullptr, QStringLiteral("Companie inexistenta"));
    QCOMPARE(seen, kTitle);
}

QTEST_MAIN(WindowTitlesX11Test)
#include "WindowTitlesX11Test.moc"
