// The Sintegra registers of a period, filled from the company row (10, 11)
// and from the data base's staging procedures (50 to 61, 75) into the lists
// of the Sintegra writer of DmBrio, which writes the file.
#include <memory>
#include <string>

#include "core/uDmAuxiliar.h"
#include "core/uCamposDados.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "paf/uDmBrio.h"
#include "platform/rtl/StrUtils.h"
#include "sped/BrioSintegra.h"

namespace {

// Gives the methods below their one way to the writer. It throws when the data module or its
// component was not created, so callers use the reference without a null test.
TBrioSintegra& Sintegra() {
    if (!paf::DmBrio || !paf::DmBrio->BrioSintegra1) throw rtl::Exception("Módulo de componentes não criado");
    return *paf::DmBrio->BrioSintegra1;
}

using campos::Int;
using campos::Num;
using campos::Txt;
using campos::Dt;

// One register 75 per product code (the list drops a code already listed), over the period of register 10.
void Produto75(const std::string& codigo, const std::string& descricao, const std::string& unidade,
               double aliquota) {
    TBrioSintegra& s = Sintegra();
    auto r = std::make_unique<TRegistro75>();
    // Two callers feed this list, the items of register 54 and the daily products of 60D. As a
    // repeated code is dropped, the description, unit and rate of its first arrival are the ones
    // that stay.
    r->Codigo = codigo;
    r->Descricao = descricao;
    r->Unidade = unidade;
    r->AliquotaICMS = aliquota;
    // Both dates are copied from register 10 as it stands at this moment, so GerarRegistro10 has
    // to run before GerarRegistro54 and GerarRegistro60M.
    r->DataInicial = s.Registro10().DataInicial;
    r->DataFinal = s.Registro10().DataFinal;
    s.Registros75().Add(std::move(r));
}

}  // namespace

// Fills the writer's single register 10 in place, so a second call overwrites the first. It reads
// the company row already loaded in CdsEmpresa and does not open it, which is left to the caller.
void TDmQuendor::GerarRegistro10(rtl::TDateTime pDatai, rtl::TDateTime pdataf, const std::string& pConvenio,
                                 const std::string& pNatureza, const std::string& pFinalidade) {
    TRegistro10& r = Sintegra().Registro10();
    const db::TDataSet& e = CdsEmpresa;
    // Punctuation is stripped and the digits stay: 12.345.678/0001-95 becomes 12345678000195.
    r.CNPJ = SomenteNumeros(Txt(e, "CNPJ_CPF"));
    r.Inscricao = SomenteNumeros(Txt(e, "INSCRICAO_RG"));
    r.RazaoSocial = Txt(e, "RAZAO_SOCIAL");
    r.Cidade = Txt(e, "CIDADE");
    r.Estado = Txt(e, "UF");
    r.Telefone = Txt(e, "TELEFONE");
    r.DataInicial = pDatai;
    r.DataFinal = pdataf;
    r.CodigoConvenio = pConvenio;
    r.NaturezaInformacoes = pNatureza;
    r.FinalidadeArquivo = pFinalidade;
}

// Completes the company data from the same CdsEmpresa row as register 10, which must be loaded
// here too.
void TDmQuendor::GerarRegistro11() {
    TRegistro11& r = Sintegra().Registro11();
    const db::TDataSet& e = CdsEmpresa;
    r.Endereco = Txt(e, "ENDERECO");
    // Digits only, so a house number stored as 123-A goes out as 123.
    r.Numero = SomenteNumeros(Txt(e, "NUMERO"));
    r.Bairro = Txt(e, "BAIRRO");
    r.Cep = Txt(e, "CEP");
    // The company table of this data base keeps no contact person: then the record goes without one.
    const db::TField* contato = e.FindField("CONTATO");
    // FindField gives a null pointer for a column that does not exist, hence the test before
    // AsString.
    r.Responsavel = contato ? contato->AsString() : std::string();
    r.Telefone = Txt(e, "TELEFONE");
}

