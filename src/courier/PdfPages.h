#pragma once

#include <QByteArray>

#include <memory>
#include <optional>
#include <vector>

class QPDF;

// A PDF read from memory; the PDF library's headers stay inside PdfPages.cpp.
class PdfDocument
{
public:
    // Nothing when the bytes are not a PDF that can be read (a JSON answer, an empty body, a broken file).
    static std::optional<PdfDocument> read(QByteArray bytes);

    int pageCount() const { return m_pageCount; }

private:
    friend class PdfMerge;
    PdfDocument() = default;

    // The library reads the bytes where they lie and copies from them while a merge is written: both live as long
    // as any copy of the document.
    std::shared_ptr<const QByteArray> m_bytes;
    std::shared_ptr<QPDF> m_pdf;
    int m_pageCount = 0;
};

// Every page of the documents appended, in order, as one PDF.
class PdfMerge
{
public:
    PdfMerge();
    ~PdfMerge();
    PdfMerge(const PdfMerge&) = delete;
    PdfMerge& operator=(const PdfMerge&) = delete;

    void append(const PdfDocument& document);
    int pageCount() const { return m_pageCount; }
    // The merged document; throws AppError when it cannot be written.
    QByteArray write();

private:
    std::vector<PdfDocument> m_sources;
    std::unique_ptr<QPDF> m_merged;
    int m_pageCount = 0;
};
