// The fuel station's management reports and the small fuel queries of the
// printer layer.
#include <cmath>

#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/db/DBClient.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"

namespace paf {

namespace {

// The blank separator line of the reports, 44 spaces wide; the headings padded in their literals
// come to the same width.
std::string Branco44() { return std::string(44, ' '); }

// A totalizer or volume of a mark line: "0.000", zero-padded to 11.
std::string Enc11(double v) { return ZerosEsquerda(rtl::FormatFloat("0.000", v), 11); }

// Trims before padding, so blanks around the nozzle or tank number do not count toward the two
// characters: " 3 " gives "03".
std::string Bico2(const std::string& b) { return ZerosEsquerda(rtl::Trim(b), 2); }

// Reads a column as text without its surrounding blanks, so a padded column can be joined to other
// text on one line.
std::string Campo(db::TDataSet& ds, const char* nome) { return rtl::Trim(ds.FieldByName(nome).AsString()); }

// In this format "nn" is the minutes, since "mm" would mean the month. Only the time of day shows:
// a date part, or whole days in a difference, is not printed.
std::string Hora(rtl::TDateTime t) { return rtl::FormatDateTime("hh:nn:ss", t); }

// Asks the printer for its movement date and falls back on DataAtual() when the module or its
// printer component is absent or the query throws, so the caller gets a date without handling
// printer errors.
rtl::TDateTime MovimentoECF() {
    if (DmBrio && DmBrio->BrioECF1) {
        try {
            return DmBrio->BrioECF1->DataMovimento();
        } catch (const std::exception&) {
        }
    }
    return DataAtual();
}

}  // namespace

// Returns 0.0 both when the procedure gives no row and when it gives null, so the caller cannot
// tell these from a totalizer of zero. IsEmpty is tested first, so the field is read only when
// there is a row.
double UltimoEncerranteBico(const std::string& pBico) {
    TConsulta c({"select enc_final from proc_retorna_enc_final_real(:pBico)"});
    c.P("pBico").SetAsString(pBico);
    c.q.Open();
    return c.q.IsEmpty() || c.q.Fields(0).IsNull() ? 0.0 : c.q.Fields(0).AsFloat();
}

// Looks for one row of placas_abastec tied to the nozzle through bicos_abastec. The nozzle is
// matched on bico_concentrador, not on the table's id, and "first 1" is enough because only
// existence matters.
bool IntervencaoRegistrada(const std::string& pBico, rtl::TDateTime pData) {
    TConsulta c({"select first 1 p.id from placas_abastec p", "inner join bicos_abastec b on b.id = p.id_bico",
                 "where b.bico_concentrador = :pBico and cast(p.data as date) = :pData"});
    c.P("pBico").SetAsString(pBico);
    // Both sides are cut to the date, here and by the cast in the query, so an intervention at any
    // hour of that day matches.
    c.P("pData").SetAsDate(rtl::DateOf(pData));
    c.q.Open();
    return !c.q.IsEmpty();
}

// Follows the sequence the other reports here share: open by the report's index, send the lines
// one by one, close with 0.
void TFuncoesPAF::RelatorioAfericao(int Codigo, const std::string& Bico, const std::string& Combustivel,
                                    double quantiade, double EI, double EF) {
    Abre_RelatorioGerencial(gIndiceAfericao);
    ImprimeRelatorioGerencial("AFERICAO DE BICO                            ");
    ImprimeRelatorioGerencial(Branco44());
    ImprimeRelatorioGerencial("COD.PROD: " + std::to_string(Codigo));
    ImprimeRelatorioGerencial("NUM.BICO: " + Bico);
    // The label takes 10 characters, so 32 of the fuel name keep the line at 42, within the width
    // of the blank lines.
    ImprimeRelatorioGerencial("ESPPECIE: " + rtl::Copy(Combustivel, 1, 32));
    ImprimeRelatorioGerencial("QUANTIDADE: " + rtl::FormatFloat("0.000", quantiade));
    ImprimeRelatorioGerencial(Branco44());
    // The mark line repeats the figures above in compact form. Each totalizer is padded to eleven
    // characters, separator included: 1234.5 has eight with its three decimals and gets three
    // leading zeros. The volume is not padded.
    ImprimeRelatorioGerencial("#AB:B" + Bico + " EI" + Enc11(EI) + " EF" + Enc11(EF) + " V" +
                              rtl::FormatFloat("0.000", quantiade));
    FechaRelatorioGerencial(0);
}

void TFuncoesPAF::RelatorioDescontinuidadeEncerrante(const std::string& Bomba, const std::string& Bico,
                                                     const std::string& Motivo, const std::string& Justifica,
                                                     const std::string& Justifica1, const std::string& Justifica2,
                                                     const std::string& Medidas, const std::string& Medidas1,
                                                     const std::string& Medidas2, rtl::TDateTime Data,
                                                     rtl::TDateTime hora, double EI, double EF) {
    Abre_RelatorioGerencial(gIndiceDescontinua);
    ImprimeRelatorioGerencial("DESCONTINUIDADE DE ENCERRANTES              ");
    ImprimeRelatorioGerencial(Branco44());
    ImprimeRelatorioGerencial("Numero Bomba: " + Bomba);
    ImprimeRelatorioGerencial("Numero Bico: " + Bico);
    ImprimeRelatorioGerencial("Data Ocorrencia: " + rtl::FormatDateTime("dd/mm/yyyy", Data));
    ImprimeRelatorioGerencial("Hora Ocorrencia: " + Hora(hora));
    ImprimeRelatorioGerencial("Motivo Ocorrencia: " + Motivo);
    ImprimeRelatorioGerencial("Justificativa: ");
    // Loops over pointers to the three texts, which avoids copying them; an empty one is still
    // sent as a line, so the layout keeps its three rows.
    for (const std::string* l : {&Justifica, &Justifica1, &Justifica2}) ImprimeRelatorioGerencial(*l);
    ImprimeRelatorioGerencial("Medidas: ");
    for (const std::string* l : {&Medidas, &Medidas1, &Medidas2}) ImprimeRelatorioGerencial(*l);
    ImprimeRelatorioGerencial("#DE:B" + Bico2(Bico) + " EI" + Enc11(EI) + " EF" + Enc11(EF));
    FechaRelatorioGerencial(0);
}

void TFuncoesPAF::RelatorioEstoqueCombustivel(db::TClientDataSet& CdsTanqueEstoque) {
    Abre_RelatorioGerencial(gIndiceEstFisico);
    ImprimeRelatorioGerencial("ESTOQUE FISICO DE COMBUSTÍVEIS");
    // Active is tested before Eof, so a closed set prints just the heading. The loop leaves the
    // cursor at the end, so the caller must reposition the set before walking it again.
    for (; CdsTanqueEstoque.Active() && !CdsTanqueEstoque.Eof(); CdsTanqueEstoque.Next())
        ImprimeRelatorioGerencial("#EF:TA=" + Bico2(Campo(CdsTanqueEstoque, "TANQUE_NUMERO")) + " " + "VOL=" +
                                  FormataEncerrante(CdsTanqueEstoque.FieldByName("EST_FISICO").AsFloat()) + " " +
                                  Campo(CdsTanqueEstoque, "DESCRICAO"));
    FechaRelatorioGerencial(0);
}

void TFuncoesPAF::RelatorioPerdaCombustive(db::TClientDataSet& CdsTanquePerda) {
    Abre_RelatorioGerencial(gIndicePerdaEst);
    ImprimeRelatorioGerencial("PERDA DE COMBUSTÍVEIS");
    for (; CdsTanquePerda.Active() && !CdsTanquePerda.Eof(); CdsTanquePerda.Next()) {
        ImprimeRelatorioGerencial("#PE:TQ=" + Bico2(Campo(CdsTanquePerda, "TANQUE_NUMERO")) + " " + "VOL=" +
                                  FormataEncerrante(CdsTanquePerda.FieldByName("QUANTIDADE").AsFloat()) + " " +
                                  Campo(CdsTanquePerda, "DESCRICAO"));
        // Marks the row after its line has been sent, so an exception while printing leaves it
        // unmarked. The update goes to the table by ID; the row held in the data set is not
        // edited.
        GravaPerdaCombustivelImpresso(CdsTanquePerda.FieldByName("ID").AsInteger());
    }
    FechaRelatorioGerencial(0);
}

void TFuncoesPAF::RelatorioPerdaComunicacao(db::TClientDataSet& CdsBicoComunica) {
    Abre_RelatorioGerencial(gIndicePerdaCom);
    ImprimeRelatorioGerencial("ALERTA: PERDA DE COMUNICACAO                ");
    ImprimeRelatorioGerencial(Branco44());
    for (; CdsBicoComunica.Active() && !CdsBicoComunica.Eof(); CdsBicoComunica.Next()) {
        db::TDataSet& d = CdsBicoComunica;
        ImprimeRelatorioGerencial("COD.PROD: " + Campo(d, "ID_PRODUTO"));
        // With a two-digit nozzle the line is exactly 44 wide: 6 for the label, 2 for the number,
        // 1 for the dash and 35 for the fuel.
        ImprimeRelatorioGerencial("BICO: " + Campo(d, "NUM_BICO") + "-" + rtl::Copy(Campo(d, "COMBUSTIVEL"), 1, 35));
        ImprimeRelatorioGerencial("INICIO: " + Hora(d.FieldByName("INICIO").AsDateTime()));
        ImprimeRelatorioGerencial("#PC:B" + Bico2(Campo(d, "NUM_BICO")) + " EF" + Enc11(d.FieldByName("EF").AsFloat()));
        ImprimeRelatorioGerencial(Branco44());
        // State 1 records that the loss was reported; the return report writes 2 to the same
        // column.
        GravaRegistrodePerdaImpresso(d.FieldByName("ID").AsInteger(), 1);
    }
    FechaRelatorioGerencial(0);
}

void TFuncoesPAF::RelatorioRetornoComunicacao(db::TClientDataSet& CdsBicoComunica) {
    Abre_RelatorioGerencial(gIndiceRetCom);
    ImprimeRelatorioGerencial("ALERTA: RETORNO DE COMUNICACAO              ");
    ImprimeRelatorioGerencial(Branco44());
    for (; CdsBicoComunica.Active() && !CdsBicoComunica.Eof(); CdsBicoComunica.Next()) {
        db::TDataSet& d = CdsBicoComunica;
        const rtl::TDateTime ini = d.FieldByName("INICIO").AsDateTime(), fim = d.FieldByName("FIM").AsDateTime();
        ImprimeRelatorioGerencial("COD.PROD: " + Campo(d, "ID_PRODUTO"));
        ImprimeRelatorioGerencial("BICO:" + Campo(d, "NUM_BICO") + "-" + rtl::Copy(Campo(d, "COMBUSTIVEL"), 1, 35));
        // Subtracting the two date-times gives a fraction of a day, which Hora formats as a time:
        // 10:15:00 to 11:45:30 prints 01:30:30.
        ImprimeRelatorioGerencial("INICIO: " + Hora(ini) + " " + "FIM: " + Hora(fim) + " " + "TEMPO: " +
                                  Hora(fim - ini));
        ImprimeRelatorioGerencial("#RC:B" + Bico2(Campo(d, "NUM_BICO")) + " EF" + Enc11(d.FieldByName("EI").AsFloat()));
        ImprimeRelatorioGerencial(Branco44());
        // Overwrites the 1 left by the loss report, so the column tells which of the two reports
        // printed the row last.
        GravaRegistrodePerdaImpresso(d.FieldByName("ID").AsInteger(), 2);
    }
    FechaRelatorioGerencial(0);
}

// Takes everything from its arguments and touches neither printer nor database. The two dates
// choose the calculation: a movement date later than the loss date means midnight was crossed;
// otherwise the times are simply subtracted.
std::string TFuncoesPAF::TempoSemComunicacao(rtl::TDateTime DataMovimento, rtl::TDateTime DataPerda,
                                             rtl::TDateTime Inicio, rtl::TDateTime HoraDocumento) {
    auto hms = [](rtl::TDateTime t, int& h, int& m, int& s) {
        // Rounds to whole seconds before splitting, because a time held as a fraction of a day is
        // rarely exact in binary and truncating could drop a second. Half a day gives 43200, so
        // 12, 0 and 0.
        const long total = std::lround(rtl::Frac(t) * 86400.0);
        h = static_cast<int>(total / 3600);
        m = static_cast<int>(total / 60 % 60);
        s = static_cast<int>(total % 60);
    };
    if (rtl::DateOf(DataMovimento) > rtl::DateOf(DataPerda)) {
        int h1, m1, s1, h2, m2, s2;
        hms(rtl::EncodeTime(23, 59, 59, 0) - rtl::Frac(Inicio), h1, m1, s1);
        hms(HoraDocumento, h2, m2, s2);
        int h = h1 + h2, m = m1 + m2, s = s1 + s2;
        if (s > 60) {
            s -= 60;
            ++m;
        }
        if (m > 60) {
            m -= 60;
            ++h;
        }
        return std::to_string(h) + ":" + std::to_string(m) + ":" + std::to_string(s);
    }
    // Same movement date, or an earlier one: from 08:10:00 to 09:00:05 gives 00:50:05, zero-padded
    // by Hora.
    return Hora(rtl::Frac(HoraDocumento) - rtl::Frac(Inicio));
}

// Reports losses still open, so the document time stands in for the missing end. Unlike the loss
// and return reports it marks no row, and the impresso column stays as it was.
void TFuncoesPAF::RelatorioSemComunicacao(db::TClientDataSet& CdsBicoComunica) {
    Abre_RelatorioGerencial(gIndiceSemCom);
    ImprimeRelatorioGerencial("ALERTA: SEM COMUNICACAO              ");
    ImprimeRelatorioGerencial(Branco44());
    // Read once before the loop, so the printer is queried a single time and all the rows are
    // measured against the same date.
    const rtl::TDateTime movimento = MovimentoECF();
    for (; CdsBicoComunica.Active() && !CdsBicoComunica.Eof(); CdsBicoComunica.Next()) {
        db::TDataSet& d = CdsBicoComunica;
        const rtl::TDateTime ini = d.FieldByName("INICIO").AsDateTime();
        ImprimeRelatorioGerencial("COD.PROD: " + Campo(d, "ID_PRODUTO"));
        ImprimeRelatorioGerencial("BICO: " + Campo(d, "NUM_BICO") + "-" + rtl::Copy(Campo(d, "COMBUSTIVEL"), 1, 35));
        ImprimeRelatorioGerencial(
            "INICIO: " + Hora(ini) + " " + "FIM: " + Hora(HoraDocumentoECF) + " " + "TEMPO: " +
            TempoSemComunicacao(movimento, d.FieldByName("DATA_MOVIMENTO").AsDateTime(), ini, HoraDocumentoECF));
        ImprimeRelatorioGerencial("#SC:B" + Bico2(Campo(d, "NUM_BICO")) + " EF" + Enc11(d.FieldByName("EF").AsFloat()));
        ImprimeRelatorioGerencial(Branco44());
    }
    FechaRelatorioGerencial(0);
}

void TFuncoesPAF::GravaPerdaCombustivelImpresso(int pID) {
    TConsulta c({"update tanque_perdas set impresso = 1 where id = :pID"});
    c.P("pID").SetAsInteger(pID);
    c.q.ExecSQL();
}

// Stores pImpresso as given, without checking its range; the reports in this unit pass 1 for a
// loss and 2 for a return.
void TFuncoesPAF::GravaRegistrodePerdaImpresso(int pID, int pImpresso) {
    TConsulta c({"update bico_comunica set impresso = :pImpresso where id = :pID"});
    c.P("pImpresso").SetAsInteger(pImpresso);
    c.P("pID").SetAsInteger(pID);
    c.q.ExecSQL();
}

// Has no where clause: it empties bico_comunica, including rows whose loss or return has not been
// printed yet.
void TFuncoesPAF::LimpaInformacaoPerdaComunicacao() {
    TConsulta c({"delete from bico_comunica"});
    c.q.ExecSQL();
}

// Forwards to the free function, which needs no printer object, so both ways of asking run the
// same query.
double TFuncoesPAF::RetornaUltimoEncerranteBico(const std::string& pBico) { return UltimoEncerranteBico(pBico); }

// Adds up the volumes still pending for the nozzle. A sum without grouping yields one row even
// when nothing matches, and coalesce turns its null into 0, so no empty check is needed.
double TFuncoesPAF::RetornaVolPerdaPendente(const std::string& pBico) {
    TConsulta c({"select coalesce(sum(p.volume), 0) as v from bico_perdas p", "where p.numbico = :pBico",
                 "and p.pendente = 'S'"});
    c.P("pBico").SetAsString(pBico);
    c.q.Open();
    return c.F("V").AsFloat();
}

// True when the nozzle has an intervention on that date, whatever the hour.
bool TFuncoesPAF::VerificaRegistro1320(const std::string& pBico, rtl::TDateTime pData) {
    return IntervencaoRegistrada(pBico, pData);
}

// Counts the fuel item lines of the order, not their litres: two fuel items and one other product
// give 2. An order without fuel, or an unknown id, gives 0.
int TFuncoesPAF::RetornaTotalAbastcimentoCupom(int pIDCupom) {
    TConsulta c({"select count(*) as n from pedido_itens i", "inner join produtos p on p.id = i.idproduto",
                 "where i.idpedido = :pID and p.combustivel = 'S'"});
    c.P("pID").SetAsInteger(pIDCupom);
    c.q.Open();
    return c.F("N").AsInteger();
}

}  // namespace paf
