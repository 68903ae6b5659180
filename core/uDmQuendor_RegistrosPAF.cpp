// The fiscal text files the commerce module writes straight from the data
// base: the identified-sales file (Z1 to Z9). Fixed-width fields, no
// separators, CR LF after each line, single-byte code page.
#include <cstdio>
#include <memory>
#include <string>

#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

struct TDmQuendor::TArquivoTexto {
    explicit TArquivoTexto(const std::string& nome) : f(std::fopen(nome.c_str(), "wb")) {
        if (!f) throw rtl::Exception("Não foi possível criar o arquivo " + nome);
    }
    ~TArquivoTexto() { std::fclose(f); }
    TArquivoTexto(const TArquivoTexto&) = delete;
    TArquivoTexto& operator=(const TArquivoTexto&) = delete;
    std::FILE* f;
};

namespace {

std::string Txt(const db::TDataSet& ds, const char* nome) { return ds.FieldByName(nome).AsString(); }

// Text field: the value padded with blanks on the right (a longer value is kept whole).
std::string T(const std::string& valor, int n) { return CompletaEspacos(valor, 1, n); }
// Number field: the trimmed value padded with zeros on the left.
std::string N(const std::string& valor, int n) { return ZerosEsquerda(rtl::Trim(valor), n); }
// Money field: two decimals, digits only (the sign is lost), zeros on the left.
std::string V(double valor, int n) { return ZerosEsquerda(SomenteNumeros(rtl::FormatFloat("0.00", valor)), n); }
std::string Data(rtl::TDateTime d) { return rtl::FormatDateTime("yyyymmdd", d); }
std::string Hora(rtl::TDateTime d) { return rtl::FormatDateTime("hhnnss", d); }
// A state registration without any digit is written as zeros.
std::string InscricaoOuZeros(const std::string& valor, int n) {
    return SomenteNumeros(valor).empty() ? std::string(static_cast<size_t>(n), '0') : N(valor, n);
}

}  // namespace

void TDmQuendor::GravaLinha(const std::string& Linha) {
    const std::string bytes = rtl::Utf8ToAnsi(Linha) + "\r\n";
    if (std::fwrite(bytes.data(), 1, bytes.size(), sArquivo->f) != bytes.size() || std::fflush(sArquivo->f) != 0)
        throw rtl::Exception("Erro ao gravar o arquivo");
}

// ---------------------------------------------------------------- identified sales

bool TDmQuendor::VendasIdentificadas(const std::string& fNomeArquivo, const std::string& CNPJCPF, int Mes, int Ano) {
    try {
        const rtl::TDateTime datai = PrimeiroDiaMes(rtl::EncodeDate(Ano, Mes, 1));
        const rtl::TDateTime dataf = UltimoDiaMes(rtl::EncodeDate(Ano, Mes, 1));
        sArquivo = std::make_shared<TArquivoTexto>(fNomeArquivo);
        int total = 0;
        CriaRegistroZ1(total, datai, dataf, CNPJCPF);
        CriaRegistroZ2(total, datai, dataf, CNPJCPF);
        CriaRegistroZ3(total, datai, dataf, CNPJCPF);
        CriaRegistroZ4(total, datai, dataf, CNPJCPF);
        CriaRegistroZ9(total);
        sArquivo.reset();
        return true;
    } catch (const std::exception& e) {
        sArquivo.reset();
        ui::ShowMessage(e.what());
        return false;
    }
}

void TDmQuendor::CriaRegistroZ1(int&, rtl::TDateTime, rtl::TDateTime, const std::string&) {
    Dados_Empresa(IdEmpresa);
    GravaLinha("Z1" + N(SomenteNumeros(Txt(CdsEmpresa, "CNPJ_CPF")), 14) + T(Txt(CdsEmpresa, "INSCRICAO_RG"), 14) +
               T(Txt(CdsEmpresa, "INSC_MUNIC"), 14) + T(Txt(CdsEmpresa, "RAZAO_SOCIAL"), 50));
}

void TDmQuendor::CriaRegistroZ2(int&, rtl::TDateTime, rtl::TDateTime, const std::string&) {
    Dados_DadosTecnicos();
    const db::TDataSet& dt = CdsDadosTecnicos;
    GravaLinha("Z2" + N(SomenteNumeros(Txt(dt, "CNPJ")), 14) + InscricaoOuZeros(Txt(dt, "INSCEST"), 14) +
               N(Txt(dt, "INSCMUN"), 14) + T(rtl::LeftStr(Txt(dt, "EMPRESA"), 50), 50));
}

void TDmQuendor::CriaRegistroZ3(int&, rtl::TDateTime, rtl::TDateTime, const std::string&) {
    const db::TDataSet& dt = CdsDadosTecnicos;
    GravaLinha("Z3" + T(Txt(dt, "NR_LAUDO_TECNICO"), 10) + T(rtl::LeftStr(Txt(dt, "DENOMINACAO"), 50), 50) +
               T(Txt(dt, "VERSAO"), 10));
}

void TDmQuendor::CriaRegistroZ4(int& TotalReg, rtl::TDateTime pDatai, rtl::TDateTime pDataf,
                                const std::string& pCNPJCPF) {
    TotalReg = 0;
    const std::string documento = SomenteNumeros(pCNPJCPF);
    TConsulta c({"select x.cnpjcpf,sum(x.valor_total) as total", "from pedido x",
                 "where cast(x.data_entrega as date) between :pDatai and :pDataf", "and x.cancelado = 'N'",
                 "and x.coo > 0", "and x.idempresa = :pEmpresa"});
    if (!documento.empty()) c.q.SQL.Add("and x.cnpjcpf = :pCNPJCPF");
    c.q.SQL.Add("group by x.cnpjcpf");
    try {
        c.P("pDatai").SetAsDate(rtl::DateOf(pDatai));
        c.P("pDataf").SetAsDate(rtl::DateOf(pDataf));
        c.P("pEmpresa").SetAsInteger(IdEmpresa);
        if (!documento.empty()) c.P("pCNPJCPF").SetAsString(documento);
        c.q.Open();
        for (; !c.q.Eof(); c.q.Next()) {
            const rtl::TDateTime agora = rtl::Now();
            GravaLinha("Z4" + N(SomenteNumeros(c.F("CNPJCPF").AsString()), 14) + V(c.F("TOTAL").AsFloat(), 14) +
                       Data(pDatai) + Data(pDataf) + Data(agora) + Hora(agora));
            ++TotalReg;
        }
    } catch (const db::EDatabaseError& e) {
        ui::MessageDlg(e.what(), ui::TMsgDlgType::mtError, ui::mbOK);
    }
}

void TDmQuendor::CriaRegistroZ9(int TotalReg) {
    const db::TDataSet& dt = CdsDadosTecnicos;
    GravaLinha("Z9" + N(SomenteNumeros(Txt(dt, "CNPJ")), 14) + InscricaoOuZeros(Txt(dt, "INSCEST"), 14) +
               N(std::to_string(TotalReg), 6));
}
