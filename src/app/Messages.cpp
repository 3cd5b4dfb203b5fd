#include "Messages.h"

#include "AppTitle.h"
#include "widgets/ScreenFit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScreen>

#include <climits>

namespace {

// A message can carry a whole courier answer, megabytes of it; laying that out would freeze the window for
// minutes. The operator is shown its beginning and told how much was left out.
constexpr qsizetype kShownCharacters = 4000;

QString shortened(const QString& text, qsizetype kept)
{
    return text.left(kept) + QStringLiteral("\n... (mesaj scurtat: %1 caractere in total)").arg(text.size());
}

QString shown(const QString& text)
{
    if (text.size() <= kShownCharacters)
        return text;
    return shortened(text, kShownCharacters);
}

// A message box grows with its text and would push its button below a laptop's screen: the text is cut where it
// would stop fitting. The width is the one a message box wraps long texts at, less its icon.
QString fittingText(const QString& text, const QWidget* parent)
{
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return text;
    const QRect area = screen->availableGeometry();
    const QFontMetrics metrics(QApplication::font("QMessageBoxLabel"));
    const int width = qMin(area.width() / 2, 500) - 100;
    const int height = area.height() - 220;
    const auto fits = [&](const QString& candidate) {
        return metrics.boundingRect(QRect(0, 0, width, INT_MAX), Qt::TextWordWrap, candidate).height() <= height;
    };
    if (fits(text))
        return text;
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (fits(shortened(text, middle)))
            low = middle;
        else
            high = middle - 1;
    }
    return shortened(text, low);
}

} // namespace

QtMessages::QtMessages(QString title)
    : m_title(std::move(title))
{ }

void QtMessages::error(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, m_title, fittingText(shown(errorDisplayText(message)), parent),
                    QMessageBox::Ok, parent);
    fitToScreen(&box);
    box.exec();
}

void QtMessages::information(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Information, m_title, fittingText(shown(message), parent), QMessageBox::Ok, parent);
    fitToScreen(&box);
    box.exec();
}

bool QtMessages::question(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Question, m_title, shown(message), QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void RecordingMessages::error(QWidget*, const QString& message)
{
    entries.push_back({ true, shown(errorDisplayText(message)) });
}

void RecordingMessages::information(QWidget*, const QString& message)
{
    entries.push_back({ false, shown(message) });
}

bool RecordingMessages::question(QWidget*, const QString& message)
{
    questions.push_back(message);
    if (answers.empty())
        return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}
