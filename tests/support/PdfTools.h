#pragma once
// What the poppler and zbar tools of the system read from a PDF: its text, its page sizes
// and the QR codes drawn on its first page.
#include <string>
#include <vector>

namespace testsupport {

// pdftotext with the page layout kept; empty when the tool fails.
std::string TextoPDF(const std::string& arquivo);
// The text with every run of blanks and line breaks made one blank, so that a line wrapped on
// a narrow page reads as one.
std::string TextoCorridoPDF(const std::string& arquivo);
// Page sizes in millimetres, as pdfinfo reports them ("74 x 300").
std::vector<std::string> PaginasPDF(const std::string& arquivo);
// The first page rendered at 300 dpi and read by zbarimg: the decoded text of each QR code.
std::vector<std::string> QRCodesPDF(const std::string& arquivo);
// The text of one page (from 1), page layout kept.
std::string TextoPaginaPDF(const std::string& arquivo, int pagina);
// Every bar code zbarimg reads on a page rendered at 300 dpi, as "CODE-128:<text>".
std::vector<std::string> CodigosPDF(const std::string& arquivo, int pagina = 1);
// What pdfinfo says of the file (document properties, page size).
std::string InfoPDF(const std::string& arquivo);

}  // namespace testsupport
