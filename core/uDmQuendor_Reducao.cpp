// The tills and their printers, the document lookups, the manual notes, and
// what the till keeps of every Z reduction: DadosUltimaReducaoZ.ini, the
// registro60m row with its registro60a totalisers, and the day's stock.
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"

namespace {

// Lets the event handlers and record writers address a column by name on whichever dataset they
// were handed.
db::TField& Campo(db::TDataSet& ds, const char* nome) { return ds.FieldByName(nome); }

// Turns a component module that was not created into an exception instead of a null dereference.
// GravaDadosUltimaReducaoZ and GravaDadosReducaoArqSPED catch it and return false; the period
// overload of Dados_60M lets it reach its caller.
ecf::TBrioECF& ECF() {
    if (!paf::DmBrio) throw rtl::Exception("Módulo de componentes não criado");
    return *paf::DmBrio->BrioECF1;
}

// The days of a period as the parameters :pDatai and :pDataf (their dates, at midnight).
void Periodo(db::TSQLQuery& q, rtl::TDateTime pDatai, rtl::TDateTime pDataf) {
    // Both ends lose their time: a period starting on 10 March at 14:30 is sent as 10 March 00:00,
    // so rows dated that day at midnight stay in range.
    q.ParamByName("pDatai").SetAsDateTime(rtl::DateOf(pDatai));
    q.ParamByName("pDataf").SetAsDateTime(rtl::DateOf(pDataf));
}

// The first column of a one-off query's first row as text; empty when none.
std::string PrimeiroTexto(db::TSQLQuery& q) {
    // Opens the query itself, so the parameters must be set beforehand. A null column reads the
    // same as no row, which matters for a "select max(...)": with nothing to match it still
    // returns one row, holding null.
    q.Open();
    if (q.IsEmpty() || q.Fields(0).IsNull()) return {};
    return q.Fields(0).AsString();
}

// A counter of the Z text: a missing or non-numeric value fails as the conversion does.
int Contador(const std::string& texto) { return rtl::StrToInt(rtl::Trim(texto)); }

}  // namespace

// Wires query, provider and client dataset for tills, reductions, totalisers and manual notes, and
// attaches the handlers that fill defaults and hashes. It must run before the Dados_ methods
// below, which reopen these datasets with statements of their own, and before anything is
// appended, or new rows would lack their IDs and parent links.
void TDmQuendor::LigaReducao() {
    LigaCadeia(QryPDV, DspPDV, CdsPDV, "DADOS_PDV", {"select * from dados_pdv", "where dados_pdv.caixa = :pCaixa"});
    // CdsPDVaux has no chain of its own: it reads through the provider of CdsPDV, so both depend
    // on the same QryPDV.
    CdsPDVaux.Provider = &DspPDV;
    LigaCadeia(Qry60M, Dsp60M, Cds60M, "REGISTRO60M", {"select * from registro60m", "where registro60m.id = :pID"});
    LigaCadeia(Qry60A, Dsp60A, Cds60A, "REGISTRO60A",
               {"select * from registro60a", "where registro60a.id_reg60m = :pID60m"});
    LigaCadeia(QryReg61, DspReg61, CdsReg61, "REGISTRO61", {"select * from registro61"});
    CdsPDV.OnNewRecord = [this](db::TDataSet& ds) { CdsPDVNewRecord(ds); };
    Cds60M.OnNewRecord = [this](db::TDataSet& ds) { Cds60MNewRecord(ds); };
    Cds60M.BeforePost = [this](db::TDataSet& ds) { Cds60MBeforePost(ds); };
    Cds60A.OnNewRecord = [this](db::TDataSet& ds) { Cds60ANewRecord(ds); };
    Cds60A.BeforePost = [this](db::TDataSet& ds) { Cds60ABeforePost(ds); };
    CdsReg61.OnNewRecord = [this](db::TDataSet& ds) { CdsReg61NewRecord(ds); };
}

// ---------------------------------------------------------------- tills and printers

bool TDmQuendor::Dados_PDV() { return ReabreDataSet(CdsPDV, {"select * from dados_pdv"}); }

bool TDmQuendor::Dados_PDV(const std::string& pCaixa) {
    return ReabreDataSet(CdsPDV, {"select * from dados_pdv", "where dados_pdv.caixa = :pCaixa"},
                         [&](db::TSQLQuery& q) { q.ParamByName("pCaixa").SetAsString(pCaixa); });
}

// Looks a till up in the second dataset, so that the caller need not give up the row it holds in
// CdsPDV.
bool TDmQuendor::Dados_PDVaux(const std::string& pCaixa) {
    return ReabreDataSet(CdsPDVaux, {"select * from dados_pdv", "where dados_pdv.caixa = :pCaixa"},
                         [&](db::TSQLQuery& q) { q.ParamByName("pCaixa").SetAsString(pCaixa); });
}

