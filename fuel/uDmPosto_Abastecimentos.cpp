// Recording dispensings with the totalizer continuity check, nozzle losses,
// communication losses and pump interventions.
#include <cmath>

#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "fuel/uDmPosto.h"
#include "fuel/uFuncoesPosto.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"

namespace {

// Used on both totalizers that the continuity check in AceitaAbastecimento compares, so that they
// meet at the same three decimals.
double T3(double v) { return TruncaDecimais(3, v).ToDouble(); }
// A difference of totalizers, free of the binary noise of the subtraction.
double R3(double v) { return std::round(v * 1000.0) / 1000.0; }

// Decimals for a unit price: the printer's setting when there is a printer with a positive count,
// otherwise 3.
int DecimaisPreco() {
    if (DmQuendor && DmQuendor->PAFECF && DmQuendor->PAFECF->gDecimais > 0) return DmQuendor->PAFECF->gDecimais;
    return 3;
}

// Text that is no valid date gives the current date instead of an error, so a badly read record
// can still be stored or checked for interventions.
rtl::TDateTime DataDoTexto(const std::string& data) {
    rtl::TDateTime d = 0;
    return rtl::TryStrToDate(rtl::Trim(data), d) ? d : DataAtual();
}

// Frac drops any day part and leaves the time of day; unreadable text gives the current time.
rtl::TDateTime HoraDoTexto(const std::string& hora) {
    rtl::TDateTime h = 0;
    return rtl::TryStrToTime(rtl::Trim(hora), h) ? rtl::Frac(h) : HoraAtual();
}

}  // namespace

// ---------------------------------------------------------------- recording

bool TDmPosto::RegistraAbastecimentos(const std::string& NumBico, const std::string& Data, const std::string& Hora,
                                      double Encerrante, double Litros, double ValUnit, double Total,
                                      bool Remanecente, bool Automatico, const std::string& NumNota) {
    (void)Data;
    (void)Hora;
    (void)Total;
    // Written as !(Litros > 0) so that a NaN volume is refused along with zero and negative ones.
    // Dados_Bicos must come first, because the pump and tank lookups below read the nozzle row it
    // leaves in CdsBicos.
    if (!Dados_Bicos(NumBico) || !(Litros > 0) || !std::isfinite(Encerrante)) return false;
    Dados_Bomba(CdsBicos.FieldByName("ID_BOMBA").AsInteger());
    Dados_Tanque(CdsBicos.FieldByName("ID_TANQUE").AsInteger());
    // 0 stands for no known product. The dispensing is then still stored, but without IDPRODUTO
    // and without a stock movement.
    const int produto = CdsTanques.IsEmpty() ? 0 : CdsTanques.FieldByName("ID_PRODUTO").AsInteger();
    std::string descricao;
    if (DmProdutos && produto > 0 && DmProdutos->Dados_Produto(produto)) {
        descricao = DmProdutos->CdsProdutos.FieldByName("DESCRICAO").AsString();
        DmProdutos->Dados_MovimentoEst(produto);
    } else if (produto > 0) {
        // Reads the description straight from the table when the product module does not exist or
        // did not find the product.
        TConsulta c({"select descricao from produtos where id = :pID"});
        c.P("pID").SetAsInteger(produto);
        c.q.Open();
        if (!c.q.IsEmpty()) descricao = c.F("DESCRICAO").AsString();
    }
    // Append needs an open data set; one that is already open is kept with its rows.
    if (!CdsAbastecimentos.Active()) Dados_Abastecimentos(0, 0);
    // The price is brought to its allowed decimals before the total is worked out, so the stored
    // total matches the stored price. At 5.899 and 10 litres the total is 58.99, whatever the
    // Total parameter holds.
    const double preco = TruncaDecimais(DecimaisPreco(), ValUnit).ToDouble();
    CdsAbastecimentos.Append();
    CdsAbastecimentos.FieldByName("NUM_BICO").SetAsString(NumBico);
    CdsAbastecimentos.FieldByName("DATA_ABAST").SetAsDateTime(DataAtual());
    CdsAbastecimentos.FieldByName("HORA_ABASTEC").SetAsDateTime(HoraAtual());
    CdsAbastecimentos.FieldByName("ENCERRANTE").SetAsFloat(Encerrante);
    CdsAbastecimentos.FieldByName("LITROS").SetAsFloat(Litros);
    CdsAbastecimentos.FieldByName("PRECO_UNIT").SetAsFloat(preco);
    CdsAbastecimentos.FieldByName("VALOR_TOTAL").SetAsFloat(preco * Litros);
    if (produto > 0) CdsAbastecimentos.FieldByName("IDPRODUTO").SetAsInteger(produto);
    CdsAbastecimentos.FieldByName("DESCRICAO").SetAsString(rtl::LeftStr(descricao, 50));
    if (Remanecente) CdsAbastecimentos.FieldByName("REMANECENTE").SetAsString("S");
    if (Automatico) CdsAbastecimentos.FieldByName("AUTOMATICO").SetAsString("S");
    // A dispensing that arrives with a note number is stored with status 3 at once; without one,
    // the status is not set here. The number is cut to 10 characters.
    if (!NumNota.empty()) {
        CdsAbastecimentos.FieldByName("NOTAFISCAL_NUM").SetAsString(rtl::LeftStr(NumNota, 10));
        CdsAbastecimentos.FieldByName("STATUS_ABASTEC").SetAsInteger(3);
    }
    // After a failed save the appended row would stay pending in the open data set and go out with
    // the next save, so it is cancelled.
    if (!GravaDataSet(CdsAbastecimentos)) {
        CdsAbastecimentos.CancelUpdates();
        return false;
    }
    // Stock moves only after the dispensing has been saved, so a refused row takes no litres out.
    if (produto > 0) MovimentaEstoqueCombustivel(produto, Litros, 0);
    return true;
}

