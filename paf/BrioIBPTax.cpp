/*
 * Loads a tax table from CSV text, searches and exports it, and queries a web service for the
 * taxes of one product or service. Text from a file, a stream, a list or a download ends up in
 * Arquivo, and Importar parses it into fsItens, which the searches and exports read; these throw
 * while that list is empty. The service queries do not use the table: they check the
 * configuration, build a URL, and pick their fields out of the JSON reply. Text is held as UTF-8
 * internally and becomes ANSI only in exported files and query values.
 */
#include "paf/BrioIBPTax.h"

#include "paf/BrioExporta.h"

#include <istream>
#include <iterator>

#include "core/uLibrary.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"

namespace paf {

namespace {

// Importar addresses the columns as c[0] to c[12] and rejects rows of another width, so this
// number and those indexes must change together.
constexpr int kColunas = 13;

// Columns of one CSV line: ";" separated, optional double quotes (a doubled
// quote inside stands for one), blanks and control characters after a ";" skipped.
std::vector<std::string> Colunas(const std::string& linha) {
    std::vector<std::string> cols;
    size_t i = 0;
    const size_t n = linha.size();
    // Each turn reads one column. For the line "a""b"; 1 the result is a"b and 1. Text between a
    // closing quote and the next ";" is still added to the column, and a quote that is never
    // closed takes in the rest of the line, separators included.
    for (;;) {
        std::string col;
        if (i < n && linha[i] == '"') {
            ++i;
            while (i < n) {
                if (linha[i] == '"') {
                    if (i + 1 < n && linha[i + 1] == '"') {
                        col += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                col += linha[i++];
            }
            while (i < n && linha[i] != ';') col += linha[i++];
        } else {
            while (i < n && linha[i] != ';') col += linha[i++];
        }
        cols.push_back(col);
        // Tested after the push, so a line ending in ";" still yields a last, empty column, and an
        // empty line yields one empty column.
        if (i >= n) break;
        ++i;  // the ";"
        while (i < n && static_cast<unsigned char>(linha[i]) <= ' ') ++i;
    }
    return cols;
}

// Bytes that are valid UTF-8 are kept, which includes plain ASCII; others are taken as ANSI and
// converted. This lets tables and replies arrive in either encoding.
std::string Texto8(const std::string& bytes) { return rtl::IsValidUtf8(bytes) ? bytes : rtl::AnsiToUtf8(bytes); }

const rtl::TFormatSettings& Ponto() {
    // Built once, on the first call, as a copy of the default settings with fixed separators. CSV,
    // XML and fixed-width output therefore keep "." as the decimal mark whatever the regional
    // settings say.
    static const rtl::TFormatSettings fs = [] {
        rtl::TFormatSettings f = rtl::FormatSettings();
        f.DecimalSeparator = '.';
        f.ThousandSeparator = ',';
        return f;
    }();
    return fs;
}

std::string Num(double v) { return rtl::FloatToStr(v, Ponto()); }

std::string EscapaXML(const std::string& s) {
    std::string r;
    // One pass over the source characters, so the "&" of an inserted entity is not escaped again:
    // "a<b & c" becomes "a&lt;b &amp; c".
    for (char c : s) {
        switch (c) {
            case '&': r += "&amp;"; break;
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            case '"': r += "&quot;"; break;
            case '\'': r += "&#39;"; break;
            default: r += c;
        }
    }
    return r;
}

std::string Pad(const std::string& utf8, size_t tam) {
    // The width is counted in ANSI bytes, where an accented letter takes one byte rather than two.
    // "ção" padded to 5 thus gets two blanks, though its UTF-8 form is already 5 bytes long;
    // longer text is cut. The result returns to UTF-8 because GravaTextoAnsi converts the whole
    // text again.
    std::string s = rtl::Utf8ToAnsi(utf8);
    s.resize(tam, ' ');
    return rtl::AnsiToUtf8(s);
}

// Writes a rate as hundredths in four characters without a decimal mark: 4.2 becomes 420 and then
// "0420", 13.45 becomes "1345".
std::string Aliq4(double v) {
    std::string s = Num(v * 100);
    if (s.size() < 4) s.insert(0, 4 - s.size(), '0');
    return s.substr(0, 4);
}

}  // namespace

// A given file name replaces the loaded table. A blank name keeps the lines already in Arquivo
// without importing them again, and downloads only when there are none. The result tells whether
// the table holds at least one item, so a file whose rows were all rejected gives false.
bool TBrioIBPTax::AbrirTabela(const std::string& AFileName) {
    if (!rtl::Trim(AFileName).empty()) {
        // Checked before Arquivo is touched, so a wrong name leaves the current table in place.
        if (!rtl::FileExists(AFileName))
            throw EBrioIBPTax("Arquivo informado \"" + AFileName + "\" não encontrando!");
        Arquivo.SetText(Texto8(rtl::ReadFileBytes(AFileName)));
        Importar();
    } else if (Arquivo.Count() == 0) {
        if (rtl::Trim(URLDownload).empty()) throw EBrioIBPTax("URL para download da tabela IBPT não foi informada!");
        DownloadTabela();
    }
    return fsItens.Count() > 0;
}

bool TBrioIBPTax::AbrirTabela(std::istream& AConteudoArquivo) {
    // Reads raw bytes from the stream's current position to its end; istreambuf_iterator skips no
    // white space, so line breaks survive.
    std::string bytes((std::istreambuf_iterator<char>(AConteudoArquivo)), std::istreambuf_iterator<char>());
    Arquivo.SetText(Texto8(bytes));
    Importar();
    return fsItens.Count() > 0;
}

bool TBrioIBPTax::AbrirTabela(const rtl::TStringList* AConteudoArquivo) {
    if (!AConteudoArquivo) throw EBrioIBPTax("TStringList não pode ser vazio!");
    // The list's text is taken as it stands, without the encoding check that the file, stream and
    // download paths make, so it must already be UTF-8.
    Arquivo = *AConteudoArquivo;
    Importar();
    return fsItens.Count() > 0;
}

bool TBrioIBPTax::DownloadTabela() {
    if (rtl::Trim(URLDownload).empty()) throw EBrioIBPTax("URL do arquivo .csv não foi informado em \"URLDownload!\"");
    Arquivo.SetText(Texto8(HTTPGet(URLDownload)));
    Importar();
    // True means that the download and import ran without an exception; rejected rows show up only
    // through OnErroImportacao and the item count.
    return true;
}

int TBrioIBPTax::Importar() {
    // Thrown before the reset below, so an empty text leaves the earlier items and header data in
    // place.
    if (Arquivo.Count() == 0) throw EBrioIBPTax("Arquivo de itens não foi baixado!");
    fsVersaoArquivo.clear();
    Fonte.clear();
    fsChaveArquivo.clear();
    fsVigenciaInicio = 0;
    fsVigenciaFim = 0;
    fsItens.Clear();
    if (Arquivo.Count() > 1) {
        auto c = Colunas(Arquivo[1]);
        if (c.size() == kColunas) {
            fsVigenciaInicio = rtl::StrToDateDef(rtl::Trim(c[8]), 0);
            fsVigenciaFim = rtl::StrToDateDef(rtl::Trim(c[9]), 0);
            fsChaveArquivo = c[10];
            fsVersaoArquivo = c[11];
            Fonte = c[12];
        }
    }
    auto reporta = [&](const std::string& linha, const std::string& erro) {
        if (OnErroImportacao) OnErroImportacao(linha, erro);
    };
    for (int i = 1; i < Arquivo.Count(); ++i) {
        const std::string& linha = Arquivo[i];
        auto c = Colunas(linha);
        // The size test comes first because c[2] exists only from three columns on.
        if (c.size() < 3 || rtl::Trim(c[2]).empty()) {
            reporta(linha, rtl::Format("Linha %d: Registro inválido, registro em branco!", {i}));
        } else if (c.size() == kColunas) {
            // A table number that does not parse or lies outside tabNCM to tabLST rejects just
            // this row: it is reported and the loop goes on. An unreadable rate does not reject
            // the row but counts as 0.
            try {
                int tab = rtl::StrToInt(rtl::Trim(c[2]));
                if (tab < tabNCM || tab > tabLST)
                    throw rtl::EConvertError("'" + rtl::Trim(c[2]) + "' não é uma tabela válida");
                TBrioIBPTaxRegistro r;
                r.NCM = c[0];
                r.Excecao = c[1];
                r.Tabela = static_cast<TBrioIBPTaxTabela>(tab);
                r.Descricao = c[3];
                r.FederalNacional = rtl::StrToFloatAnyDef(rtl::Trim(c[4]), 0);
                r.FederalImportado = rtl::StrToFloatAnyDef(rtl::Trim(c[5]), 0);
                r.Estadual = rtl::StrToFloatAnyDef(rtl::Trim(c[6]), 0);
                r.Municipal = rtl::StrToFloatAnyDef(rtl::Trim(c[7]), 0);
                // The item is added only once the row is fully converted, so a rejected row leaves
                // no half-filled entry.
                fsItens.New() = r;
            } catch (const std::exception& e) {
                reporta(linha, rtl::Format("Linha %d: ", {i + 1}) + e.what());
            }
        } else {
            reporta(linha,
                    rtl::Format("Linha %d: Registro inválido, quantidade de colunas \"%d\" diferente do esperado \"%d\"!",
                                {i, static_cast<int>(c.size()), kColunas}));
        }
    }
    return fsItens.Count();
}

void TBrioIBPTax::ConfereTabelaAberta() const {
    if (fsItens.Count() == 0) throw EBrioIBPTax("Tabela de itens ainda não foi aberta!");
}

bool TBrioIBPTax::Confere(const TBrioIBPTaxRegistro& r, const std::string& ACodigo, bool BuscaParcial) const {
    // A partial search accepts the code anywhere in the NCM, not just at its start: "0101" matches
    // both "01012100" and "20010100". A blank code then matches every row. The exact search
    // ignores case and outer blanks.
    const std::string codigo = rtl::Trim(ACodigo), ncm = rtl::Trim(r.NCM);
    return BuscaParcial ? ncm.find(codigo) != std::string::npos : rtl::CompareText(ncm, codigo) == 0;
}

// Returns the first match in table order, whatever its exception or table; the other overload
// tells such rows apart. The output parameters are written only on a match, so after false they
// still hold the caller's values.
bool TBrioIBPTax::Procurar(const std::string& ACodigo, std::string& ex, std::string& descricao,
                           TBrioIBPTaxTabela& tabela, double& aliqFedNac, double& aliqFedImp, double& aliqEstadual,
                           double& aliqMunicipal, bool BuscaParcial) {
    ConfereTabelaAberta();
    for (int i = 0; i < fsItens.Count(); ++i) {
        const TBrioIBPTaxRegistro& r = fsItens.Items(i);
        if (!Confere(r, ACodigo, BuscaParcial)) continue;
        ex = r.Excecao;
        descricao = r.Descricao;
        tabela = r.Tabela;
        aliqFedNac = r.FederalNacional;
        aliqFedImp = r.FederalImportado;
        aliqEstadual = r.Estadual;
        aliqMunicipal = r.Municipal;
        return true;
    }
    return false;
}

TBrioIBPTaxRegistro* TBrioIBPTax::Procurar(const std::string& ACodigo, const std::string& AEX,
                                           TBrioIBPTaxTabela ATabela, bool BuscaParcial) {
    ConfereTabelaAberta();
    for (int i = 0; i < fsItens.Count(); ++i) {
        TBrioIBPTaxRegistro& r = fsItens.Items(i);
        if (Confere(r, ACodigo, BuscaParcial) && rtl::CompareText(rtl::Trim(r.Excecao), rtl::Trim(AEX)) == 0 &&
            r.Tabela == ATabela)
            return &r;
    }
    return nullptr;
}

// Writes eight columns per item with the description last, which is not the 13-column layout that
// Importar reads. UltimoTambem puts the delimiter after each column, the last included ("a";"b";),
// while false puts it only between columns ("a","b").
std::string TBrioIBPTax::Delimitado(const std::string& Delimitador, bool Aspas, bool UltimoTambem) {
    std::string texto;
    for (int i = 0; i < fsItens.Count(); ++i) {
        const TBrioIBPTaxRegistro& r = fsItens.Items(i);
        const std::string cols[] = {r.NCM,        r.Excecao,    std::to_string(static_cast<int>(r.Tabela)),
                                    Num(r.FederalNacional), Num(r.FederalImportado), Num(r.Estadual),
                                    Num(r.Municipal), r.Descricao};
        for (size_t c = 0; c < std::size(cols); ++c) {
            if (c && !UltimoTambem) texto += Delimitador;
            texto += Aspas ? "\"" + cols[c] + "\"" : cols[c];
            if (UltimoTambem) texto += Delimitador;
        }
        texto += "\r\n";
    }
    return texto;
}

void TBrioIBPTax::Exportar(const std::string& AArquivo, const std::string& ADelimitador, bool AQuoted) {
    ConfereTabelaAberta();
    GravaTextoAnsi(AArquivo, Delimitado(ADelimitador, AQuoted, true));
}

void TBrioIBPTax::Exportar(const std::string& AArquivo, TBrioIBPTaxExporta ATipo) {
    ConfereTabelaAberta();
    std::string texto;
    switch (ATipo) {
        case TBrioIBPTaxExporta::exCSV: texto = Delimitado(";", true, true); break;
        case TBrioIBPTaxExporta::exDSV: texto = Delimitado(",", true, false); break;
        case TBrioIBPTaxExporta::exTXT:
            for (int i = 0; i < fsItens.Count(); ++i) {
                const TBrioIBPTaxRegistro& r = fsItens.Items(i);
                // Fixed-width record: 10 + 2 + 1 + 4 × 4 + 400 = 429 characters before the line
                // break.
                texto += Pad(r.NCM, 10) + Pad(r.Excecao, 2) + Pad(std::to_string(static_cast<int>(r.Tabela)), 1) +
                         Aliq4(r.FederalNacional) + Aliq4(r.FederalImportado) + Aliq4(r.Estadual) +
                         Aliq4(r.Municipal) + Pad(r.Descricao, 400) + "\r\n";
            }
            break;
        case TBrioIBPTaxExporta::exXML:
            // The declared encoding matches the ANSI conversion that GravaTextoAnsi applies at the
            // end.
            texto = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><IBPTax>";
            for (int i = 0; i < fsItens.Count(); ++i) {
                const TBrioIBPTaxRegistro& r = fsItens.Items(i);
                texto += "<imposto><ncm>" + r.NCM + "</ncm><ex>" + r.Excecao + "</ex><tabela>" +
                         std::to_string(static_cast<int>(r.Tabela)) + "</tabela><aliqFedNac>" +
                         Num(r.FederalNacional) + "</aliqFedNac><aliqFedImp>" + Num(r.FederalImportado) +
                         "</aliqFedImp><aliqEst>" + Num(r.Estadual) + "</aliqEst><aliqMun>" + Num(r.Municipal) +
                         "</aliqMun><descricao>" + EscapaXML(r.Descricao) + "</descricao></imposto>";
            }
            texto += "</IBPTax>\r\n";
            break;
        case TBrioIBPTaxExporta::exHTML: {
            texto = InicioHTML("Tabela Imposto no Cupom", {"NCM", "Exceção", "Tabela", "Aliq. Federal Nacional",
                                                  "Aliq. Federal Importado", "Aliq. Estadual", "Aliq. Municipal",
                                                  "Descrição"});
            for (int i = 0; i < fsItens.Count(); ++i) {
                const TBrioIBPTaxRegistro& r = fsItens.Items(i);
                // Unlike the other formats, the rates here use the default number settings, so the
                // page shows the regional decimal mark.
                const std::string cols[] = {r.NCM, r.Excecao, std::to_string(static_cast<int>(r.Tabela)),
                                            rtl::FloatToStr(r.FederalNacional), rtl::FloatToStr(r.FederalImportado),
                                            rtl::FloatToStr(r.Estadual), rtl::FloatToStr(r.Municipal),
                                            EscapaXML(r.Descricao)};
                texto += "        <tr>\r\n";
                for (const auto& c : cols) texto += "            <td>" + c + "</td>\r\n";
                texto += "        </tr>\r\n";
            }
            texto += FimHTML();
            break;
        }
    }
    GravaTextoAnsi(AArquivo, texto);
}

// The common part of both service queries. The checks run in a fixed order and the first failure
// throws, so nothing is sent with an incomplete configuration. The reply is returned as UTF-8 text
// for the caller to parse.
std::string TBrioIBPTax::ConsultaAPI(const std::string& Caminho, const std::string& Codigo, const std::string& AUF,
                                     const std::vector<std::pair<std::string, std::string>>& Extras,
                                     const std::string& MsgCodigoVazio, const std::function<void()>& ConfereMais) {
    if (rtl::Trim(Token).empty()) throw EBrioIBPTax("Token não foi configurado no componente BrioIBPTax.");
    if (rtl::Trim(CNPJEmpresa).empty()) throw EBrioIBPTax("CNPJ não foi configurado no componente BrioIBPTax.");
    if (!::ValidaCNPJ(CNPJEmpresa)) throw EBrioIBPTax("CNPJ configurado é inválido.");
    if (rtl::Trim(Codigo).empty()) throw EBrioIBPTax(MsgCodigoVazio);
    if (rtl::Trim(AUF).empty()) throw EBrioIBPTax("UF não foi informado.");
    // An empty function means that the caller has no further check.
    if (ConfereMais) ConfereMais();
    if (rtl::Trim(URLAPI).empty()) throw EBrioIBPTax("Endereço da API do IBPT não foi configurado no componente BrioIBPTax.");
    // The value becomes ANSI before escaping, so an accented letter goes out as one escaped byte
    // instead of two.
    auto enc = [](const std::string& v) { return URLEncode(rtl::Utf8ToAnsi(v)); };
    // A trailing delimiter is dropped from the base address because Caminho brings its own leading
    // "/".
    std::string url = rtl::ExcludeTrailingPathDelimiter(rtl::Trim(URLAPI)) + Caminho + "?token=" + enc(Token) +
                      "&cnpj=" + enc(rtl::OnlyNumber(CNPJEmpresa)) + "&codigo=" + enc(Codigo) + "&uf=" + enc(AUF);
    for (const auto& [chave, valor] : Extras)
        if (!valor.empty()) url += "&" + chave + "=" + enc(valor);
    return Texto8(HTTPGet(url));
}

namespace {

// The flat JSON reply as Name=Value lines, decimals with ",".
rtl::TStringList LinhasJSON(const std::string& json) {
    std::string s;
    for (size_t i = 0; i < json.size(); ++i) {
        char c = json[i];
        if (c == '{' || c == '}') continue;
        // A quote right after a comma opens the next name, so that comma becomes a line break.
        // {"Codigo":"123","Nacional":4.20} turns into the lines Codigo=123 and Nacional=4,20,
        // which the list can look up by name.
        if (c == '"' && i > 0 && json[i - 1] == ',') {
            if (!s.empty() && s.back() == ',') s.pop_back();
            s += '\n';
            continue;
        }
        if (c == '"') continue;
        if (c == ':') c = '=';
        else if (c == '.') c = ',';
        s += c;
    }
    rtl::TStringList l;
    l.SetText(s);
    return l;
}

// A value that cannot be read as a number counts as 0.
double Valor(const rtl::TStringList& l, const char* k) { return rtl::StrToFloatDef(rtl::Trim(l.Values(k)), 0); }

std::string Dinheiro(double v) {
    // Zero or less gives an empty string, which makes ConsultaAPI omit the parameter; 1234.5 gives
    // "1.234,50" whatever the regional settings.
    if (v <= 0) return {};
    rtl::TFormatSettings fs = rtl::FormatSettings();
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = '.';
    return rtl::FormatFloat("#,##0.00", v, fs);
}

}  // namespace

TBrioIBPTaxProdutoDTO TBrioIBPTax::API_ConsultarProduto(const std::string& ANCM, const std::string& AUF,
                                                        int AExcecao, const std::string& ACodigoProprio,
                                                        const std::string& ADescricaoProduto,
                                                        const std::string& AUnidadeMedida, double AValorUnitario,
                                                        const std::string& AGtin) {
    TBrioIBPTaxProdutoDTO r;
    // The raw reply is kept in JSON beside the fields read from it. An exception of 0 is still
    // sent as "ex=0", since its text is not empty.
    r.JSON = ConsultaAPI("/api/deolhonoimposto/produto", ANCM, AUF,
                         {{"ex", std::to_string(AExcecao)},
                          {"codigoInterno", ACodigoProprio},
                          {"descricao", ADescricaoProduto},
                          {"unidadeMedida", AUnidadeMedida},
                          {"valor", Dinheiro(AValorUnitario)},
                          {"gtin", AGtin}},
                         "NCM não foi informado.", [&] {
                             // Runs inside ConsultaAPI after the common checks, so a missing token
                             // or NCM is reported before a negative exception.
                             if (AExcecao < 0)
                                 throw EBrioIBPTax("Informe 0 quando não houver exceção ou o código da exceção.");
                         });
    rtl::TStringList l = LinhasJSON(r.JSON);
    r.Codigo = l.Values("Codigo");
    r.UF = l.Values("UF");
    r.EX = rtl::StrToIntDef(rtl::Trim(l.Values("EX")), 0);
    r.Descricao = l.Values("Descricao");
    r.Nacional = Valor(l, "Nacional");
    r.Estadual = Valor(l, "Estadual");
    r.Importado = Valor(l, "Importado");
    return r;
}

TBrioIBPTaxServicoDTO TBrioIBPTax::API_ConsultarServico(const std::string& ANBS_LC116, const std::string& AUF,
                                                        const std::string& ADescricaoServico,
                                                        const std::string& AUnidadeMedida, double AValorUnitario) {
    TBrioIBPTaxServicoDTO r;
    // Same path as the product query but with no extra check, hence the empty function; this reply
    // also supplies a type and a municipal rate.
    r.JSON = ConsultaAPI("/api/deolhonoimposto/servico", ANBS_LC116, AUF,
                         {{"descricao", ADescricaoServico},
                          {"unidadeMedida", AUnidadeMedida},
                          {"valor", Dinheiro(AValorUnitario)}},
                         "Código NBS/LC-116 não foi informado.", {});
    rtl::TStringList l = LinhasJSON(r.JSON);
    r.Codigo = l.Values("Codigo");
    r.UF = l.Values("UF");
    r.Descricao = l.Values("Descricao");
    r.Tipo = l.Values("Tipo");
    r.Nacional = Valor(l, "Nacional");
    r.Estadual = Valor(l, "Estadual");
    r.Municipal = Valor(l, "Municipal");
    r.Importado = Valor(l, "Importado");
    return r;
}

}  // namespace paf