void TDmQuendor::CdsPDVNewRecord(db::TDataSet& DataSet) {
    // A new till starts as synchronised, unlike a reduction, whose BeforePost marks it "N".
    // GravaPDVNaoSincronizado is what turns tills to "N" here.
    Campo(DataSet, "ATIVO").SetAsString("T");
    Campo(DataSet, "SINCRONIZADO").SetAsString("S");
}

// Copies the printer data of one till into PAFECF. When the till is not found it returns false
// before touching PAFECF, which then keeps the values of the previous call. CdsPDV is left on the
// till asked for.
bool TDmQuendor::RetornaDadosImpressora(const std::string& pCaixa) {
    if (!Dados_PDV(pCaixa)) return false;
    paf::TFuncoesPAF& p = *PAFECF;
    p.pLetraMFAds = CdsPDV.FieldByName("LETRA_ADD").AsString();
    p.pMarcaECF = CdsPDV.FieldByName("MARCA_ECF").AsString();
    p.pModeloECF = CdsPDV.FieldByName("MODELO_ECF").AsString();
    p.pTipoECF = CdsPDV.FieldByName("TIPO_ECF").AsString();
    p.pSerial = CdsPDV.FieldByName("SERIAL_ECF").AsString();
    p.pVersao = CdsPDV.FieldByName("VERSAO_ECF").AsString();
    const db::TField& data = CdsPDV.FieldByName("DATA_SB");
    // A null date and a zero date both count as no date, and the time then counts as missing too.
    const bool temData = !data.IsNull() && data.AsDateTime() > 0;
    // The text always has eight characters: 5 March 2024 gives "20240305", no date gives eight
    // blanks.
    p.pDataSP = temData ? rtl::FormatDateTime("yyyymmdd", data.AsDateTime()) : std::string(8, ' ');
    const db::TField& hora = CdsPDV.FieldByName("HORA_SB");
    // Always six characters: 14:05:09 gives "140509", a date without a time gives "000000", and
    // without a date the time is blank even if HORA_SB holds one.
    p.pHoraSP = temData ? rtl::FormatDateTime("hhnnss", hora.IsNull() ? 0.0 : hora.AsDateTime()) : std::string(6, ' ');
    return true;
}

void TDmQuendor::GravaPDVNaoSincronizado() {
    // Loads the whole table, so CdsPDV no longer holds a single till afterwards; a caller that
    // needs one has to call Dados_PDV with its number again.
    if (!Dados_PDV()) return;
    for (CdsPDV.First(); !CdsPDV.Eof(); CdsPDV.Next()) {
        CdsPDV.Edit();
        Campo(CdsPDV, "SINCRONIZADO").SetAsString("N");
        GravaDataSet(CdsPDV);
    }
}

std::string TDmQuendor::RetornaModeloECF(const std::string& NumSerie) {
    TConsulta c({"select d.modelo_ecf from dados_pdv d", "where d.serial_ecf = :pSerie"});
    c.P("pSerie").SetAsString(NumSerie);
    const std::string r = PrimeiroTexto(c.q);
    // An unknown serial and a till with a blank model both fall back to the model now held in
    // PAFECF.
    return r.empty() ? PAFECF->pModeloECF : r;
}

std::string TDmQuendor::RetornaSerialECF(int COO, rtl::TDateTime Data) {
    // Finds the printer through the sale that carries the COO. The date is part of the search
    // because a COO alone does not identify one sale across printers, and the cast drops the time,
    // so a sale delivered at 15:20 still matches its day.
    TConsulta c({"select p.numserieecf from pedido p", "where p.coo = :pCOO",
                 "and cast(p.data_entrega as date) = :pData"});
    c.P("pCOO").SetAsInteger(COO);
    c.P("pData").SetAsDate(rtl::DateOf(Data));
    const std::string r = PrimeiroTexto(c.q);
    return r.empty() ? PAFECF->gSerial : r;
}

bool TDmQuendor::Dados_DocECF(rtl::TDateTime pDatai, rtl::TDateTime pDataf, const std::string& pCaixa) {
    std::vector<std::string> sql = {"select * from controledocecf", "where controledocecf.data >= :pDatai",
                                    "and controledocecf.data <= :pDataf"};
    // An empty till means the documents of all tills. The parameter is set below under the same
    // condition, since the statement has no :pCaixa otherwise.
    if (!pCaixa.empty()) sql.push_back("and controledocecf.caixa = :pCaixa");
    return ReabreDataSet(CdsControleDoc, sql, [&](db::TSQLQuery& q) {
        Periodo(q, pDatai, pDataf);
        if (!pCaixa.empty()) q.ParamByName("pCaixa").SetAsString(pCaixa);
    });
}