// The new balance is worked out once, before anything is written, and the same figure then goes to
// every place that keeps it. From 1000 litres, a movement of 40 gives 960 with TipoMov 0 and 1040
// with any other value.
void TDmPosto::MovimentaEstoqueCombustivel(int IDProduto, double Litros, int TipoMov) {
    const double novo = RetornaEstoque(IDProduto) + (TipoMov == 0 ? -Litros : Litros);
    if (DmProdutos && DmProdutos->Dados_Produto(IDProduto)) {
        db::TClientDataSet& p = DmProdutos->CdsProdutos;
        p.Edit();
        p.FieldByName("ESTOQUE").SetAsFloat(novo);
        p.FieldByName("DATA_ESTOQUE").SetAsDateTime(DataAtual());
        p.FieldByName("HORA_ESTOQUE").SetAsDateTime(HoraAtual());
        GravaDataSet(p);
    }
    // Receives the new balance and not the difference, so the litres are not taken out a second
    // time after the product edit above. It also runs when the product could not be loaded for
    // editing.
    AtualizaEstoque(IDProduto, novo);
    if (DmProdutos) {
        DmProdutos->Grava_EstoqueDia(IDProduto);
        DmProdutos->Grava_TabMovEst(TipoMov, IDProduto, Litros);
    }
}

// Follows the steps of RegistraAbastecimentos with the same refusals, price and total, but moves
// no stock and sets no status, even with a note number.
bool TDmPosto::RegistraAbastTemporario(const std::string& NumBico, const std::string& Data, const std::string& Hora,
                                       double Encerrante, double Litros, double ValUnit, double Total,
                                       bool Remanecente, bool Automatico, const std::string& NumNota) {
    (void)Total;
    if (!Dados_Bicos(NumBico) || !(Litros > 0) || !std::isfinite(Encerrante)) return false;
    Dados_Tanque(CdsBicos.FieldByName("ID_TANQUE").AsInteger());
    const int produto = CdsTanques.IsEmpty() ? 0 : CdsTanques.FieldByName("ID_PRODUTO").AsInteger();
    std::string descricao;
    if (produto > 0) {
        TConsulta c({"select descricao from produtos where id = :pID"});
        c.P("pID").SetAsInteger(produto);
        c.q.Open();
        if (!c.q.IsEmpty()) descricao = c.F("DESCRICAO").AsString();
    }
    if (!CdsAbastTemp.Active()) Dados_AbastTemp();
    const double preco = TruncaDecimais(DecimaisPreco(), ValUnit).ToDouble();
    CdsAbastTemp.Append();
    CdsAbastTemp.FieldByName("NUM_BICO").SetAsString(NumBico);
    // The date and time come from the reading, because a held-back dispensing may be moved to the
    // final table well after it happened.
    CdsAbastTemp.FieldByName("DATA_ABAST").SetAsDateTime(DataDoTexto(Data));
    CdsAbastTemp.FieldByName("HORA_ABASTEC").SetAsDateTime(HoraDoTexto(Hora));
    CdsAbastTemp.FieldByName("ENCERRANTE").SetAsFloat(Encerrante);
    CdsAbastTemp.FieldByName("LITROS").SetAsFloat(Litros);
    CdsAbastTemp.FieldByName("PRECO_UNIT").SetAsFloat(preco);
    CdsAbastTemp.FieldByName("VALOR_TOTAL").SetAsFloat(preco * Litros);
    if (produto > 0) CdsAbastTemp.FieldByName("IDPRODUTO").SetAsInteger(produto);
    CdsAbastTemp.FieldByName("DESCRICAO").SetAsString(rtl::LeftStr(descricao, 50));
    if (Remanecente) CdsAbastTemp.FieldByName("REMANECENTE").SetAsString("S");
    if (Automatico) CdsAbastTemp.FieldByName("AUTOMATICO").SetAsString("S");
    if (!NumNota.empty()) CdsAbastTemp.FieldByName("NOTAFISCAL_NUM").SetAsString(rtl::LeftStr(NumNota, 10));
    // As in RegistraAbastecimentos, a row that could not be saved must not stay pending for the
    // next save.
    if (!GravaDataSet(CdsAbastTemp)) {
        CdsAbastTemp.CancelUpdates();
        return false;
    }
    return true;
}

