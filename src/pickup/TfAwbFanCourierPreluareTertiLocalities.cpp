/*
 * Checks the sender's and the recipient's locality and county in the AWB record against the
 * courier's locality list, and shows the result in a label under each address panel.
 * buildLocalityLine ties each of the two LocalitySide entries to its record members and its label.
 * checkLocality runs at the show, when a locality editor is left, after a suggestion is picked and
 * before sending, and it skips a pair it has already checked. A correction is written back into
 * the record and its editors, and a pair missing from the list gets clickable suggestions. The
 * window then grows, so that a new line does not force the panels to scroll.
 */
#include "FanLocalities.h"
#include "TfAwbFanCourierPreluareTerti.h"

#include "app/Messages.h"
#include "widgets/ScreenFit.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>

QLabel* TfAwbFanCourierPreluareTerti::buildLocalityLine(bool sender)
{
    // Index 0 is the sender and 1 the recipient; showLocalityLine and the editingFinished handler
    // find the same slot by comparing localitate with &Awb::localitateExp.
    LocalitySide& side = m_localitySides[sender ? 0 : 1];
    side.localitate = sender ? &Awb::localitateExp : &Awb::localitateDest;
    side.judet = sender ? &Awb::judetExp : &Awb::judetDest;
    side.line = new QLabel;
    side.line->setObjectName(sender ? QStringLiteral("verificareLocalitateExp")
                                    : QStringLiteral("verificareLocalitateDest"));
    side.line->setWordWrap(true);
    // As wide as the panel above it, however long the typed names are.
    QSizePolicy policy = side.line->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    side.line->setSizePolicy(policy);
    // The only links are the suggestions in a not-in-list line; activating one emits linkActivated
    // with its href, which is the suggestion's index.
    side.line->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    side.line->setStyleSheet(QStringLiteral("QLabel { color: #8a3b00; }"));
    side.line->hide();
    // side is captured by reference; it is an element of the m_localitySides member, so it lives
    // as long as the form that owns the label.
    connect(side.line, &QLabel::linkActivated, this,
            [this, &side](const QString& link) { applySuggestion(side, link); });
    return side.line;
}

void TfAwbFanCourierPreluareTerti::checkLocalitiesAtShow()
{
    // A failure at an earlier opening is forgotten so the list is tried once more; resetting
    // checked makes both sides run even when their pairs are unchanged.
    m_localityListFailed = false;
    for (LocalitySide& side : m_localitySides) {
        side.checked.reset();
        checkLocality(side);
    }
}

void TfAwbFanCourierPreluareTerti::checkLocality(LocalitySide& side)
{
    // With no record, the side keeps only its members and label; its verdict and flags are
    // cleared, and the empty text hides the line.
    if (!m_data.dsMemAwbTerti) {
        side = LocalitySide { side.localitate, side.judet, side.line, {}, {}, {}, false };
        showLocalityLine(side);
        return;
    }
    AwbTertiRecord& awb = *m_data.dsMemAwbTerti;
    const FanLocality typed { awb.*side.localitate, awb.*side.judet };
    // An unchanged pair keeps its verdict and line, so leaving an editor without changing anything
    // costs no lookup.
    if (side.checked == typed)
        return;
    side.checked = typed;
    side.typed = typed;
    side.verdict = {};
    side.listUnreadable = false;
    // An empty locality is not looked up and keeps the cleared verdict.
    if (!typed.localitate.isEmpty()) {
        try {
            // An unreachable list is tried once per opening, not at every editor left.
            if (m_localityListFailed && !m_localities.isRead())
                throw AppError(localityListUnreadableText());
            // Any std::exception from reading or checking marks the list failed for the rest of
            // this opening, so the other side and later checks throw at once instead of reading
            // again; only this side shows the message.
            side.verdict = ::checkLocality(m_localities.list(), typed);
        } catch (const std::exception&) {
            m_localityListFailed = true;
            side.listUnreadable = true;
        }
    }
    // checked takes the corrected pair so the next check sees no change, while typed keeps what
    // was typed, for the message that names both.
    if (side.verdict.kind == LocalityVerdict::Kind::Corrected) {
        setTextField(awb, side.localitate, side.verdict.correction.localitate);
        setTextField(awb, side.judet, side.verdict.correction.judet);
        m_binding.reload(side.localitate);
        m_binding.reload(side.judet);
        side.checked = FanLocality { awb.*side.localitate, awb.*side.judet };
    }
    showLocalityLine(side);
}