bool TDmQuendor::VerificaNotaManualEmitida(const std::string& Numero) {
    // Only a manual note of this company that is not cancelled counts, so the number of a
    // cancelled note can be used again.
    TConsulta c({"select x.id from pedido x", "where x.numero_doc = :pNumero", "and x.notamanual = 'S'",
                 "and x.cancelado = 'N'", "and x.idempresa = :pIDEmpresa"});
    c.P("pNumero").SetAsString(Numero);
    c.P("pIDEmpresa").SetAsInteger(IdEmpresa);
    return !PrimeiroTexto(c.q).empty();
}


// ---------------------------------------------------------------- manual notes

bool TDmQuendor::Dados_61(rtl::TDateTime pDatai, rtl::TDateTime pDataf) {
    // The period is limited to the current till, PAFECF->gCaixa, the same value that
    // CdsReg61NewRecord writes; a note added here therefore belongs to this till's list.
    return ReabreDataSet(CdsReg61,
                         {"select * from registro61", "where registro61.data_emissao >= :pDatai",
                          "and registro61.data_emissao <= :pDataf", "and registro61.caixa = :pCaixa"},
                         [&](db::TSQLQuery& q) {
                             Periodo(q, pDatai, pDataf);
                             q.ParamByName("pCaixa").SetAsString(PAFECF->gCaixa);
                         });
}

void TDmQuendor::CdsReg61NewRecord(db::TDataSet& DataSet) {
    Campo(DataSet, "ID").SetAsInteger(GeraID("REGISTRO61"));
    Campo(DataSet, "IDEMPRESA").SetAsInteger(IdEmpresa);
    Campo(DataSet, "DATA_EMISSAO").SetAsDateTime(DataAtual());
    Campo(DataSet, "SERIE").SetAsString("D");
    Campo(DataSet, "MODELO").SetAsString("02");
    Campo(DataSet, "CAIXA").SetAsString(PAFECF->gCaixa);
}

// ---------------------------------------------------------------- Z reductions

bool TDmQuendor::Dados_60M(int pID) {
    // GravaDadosReducaoArqSPED calls this with 0 to have the dataset open for appending, without
    // wanting an existing row.
    return ReabreDataSet(Cds60M, {"select * from registro60m", "where registro60m.id = :pID"},
                         [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(pID); });
}

// Printer serial and reduction counter together identify a reduction, since two printers can both
// have a reduction 15. GravaDadosUltimaReducaoZ uses the result to decide between adding a row and
// updating the one found.
bool TDmQuendor::Dados_60M(const std::string& pNumSerie, int pCRZ) {
    return ReabreDataSet(Cds60M,
                         {"select * from registro60m r", "where r.contador_reducao = :pCRZ", "and r.seriaecf = :pNumSerie"},
                         [&](db::TSQLQuery& q) {
                             q.ParamByName("pCRZ").SetAsInteger(pCRZ);
                             q.ParamByName("pNumSerie").SetAsString(pNumSerie);
                         });
}

// Two searches in one: with a pCRZ other than 0 the period and the till are ignored and the
// reduction is sought on the connected printer; with 0 the period decides, narrowed by the till
// unless that is empty.
bool TDmQuendor::Dados_60M(rtl::TDateTime pDatai, rtl::TDateTime pDataf, const std::string& pCaixa, int pCRZ) {
    std::vector<std::string> sql = {"select * from registro60m"};
    if (pCRZ != 0) {
        sql.push_back("where registro60m.contador_reducao = :pCRZ");
        sql.push_back("and registro60m.seriaecf = :pSerie");
    } else {
        sql.push_back("where registro60m.data_movimento >= :pDatai");
        sql.push_back("and registro60m.data_movimento <= :pDataf");
        if (!pCaixa.empty()) sql.push_back("and registro60m.caixa = :pCaixa");
    }
    // The printer is asked only when its serial is needed, so a search by period works without the
    // component module. Asking before the dataset is reopened means a failure here leaves Cds60M
    // as it was.
    const std::string serie = pCRZ != 0 ? ECF().NumSerie() : std::string();
    return ReabreDataSet(Cds60M, sql, [&](db::TSQLQuery& q) {
        if (pCRZ != 0) {
            q.ParamByName("pCRZ").SetAsInteger(pCRZ);
            q.ParamByName("pSerie").SetAsString(serie);
        } else {
            Periodo(q, pDatai, pDataf);
            if (!pCaixa.empty()) q.ParamByName("pCaixa").SetAsString(pCaixa);
        }
    });
}

bool TDmQuendor::Dados_60A(int pID60m) {
    return ReabreDataSet(Cds60A, {"select * from registro60a", "where registro60a.id_reg60m = :pID60m"},
                         [&](db::TSQLQuery& q) { q.ParamByName("pID60m").SetAsInteger(pID60m); });
}