// Volume is the gap EA minus EF, where EF is the last known closing totalizer and EA the one the
// new dispensing started from. It is negative when the totalizer went back.
void TDmPosto::AdicionaPerdaBico(const std::string& NumBico, const std::string& Trava, double Volume, double EF,
                                 double EA) {
    if (!CdsBicoPerda.Active()) Dados_Bicos_Perda(NumBico, "", 0);
    CdsBicoPerda.Append();
    CdsBicoPerda.FieldByName("NUMBICO").SetAsString(NumBico);
    CdsBicoPerda.FieldByName("VOLUME").SetAsFloat(Volume);
    CdsBicoPerda.FieldByName("EF").SetAsFloat(EF);
    CdsBicoPerda.FieldByName("EA").SetAsFloat(EA);
    CdsBicoPerda.FieldByName("TRAVA_ABAST").SetAsString(Trava);
    if (!GravaDataSet(CdsBicoPerda)) CdsBicoPerda.CancelUpdates();
}

// Clears the pending mark on all loss rows of the nozzle, whatever their kind. It does not touch
// the held-back dispensings; MoveAbastecimentosTemporarios transfers those.
void TDmPosto::ResolveDescontinuidade(const std::string& NumBico) {
    TConsulta c({"update bico_perdas set pendente = 'N' where numbico = :pBico"});
    c.P("pBico").SetAsString(NumBico);
    c.q.ExecSQL();
}

void TDmPosto::MoveAbastecimentosTemporarios(const std::string& NumBico) {
    {
        TConsulta c({"execute procedure proc_move_abastec_pendente(:pBico)"});
        c.P("pBico").SetAsString(NumBico);
        c.q.ExecSQL();
    }
    // The moved rows get their record digest, as every dispensing has one.
    ReabreDataSet(CdsAbastecimentos, {"select a.* from abastecimentos a where a.num_bico = :pBico",
                               "and a.md5registro is null order by a.id"},
           [&](db::TSQLQuery& q) { q.ParamByName("pBico").SetAsString(NumBico); });
    bool mudou = false;
    for (CdsAbastecimentos.First(); !CdsAbastecimentos.Eof(); CdsAbastecimentos.Next()) {
        // No field is assigned here: the digest has to come from what posting a row sets off, so
        // this seemingly empty Edit and Post must stay.
        CdsAbastecimentos.Edit();
        CdsAbastecimentos.Post();
        mudou = true;
    }
    // One save sends all the reposted rows; with no row to repost it is skipped.
    if (mudou) GravaDataSet(CdsAbastecimentos);
}

