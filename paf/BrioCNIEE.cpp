/*
 * Loads a table of fixed-size binary records into memory, finds rows by brand, model and version,
 * and writes the rows out as delimited text, fixed columns, XML or HTML. Downloading replaces the
 * file on disk but leaves the rows in memory alone, so AbrirTabela has to run again before new
 * data shows. Lookup and export load the table themselves when the list is empty. Text becomes
 * UTF-8 while loading, and each export format builds one UTF-8 string that is handed to
 * GravaTextoAnsi at the end.
 */
#include "paf/BrioCNIEE.h"

#include "paf/BrioExporta.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"

namespace paf {

namespace {

// A length-prefixed 8-bit text of a field of `tam` bytes.
std::string Texto(const char* campo, int tam) {
    // The length byte is read as unsigned so that a value above 127 does not turn negative.
    int n = static_cast<unsigned char>(campo[0]);
    // The cap keeps a wrong length from reaching into the next field: a 3-byte field yields at
    // most 2 characters.
    if (n > tam - 1) n = tam - 1;
    return rtl::Trim(rtl::AnsiToUtf8(std::string_view(campo + 1, static_cast<size_t>(n))));
}

int32_t Inteiro(const char* p) {
    // Little-endian, put together byte by byte, so alignment and host byte order do not matter: 2C
    // 01 00 00 gives 300. The top byte is widened to unsigned first because its shift would
    // otherwise reach the sign bit of an int.
    uint32_t v = static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8 |
                 static_cast<unsigned char>(p[2]) << 16 | static_cast<uint32_t>(static_cast<unsigned char>(p[3])) << 24;
    return static_cast<int32_t>(v);
}

// Left-aligned in `tam` ANSI characters, blank-padded or cut.
std::string Coluna(const std::string& utf8, size_t tam) {
    // Converted before the resize so that tam counts characters: an accented letter is two bytes
    // in UTF-8 and one in ANSI.
    std::string s = rtl::Utf8ToAnsi(utf8);
    s.resize(tam, ' ');
    return s;
}

std::string Tres(int32_t v) {
    char b[16];
    // Pads with zeros, so 7 becomes "007"; three digits is a minimum, and 1234 keeps all four.
    std::snprintf(b, sizeof b, "%3.3d", v);
    return b;
}

std::string SemEspacos(std::string s, bool remove) {
    if (remove) s = rtl::StringReplace(s, " ", "", rtl::rfReplaceAll);
    return s;
}

// This order is the column order of the delimited, XML and HTML exports. The XML tags and HTML
// headings are matched to it by position, so a field added or moved here must be added or moved
// there too.
std::vector<std::string> Campos(const TBrioCNIEERegistro& r) {
    return {r.CodMarca,   r.CodModelo,    r.CodVersao,   r.TipoECF,          r.DescrMarca,
            r.DescrModelo, r.Versao,      std::to_string(r.QtLacresSL), std::to_string(r.QtLacresFab),
            r.TemMFD,     r.TemLacreMFD,  r.AtoAprovacao, r.AtoRegistro,      r.FormatoNumFabricacao};
}

}  // namespace

// Missing settings throw, while a failed transfer or write of the table returns false. The version
// file is an extra: its failure is swallowed and the result stays true.
bool TBrioCNIEE::DownloadTabela() {
    if (rtl::Trim(URLDownload).empty()) throw EBrioCNIEE("URL de Download não informada.");
    if (rtl::Trim(Arquivo).empty()) throw EBrioCNIEE("Nome do arquivo em disco não especificado.");
    try {
        rtl::WriteFileBytes(Arquivo, HTTPGet(URLDownload));
    } catch (const std::exception&) {
        return false;
    }
    try {
        std::string url = URLDownload;
        // The version file is expected beside the table at the same address, so just the 16
        // characters of the file name are swapped. An address without that name skips this step.
        auto p = url.find("Tabela_CNIEE.bin");
        if (p != std::string::npos) {
            url.replace(p, 16, "versao.txt");
            rtl::WriteFileBytes(rtl::ExtractFilePath(Arquivo) + "versao.txt", HTTPGet(url));
        }
    } catch (const std::exception&) {
    }
    return true;
}

bool TBrioCNIEE::AbrirTabela() {
    if (rtl::Trim(Arquivo).empty()) throw rtl::Exception("Nome do arquivo em Disco não especificado.");
    if (!rtl::FileExists(Arquivo)) throw rtl::Exception("Arquivo não encontrado:\r\n" + Arquivo);
    std::ifstream f(Arquivo, std::ios::binary);
    if (!f) throw rtl::EInOutError("Não foi possível abrir o arquivo \"" + Arquivo + "\"");
    // Cleared after the file has opened, so a missing or unreadable file leaves the earlier rows
    // in place.
    fsCadastros.Clear();
    char reg[kTamRegistro];
    for (;;) {
        f.read(reg, kTamRegistro);
        // The file may end only on a record boundary: 384 bytes give two rows and then an empty
        // read, while 400 bytes leave 16 over and throw.
        if (f.gcount() == 0) break;
        if (f.gcount() != kTamRegistro) throw rtl::EInOutError("Erro de leitura: registro incompleto em " + Arquivo);
        TBrioCNIEERegistro& r = fsCadastros.New();
        // Each offset is the previous one plus that field's size, length byte included: TipoECF
        // starts at 9 and takes 11, so DescrMarca starts at 20. The last field ends at 171 + 21 =
        // 192.
        r.CodMarca = Texto(reg + 0, 3);
        r.CodModelo = Texto(reg + 3, 3);
        r.CodVersao = Texto(reg + 6, 3);
        r.TipoECF = Texto(reg + 9, 11);
        r.DescrMarca = Texto(reg + 20, 31);
        r.DescrModelo = Texto(reg + 51, 31);
        r.Versao = Texto(reg + 82, 21);
        r.QtLacresSL = Inteiro(reg + 103);
        r.QtLacresFab = Inteiro(reg + 107);
        r.TemMFD = Texto(reg + 111, 4);
        r.TemLacreMFD = Texto(reg + 115, 4);
        r.AtoAprovacao = Texto(reg + 119, 26);
        r.AtoRegistro = Texto(reg + 145, 26);
        r.FormatoNumFabricacao = Texto(reg + 171, 21);
    }
    const std::string versao = rtl::ExtractFilePath(Arquivo) + "versao.txt";
    if (fsVersaoArquivo.empty() && rtl::FileExists(versao)) {
        rtl::TStringList linhas;
        linhas.LoadFromFile(versao, rtl::TCodePage::CP1252);
        for (const auto& l : linhas.Items()) {
            auto p = l.find("Tabela_CNIEE.bin");
            if (p != std::string::npos) {
                // The version is whatever precedes the file name on its line: "1.23
                // Tabela_CNIEE.bin" gives "1.23".
                fsVersaoArquivo = rtl::Trim(l.substr(0, p));
                break;
            }
        }
    }
    return true;
}

void TBrioCNIEE::AbrirSeVazia() {
    // A count of zero stands for "not loaded", so a table without records is read again on each
    // call, and the exceptions of AbrirTabela reach the caller.
    if (fsCadastros.Count() == 0) AbrirTabela();
}

// Scans in table order. The result points at the list's own row, not a copy, so it should not be
// kept across AbrirTabela, which clears the list.
TBrioCNIEERegistro* TBrioCNIEE::BuscarECF(const std::string& AMarca, const std::string& AModelo,
                                          const std::string& AVersaoSB, bool RemoveEspacos) {
    AbrirSeVazia();
    const std::string marca = SemEspacos(rtl::AnsiUpperCase(AMarca), RemoveEspacos);
    const std::string modelo = SemEspacos(rtl::AnsiUpperCase(AModelo), RemoveEspacos);
    // Versions are compared by their digits alone, so "01.00.01" matches "010001".
    const std::string versao = rtl::OnlyNumber(AVersaoSB);
    for (int i = 0; i < fsCadastros.Count(); ++i) {
        TBrioCNIEERegistro& r = fsCadastros.Items(i);
        if (SemEspacos(rtl::AnsiUpperCase(r.DescrMarca), RemoveEspacos) == marca &&
            SemEspacos(rtl::AnsiUpperCase(r.DescrModelo), RemoveEspacos) == modelo &&
            rtl::OnlyNumber(r.Versao) == versao)
            return &r;
    }
    return nullptr;
}

// The delimiter goes before each field except the first, and each row, the last included, ends in
// CRLF.
std::string TBrioCNIEE::Delimitado(const std::string& Delimitador, bool Aspas) {
    std::string texto;
    for (int i = 0; i < fsCadastros.Count(); ++i) {
        auto campos = Campos(fsCadastros.Items(i));
        for (size_t c = 0; c < campos.size(); ++c)
            texto += (c ? Delimitador : "") + (Aspas ? "\"" + campos[c] + "\"" : campos[c]);
        texto += "\r\n";
    }
    return texto;
}

void TBrioCNIEE::Exportar(const std::string& AArquivo, const std::string& ADelimitador) {
    AbrirSeVazia();
    GravaTextoAnsi(AArquivo, Delimitado(ADelimitador, false));
}

void TBrioCNIEE::Exportar(const std::string& AArquivo, TBrioCNIEEExporta ATipo) {
    AbrirSeVazia();
    std::string texto;
    switch (ATipo) {
        case TBrioCNIEEExporta::exCSV: texto = Delimitado(",", false); break;
        // Uses the same comma as exCSV; the quotes keep a comma inside a text within its field.
        case TBrioCNIEEExporta::exDSV: texto = Delimitado(",", true); break;
        case TBrioCNIEEExporta::exTXT:
            for (int i = 0; i < fsCadastros.Count(); ++i) {
                const TBrioCNIEERegistro& r = fsCadastros.Items(i);
                // The widths add up to 174 characters while both counts fit in three digits.
                std::string l = Coluna(r.CodMarca, 2) + Coluna(r.CodModelo, 2) + Coluna(r.CodVersao, 2) +
                                Coluna(r.TipoECF, 10) + Coluna(r.DescrMarca, 30) + Coluna(r.DescrModelo, 30) +
                                Coluna(r.Versao, 20) + Tres(r.QtLacresSL) + Tres(r.QtLacresFab) +
                                Coluna(r.TemMFD, 1) + Coluna(r.TemLacreMFD, 1) + Coluna(r.AtoAprovacao, 25) +
                                Coluna(r.AtoRegistro, 25) + Coluna(r.FormatoNumFabricacao, 20);
                // The row is built in ANSI so that the widths hold, then turned back into UTF-8
                // like the text of the other formats.
                texto += rtl::AnsiToUtf8(l) + "\r\n";
            }
            break;
        case TBrioCNIEEExporta::exXML: {
            // Paired by index with Campos; both have 14 entries, and a shorter list here would be
            // read past its end.
            static const char* const tags[] = {"CodMarca", "CodCodModelo", "CodCodVersao", "TipoECF", "DescrMarca",
                                               "DescrModelo", "Versao", "QtLacresSL", "QtLacresFab", "TemMFD",
                                               "TemLacreMFD", "AtoAprovacao", "AtoRegistro", "FormatoNumFabricacao"};
            texto = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><tabelacniee>";
            for (int i = 0; i < fsCadastros.Count(); ++i) {
                texto += "<ecf>";
                auto campos = Campos(fsCadastros.Items(i));
                for (size_t c = 0; c < campos.size(); ++c)
                    texto += std::string("<") + tags[c] + ">" + campos[c] + "</" + tags[c] + ">";
                texto += "</ecf>";
            }
            texto += "</tabelacniee>\r\n";
            break;
        }
        case TBrioCNIEEExporta::exHTML: {
            texto = InicioHTML("Tabela CNIEE", {"Marca", "Modelo", "Versao", "Tipo ECF", "Descrição Marca",
                                                  "Descrição Modelo", "Versão", "Qt Lacres SL", "Qt Lacres Fab",
                                                  "MFD", "Lacre MFD", "Ato Aprovação", "Ato Registro",
                                                  "Formato Número Fabricação"});
            for (int i = 0; i < fsCadastros.Count(); ++i) {
                texto += "        <tr>\r\n";
                for (const auto& c : Campos(fsCadastros.Items(i))) texto += "            <td>" + c + "</td>\r\n";
                texto += "        </tr>\r\n";
            }
            texto += FimHTML();
            break;
        }
    }
    GravaTextoAnsi(AArquivo, texto);
}

}  // namespace paf