void TDmQuendor::Cds60MNewRecord(db::TDataSet& DataSet) {
    // These defaults also serve the reductions read from a file: GravaDadosReducaoArqSPED
    // overwrites dates, serial and counters, but leaves CAIXA and AUTOMATICA as set here. Such
    // rows therefore count for the current till in RetornaDataUltimaRedZ, which looks at "N" only.
    Campo(DataSet, "ID").SetAsInteger(GeraID("REGISTRO60M"));
    Campo(DataSet, "IDEMPRESA").SetAsInteger(IdEmpresa);
    Campo(DataSet, "DATA_EMISSAO").SetAsDateTime(DataAtual());
    Campo(DataSet, "HORA_EMISSAO").SetAsDateTime(HoraAtual());
    Campo(DataSet, "DATA_MOVIMENTO").SetAsDateTime(DataAtual());
    Campo(DataSet, "CAIXA").SetAsString(PAFECF->gCaixa);
    Campo(DataSet, "SERIAECF").SetAsString(PAFECF->gSerial);
    Campo(DataSet, "VENDA_BRUTA").SetAsFloat(0);
    Campo(DataSet, "GRANDE_TOTAL").SetAsFloat(0);
    Campo(DataSet, "AUTOMATICA").SetAsString("N");
}

void TDmQuendor::Cds60ANewRecord(db::TDataSet& DataSet) {
    // A totaliser takes its parent from the current row of Cds60M, so that dataset must be open
    // and standing on the right reduction before Cds60A.Append. Without one the new row gets no ID
    // and no link.
    if (!Cds60M.Active() || Cds60M.IsEmpty()) return;
    Campo(DataSet, "ID").SetAsInteger(GeraID("REGISTRO60A"));
    Campo(DataSet, "ID_REG60M").SetAsInteger(Cds60M.FieldByName("ID").AsInteger());
    Campo(DataSet, "CAIXA").SetAsString(PAFECF->gCaixa);
    Campo(DataSet, "TOTALIZADOR").SetAsFloat(0);
}

void TDmQuendor::Cds60MBeforePost(db::TDataSet& DataSet) {
    // Runs at each post, so any change to a reduction marks it for synchronising again.
    Campo(DataSet, "SINCRONIZADO").SetAsString("N");
    // Kept as the last step, so that the hash is taken from the row as it is about to be stored.
    Campo(DataSet, "MD5REGISTRO").SetAsString(GeraMD5Registro(DataSet));
}

void TDmQuendor::Cds60ABeforePost(db::TDataSet& DataSet) {
    // Copies the reduction's dates, serial and counters into the totaliser. This happens at post
    // rather than at append, so the values are those the reduction has at that moment.
    if (Cds60M.Active() && !Cds60M.IsEmpty())
        for (const char* n : {"DATA_EMISSAO", "HORA_EMISSAO", "DATA_MOVIMENTO", "SERIAECF", "CONTADOR_REINICIO",
                              "CONTADOR_REDUCAO"})
            Campo(DataSet, n).SetValue(Cds60M.FieldByName(n).Value());
    // Must follow the copying above, or the hash would be computed from the columns before they
    // were filled.
    Campo(DataSet, "MD5REGISTRO").SetAsString(GeraMD5Registro(DataSet));
}

bool TDmQuendor::VerificaReducaoZGravada(const std::string& CRZ, const std::string& NumSerie) {
    TConsulta c({"select r.id from registro60m r", "where r.contador_reducao = :pCRZ", "and r.seriaecf = :pSerie"});
    // The counter is compared as a number, so "0012" finds reduction 12. Text that is not a number
    // raises an exception instead of answering "not stored".
    c.P("pCRZ").SetAsInteger(rtl::StrToInt(rtl::Trim(CRZ)));
    c.P("pSerie").SetAsString(NumSerie);
    return !PrimeiroTexto(c.q).empty();
}

std::string TDmQuendor::RetornaCOOInicialRegistro(const std::string& NumSerie, int CRZ) {
    // The printer's own reductions before this one: other tills' printers have COOs of their own.
    TConsulta c({"select max(m.coo_final) from registro60m m", "where m.seriaecf = :pSerie",
                 "and m.contador_reducao < :pCRZ"});
    c.P("pSerie").SetAsString(NumSerie);
    c.P("pCRZ").SetAsInteger(CRZ);
    // If the highest final COO of the earlier reductions is 4520, the answer is "4521". With no
    // earlier reduction max() gives null, read as 0, and the answer is "1".
    const std::string r = PrimeiroTexto(c.q);
    return std::to_string((r.empty() ? 0 : rtl::StrToIntDef(r, 0)) + 1);
}

// Returns 0 when the till has no reduction yet. Automatic reductions, stored with "S", are left
// out.
rtl::TDateTime TDmQuendor::RetornaDataUltimaRedZ() {
    TConsulta c({"select max(x.data_movimento) as data", "from registro60m x", "where x.caixa = :pCaixa",
                 "and x.automatica = 'N'"});
    c.P("pCaixa").SetAsString(PAFECF->gCaixa);
    c.q.Open();
    return c.q.IsEmpty() || c.q.Fields(0).IsNull() ? 0 : c.q.Fields(0).AsDateTime();
}