void TfAwbFanCourierPreluareTerti::showLocalityLine(LocalitySide& side)
{
    // The order of precedence is an unreadable list, then a correction, then not in the list; any
    // other verdict leaves the text empty and the line hidden.
    QString text;
    Qt::TextFormat format = Qt::PlainText;
    if (side.listUnreadable) {
        text = localityListUnreadableText();
    } else if (side.verdict.kind == LocalityVerdict::Kind::Corrected) {
        text = localityCorrectedText(side.typed, side.verdict.correction);
    } else if (side.verdict.kind == LocalityVerdict::Kind::NotInList) {
        // Rich text here only, so every name is HTML-escaped; each suggestion becomes a link whose
        // href is its index, e.g. the second one links "1".
        format = Qt::RichText;
        text = localityNotInListText(side.typed).toHtmlEscaped();
        for (size_t i = 0; i < side.verdict.suggestions.size(); ++i) {
            text += QStringLiteral("<br><a href=\"%1\">%2</a>")
                        .arg(i)
                        .arg(localitySuggestionText(side.verdict.suggestions[i]).toHtmlEscaped());
        }
    }
    side.line->setTextFormat(format);
    side.line->setText(text);
    // Wrapped to the panel's width, the line asks for its whole height: the panels scroll rather than cut it.
    const QWidget* panel = m_awbPanels[side.localitate == &Awb::localitateExp ? 0 : 1];
    // Before the form is visible the panel has no real width yet, so the width of its size hint is
    // used for heightForWidth.
    const int width = panel->isVisible() ? panel->width() : panel->sizeHint().width();
    side.line->setMinimumHeight(text.isEmpty() ? 0 : side.line->heightForWidth(width));
    side.line->setVisible(!text.isEmpty());
    growForLocalityLines();
}

void TfAwbFanCourierPreluareTerti::applySuggestion(LocalitySide& side, const QString& link)
{
    bool ok = false;
    const qsizetype index = link.toLongLong(&ok);
    // The href is parsed back into an index, and it is ignored if it is not a number, if it falls
    // outside the current suggestions, or if there is no record.
    if (!ok || index < 0 || index >= static_cast<qsizetype>(side.verdict.suggestions.size()) || !m_data.dsMemAwbTerti)
        return;
    const FanLocality chosen = side.verdict.suggestions[static_cast<size_t>(index)];
    setTextField(*m_data.dsMemAwbTerti, side.localitate, chosen.localitate);
    setTextField(*m_data.dsMemAwbTerti, side.judet, chosen.judet);
    m_binding.reload(side.localitate);
    m_binding.reload(side.judet);
    // Rechecking makes checked, the verdict and the line follow the chosen pair.
    checkLocality(side);
}

bool TfAwbFanCourierPreluareTerti::localitiesConfirmed()
{
    for (LocalitySide& side : m_localitySides) {
        // The check is run again so the verdict matches the record at sending; only NotInList
        // asks, so an empty locality or an unreadable list passes without a question.
        checkLocality(side);
        if (side.verdict.kind != LocalityVerdict::Kind::NotInList || !side.checked)
            continue;
        if (!m_messages.question(this,
                                 localitySendAnywayQuestion(*side.checked, side.localitate == &Awb::localitateExp)))
            return false;
    }
    return true;
}

void TfAwbFanCourierPreluareTerti::growForLocalityLines()
{
    // At the opening the form takes its size after the checks; later a line that appears must not make the panels
    // scroll while the screen has room.
    if (!isVisible())
        return;
    // The scroll area's hint comes from the panels; updateGeometry and activate make sizeHint
    // include the line just shown.
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("ScrollPanouri")))
        scroll->updateGeometry();
    layout()->activate();
    const QSize wanted = sizeHint();
    if (wanted.height() <= height() || !screen())
        return;
    const QRect area = screen()->availableGeometry();
    const QMargins frame = windowFrame(this);
    // The height is limited to the screen's available height minus the window frame, and it never
    // drops below the current height. Example: an available area 0..1039 high and a 900-pixel
    // frame whose bottom passes 1039 is moved to y = 1039 - 900 + 1 = 140.
    const int height = qMin(wanted.height(), area.height() - frame.top() - frame.bottom());
    resize(width(), qMax(height, this->height()));
    const QRect outer = frameGeometry();
    if (outer.bottom() > area.bottom())
        move(x(), qMax(area.top(), area.bottom() - outer.height() + 1));
}
