/*
 * Wraps qpdf so that label PDFs can be counted and joined. read parses bytes held in a shared
 * buffer and returns nothing on any library exception. PdfMerge starts from an empty document,
 * append copies each source's pages to its end and keeps the source, and write serialises the
 * result to memory. Copies of a PdfDocument share one buffer and one parsed QPDF.
 */
#include "PdfPages.h"

#include "core/AppError.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

std::optional<PdfDocument> PdfDocument::read(QByteArray bytes)
{
    PdfDocument document;
    document.m_bytes = std::make_shared<const QByteArray>(std::move(bytes));
    document.m_pdf = std::make_shared<QPDF>();
    // What the courier sends is judged by its page count; the library's repair notes would only reach stderr.
    document.m_pdf->setSuppressWarnings(true);
    try {
        // The name only labels the library's messages; the bytes are parsed where they lie.
        document.m_pdf->processMemoryFile("label", document.m_bytes->constData(),
                                          static_cast<size_t>(document.m_bytes->size()));
        document.m_pageCount = static_cast<int>(QPDFPageDocumentHelper(*document.m_pdf).getAllPages().size());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return document;
}

PdfMerge::PdfMerge()
    : m_merged(std::make_unique<QPDF>())
{
    m_merged->setSuppressWarnings(true);
    // Gives append a document with no pages to add to.
    m_merged->emptyPDF();
}

PdfMerge::~PdfMerge() = default;

void PdfMerge::append(const PdfDocument& document)
{
    QPDFPageDocumentHelper pages(*m_merged);
    try {
        // A page of another document is copied in with what it uses (fonts, content streams).
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*document.m_pdf).getAllPages())
            pages.addPage(page, false);
    } catch (const std::exception& e) {
        throw AppError(QStringLiteral("Etichetele nu au putut fi reunite intr-un PDF: ") + QString::fromUtf8(e.what()));
    }
    // Holding the source keeps its QPDF and bytes alive until write copies from them.
    m_sources.push_back(document);
    m_pageCount += document.m_pageCount;
}

QByteArray PdfMerge::write()
{
    try {
        QPDFWriter writer(*m_merged);
        writer.setOutputMemory();
        writer.write();
        // QByteArray copies the bytes out of the writer's buffer.
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                          static_cast<qsizetype>(buffer->getSize()));
    } catch (const std::exception& e) {
        throw AppError(QStringLiteral("Etichetele nu au putut fi reunite intr-un PDF: ") + QString::fromUtf8(e.what()));
    }
}