void TDmQuendor::GravaReducaoZNaoAutomatica() {
    TConsulta c({"execute procedure proc_grava_redz_nao_automatica"});
    c.q.ExecSQL();
}

namespace {

// One totaliser row of the current reduction, saved at once.
void GravaTotalizador(db::TClientDataSet& cds, const std::string& rotulo, double valor) {
    // Append fires Cds60ANewRecord and the save fires Cds60ABeforePost, so Cds60M must stand on
    // the reduction that owns the row. ALIQUOTA_TRIB holds either the four digits of a rate or a
    // label such as "CANC".
    cds.Append();
    cds.FieldByName("ALIQUOTA_TRIB").SetAsString(rotulo);
    cds.FieldByName("TOTALIZADOR").SetAsFloat(valor);
    GravaDataSet(cds);
}

// The Z's total of a non-fiscal receipt: under its usual key ("01_Sangria", "02_Suprimento"),
// or, for a printer that numbers its receipts otherwise, under the key "NN_" + its description,
// whatever the code. The "CON_" keys beside them are counters, not totals.
double TotalNaoFiscalZ(const ini::TMemIniFile& z, const std::string& chave, const std::string& descricao) {
    // Tests that the key exists, not its value: a usual key with a total of 0 is a valid answer
    // and ends the search.
    if (z.ValueExists("NaoFiscais", chave)) return z.ReadFloat("NaoFiscais", chave, 0);
    rtl::TStringList chaves;
    z.ReadSection("NaoFiscais", chaves);
    for (int i = 0; i < chaves.Count(); ++i) {
        const std::string& k = chaves[i];
        // "05_Sangria" matches the description "Sangria", whatever the case, because its third
        // character is the underscore. In "CON_Sangria" the third character is "N", so the counter
        // is passed over.
        if (k.size() > 3 && k[2] == '_' && rtl::SameText(rtl::Trim(k.substr(3)), descricao))
            return z.ReadFloat("NaoFiscais", k, 0);
    }
    return 0;
}

}  // namespace