// Adds one record per row of the staging query. The rows come through CdsRegistros, which
// registers 54, 60M and 61 also use, so each of these methods must finish its loop before another
// starts.
void TDmQuendor::GerarRegistro50(rtl::TDateTime pDatai, rtl::TDateTime pdataf) {
    // The company row is loaded first because its UF stands in below for rows that have none.
    Dados_Empresa(IdEmpresa);
    const std::string ufEmpresa = Txt(CdsEmpresa, "UF");
    db::TClientDataSet& c = DmAuxiliar->CdsRegistros;
    // A false result ends the method with nothing added to the list; the other staging methods
    // follow the same rule.
    if (!DmAuxiliar->AbreDadosRegistro50(pDatai, pdataf)) return;
    for (c.First(); !c.Eof(); c.Next()) {
        auto r = std::make_unique<TRegistro50>();
        r->CPFCNPJ = Txt(c, "CPFCNPJ");
        r->Inscricao = Txt(c, "INSCRICAO");
        r->DataDocumento = Dt(c, "DATADOCUMENTO");
        const std::string uf = rtl::Trim(Txt(c, "UF"));
        // The test runs on the trimmed text, so a field of two blanks counts as empty: with a
        // company in SP it gives SP, while a filled RJ stays RJ.
        r->UF = uf.empty() ? ufEmpresa : uf;
        r->Modelo = rtl::Trim(Txt(c, "MODELO"));
        r->Serie = Txt(c, "SERIE");
        r->Numero = Txt(c, "NUMERO");
        r->Cfop = Txt(c, "CFOP");
        r->EmissorDocumento = Txt(c, "EMISSORDOCUMENTO");
        r->ValorContabil = Num(c, "VALORCONTABIL");
        r->BasedeCalculo = Num(c, "BASEDECALCULO");
        r->Icms = Num(c, "ICMS");
        r->Isentas = Num(c, "ISENTAS");
        r->Outras = Num(c, "OUTRAS");
        r->Aliquota = Num(c, "ALIQUOTA");
        r->Situacao = Txt(c, "SITUACAO");
        // The list takes ownership and leaves r null, which is why each turn of the loop makes a
        // new record.
        Sintegra().Registros50().Add(std::move(r));
    }
}

// Turns each item row into a register 54 and also offers its product to the register 75 list.
void TDmQuendor::GerarRegistro54(rtl::TDateTime pDatai, rtl::TDateTime pdataf) {
    db::TClientDataSet& c = DmAuxiliar->CdsRegistros;
    if (!DmAuxiliar->AbreDadosRegistro54(pDatai, pdataf)) return;
    for (c.First(); !c.Eof(); c.Next()) {
        auto r = std::make_unique<TRegistro54>();
        r->CPFCNPJ = Txt(c, "CPFCNPJ");
        r->Modelo = rtl::Trim(Txt(c, "MODELO"));
        r->Serie = Txt(c, "SERIE");
        r->Numero = Txt(c, "NUMERO");
        r->CFOP = Txt(c, "CFOP");
        r->CST = Txt(c, "CST");
        r->NumeroItem = Int(c, "NUMEROITEM");
        r->Codigo = Txt(c, "CODIGO");
        r->Descricao = Txt(c, "DESCRICAO");
        r->Quantidade = Num(c, "QUANTIDADE");
        r->Valor = Num(c, "VALOR");
        r->ValorDescontoDespesa = Num(c, "VALORDESCONTO");
        r->BasedeCalculo = Num(c, "BASEDECALCULO");
        r->BaseST = Num(c, "BASEST");
        r->ValorIpi = Num(c, "VALORIPI");
        r->Aliquota = Num(c, "ALIQUOTA");
        Sintegra().Registros54().Add(std::move(r));
        // The values are read again from the row because r was handed to the list just above and
        // can no longer be used.
        Produto75(Txt(c, "CODIGO"), Txt(c, "DESCRICAO"), rtl::Trim(Txt(c, "UNIDADE")), Num(c, "ALIQUOTA"));
    }
}