// Decides between the final table and the held-back one. Three checks run in order, and the first
// that holds the dispensing skips the others: an open communication loss of the nozzle, a pending
// stock loss, and a gap between the last totalizer and the start of this dispensing. If none holds
// it, it is recorded and the nozzle's totalizer advances; otherwise it goes to the held-back
// dispensings and the totalizer is not written here.
void TDmPosto::AceitaAbastecimento(const TDadosAbastecimentoCBC& r, bool Identificacao) {
    const std::string bico = rtl::Trim(r.Bico);
    // The negated comparison also catches a NaN volume. The operator is warned and nothing is
    // stored, not even as held back.
    if (!(r.Litros > 0) || !std::isfinite(r.Encerrante) || r.Encerrante < 0) {
        MensagemAlerta("O abastecimento do bico " + bico + " com volume de " + rtl::FormatFloat("0.000", r.Litros) +
                           " litros e encerrante " + rtl::FormatFloat("0.000", r.Encerrante) +
                           " é inválido e não foi registrado. Verifique!",
                       "ATENCAO");
        return;
    }
    bool segura = VerificaRegistroSemComunicacao(bico);
    if (!segura) {
        const double estoque = RetornaEstoqueBico(bico);
        // Only the missing part is written as a loss: with 30 litres in stock and 50 dispensed, 20
        // are recorded. A nozzle already released for stock gets no loss row.
        if (estoque < r.Litros) {
            AtivaJanelaAplicacao("Abastec");
            if (!VerificaBicoLiberadoEstoque(bico)) GravaPerdaCombustivel(bico, R3(r.Litros - estoque));
        }
        // The hold comes from this lookup and not from the shortage itself, so a loss still
        // pending from an earlier dispensing holds this one too, even when stock is now
        // sufficient.
        segura = Dados_Bicos_Perda(bico, "S", 2);
    }
    if (!segura) {
        // Where this dispensing began: a closing totalizer of 1050 with 20 litres gives 1030. If
        // the last known totalizer is 1000, V is 30 litres unaccounted for; if it is 1030, V is 0
        // and the sequence is continuous.
        const double EA = T3(r.Encerrante - r.Litros);
        const double EF = T3(paf::UltimoEncerranteBico(bico));
        const double V = R3(EA - EF);
        if (V != 0) {
            const bool intervencao = paf::IntervencaoRegistrada(bico, DataDoTexto(r.Data));
            // A registered intervention explains a totalizer that went back, in both kinds of
            // reading. It explains a forward jump only in the plain reading; with identification a
            // forward jump always counts as a loss.
            const bool perda = V < 0 ? !intervencao : (Identificacao ? true : !intervencao);
            if (perda) {
                // Reopens the loss data set for this nozzle first, since AdicionaPerdaBico opens
                // it only when it is closed and would otherwise append to whatever selection was
                // left there.
                Dados_Bicos_Perda(bico, "", 0);
                AdicionaPerdaBico(bico, "S", V, EF, EA);
                // The 2000 limit changes only the wording; a gap of any size is recorded and holds
                // the dispensing.
                MensagemAlerta(V > 2000 ? "Foi identificado descontinuidade do encerrante maior que 2000. Verifique!"
                                        : "Foi identificado descontinuidade do encerrante. Verifique!",
                               "ATENCAO");
                segura = true;
            }
        }
    }
    if (!segura) {
        // The totalizer advances only when the dispensing was stored, so the nozzle never shows
        // litres that have no row behind them through this path.
        if (RegistraAbastecimentos(bico, r.Data, r.Hora, r.Encerrante, r.Litros, r.PrecoUnit, r.ValorTotal, false,
                                   false, ""))
            GravaEncerranteBico(bico, r.Encerrante);
        return;
    }
    // From a plain reading, a held dispensing is kept only if the nozzle is registered and active.
    // With identification the active mark is not looked at, and RegistraAbastTemporario checks
    // just that the nozzle exists.
    if (!Identificacao) {
        if (!Dados_Bicos(bico) || rtl::Trim(CdsBicos.FieldByName("ATIVO").AsString()) != "S") return;
    }
    RegistraAbastTemporario(bico, r.Data, r.Hora, r.Encerrante, r.Litros, r.PrecoUnit, r.ValorTotal, false, false,
                            "");
}

// ---------------------------------------------------------------- communication losses

void TDmPosto::GravaPerdaComunicacaoBico(int Comunica, const std::string& NumBico, double EI) {
    // VerificaComunicacaoBicosAtivos calls this with Comunica 1 and totalizer 0 when a nozzle is
    // lost, and with 0 and the controller's reading when it is back.
    TConsulta c({"execute procedure proc_grava_perda_comunica_bc(:pComunica, :NumBico, :EI)"});
    c.P("pComunica").SetAsInteger(Comunica);
    c.P("NumBico").SetAsString(NumBico);
    c.P("EI").SetAsFloat(EI);
    c.q.ExecSQL();
}

