// The PAF identification report of the Menu Fiscal, from the identification
// record the till fills (a plain record with inline accessors), and the report
// of the DAVs issued.
#include <algorithm>
#include <string>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "paf/BrioPAFClass.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

// The whole text is gathered in r and handed over in one RelatorioGerencial call at the end, so
// nothing is printed if reading a field throws on the way. The title block is written only for an
// IndiceRelatorio of 0 or less; the body is the same for any index.
void TBrioECF::PafMF_RelIdentificacaoPafECF(paf::TBrioECFIdentificacaoPAF* IdentificacaoPaf, int IndiceRelatorio) {
    // Cleared before the null check, so the cached serial number is dropped even when the call
    // then fails.
    fsNumSerieCache.clear();
    if (!IdentificacaoPaf) throw EBrioECFErro("IdentificacaoPaf não informado");
    paf::TBrioECFIdentificacaoPAF& id = *IdentificacaoPaf;
    rtl::TStringList r;
    const auto linhas = [&r](std::initializer_list<const char*> l) {
        for (const char* s : l) r.Add(s);
    };
    r.Add("");
    if (IndiceRelatorio <= 0) linhas({"</linha_dupla>", "<ce>IDENTIFICACAO DO PAF-ECF</ce>", "</linha_dupla>", ""});
    r.Add("</linha_dupla>");
    r.Add("LAUDO NUMERO: <n>" + id.NumeroLaudo + "</n>");
    r.Add("EMISSÃO DO LAUDO: <n>" + rtl::FormatDateTime("dd/mm/yyyy", id.DataLaudo) + "</n>");
    linhas({"</linha_dupla>", "", "<n>EMPRESA DESENVOLVEDORA</n>", "</linha_simples>"});
    paf::TBrioECFEmpresa& emp = id.Empresa();
    r.Add("CNPJ........: " + emp.CNPJ());
    r.Add("Razao Social: " + emp.RazaoSocial);
    r.Add("Endereco....: " + emp.Endereco);
    r.Add("Cidade/UF...: " + emp.Cidade + "/" + emp.Uf);
    r.Add("CEP.........: " + emp.Cep);
    r.Add("Telefone....: " + emp.Telefone);
    r.Add("Contato.....: " + emp.Contato);
    linhas({"", "<n>IDENTIFICACAO DO PAF-ECF</n>", "</linha_simples>"});
    paf::TBrioECFInfoPaf& p = id.Paf();
    r.Add("Nome Comerc.: " + p.Nome);
    r.Add("Versao......: " + p.Versao());
    r.Add("Princ. Exec.: " + p.PrincipalExe().Nome());
    r.Add("MD-5........: " + p.PrincipalExe().MD5());
    linhas({"", "<n>OUTROS ARQUIVOS UTILIZADOS</n>", "</linha_simples>"});
    // Each file takes three lines: its name without the folder, its hash and a blank one. With no
    // files only the heading remains.
    for (int i = 0; i < id.OutrosArquivos().Count(); ++i) {
        const paf::TBrioECFArquivo& a = id.OutrosArquivos().Items(i);
        r.Add(rtl::ExtractFileName(a.Nome()));
        r.Add("MD-5: " + a.MD5());
        r.Add("");
    }
    linhas({"", "<n>ARQ. LISTA AUTENTICADOS</n>", "</linha_simples>"});
    r.Add(rtl::ExtractFileName(id.ArquivoListaAutenticados().Nome()));
    r.Add("MD-5: " + id.ArquivoListaAutenticados().MD5());
    linhas({"", "<n>VERSAO ER-PAF-ECF</n>", "</linha_simples>"});
    r.Add("ER-PAF-ECF..: " + id.VersaoER);
    linhas({"", "<n>ECFS AUTORIZADOS</n>", "</linha_simples>"});
    for (int i = 0; i < id.ECFsAutorizados().Count(); ++i) r.Add(id.ECFsAutorizados().Items(i).NumeroSerie);
    RelatorioGerencial(r, 1, IndiceRelatorio);
}

namespace {

// The separators are set on a local copy of the settings, so amounts look the same whatever the
// program's own settings are: 1234.5 gives "1.234,50".
std::string Valor(double v) {
    rtl::TFormatSettings fs = rtl::FormatSettings();
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = '.';
    return rtl::FormatFloat("#,##0.00", v, fs);
}

// `esquerda` and `direita` on one line of `colunas`, `direita` against the right margin.
std::string Justifica(const std::string& esquerda, const std::string& direita, int colunas) {
    // The left text keeps its full length and the right one is padded to what is left: with 40
    // columns, "QUANTIDADE DE DAV" takes 17, so "3" is padded to 23. If the right text would not
    // leave at least one blank, it follows after a single blank and the line may run past the
    // width.
    const int livre = colunas - static_cast<int>(rtl::Length(esquerda));
    const int n = static_cast<int>(rtl::Length(direita));
    return esquerda + (livre > n ? rtl::PadLeft(direita, livre) : " " + direita);
}

}  // namespace

void TBrioECF::PafMF_RelDAVEmitidos(paf::TBrioECFDAVs* DAVsEmitidos, int IndiceRelatorio) {
    if (!DAVsEmitidos) throw EBrioECFErro("DAVsEmitidos não informado");
    paf::TBrioECFDAVs& davs = *DAVsEmitidos;
    // davs refers to the caller's list, so Ordenar acts on that list and not on a copy.
    davs.Ordenar();
    // The floor of 40 keeps the title width below, colunas - 25, at 15 or more.
    const int colunas = std::max(Colunas(), 40);
    rtl::TStringList r;
    r.Add("");
    if (IndiceRelatorio <= 0)
        for (const char* s : {"</linha_dupla>", "<ce>DAV EMITIDOS</ce>", "</linha_dupla>", ""}) r.Add(s);
    // per DAV two lines: number, day and title; the COO of the DAV and of its coupon, the value
    r.Add("<n>" + rtl::PadRight("NUMERO DAV", 13) + " EMISSAO    TITULO</n>");
    r.Add("<n>" + Justifica("  COO DAV  COO CF", "VALOR R$", colunas) + "</n>");
    r.Add("</linha_simples>");
    if (davs.Count() == 0) r.Add("NENHUM DAV EMITIDO");
    for (int i = 0; i < davs.Count(); ++i) {
        const paf::TBrioECFDAV& d = davs.Items(i);
        // Number, blank, date and blank take 13 + 1 + 10 + 1 = 25 columns; the title is cut to the
        // rest, 23 of 48.
        r.Add(rtl::PadRight(rtl::Trim(d.Numero), 13) + " " + rtl::FormatDateTime("dd/mm/yyyy", d.DtEmissao) + " " +
              rtl::LeftStr(rtl::Trim(d.Titulo), colunas - 25));
        // Two blanks, six digits, three blanks and six digits make 17 columns, the width of the
        // left heading above.
        r.Add(Justifica("  " + rtl::IntToStrZero(d.COO_Dav, 6) + "   " + rtl::IntToStrZero(d.COO_Cupom, 6),
                        Valor(d.Valor), colunas));
    }
    r.Add("</linha_simples>");
    r.Add(Justifica("QUANTIDADE DE DAV", std::to_string(davs.Count()), colunas));
    r.Add("<n>" + Justifica("VALOR TOTAL ACUMULADO", Valor(davs.ValorTotalAcumulado()), colunas) + "</n>");
    RelatorioGerencial(r, 1, IndiceRelatorio);
}

}  // namespace ecf