// Can be repeated for the same reduction: the row found by serial and CRZ is updated and its
// totalisers are deleted and written again. Any exception ends the work with false; a save refused
// at the reduction's row or at the deletion of old totalisers only turns the result to false, and
// the remaining steps still run.
bool TDmQuendor::GravaDadosUltimaReducaoZ(bool Automatica) {
    bool resultado = true;
    try {
        ecf::TBrioECF& e = ECF();
        // 1. The printer's text, kept as it came beside the executable.
        const std::string texto = e.DadosUltimaReducaoZ();
        ini::TMemIniFile z;
        z.SetText(texto);
        // The text is on disk before any value is read or stored, so it can still be consulted
        // when a later step fails.
        const std::string arquivo = rtl::ApplicationPath() + "DadosUltimaReducaoZ.ini";
        if (rtl::FileExists(arquivo)) rtl::DeleteFile(arquivo);
        rtl::WriteFileBytes(arquivo, texto);

        // 2. The values the till keeps.
        const rtl::TDateTime movimento = z.ReadDateTime("ECF", "DataMovimento", 0);
        const rtl::TDateTime emissao = z.ReadDateTime("ECF", "DataHoraEmissao", 0);
        const std::string coo = z.ReadString("ECF", "NumCOO", "");
        const std::string crz = z.ReadString("ECF", "NumCRZ", "");
        const std::string serie = e.NumSerie();
        // The day's first COO as the printer reports it: in its Z data, or as it answered before the
        // Z; a printer that reports neither goes on from its own previous reduction.
        int primeiro = rtl::StrToIntDef(rtl::Trim(z.ReadString("ECF", "NumCOOInicial", "")), 0);
        // The COO noted before the Z is used only if it was noted for this same printer, because
        // the COOs of another printer follow a sequence of their own.
        if (primeiro <= 0 && paf::DmBrio && paf::DmBrio->SerieAntesZ == serie)
            primeiro = paf::DmBrio->COOInicialAntesZ;
        // A reported "000101" gives "101". Without a positive number the previous reduction
        // decides: a final COO of 4520 gives "4521".
        const std::string cooInicial =
            primeiro > 0 ? std::to_string(primeiro) : RetornaCOOInicialRegistro(serie, Contador(crz));
        const std::string cro = z.ReadString("ECF", "NumCRO", "");
        const double vendaBruta = z.ReadFloat("Totalizadores", "VendaBruta", 0);
        const double grandeTotal = z.ReadFloat("Totalizadores", "GrandeTotal", 0);
        // Adds up a total that the printer splits in three: the base key, the key with "ISSQN" and
        // the key with "OPNF". A missing part counts as 0, so 10.00 and 5.00 with no OPNF key give
        // 15.00.
        auto soma = [&](const char* base) {
            const std::string b = base;
            return z.ReadFloat("Totalizadores", b, 0) + z.ReadFloat("Totalizadores", b + "ISSQN", 0) +
                   z.ReadFloat("Totalizadores", b + "OPNF", 0);
        };
        const double acrescimos = soma("TotalAcrescimos");
        const double descontos = soma("TotalDescontos");
        const double cancelamentos = soma("TotalCancelamentos");
        const double substituicao = z.ReadFloat("OutrasICMS", "TotalSubstituicaoTributaria", 0);
        const double naoTributado = z.ReadFloat("OutrasICMS", "TotalNaoTributado", 0);
        const double isencao = z.ReadFloat("OutrasICMS", "TotalIsencao", 0);
        const double suprimento = TotalNaoFiscalZ(z, "02_Suprimento", "Suprimento");
        const double sangria = TotalNaoFiscalZ(z, "01_Sangria", "Sangria");

        // 3. The reduction's row, added when the till has none yet.
        if (!Dados_60M(serie, Contador(crz))) {
            try {
                PAFECF->CapturaContadoresECF(0);
                // The new row takes its serial from PAFECF->gSerial, through Cds60MNewRecord,
                // while the lookup above used the serial the printer answered. The two have to
                // agree for a later call to find this row.
                Cds60M.Append();
                // Only the counters are stored at this point. The remaining values are written in
                // step 4, which new and existing rows share.
                Campo(Cds60M, "COO_INICIAL").SetAsInteger(Contador(cooInicial));
                Campo(Cds60M, "CONTADOR_REINICIO").SetAsInteger(Contador(cro));
                Campo(Cds60M, "CONTADOR_REDUCAO").SetAsInteger(Contador(crz));
                if (!GravaDataSet(Cds60M)) throw rtl::Exception("registro 60M não gravado");
            } catch (const std::exception&) {
                // Leaves the insert only if the dataset is still in it; a failure that came before
                // Append has nothing to cancel.
                if (Cds60M.State() != db::TDataSetState::dsBrowse) Cds60M.Cancel();
                ui::MessageDlg("Erro ao inserir registrto 60. Verifique!!!", ui::TMsgDlgType::mtError, ui::mbOK);
                resultado = false;
            }
        }

        // 4. Its values.
        Cds60M.Edit();
        // The Z gives a single emission value with date and time, and both columns receive it
        // whole.
        Campo(Cds60M, "DATA_EMISSAO").SetAsDateTime(emissao);
        Campo(Cds60M, "HORA_EMISSAO").SetAsDateTime(emissao);
        Campo(Cds60M, "DATA_MOVIMENTO").SetAsDateTime(movimento);
        Campo(Cds60M, "COO_INICIAL").SetAsInteger(Contador(cooInicial));
        Campo(Cds60M, "COO_FINAL").SetAsInteger(Contador(coo));
        Campo(Cds60M, "CONTADOR_REINICIO").SetAsInteger(Contador(cro));
        Campo(Cds60M, "CONTADOR_REDUCAO").SetAsInteger(Contador(crz));
        Campo(Cds60M, "VENDA_BRUTA").SetAsFloat(vendaBruta);
        Campo(Cds60M, "GRANDE_TOTAL").SetAsFloat(grandeTotal);
        // "S" keeps the reduction out of RetornaDataUltimaRedZ.
        Campo(Cds60M, "AUTOMATICA").SetAsString(Automatica ? "S" : "N");
        if (!GravaDataSet(Cds60M)) resultado = false;

        // 5. The totalisers: those stored by an earlier call for this reduction go first.
        if (Dados_60A(Cds60M.FieldByName("ID").AsInteger())) {
            while (!Cds60A.IsEmpty()) Cds60A.Delete();
            // Sends the deletions before new rows are appended. Without this step, a second call
            // for the same reduction would leave each totaliser stored twice.
            if (!GravaDataSet(Cds60A)) resultado = false;
        }

        // 6. One row per rate of the printer's table.
        e.LerTotaisAliquota();
        ecf::TBrioECFAliquotas& aliquotas = e.Aliquotas();
        // The position in the printer's table is part of the key in the Z text, so the rates must
        // be walked in the table's own order.
        for (int i = 0; i < aliquotas.Count(); ++i) {
            // Keeping only the digits removes the decimal separator, whichever it is: 18 becomes
            // "18.00" and then "1800"; 7 becomes "700" and is filled up to "0700".
            const std::string taxa =
                ZerosEsquerda(SomenteNumeros(rtl::FormatFloat("0.00", aliquotas[i]->Aliquota)), 4);
            // The first rate, 18%, gives the key "01T1800", and the four characters from index 3
            // give the label "1800". A rate absent from the Z text still gets its row, with 0.
            const std::string chave = ZerosEsquerda(std::to_string(i + 1), 2) + "T" + taxa;
            GravaTotalizador(Cds60A, chave.substr(3, 4), z.ReadFloat("Aliquotas", chave, 0));
        }

        // 7. The non-fiscal operations: the printer's non-fiscal receipts and its non-taxed
        // totalisers; when they add up to nothing, supply + withdrawal.
        e.LerTotaisComprovanteNaoFiscal();
        e.LerTotaisTotalizadoresNaoTributados();
        double opnf = 0;
        for (const auto* c : e.ComprovantesNaoFiscais()) opnf += c->Total;
        for (const auto* t : e.TotalizadoresNaoTributados()) opnf += t->Total;
        // With 100.00 of supply and 40.00 of withdrawal the row gets 140.00. As the fallback
        // applies only to a sum of 0, the two are not added on top of totals the printer already
        // gave.
        if (opnf == 0) opnf = suprimento + sangria;
        GravaTotalizador(Cds60A, "OPNF", opnf);

        // 8. The named totalisers, in this order.
        GravaTotalizador(Cds60A, "CANC", cancelamentos);
        GravaTotalizador(Cds60A, "DESC", descontos);
        GravaTotalizador(Cds60A, "AT", acrescimos);
        GravaTotalizador(Cds60A, "F", substituicao);
        GravaTotalizador(Cds60A, "N", naoTributado);
        GravaTotalizador(Cds60A, "I", isencao);
    } catch (const std::exception&) {
        return false;
    }
    return resultado;
}