// Looks for losses still open on the movement date and leaves them in CdsBicoComunica. With
// ReducaoZ one row is enough for true; otherwise the oldest must have lasted more than ten
// minutes. SemComunicacao also lets in the rows already printed.
bool TDmPosto::VerificaComunicacaoBicos(bool ReducaoZ, bool SemComunicacao, rtl::TDateTime DataMov) {
    std::vector<std::string> sql = {"select * from bico_comunica where fim is null and comunicacao = 1",
                                    "and data_movimento = :pData"};
    if (!SemComunicacao) sql.push_back("and coalesce(impresso, 0) = 0");
    sql.push_back("order by inicio, id");
    // A zero DataMov means the current date.
    const rtl::TDateTime data = DataMov > 0 ? rtl::DateOf(DataMov) : DataAtual();
    if (!ReabreDataSet(CdsBicoComunica, sql, [&](db::TSQLQuery& q) { q.ParamByName("pData").SetAsDate(data); }))
        return false;
    if (ReducaoZ) return true;
    const rtl::TDateTime agora = AgoraComunicacao > 0 ? AgoraComunicacao : rtl::Now();
    // The rows are ordered by start, so the current one is the oldest. Day fractions times 86400
    // give seconds: a loss begun at 10:00 gives false at 10:09 and true at 10:11.
    const double segundos = (rtl::Frac(agora) - rtl::Frac(CdsBicoComunica.FieldByName("INICIO").AsDateTime())) * 86400.0;
    return segundos > 600.0;
}

bool TDmPosto::VerificaRetornoComunicacaoBico(bool ReducaoZ) {
    // For a Z reduction the returns are looked up on the date of the last one and not on today's,
    // which may already be another day.
    const rtl::TDateTime data = ReducaoZ && DmQuendor ? DmQuendor->RetornaDataUltimaRedZ() : DataAtual();
    return ReabreDataSet(CdsBicoComunica,
                  {"select * from bico_comunica where fim is not null and comunicacao = 0 and impresso = 1",
                   "and data_movimento = :pData order by inicio, id"},
                  [&](db::TSQLQuery& q) { q.ParamByName("pData").SetAsDate(data); });
}

// Any record without an end counts, whatever its date or print state. AceitaAbastecimento holds
// back the nozzle's dispensings as long as one exists.
bool TDmPosto::VerificaRegistroSemComunicacao(const std::string& NumBico) {
    TConsulta c({"select first 1 id from bico_comunica where num_bico = :pBico and fim is null"});
    c.P("pBico").SetAsString(NumBico);
    c.q.Open();
    return !c.q.IsEmpty();
}

bool TDmPosto::VerificaPerdaComunicacaoBicos() {
    TConsulta c({"select first 1 id from bico_comunica where fim is null"});
    c.q.Open();
    return !c.q.IsEmpty();
}

// The sense is inverted: the procedure answers whether work is released, and this returns true
// when it says FALSE. No answer counts as no general loss.
bool TDmPosto::VerificaPerdaComunicacaoGeral() {
    TConsulta c({"select liberado from proc_comunicacao_geral"});
    c.q.Open();
    return !c.q.IsEmpty() && rtl::UpperCase(rtl::Trim(c.F("LIBERADO").AsString())) == "FALSE";
}

// Anything but an explicit TRUE refuses. Mensagem then gets the procedure's reason, or is emptied
// when no row came back; on success it keeps its old content.
bool TDmPosto::VerificaPermissaoImprimirCupomLivre(std::string& Mensagem) {
    TConsulta c({"select liberado, retorno from proc_verifica_situacao_abs"});
    c.q.Open();
    if (c.q.IsEmpty() || rtl::UpperCase(rtl::Trim(c.F("LIBERADO").AsString())) != "TRUE") {
        Mensagem = c.q.IsEmpty() ? std::string() : c.F("RETORNO").AsString();
        return false;
    }
    return true;
}

// Compares each nozzle's active mark with its open loss records, and records new losses or
// returns. Both lists are filled first and the query goes out of scope before the procedure calls
// change the table it counts.
void TDmPosto::VerificaComunicacaoBicosAtivos() {
    std::vector<std::string> inativos, voltaram;
    {
        TConsulta c({"select b.bico_concentrador, b.ativo,",
                     "(select count(*) from bico_comunica x where x.num_bico = b.bico_concentrador and x.fim is null)",
                     "as perdas from bicos_abastec b order by b.bico_concentrador"});
        for (c.q.Open(); !c.q.Eof(); c.q.Next()) {
            const std::string bico = rtl::Trim(c.F("BICO_CONCENTRADOR").AsString());
            const std::string ativo = rtl::Trim(c.F("ATIVO").AsString());
            const int perdas = c.F("PERDAS").AsInteger();
            // The count of open losses keeps a nozzle that stays inactive from being recorded and
            // announced again on each call.
            if (ativo == "N" && perdas == 0) inativos.push_back(bico);
            if (ativo == "S" && perdas > 0) voltaram.push_back(bico);
        }
    }
    for (const std::string& b : inativos) {
        GravaPerdaComunicacaoBico(1, b, 0);
        MensagemAlerta("Foi identificado perda de comunicação do bico " + b + ". Verifique!", "ATENCAO");
    }
    // Returns are recorded only in a pass that found no new loss; until then the returned nozzles
    // keep their open records and are picked up by a later call.
    if (!inativos.empty()) return;
    for (const std::string& b : voltaram) GravaPerdaComunicacaoBico(0, b, RetornaEncBicoConcentrador(b));
}

