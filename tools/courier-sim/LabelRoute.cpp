/*
 * Answers a label request for one or more AWB numbers, as a PDF, as ZPL text or, by default, as an
 * HTML page. labelRoute checks the client id, the awbs list and the pdf/zpl flags, then looks up
 * every number before building any output, so one unknown number fails the whole request. pageFor
 * turns each record into one list of text lines, which each output format then lays out in its own
 * way.
 */
#include "ErrorBodies.h"
#include "Json.h"
#include "LabelPdf.h"
#include "Routes.h"

#include <cstdio>

namespace sim {

namespace {

std::string weightText(double weight)
{
    char text[32];
    // %g keeps at most six significant digits and drops trailing zeros, so 2.5 gives "2.5 kg" and
    // 3.0 gives "3 kg".
    std::snprintf(text, sizeof text, "%g kg", weight);
    return text;
}

// The fixed lines always appear in this order; the contact and content lines appear only when
// those fields are non-empty, and an empty sender locality shows as "-".
LabelPage pageFor(const AwbRecord& awb)
{
    const Shipment& s = awb.shipment;
    LabelPage page { awb.number, {} };
    page.lines.push_back("Serviciu: " + s.service);
    page.lines.push_back("Destinatar: " + s.recipientName);
    if (!s.recipientContact.empty())
        page.lines.push_back("Persoana de contact: " + s.recipientContact);
    page.lines.push_back("Localitate: " + s.recipientLocality + ", jud. " + s.recipientCounty);
    page.lines.push_back("Expeditor din: " + (s.senderLocality.empty() ? std::string("-") : s.senderLocality));
    page.lines.push_back("Colete: " + std::to_string(s.parcels) + "  Plicuri: " + std::to_string(s.envelopes));
    page.lines.push_back("Greutate: " + weightText(s.weight));
    if (!s.content.empty())
        page.lines.push_back("Continut: " + s.content);
    return page;
}

std::string html(const std::string& text)
{
    std::string out;
    // Each line goes through plainAscii first, then <, > and & become entities so shipment text is
    // shown as text rather than read as markup.
    for (const char c : plainAscii(text)) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out.push_back(c);
    }
    return out;
}

bool flagSet(const FormFields& fields, const char* name)
{
    const std::string* value = fieldValue(fields, name);
    // Only the exact value "1" counts as set; "true", "yes" or an absent field all read as false.
    return value != nullptr && *value == "1";
}

} // namespace

Reply labelRoute(SimState& state, const Incoming& request)
{
    const FormFields fields = requestFields(request);
    if (std::optional<Reply> refused = refuseClientId(fields, state))
        return *refused;
    const std::vector<std::string> numbers = arrayValues(fields, "awbs");
    if (numbers.empty())
        return validationFailed({ { "awbs", "The awbs field is required." } });
    const bool pdf = flagSet(fields, "pdf");
    const bool zpl = flagSet(fields, "zpl");
    if (pdf && zpl)
        return validationFailed({ { "pdf", "The pdf field prohibits zpl from being present." } });

    std::vector<AwbRecord> awbs;
    for (const std::string& number : numbers) {
        std::optional<AwbRecord> awb = state.findAwb(number);
        if (!awb)
            return failed(state.knobs().labelErrorStatus, "AWB-ul " + number + " nu a fost gasit.");
        awbs.push_back(std::move(*awb));
    }

    if (pdf) {
        std::vector<LabelPage> pages;
        for (const AwbRecord& awb : awbs)
            pages.push_back(pageFor(awb));
        return Reply { 200, "application/pdf", buildLabelPdf(pages) };
    }
    std::string text;
    for (const AwbRecord& awb : awbs) {
        const LabelPage page = pageFor(awb);
        if (zpl) {
            text += "^XA^CF0,40^FO40,40^FDAWB " + page.awbNumber + "^FS^BY2^FO40,100^BCN,80,Y,N,N^FD" + page.awbNumber
                + "^FS";
            // Text lines start at y=220, below the barcode, and move down 30 per line: 220, 250,
            // 280 and so on.
            int y = 220;
            for (const std::string& line : page.lines) {
                text += "^CF0,24^FO40," + std::to_string(y) + "^FD" + plainAscii(line) + "^FS";
                y += 30;
            }
            text += "^XZ\n";
        } else {
            text += "<div class=\"awb\"><h1>AWB " + page.awbNumber + "</h1>";
            for (const std::string& line : page.lines)
                text += "<p>" + html(line) + "</p>";
            text += "</div>\n";
        }
    }
    return zpl ? Reply { 200, "text/plain; charset=UTF-8", text }
               : Reply { 200, "text/html; charset=UTF-8", "<!DOCTYPE html><html><body>" + text + "</body></html>" };
}

} // namespace sim