// Returns the text before the Nth delimiter, where each character of Delimitador is a delimiter by
// itself. In "|C405|05032024|" field 1 is empty, since nothing precedes the first bar, field 2 is
// "C405" and field 3 the date. With fewer than N delimiters it returns whatever follows the last
// one: field 5 of "a|b" is "b".
std::string TDmQuendor::RetornaCampoDelimitado(const std::string& Texto, const std::string& Delimitador, int N) {
    std::string campo;
    int conta = 0;
    for (char c : Texto) {
        if (Delimitador.find(c) == std::string::npos) {
            campo += c;
            continue;
        }
        // Stops before the field is cleared, so the Nth one survives as the result.
        if (++conta == N) break;
        campo.clear();
    }
    return campo;
}

bool TDmQuendor::GravaDadosReducaoArqSPED(const std::string& pArquivo) {
    // No file means nothing to import, which counts as success.
    if (!rtl::FileExists(pArquivo)) return true;
    // The file is stored whole or not at all: a line refused part-way leaves no reduction
    // without its totalisers, and the corrected file read again completes it.
    std::unique_ptr<db::TWorkUnit> unidade;
    try {
        // Inside a transaction that is already running no unit is opened, and commit or rollback
        // stays with whoever started it.
        if (!ConexaoGlobal->InTransaction()) unidade = std::make_unique<db::TWorkUnit>(*ConexaoGlobal);
        // Opens both datasets for appending before the first line is read.
        Dados_60M(0);
        Dados_60A(0);
        // Only the reductions of the connected printer are imported; the blocks of other printers
        // in the same file are skipped.
        const std::string serieECF = rtl::Trim(ECF().NumSerie());
        rtl::TStringList linhas;
        linhas.LoadFromFile(pArquivo);
        std::string serie;
        // The lines form a hierarchy: a C400 names the printer, the C405 lines after it are its
        // reductions, and the C420 lines after those are their totalisers. The serial and the two
        // flags carry that context from line to line, so the order of the file matters.
        bool temC400 = false;
        bool gravada = false;  // the reduction of the last C405 is stored already: its totalisers too
        for (int i = 0; i < linhas.Count(); ++i) {
            const std::string& l = linhas[i];
            // A line begins with a bar, so the record code occupies characters 1 to 4. A line too
            // short to hold one gives an empty code and matches no branch.
            const std::string reg = l.size() >= 5 ? l.substr(1, 4) : std::string();
            auto campo = [&](int n) { return RetornaCampoDelimitado(l, "|", n); };
            if (reg == "C400") {
                serie = campo(5);
                temC400 = true;
                continue;
            }
            if (!temC400 || rtl::Trim(serie) != serieECF) continue;
            if (reg == "C405") {
                // A file read again stores no reduction twice.
                gravada = VerificaReducaoZGravada(rtl::Trim(campo(5)), rtl::Trim(serie));
                // The flag stays true for the lines that follow, so the C420 lines of this
                // reduction are skipped until the next C405 sets it anew.
                if (gravada) continue;
                const std::string d = campo(3);
                // The length is checked first because the date is cut by position: "05032024"
                // becomes "05/03/2024".
                if (d.size() != 8) throw rtl::EConvertError("'" + d + "' is not a valid date");
                const rtl::TDateTime data = rtl::StrToDate(d.substr(0, 2) + "/" + d.substr(2, 2) + "/" + d.substr(4, 4));
                Cds60M.Append();
                Campo(Cds60M, "DATA_EMISSAO").SetAsDateTime(data);
                Campo(Cds60M, "HORA_EMISSAO").SetAsDateTime(data);
                Campo(Cds60M, "DATA_MOVIMENTO").SetAsDateTime(data);
                Campo(Cds60M, "SERIAECF").SetAsString(serie);
                // The file's own counters of the reduction.
                Campo(Cds60M, "CONTADOR_REINICIO").SetAsInteger(rtl::StrToInt(campo(4)));
                Campo(Cds60M, "CONTADOR_REDUCAO").SetAsInteger(rtl::StrToInt(campo(5)));
                Campo(Cds60M, "COO_FINAL").SetAsInteger(rtl::StrToInt(campo(6)));
                Campo(Cds60M, "GRANDE_TOTAL").SetAsFloat(rtl::StrToFloat(campo(7)));
                Campo(Cds60M, "VENDA_BRUTA").SetAsFloat(rtl::StrToFloat(campo(8)));
                // The reduction has to be saved before its C420 lines arrive, as they take their
                // parent ID from the current row of Cds60M. A refusal is thrown, so that the whole
                // file is given up.
                if (!GravaDataSet(Cds60M)) throw rtl::Exception("registro60m");
            } else if (reg == "C420" && !gravada) {
                // The parent is the reduction of the last C405, on which Cds60M still stands.
                Cds60A.Append();
                Campo(Cds60A, "ALIQUOTA_TRIB").SetAsString(campo(3));
                Campo(Cds60A, "TOTALIZADOR").SetAsFloat(rtl::StrToFloat(campo(4)));
                if (!GravaDataSet(Cds60A)) throw rtl::Exception("registro60a");
            }
        }
        // Reached only when no line failed.
        if (unidade) unidade->Commit();
    } catch (const std::exception&) {
        unidade.reset();  // undoes what the file had stored
        // Changes still pending in the datasets are dropped as well, so that a later save cannot
        // send them. The totalisers go before the reductions they belong to.
        Cds60A.CancelUpdates();
        Cds60M.CancelUpdates();
        Cds60A.Close();
        Cds60M.Close();
        return false;
    }
    return true;
}