// Walks the reductions as the master list and, for each, adds its detail registers. The details
// load into CdsRegAuxiliar and CdsRegAuxiliar1, never into CdsRegistros, so this loop keeps its
// position while they run. The three flags choose 60D, 60I and 60R; 60A has no flag and is
// produced for each reduction.
void TDmQuendor::GerarRegistro60M(rtl::TDateTime pDatai, rtl::TDateTime pdataf, bool p60d, bool p60i, bool p60r) {
    db::TClientDataSet& c = DmAuxiliar->CdsRegistros;
    if (!DmAuxiliar->AbreDadosRegistro60M(pDatai, pdataf)) return;
    for (c.First(); !c.Eof(); c.Next()) {
        auto r = std::make_unique<TRegistro60M>();
        r->Emissao = Dt(c, "EMISSAO");
        r->NumSerie = Txt(c, "NUMSERIE");
        r->NumOrdem = Int(c, "NUMORDEM");
        r->ModeloDoc = rtl::Trim(Txt(c, "MODELODOC"));
        r->CooInicial = Int(c, "COOINICIAL");
        r->CooFinal = Int(c, "COOFINAL");
        r->CRZ = Int(c, "CRZ");
        r->CRO = Int(c, "CRO");
        r->VendaBruta = Num(c, "VENDABRUTA");
        r->ValorGT = Num(c, "VALORGT");
        Sintegra().Registros60M().Add(std::move(r));
        // The totalisers are found by the key of the reduction row, not by its date or serial
        // number.
        GerarRegistro60A(Int(c, "CD_REGISTRO60M"));
        if (p60d) GerarRegistro60D(Dt(c, "EMISSAO"));
        if (p60i) GerarRegistro60I(Dt(c, "EMISSAO"));
        if (p60r) GerarRegistro60R(pDatai, pdataf, Txt(c, "NUMSERIE"));
    }
}

// Depends on its caller's position: the date and serial number come from the row GerarRegistro60M
// stands on, and the totals from the second data set. Called outside that loop, it would stamp the
// records with whatever row is current.
void TDmQuendor::GerarRegistro60A(int Cd_Reg60m) {
    // The reduction the totalisers belong to: the current row of the 60M list.
    const db::TDataSet& m = DmAuxiliar->CdsRegistros;
    db::TClientDataSet& c = DmAuxiliar->CdsRegAuxiliar;
    if (!DmAuxiliar->AbreDadosRegistro60A(Cd_Reg60m)) return;
    for (c.First(); !c.Eof(); c.Next()) {
        auto r = std::make_unique<TRegistro60A>();
        r->Emissao = Dt(m, "EMISSAO");
        r->NumSerie = Txt(m, "NUMSERIE");
        r->StAliquota = rtl::Trim(Txt(c, "STALIQUOTA"));
        r->Valor = Num(c, "VALOR");
        Sintegra().Registros60A().Add(std::move(r));
    }
}

// The date parameter selects the product rows, while the date and serial number written to the
// record come from the current 60M row, as in 60A.
void TDmQuendor::GerarRegistro60D(rtl::TDateTime DtaEmis) {
    const db::TDataSet& m = DmAuxiliar->CdsRegistros;
    // 60D, 60I and 60R share this data set. That works because GerarRegistro60M calls them one
    // after another and each has ended its loop before the next opens its rows.
    db::TClientDataSet& c = DmAuxiliar->CdsRegAuxiliar1;
    if (!DmAuxiliar->AbreDadosRegistro60D(DtaEmis)) return;
    for (c.First(); !c.Eof(); c.Next()) {
        auto r = std::make_unique<TRegistro60D>();
        r->Emissao = Dt(m, "EMISSAO");
        r->NumSerie = Txt(m, "NUMSERIE");
        r->Codigo = Txt(c, "CODIGO");
        r->Quantidade = Num(c, "QUANTIDADE");
        r->Valor = Num(c, "VALOR");
        r->BaseDeCalculo = Num(c, "BASEDECALCULO");
        r->StAliquota = rtl::Trim(Txt(c, "STALIQUOTA"));
        r->ValorIcms = Num(c, "VALORICMS");
        Sintegra().Registros60D().Add(std::move(r));
        // The product needs a numeric rate, taken from PERC_ICMS, because STALIQUOTA is kept as
        // text in the 60D record.
        Produto75(Txt(c, "CODIGO"), Txt(c, "DESCRICAO"), rtl::Trim(Txt(c, "UNIDADE")), Num(c, "PERC_ICMS"));
    }
}

