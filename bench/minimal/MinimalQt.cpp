// The limit of the startup measurement: Qt's own "hello world", the least a Qt Widgets program does to show a
// window with text in it. Built a second time linked with the program's C libraries, to tell what loading them
// costs.

#include <QApplication>
#include <QPushButton>

#ifdef WCOLVARIN_BENCH_WITH_LIBRARIES
#include <curl/curl.h>
#include <libpq-fe.h>
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#endif

int main(int argc, char* argv[])
{
#ifdef WCOLVARIN_BENCH_WITH_LIBRARIES
    // Never true: the calls only make the libraries needed.
    if (argc > 1000) {
        uint32_t unicode = 0;
        return PQlibVersion() + int(curl_version_info(CURLVERSION_NOW)->age)
            + pcre2_config(PCRE2_CONFIG_UNICODE, &unicode);
    }
#endif
    QApplication app(argc, argv);
    QPushButton hello(QStringLiteral("Hello world!"));
    hello.setWindowTitle(QStringLiteral("hello"));
    hello.resize(200, 60);
    hello.show();
    return app.exec();
}