void TDmQuendor::AtualizaEstoquedoDia() {
    // The sales of this till whose stock still waits (another till's lock lasted) are walked
    // first, so that the day's stock counts them; what still cannot move stays noted.
    MovimentaEstoquePendente(0);
    TConsulta lista({"select pr.id from produtos pr", "where pr.combustivel = 'N'"});
    lista.q.Open();
    // The list is read to its end before any product is worked on, so the loop below does not
    // depend on this query's cursor.
    std::vector<int> ids;
    for (; !lista.q.Eof(); lista.q.Next()) ids.push_back(lista.q.Fields(0).AsInteger());
    TDmProdutos& prod = *DmProdutos;
    for (int id : ids) {
        if (!prod.Dados_Produto(id)) continue;
        // Only products marked "S" get a day's stock on their own account.
        if (rtl::Trim(prod.CdsProdutos.FieldByName("CONTROLAR_ESTOQUE").AsString()) != "S") continue;
        prod.Grava_EstoqueDia(id);
        // Type 1 is a product made of others: its components get their day's stock too.
        if (RetornaTipoProduto(id) != 1 || !prod.Dados_ProdComposto(id)) continue;
        // The component IDs are copied first because Dados_Produto and Grava_EstoqueDia run for
        // each of them afterwards. CONTROLAR_ESTOQUE is not checked for components, and one that
        // is also listed itself, or belongs to two composed products, reaches Grava_EstoqueDia
        // more than once in a run.
        std::vector<int> componentes;
        for (db::TClientDataSet& c = prod.CdsProdutoComposto; !c.Eof(); c.Next())
            componentes.push_back(c.FieldByName("ID_PRODUTO").AsInteger());
        for (int comp : componentes)
            if (prod.Dados_Produto(comp)) prod.Grava_EstoqueDia(comp);
    }
    Dados_DadosTecnicos();
    // Without a technical data row there is nowhere to note the moment of the stock, but the
    // products' stock has been processed by then.
    if (CdsDadosTecnicos.IsEmpty()) return;
    if (CdsDadosTecnicos.State() != db::TDataSetState::dsEdit) CdsDadosTecnicos.Edit();
    // The moment noted is that of the printer's document, not the clock used by DataAtual and
    // HoraAtual elsewhere.
    Campo(CdsDadosTecnicos, "DATA_ESTOQUE").SetAsDateTime(DataDocumentoECF);
    Campo(CdsDadosTecnicos, "HORA_ESTOQUE").SetAsDateTime(HoraDocumentoECF);
    GravaDataSet(CdsDadosTecnicos);
}
