// The PAF identification report of the Menu Fiscal, from the identification
// record the till fills (a plain record with inline accessors).
#include <string>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "paf/BrioPAFClass.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

void TBrioECF::PafMF_RelIdentificacaoPafECF(paf::TBrioECFIdentificacaoPAF* IdentificacaoPaf, int IndiceRelatorio) {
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

}  // namespace ecf