// ---------------------------------------------------------------- interventions

bool TDmPosto::Gera_Registro_Manutencao_Bomba(int IDBomba, int IDTanque, double EncerranteOut, double EncerranteIn,
                                              int IDBico, rtl::TDateTime Data, rtl::TDateTime Hora,
                                              const std::string& CNPJ, const std::string& CPF,
                                              const std::string& LacreOld, const std::string& LacreNew,
                                              const std::string& Motivo, const std::string& Motivo1,
                                              const std::string& Motivo2, const std::string& Justificativa,
                                              const std::string& Justificativa1, const std::string& Justificativa2,
                                              const std::string& Medidas, const std::string& Medidas1,
                                              const std::string& Medidas2) {
    // A database error ends as false, so the caller must test the result to know whether the
    // intervention was stored.
    try {
        TConsulta c({"insert into placas_abastec (id, id_tanque, id_bomba, id_bico, data, hora, motivo, motivo1,",
                     "motivo2, cnpj, cpf, num_lacre_out, num_lacre_in, encerrante_out, encerrante_in, vespeb,",
                     "justificativa, justificativa1, justificativa2, medidas, medidas1, medidas2)",
                     "values (:id, :idtanque, :idbomba, :idbico, :data, :hora, :motivo, :motivo1, :motivo2, :cnpj,",
                     ":cpf, :lout, :lin, :eout, :ein, :vespeb, :j, :j1, :j2, :m, :m1, :m2)"});
        c.P("id").SetAsInteger(GeraID("PLACAS_ABASTEC"));
        c.P("idtanque").SetAsInteger(IDTanque);
        c.P("idbomba").SetAsInteger(IDBomba);
        c.P("idbico").SetAsInteger(IDBico);
        c.P("data").SetAsDateTime(rtl::DateOf(Data));
        c.P("hora").SetAsDateTime(rtl::Frac(Hora));
        // Pairs each text parameter with its argument. The names must match the placeholders in
        // the insert above, so a new text column needs a change in both places.
        const std::pair<const char*, const std::string*> textos[] = {
            {"motivo", &Motivo}, {"motivo1", &Motivo1}, {"motivo2", &Motivo2}, {"cnpj", &CNPJ}, {"cpf", &CPF},
            {"lout", &LacreOld}, {"lin", &LacreNew}, {"j", &Justificativa}, {"j1", &Justificativa1},
            {"j2", &Justificativa2}, {"m", &Medidas}, {"m1", &Medidas1}, {"m2", &Medidas2}};
        for (const auto& [nome, valor] : textos) c.P(nome).SetAsString(*valor);
        c.P("eout").SetAsFloat(EncerranteOut);
        c.P("ein").SetAsFloat(EncerranteIn);
        // Litres the totalizer moved during the intervention: out at 1000.500 and in at 1010.250
        // gives 9.750. The value is negative when the pump came back with a lower totalizer.
        c.P("vespeb").SetAsFloat(R3(EncerranteIn - EncerranteOut));
        c.q.ExecSQL();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Completes an intervention with its final totalizer. Vespeb is stored as given and not recomputed
// from encerrante_out, so the caller must pass a matching value. True means that the update ran,
// even if no row has that id.
bool TDmPosto::Grava_Encerrante_Manutencao_Bomba(int IDPlaca, double Vespeb, double Encerrante) {
    try {
        TConsulta c({"update placas_abastec set encerrante_in = :pEnc, vespeb = :pVespeb where id = :pID"});
        c.P("pEnc").SetAsFloat(Encerrante);
        c.P("pVespeb").SetAsFloat(Vespeb);
        c.P("pID").SetAsInteger(IDPlaca);
        c.q.ExecSQL();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