// Adds one record per coupon item of the day. Besides date and serial number, the document model
// also comes from the current 60M row.
void TDmQuendor::GerarRegistro60I(rtl::TDateTime DtaEmis) {
    const db::TDataSet& m = DmAuxiliar->CdsRegistros;
    db::TClientDataSet& c = DmAuxiliar->CdsRegAuxiliar1;
    if (!DmAuxiliar->AbreDadosRegistro60I(DtaEmis)) return;
    for (c.First(); !c.Eof(); c.Next()) {
        auto r = std::make_unique<TRegistro60I>();
        r->Emissao = Dt(m, "EMISSAO");
        r->NumSerie = Txt(m, "NUMSERIE");
        r->ModeloDoc = rtl::Trim(Txt(m, "MODELODOC"));
        r->Cupom = Txt(c, "CUPOM");
        r->Item = Int(c, "ITEM");
        r->Codigo = Txt(c, "CODIGO");
        r->Quantidade = Num(c, "QUANTIDADE");
        r->Valor = Num(c, "VALOR");
        r->BaseDeCalculo = Num(c, "BASEDECALCULO");
        r->StAliquota = rtl::Trim(Txt(c, "STALIQUOTA"));
        r->ValorIcms = Num(c, "VALORICMS");
        Sintegra().Registros60I().Add(std::move(r));
    }
}

// Reads nothing from the 60M row: the month comes from the query itself, and the serial number
// serves only to select rows and is not written to the record.
void TDmQuendor::GerarRegistro60R(rtl::TDateTime pDatai, rtl::TDateTime pdataf, const std::string& NumSerie) {
    db::TClientDataSet& c = DmAuxiliar->CdsRegAuxiliar1;
    if (!DmAuxiliar->AbreDadosRegistro60R(pDatai, pdataf, NumSerie)) return;
    for (c.First(); !c.Eof(); c.Next()) {
        auto r = std::make_unique<TRegistro60R>();
        r->MesAno = Txt(c, "MESANO");
        r->Codigo = Txt(c, "CODIGO");
        r->Qtd = Num(c, "QUANTIDADE");
        r->Valor = Num(c, "VALOR");
        r->BaseDeCalculo = Num(c, "BASEDECALCULO");
        // Aliquota holds text here, filled from STALIQUOTA, unlike the numeric field of the same
        // name in registers 50, 54 and 61.
        r->Aliquota = rtl::Trim(Txt(c, "STALIQUOTA"));
        Sintegra().Registros60R().Add(std::move(r));
    }
}

// Each record covers a range of document numbers, first to last, where register 50 carries a
// single number. It reloads CdsRegistros, so it must not run inside the 60M loop.
void TDmQuendor::GerarRegistro61(rtl::TDateTime pDatai, rtl::TDateTime pdataf) {
    db::TClientDataSet& c = DmAuxiliar->CdsRegistros;
    if (!DmAuxiliar->AbreDadosRegistro61(pDatai, pdataf)) return;
    for (c.First(); !c.Eof(); c.Next()) {
        auto r = std::make_unique<TRegistro61>();
        r->Emissao = Dt(c, "EMISSAO");
        r->Modelo = rtl::Trim(Txt(c, "MODELO"));
        r->Serie = rtl::Trim(Txt(c, "SERIE"));
        r->SubSerie = rtl::Trim(Txt(c, "SUBSERIE"));
        r->NumOrdemInicial = Int(c, "NUMORDEMINICIAL");
        r->NumOrdemFinal = Int(c, "NUMORDEMFINAL");
        r->Valor = Num(c, "VALOR");
        r->BaseDeCalculo = Num(c, "BASEDECALCULO");
        r->ValorIcms = Num(c, "VALORICMS");
        r->Isentas = Num(c, "ISENTAS");
        r->Outras = Num(c, "OUTRAS");
        r->Aliquota = Num(c, "ALIQUOTA");
        Sintegra().Registros61().Add(std::move(r));
    }
}
