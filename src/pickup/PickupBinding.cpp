/*
 * Creates the pickup form's editors for the shipment record's fields and records each editor with
 * the field it shows, so loadBound and reload can fill them from the record later, while the
 * write-back connection made through onAwbEdit sends the operator's edits back into the open
 * record.
 */
#include "PickupBinding.h"

#include "PickupEditors.h"

#include <QLineEdit>

namespace {

// Searches the field table in order for the entry with this member pointer and returns its name; a
// member not in the table gets an empty name.
template <typename Fields, typename Member>
QString nameOf(Fields fields, Member member)
{
    for (const auto& field : fields) {
        if (field.member == member)
            return QLatin1String(field.name);
    }
    return {};
}

} // namespace

PickupBinding::PickupBinding(QObject* context, PickupFormData& data)
    : m_context(context)
    , m_data(data)
{ }

QLineEdit* PickupBinding::line(QString Awb::*member)
{
    // The editor has no parent here; the caller places it in a layout, and the binding keeps only
    // a raw pointer.
    auto* edit = new QLineEdit;
    edit->setObjectName(nameOf(awbTertiTextFields(), member));
    // The line's maximum length comes from the field's own size, so typing cannot exceed what the
    // record holds.
    edit->setMaxLength(textFieldSize(member));
    // textChanged also fires on setText, which is why the write-back in onAwbEdit is skipped while
    // m_loading is set.
    onAwbEdit(edit, &QLineEdit::textChanged,
              [member](Awb& awb, const QString& text) { setTextField(awb, member, text); });
    m_lines.emplace_back(member, edit);
    return edit;
}

LimitedTextEdit* PickupBinding::memo(QString Awb::*member)
{
    auto* edit = new LimitedTextEdit(textFieldSize(member));
    edit->setObjectName(nameOf(awbTertiTextFields(), member));
    // QPlainTextEdit::textChanged carries no text, so the lambda captures the editor and reads its
    // whole plain text.
    onAwbEdit(edit, &QPlainTextEdit::textChanged,
              [member, edit](Awb& awb) { setTextField(awb, member, edit->toPlainText()); });
    m_memos.emplace_back(member, edit);
    return edit;
}

OptionalIntEdit* PickupBinding::number(std::optional<int> Awb::*member)
{
    auto* edit = new OptionalIntEdit;
    edit->setObjectName(nameOf(awbTertiIntFields(), member));
    onAwbEdit(edit, &OptionalIntEdit::valueEdited, [member, edit](Awb& awb) { awb.*member = edit->value(); });
    m_ints.emplace_back(member, edit);
    return edit;
}

OptionalDoubleEdit* PickupBinding::number(std::optional<double> Awb::*member)
{
    auto* edit = new OptionalDoubleEdit;
    edit->setObjectName(nameOf(awbTertiDoubleFields(), member));
    onAwbEdit(edit, &OptionalDoubleEdit::valueEdited, [member, edit](Awb& awb) { awb.*member = edit->value(); });
    m_doubles.emplace_back(member, edit);
    return edit;
}

void PickupBinding::loadBound()
{
    // With no open record, a default-constructed one supplies the values, so the editors are reset
    // and keep nothing from an earlier record.
    const Awb closed;
    const Awb& awb = m_data.dsMemAwbTerti ? *m_data.dsMemAwbTerti : closed;
    for (const auto& [member, edit] : m_lines)
        edit->setText(awb.*member);
    for (const auto& [member, edit] : m_memos)
        edit->setPlainText(awb.*member);
    for (const auto& [member, edit] : m_ints)
        edit->setValue(awb.*member);
    for (const auto& [member, edit] : m_doubles)
        edit->setValue(awb.*member);
}

void PickupBinding::reload(QString Awb::*member)
{
    // Setting m_loading keeps setText's textChanged from writing the value straight back into the
    // record it came from.
    m_loading = true;
    // Every line bound to this member is refilled, not just the first one, in case a field is
    // bound to more than one line.
    for (const auto& [bound, edit] : m_lines) {
        if (bound == member)
            edit->setText(m_data.dsMemAwbTerti ? (*m_data.dsMemAwbTerti).*member : QString());
    }
    m_loading = false;
}
