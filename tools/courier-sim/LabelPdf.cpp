/*
 * Writes a small multi-page PDF of shipping labels by hand. Each page draws a border, the AWB
 * number in large type, bars derived from its digits and the label lines below. All text passes
 * through plainAscii, which reduces UTF-8 to characters the standard Helvetica fonts can show.
 * buildLabelPdf numbers the objects, records each one's byte offset and writes the cross-reference
 * table and trailer from those offsets.
 */
#include "LabelPdf.h"

#include <cstdio>
#include <map>

namespace sim {

namespace {

// The page size, in PDF points.
constexpr int kPageWidth = 298;
constexpr int kPageHeight = 420;

char32_t nextCodePoint(const std::string& text, std::size_t& i)
{
    const auto byte = [&](std::size_t at) {
        return static_cast<unsigned char>(text[at]);
    };
    const unsigned char lead = byte(i);
    int extra = 0;
    char32_t value = lead;
    // A lenient decoder: the lead byte gives the number of continuation bytes, and a stray
    // continuation byte yields '?'. A sequence cut short returns the bits gathered so far. i must
    // be below text.size().
    if (lead >= 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else if (lead >= 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if (lead >= 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if (lead >= 0x80) {
        ++i;
        return U'?';
    }
    ++i;
    for (int k = 0; k < extra && i < text.size() && (byte(i) & 0xC0) == 0x80; ++k, ++i)
        value = (value << 6) | (byte(i) & 0x3F);
    return value;
}

std::string textObject(const char* font, int size, int x, int y, const std::string& text)
{
    char head[96];
    // head sets font, size and position. The text then goes into a PDF literal string, where
    // parentheses and backslash must be escaped.
    std::snprintf(head, sizeof head, "BT /%s %d Tf %d %d Td (", font, size, x, y);
    std::string escaped;
    for (const char c : plainAscii(text)) {
        if (c == '(' || c == ')' || c == '\\')
            escaped.push_back('\\');
        escaped.push_back(c);
    }
    return head + escaped + ") Tj ET\n";
}

// Bars whose widths follow the digits: it only has to look like a label.
std::string bars(const std::string& digits, int x, int y)
{
    std::string out;
    char item[64];
    for (const char c : digits) {
        // Each digit gives a bar 1 to 3 points wide with a 2-point gap: '7' is 1 + 7 % 3 = 2 wide
        // and moves x by 4.
        const int width = 1 + (c - '0') % 3;
        std::snprintf(item, sizeof item, "%d %d %d 40 re f\n", x, y, width);
        out += item;
        x += width + 2;
    }
    return out;
}

std::string pageContent(const LabelPage& page)
{
    std::string content = "0.8 w 10 10 278 400 re S\n";
    content += textObject("F2", 14, 20, 385, "AWB");
    content += textObject("F2", 22, 20, 355, page.awbNumber);
    content += bars(page.awbNumber, 20, 305);
    // Lines start at y 280 and each sits 16 points lower, with no wrapping.
    int y = 280;
    for (const std::string& line : page.lines) {
        content += textObject("F1", 10, 20, y, line);
        y -= 16;
    }
    return content;
}

} // namespace

std::string plainAscii(const std::string& utf8)
{
    static const std::map<char32_t, char> plain {
        { U'ă', 'a' }, { U'â', 'a' }, { U'î', 'i' }, { U'ș', 's' }, { U'ş', 's' }, { U'ț', 't' }, { U'ţ', 't' },
        { U'Ă', 'A' }, { U'Â', 'A' }, { U'Î', 'I' }, { U'Ș', 'S' }, { U'Ş', 'S' }, { U'Ț', 'T' }, { U'Ţ', 'T' },
    };
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = nextCodePoint(utf8, i);
        char ascii = '?';
        // Printable ASCII passes through, and both the comma-below and cedilla forms map to their
        // base letter. Anything else, newlines included, becomes '?'.
        if (c >= 0x20 && c < 0x7F)
            ascii = static_cast<char>(c);
        else if (const auto it = plain.find(c); it != plain.end())
            ascii = it->second;
        out.push_back(ascii);
    }
    return out;
}

std::string buildLabelPdf(const std::vector<LabelPage>& pages)
{
    // Objects: 1 catalog, 2 page tree, 3 and 4 fonts, then a page and its content stream per label.
    std::vector<std::string> objects;
    std::string kids;
    // Page i is object 5 + 2i and its content stream is 6 + 2i, matching the push order below:
    // page 0 is 5 with stream 6, page 1 is 7 with 8.
    for (std::size_t i = 0; i < pages.size(); ++i)
        kids += std::to_string(5 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string content = pageContent(pages[i]);
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(kPageWidth) + " "
                          + std::to_string(kPageHeight) + "] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> "
                          + "/Contents " + std::to_string(6 + 2 * i) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    }

    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Each offset is the byte position of an object's header, taken before the object is
        // appended.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // Entry 0 is the required free entry, hence objects + 1. Each 20-byte line holds a 10-digit
    // offset.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (const std::size_t offset : offsets) {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace sim
