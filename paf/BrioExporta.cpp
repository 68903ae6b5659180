/*
 * Holds the pieces that table exports share: a writer that turns UTF-8 text into an ANSI file, and
 * the opening and closing text between which a caller puts its own table rows.
 */
#include "paf/BrioExporta.h"

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"

namespace paf {

void GravaTextoAnsi(const std::string& Arquivo, const std::string& Texto) {
    // Returning here leaves an earlier file of that name as it was.
    if (rtl::Trim(Texto).empty()) return;
    rtl::WriteFileBytes(Arquivo, rtl::Utf8ToAnsi(Texto));
}

std::string InicioHTML(const std::string& Titulo, std::initializer_list<const char*> Colunas) {
    std::string texto = "<html>\r\n<head>\r\n<title>" + Titulo +
                        "</title>\r\n<style type=\"text/css\">\r\n"
                        "body { font-family: Arial; }\r\n"
                        "th { color: #FFFFFF; background-color: #000000; font-size: 8pt; }\r\n"
                        "tr:nth-child(odd) { background-color: #DCDCDC; }\r\n"
                        "</style>\r\n</head>\r\n<body>\r\n    <table>\r\n        <tr>\r\n";
    // Captions go in as they stand, so the caller escapes markup characters.
    for (const char* t : Colunas) texto += std::string("            <th>") + t + "</th>\r\n";
    return texto + "        </tr>\r\n";
}

std::string FimHTML() { return "    </table>\r\n</body>\r\n</html>\r\n\r\n"; }

}  // namespace paf
