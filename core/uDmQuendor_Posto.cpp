// The fuel station's fiscal output of the commerce module: the encerrante
// control report, the pending-dispensings report, the automatic coupons of
// pending dispensings and the small fuel lookups.
#include <cmath>
#include <memory>

#include "core/uCamposDados.h"
#include "core/uDMClientes.h"
#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "core/uMensagemCupom.h"
#include "ecf/BrioECF.h"
#include "fuel/uDmPosto.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"

namespace {

// Cuts to three decimals instead of rounding, so 10.9999 becomes 10.999. The totalizers of the
// control report pass through it before they are compared, so differences beyond the third decimal
// don't count as a different reading.
double T3(double v) { return TruncaDecimais(3, v).ToDouble(); }
// Totalizer as printed: three decimals, then zeros on the left up to 11 characters with the
// separator counted, so 1234.5 takes four digits, the separator and three decimals, plus three
// leading zeros.
std::string Enc(double v) { return ZerosEsquerda(rtl::FormatFloat("0.000", v), 11); }
std::string V3(double v) { return rtl::FormatFloat("0.000", v); }
std::string Bico2(const std::string& b) { return ZerosEsquerda(rtl::Trim(b), 2); }
using campos::Int;
using campos::Num;
using campos::Txt;

// Takes the day from the fiscal printer, because the movement being reported is the printer's and
// may differ from the computer's date. Without a printer, on an exception or with an empty date it
// falls back to DataAtual. DateOf drops the time so that only the day is passed on.
rtl::TDateTime DataMovimentoECF() {
    if (paf::DmBrio && paf::DmBrio->BrioECF1) {
        try {
            const rtl::TDateTime d = paf::DmBrio->BrioECF1->DataMovimento();
            if (d > 0) return rtl::DateOf(d);
        } catch (const std::exception&) {
        }
    }
    return DataAtual();
}

}  // namespace

// Prints one line per nozzle with opening totalizer (EI), closing totalizer (EF) and volume sold
// (V), or two lines when the totalizer was broken during the day. EI is anchored to the last Z
// reduction, EF to the printer's movement date. V comes from the sales lookups and not from EF
// minus EI, so the three figures are obtained independently.
void TDmQuendor::EmiteControleEncerranteReducaoZ() {
    struct Bico {
        std::string bico, ativo;
    };
    // The nozzles are copied out first, so the query is finished before the loop starts its own
    // lookups through DmPosto.
    std::vector<Bico> bicos;
    {
        // The grouping only removes repeated rows, as nothing is summed. The joins are inner ones:
        // a nozzle without its tank, pump or product doesn't appear. Inactive nozzles do appear,
        // and ATIVO matters only later, when the closing totalizer is chosen.
        TConsulta c({"select t.tanque_numero,bo.bomba_numero,", "bi.bico_concentrador,p.descricao,bi.ativo",
                     "from tanques_abastec t, bombas_abastec bo,", "bicos_abastec bi, produtos p",
                     "where bi.id_tanque = t.id", "and bi.id_bomba = bo.id", "and t.id_produto = p.id",
                     "group by t.tanque_numero,bo.bomba_numero,", "bi.bico_concentrador,p.descricao,bi.ativo"});
        for (c.q.Open(); !c.q.Eof(); c.q.Next())
            bicos.push_back({rtl::Trim(c.F("BICO_CONCENTRADOR").AsString()), rtl::Trim(c.F("ATIVO").AsString())});
    }
    // Leaves before the report is opened on the printer, so a station without nozzles prints no
    // empty report.
    if (bicos.empty() || !DmPosto) return;
    const rtl::TDateTime ultZ = RetornaDataUltimaRedZ();
    const rtl::TDateTime movimento = DataMovimentoECF();
    PAFECF->Abre_RelatorioGerencial(PAFECF->gIndiceEncerrante);
    PAFECF->ImprimeRelatorioGerencial("CONTROLE DE ENCERRANTES");
    // Shared by the whole loop: the first nozzle whose live reading comes back as 0 turns the
    // question off, and the nozzles after it go on with ctrl at 0, that is, with recorded figures
    // only.
    bool perguntaConcentrador = true;
    for (const Bico& b : bicos) {
        const std::string& n = b.bico;
        DmPosto->Dados_Bicos(n);
        // The lookups of losses and breaks go by the nozzle's ID, the others by its concentrator
        // number. An unknown nozzle goes on with ID 0.
        const int idBico = DmPosto->CdsBicos.IsEmpty() ? 0 : DmPosto->CdsBicos.FieldByName("ID").AsInteger();
        double ctrl = 0;
        if (perguntaConcentrador) {
            ctrl = T3(DmPosto->RetornaEncBicoConcentrador(n));
            if (ctrl == 0) perguntaConcentrador = false;
        }
        // Two separate questions: movDia, on the movement date, decides whether EF is looked up or
        // simply equals EI; movZ, on the last Z and true through either of its two checks, decides
        // whether a sold volume is looked up or printed as 0.
        const bool movDia = DmPosto->VerificaMovtoBicoAbast(n, movimento);
        const bool movZ = DmPosto->VerificaMovimentoBico(n, ultZ) || DmPosto->VerificaMovimentoBicoNF(n, ultZ);
        double EI = T3(DmPosto->RetornaEncerranteUltZ(n, ultZ));
        // A nozzle with no dispensing up to the last Z (the till's first day, or a nozzle new
        // to it) starts the day where its first dispensing since started, or without any at
        // its totalizer now: never at 0.
        double inicio = ctrl > 0 ? ctrl
                        : DmPosto->CdsBicos.IsEmpty() ? 0.0
                                                       : DmPosto->CdsBicos.FieldByName("ENCERRANTE").AsFloat();
        // A true answer replaces the opening found from the last Z by inicio; with false the EI
        // read above stands.
        if (DmPosto->RetornaEncerranteSemZ(n, ultZ, inicio)) EI = T3(inicio);
        double vespeb = 0, encOut = 0, encIn = 0;
        // Fills vespeb, encOut and encIn for the nozzle since the last Z; the sign of vespeb
        // chooses which of the two corrections below can apply, never both.
        DmPosto->RetornaDadosVespeb(vespeb, encOut, ultZ, idBico, encIn);
        vespeb = T3(vespeb);
        encOut = T3(encOut);
        encIn = T3(encIn);
        // Moves the opening up when it still lies below encIn: EI 1000, encIn 1500 and vespeb 500
        // give 1500. Once EI has reached encIn nothing is added, which keeps the volume from being
        // counted twice.
        if (vespeb > 0 && EI < encIn) EI = EI + vespeb;
        // The opposite case, moving the opening down: EI 1500, encIn 1000, ctrl 1000 and vespeb
        // -500 give 1000. An opening not above the live reading is left alone.
        if (vespeb < 0 && EI > encIn && EI > ctrl) EI = EI + vespeb;
        EI = T3(EI);
        double EF = movDia ? T3(DmPosto->RetornaEncerranteFim(n, movimento)) : EI;
        // The live reading wins over the recorded closing for an active nozzle, for example
        // 2010.500 over 2000.000. With either of them at 0 the recorded value stays, so a
        // concentrator that gave no reading can't wipe out EF.
        if (ctrl != EF && ctrl > 0 && EF > 0 && b.ativo == "S") EF = ctrl;
        double in = 0, out = 0;
        rtl::TDateTime horaQuebra = 0;
        // A break in the totalizer splits the day in two lines: from EI to the reading at which it
        // stopped (out), then from the reading at which it resumed (in) to EF. With EI 5000, out
        // 5100, in 0 and EF 40 the lines run 5000 to 5100 and 0 to 40.
        if (DmPosto->RetornaDadosDescontinuidade(in, out, movimento, idBico, horaQuebra)) {
            const std::string hora = rtl::FormatDateTime("hh:nn:ss", horaQuebra);
            // The second argument picks the side of the break, 0 for the line before hora and 1
            // for the line after it.
            const double v1 = movZ ? DmPosto->RetornaQuantVendidaPeriodo(n, 0, hora, movimento) : 0;
            PAFECF->ImprimeRelatorioGerencial("#CE:B" + Bico2(n) + "  EI" + Enc(EI) + " EF" + Enc(T3(out)) + " V" +
                                              V3(v1));
            const double v2 = movZ ? DmPosto->RetornaQuantVendidaPeriodo(n, 1, hora, movimento) : 0;
            PAFECF->ImprimeRelatorioGerencial("#CE:B" + Bico2(n) + "  EI" + Enc(T3(in)) + " EF" + Enc(EF) + " V" +
                                              V3(v2));
        } else {
            const double v = movZ ? DmPosto->RetornaQuantVendida(n, ultZ) : 0;
            PAFECF->ImprimeRelatorioGerencial("#CE:B" + Bico2(n) + "  EI" + Enc(EI) + " EF" + Enc(EF) + " V" + V3(v));
        }
    }
    PAFECF->FechaRelatorioGerencial(0);
}

// Prints the dispensings with status 1 in the order of their ids. An empty list also returns true,
// after telling the user; false means that an exception was caught.
bool TDmQuendor::AbastecimentosPendentes() {
    try {
        struct Linha {
            std::string bico;
            double enc, litros;
        };
        // The whole list is read before the report is opened, so an empty one can be told on the
        // screen without opening anything on the printer.
        std::vector<Linha> linhas;
        {
            TConsulta c({"select t.tanque_numero,bo.bomba_numero,", "bi.bico_concentrador,p.descricao,a.data,",
                         "a.hora,a.encerrante,a.litros,a.status_abastec", "from abastecimentos a, tanques_abastec t,",
                         "bombas_abastec bo, bicos_abastec bi, produtos p", "where a.num_bico = bi.bico_concentrador",
                         "and bi.id_tanque = t.id", "and bi.id_bomba = bo.id", "and t.id_produto = p.id",
                         "and a.status_abastec = 1", "order by a.id"});
            for (c.q.Open(); !c.q.Eof(); c.q.Next())
                linhas.push_back({c.F("BICO_CONCENTRADOR").AsString(), T3(c.F("ENCERRANTE").AsFloat()),
                                  T3(c.F("LITROS").AsFloat())});
        }
        if (linhas.empty()) {
            ui::MessageDlg("Não há abastecimentos pendentes!!", ui::TMsgDlgType::mtWarning, ui::mbOK);
            return true;
        }
        PAFECF->Abre_RelatorioGerencial(PAFECF->gIndiceAbastec);
        PAFECF->ImprimeRelatorioGerencial("ABASTECIMENTOS PENDENTES");
        // Only the totalizer after the dispensing is stored, so the opening is worked out
        // backwards: 1500.250 less 20.125 litres gives EI 1480.125.
        for (const Linha& l : linhas)
            PAFECF->ImprimeRelatorioGerencial("#AP:B" + Bico2(l.bico) + " EI" + Enc(T3(l.enc - l.litros)) + " EF" +
                                              Enc(l.enc) + " V" + V3(l.litros) + " ");
        PAFECF->FechaRelatorioGerencial(0);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Builds the order for the dispensing on which DmPosto's CdsAbastecimentos1 stands, so the caller
// must load that one first. The header is saved with zero values, then the item is inserted, and
// the header is read again to receive the totals and the cash payment. Returns the order's ID, or
// 0 when the header can't be saved.
int TDmQuendor::RegistraCupomAbastPendente() {
    Dados_Pedido(0, 0);
    Dados_PedidoItens(0);
    Dados_PedidoFP(0, false);
    CdsPedidos.Append();
    CdsPedidos.FieldByName("DATA_PEDIDO").SetAsDateTime(DataAtual());
    CdsPedidos.FieldByName("DATA_ENTREGA").SetAsDateTime(DataAtual());
    CdsPedidos.FieldByName("HORA_PEDIDO").SetAsDateTime(HoraAtual());
    CdsPedidos.FieldByName("HORA_ENTREGA").SetAsDateTime(HoraAtual());
    CdsPedidos.FieldByName("VALOR").SetAsFloat(0);
    CdsPedidos.FieldByName("VALOR_TOTAL").SetAsFloat(0);
    if (!GravaDataSet(CdsPedidos)) return 0;
    // Read only after the save succeeded; the reload and the payment below both go by this ID.
    const int id = Int(CdsPedidos, "ID");
    db::TClientDataSet& ab = DmPosto->CdsAbastecimentos1;
    double total = 0, fed = 0, est = 0, mun = 0;
    std::string nota;
    if (ab.Active() && !ab.IsEmpty()) {
        const std::string bico = rtl::Trim(Txt(ab, "NUM_BICO"));
        // Each lookup feeds the next: the nozzle gives pump and tank, the tank gives the product.
        // Changing the order would leave the later ones reading the IDs of a previous record.
        DmPosto->Dados_Bicos(bico);
        DmPosto->Dados_Bomba(Int(DmPosto->CdsBicos, "ID_BOMBA"));
        DmPosto->Dados_Tanque(Int(DmPosto->CdsBicos, "ID_TANQUE"));
        DmProdutos->Dados_Produto(Int(DmPosto->CdsTanques, "ID_PRODUTO"));
        nota = rtl::Trim(Txt(ab, "NOTAFISCAL_NUM"));
        TAbastecimento a;
        a.ID = Int(ab, "ID");
        a.Num_Bico = bico;
        a.Data = ab.FieldByName("DATA").AsDateTime();
        a.Hora = ab.FieldByName("HORA").AsDateTime();
        a.Encerrante = Num(ab, "ENCERRANTE");
        a.Litros = Num(ab, "LITROS");
        a.Preco_Unit = Num(ab, "PRECO_UNIT");
        a.Valor_Total = Num(ab, "VALOR_TOTAL");
        a.ID_Bico = Int(DmPosto->CdsBicos, "ID");
        a.ID_Bomba = Int(DmPosto->CdsBicos, "ID_BOMBA");
        a.ID_Tanque = Int(DmPosto->CdsBicos, "ID_TANQUE");
        a.Automatico = Txt(ab, "AUTOMATICO");
        a.NumeroDoc = nota;
        // Set before InsereItemCupom, which is handed only the litres and not the dispensing
        // itself.
        AbastecimentoAtual = a;
        double aliqNac = 0, aliqEst = 0, aliqMun = 0;
        // The rates start at 0, so a product whose NCM and exception aren't found gets zero tax
        // figures and the order still goes on.
        if (DmProdutos->Dados_NCM(Txt(DmProdutos->CdsProdutos, "CODIGO_NCM"),
                                  Int(DmProdutos->CdsProdutos, "EXCECAO_NCM"))) {
            aliqNac = Num(DmProdutos->CdsNCM, "ALIQ_NACIONAL");
            aliqEst = Num(DmProdutos->CdsNCM, "ALIQ_ESTADUAL");
            aliqMun = Num(DmProdutos->CdsNCM, "ALIQ_MUNICIPAL");
        }
        if (InsereItemCupom(a.Litros, 0, 0, false)) {
            // The tax base is price times quantity, less discount, plus surcharge, cut to the
            // configured decimals. With 6.00 times 20 litres, no discount or surcharge, and a rate
            // of 10, base is 120.00 and the tax 12.00.
            const double base = TruncaDecimais(PAFECF->gDecimais, Num(CdsPedidoItens, "VALOR") *
                                                                      Num(CdsPedidoItens, "QUANTIDADE") -
                                                                  Num(CdsPedidoItens, "DESCONTO") +
                                                                  Num(CdsPedidoItens, "ACRESCIMO"))
                                    .ToDouble();
            fed = base * aliqNac / 100;
            est = base * aliqEst / 100;
            mun = base * aliqMun / 100;
        }
        // The order takes the total recorded with the dispensing, not one recalculated from litres
        // and unit price.
        total = a.Valor_Total;
    }
    if (!Dados_Pedido(id, 0)) return id;
    CdsPedidos.Edit();
    CdsPedidos.FieldByName("VALOR").SetAsFloat(total);
    CdsPedidos.FieldByName("VALOR_TOTAL").SetAsFloat(total);
    CdsPedidos.FieldByName("NUMERO_DOC").SetAsString(nota);
    CdsPedidos.FieldByName("VALOR_CARGA_TRIB").SetAsFloat(fed);
    CdsPedidos.FieldByName("VAL_CARGA_FED").SetAsFloat(fed);
    CdsPedidos.FieldByName("VAL_CARGA_EST").SetAsFloat(est);
    CdsPedidos.FieldByName("VAL_CARGA_MUN").SetAsFloat(mun);
    GravaDataSet(CdsPedidos);
    GravaPagamentoEmDinheiro(id, total);
    return id;
}

// Issues one coupon for each pending dispensing, from order to printer to confirmation. A
// dispensing that can't be turned into a fresh order is passed over, but a refusal while the
// coupon is opened or closed ends the run with false, and coupons already finished stay. True is
// also the answer when nothing was pending.
bool TDmQuendor::LocalizaEmiteAbastecPendente(int pNumBomba) {
    (void)pNumBomba;
    // Clears the flag on leaving the function by whatever path, early returns and exceptions
    // included, so xSolucaoPendentes can't stay on after the run.
    struct Limpa {
        bool& f;
        ~Limpa() { f = false; }
    } limpa{xSolucaoPendentes};
    xSolucaoPendentes = true;
    try {
        if (!DmPosto) return false;
        // The ids are gathered first because the loop below reloads the same CdsAbastecimentos1
        // that is being walked here.
        std::vector<int> pendentes;
        DmPosto->Dados_Abastecimentos1(0, 0);
        for (DmPosto->CdsAbastecimentos1.First(); !DmPosto->CdsAbastecimentos1.Eof(); DmPosto->CdsAbastecimentos1.Next())
            pendentes.push_back(DmPosto->CdsAbastecimentos1.FieldByName("ID").AsInteger());
        for (int idAbast : pendentes) {
            // Each one read again: a coupon issued before may have taken it.
            if (!DmPosto->Dados_Abastecimentos1(0, idAbast)) continue;
            const int idPedido = RegistraCupomAbastPendente();
            // A COO other than 0 means the order already has its coupon, so it isn't issued a
            // second time.
            if (idPedido <= 0 || !Dados_Pedido(idPedido, 0) || Int(CdsPedidos, "COO") != 0) continue;
            Dados_PedidoItens(idPedido);
            Dados_PedidoFP(idPedido, false);
            if (DmClientes && DmClientes->Dados_Contato(Int(CdsPedidos, "IDCLIENTE"))) {
                db::TClientDataSet& c = DmClientes->CdsContatos;
                // Starts from an empty client so that nothing of the previous coupon's client
                // carries over into this one.
                ClienteCupom = TClienteCupom{};
                ClienteCupom.ID = CdsConfig.Active() && !CdsConfig.IsEmpty() ? Int(CdsConfig, "CLIENTE_PADRAO") : 0;
                DadosClienteContato(ClienteCupom, c);
            }
            std::string mensagem;
            if (!IncluirCupomExecute(mensagem, true, false)) {
                if (!mensagem.empty()) ui::MessageDlg(mensagem, ui::TMsgDlgType::mtWarning, ui::mbOK);
                return false;
            }
            Dados_PedidoItens(idPedido);
            for (CdsPedidoItens.First(); !CdsPedidoItens.Eof(); CdsPedidoItens.Next()) {
                // The product must be loaded before the registration, since RegistraItemECF
                // receives only the quantity.
                DmProdutos->Dados_Produto(Txt(CdsPedidoItens, "EAN13"));
                if (!RegistraItemECF(rtl::FormatFloat("0.000", Num(CdsPedidoItens, "QUANTIDADE")))) continue;
                PAFECF->AtualizaINI(false);
                // A cancelled item is registered and then cancelled on the printer, which is told
                // its number in three digits, as 007 for item 7.
                if (Txt(CdsPedidoItens, "CANCELADO") == "S")
                    PAFECF->CancelarItemCupom(ZerosEsquerda(std::to_string(Int(CdsPedidoItens, "NUM_ITEM")), 3));
                const std::string numDoc = rtl::Trim(Txt(CdsPedidos, "NUMERO_DOC"));
                // Status 4 takes the dispensing off the pending report, which selects status 1,
                // and ties it to the coupon's COO.
                DmPosto->AlteraStatusAbastecimento(Int(CdsPedidoItens, "ID_ABASTECIMENTO"), 4, Int(CdsPedidos, "COO"),
                                                   numDoc, CdsPedidos.FieldByName("DATA_ENTREGA").AsDateTime(),
                                                   CdsPedidos.FieldByName("HORA_ENTREGA").AsDateTime());
            }
            // The printer knows the cash form by its index.
            std::string dinheiro = PAFECF->gDINHEIRO;
            // When no printer form matches the description, the description itself is sent.
            if (paf::DmBrio && paf::DmBrio->BrioECF1)
                if (auto* f = paf::DmBrio->BrioECF1->AchaFPGDescricao(dinheiro)) dinheiro = f->Indice;
            // The closing runs in a fixed order: start, payment, then the final message. The order
            // is marked confirmed only after the last of them succeeded.
            if (!PAFECF->IniciaFechamentoCupom("D", "0,00") ||
                !PAFECF->RegistraFormaPagtoCupom(
                    dinheiro, TruncaDecimais(PAFECF->gDecimais, Num(CdsPedidos, "VALOR_TOTAL")).ToDouble()))
                return false;
            std::string msg;
            const std::string numDoc = rtl::Trim(Txt(CdsPedidos, "NUMERO_DOC"));
            if (!numDoc.empty()) msg += "NF: " + numDoc + "\r\n";
            // Here the volume is the difference of the readings: EI 1480.125 and EF 1500.250 print
            // V20.125, followed by the letter A.
            CarregaEncerrantesPedido(*DataSetEncerrantes, idPedido, true);
            for (DataSetEncerrantes->First(); !DataSetEncerrantes->Eof(); DataSetEncerrantes->Next()) {
                const double ei = DataSetEncerrantes->FieldByName("EI").AsFloat();
                const double ef = DataSetEncerrantes->FieldByName("EF").AsFloat();
                msg += "#CF:B" + Bico2(DataSetEncerrantes->FieldByName("BICO").AsString()) + " EI" + Enc(ei) + " EF" +
                       Enc(ef) + " V" + V3(ef - ei) + "A" + "\r\n";
            }
            const std::string mascara = PAFECF->gMascaraDec.empty() ? "0.00" : PAFECF->gMascaraDec;
            msg += LinhaIBPT(CdsPedidos, mascara) + "\r\n";
            msg += "Obrigado! Volte sempre!!!";
            if (!PAFECF->TerminaFechamentoCupom(msg)) return false;
            PAFECF->AtualizaINI(false);
            Dados_Pedido(idPedido, 0);
            CdsPedidos.Edit();
            CdsPedidos.FieldByName("CONFIRMADA").SetAsString("S");
            if (Txt(CdsPedidos, "ABASTECIMENTO") == "S") CdsPedidos.FieldByName("STATUS_ABASTEC").SetAsInteger(4);
            const bool baixaEstoque = Dados_PedidoClassificacao(0, Int(CdsPedidos, "ID_CLASSIFICACAO"), false) &&
                                      Txt(CdsPedidoClass, "BAIXAR_ESTOQUE") == "S";
            {
                // The order confirmed with the note of its stock, its receivables, its till
                // movement and its digests, in one unit: a stop in between leaves all of it or
                // none (the dispensing then stays pending for the next attempt).
                std::unique_ptr<db::TWorkUnit> unidade;
                // Opens a unit only when no transaction is running. Otherwise unidade stays empty
                // and the commit is left to whoever started the outer one.
                if (!ConexaoGlobal->InTransaction()) unidade = std::make_unique<db::TWorkUnit>(*ConexaoGlobal);
                if (!GravaDataSet(CdsPedidos)) return false;  // told already; the unit takes nothing
                // Inside the unit the stock is only noted; MovimentaEstoquePendente carries it out
                // after the commit.
                if (baixaEstoque) AgendaEstoquePedido(idPedido, 0);
                Dados_PedidoFP(idPedido, false);
                for (CdsPedidoFP.First(); !CdsPedidoFP.Eof(); CdsPedidoFP.Next()) {
                    const double valor = Num(CdsPedidoFP, "VALOR");
                    if (Dados_FormaPagto() &&
                        CdsFormaPag.Locate("ID", db::TValue(static_cast<int64_t>(Int(CdsPedidoFP, "ID_FORMAPAG_CUPOM"))))) {
                        // A form of instalments: the receivables of the coupon (none without a number of them).
                        const int parcelas = Int(CdsFormaPag, "QUANT_PAGTOS");
                        // The amount is split evenly: 300.00 in 3 payments gives 100.00 each. The
                        // test for at least one also keeps the division away from zero.
                        if (Txt(CdsFormaPag, "GERAR_CONTA") == "S" && parcelas >= 1)
                            Gerar_Contas(0, idPedido, 0, Int(CdsPedidos, "IDCLIENTE"), parcelas,
                                         Txt(CdsFormaPag, "FORMA_PAGTO"), Txt(CdsPedidos, "CLIENTE"), "",
                                         CdsPedidos.FieldByName("DATA_PEDIDO").AsDateTime(), valor / parcelas);
                        // Independent of the test above: one form may create receivables and also
                        // enter the till, there with its full amount.
                        if (Txt(CdsFormaPag, "MOVIMENO_CAIXA") == "S")
                            LancaMovimentoCaixa("EMISSAO DE CUPOM FISCAL No: " + std::to_string(PAFECF->gCOO), "C",
                                                valor, idPedido);
                    }
                }
                // Comes after the order, receivables and till entries are written, and before the
                // commit, so the digests are stored together with the data they go with.
                AjustarMD5Pedido(idPedido);
                if (unidade) unidade->Commit();
            }
            // The stock in a short transaction of its own, as at the sale screen's closing.
            if (baixaEstoque) MovimentaEstoquePendente(idPedido);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Volume dispensed beyond the totalizer stored with a loss: the nozzle's highest recorded
// totalizer less the loss's EF. A highest of 1200 and an EF of 1000 give 200.
double TDmQuendor::RetornaVolNotasDescontinuidade(int pIDPerda) {
    double ef = 0;
    std::string bico;
    {
        TConsulta c({"select x.ef,x.numbico from bico_perdas x", "where x.id = :pID"});
        c.P("pID").SetAsInteger(pIDPerda);
        c.q.Open();
        if (!c.q.IsEmpty()) {
            ef = c.F("EF").AsFloat();
            bico = rtl::Trim(c.F("NUMBICO").AsString());
        }
    }
    // An aggregate without grouping returns a row even when nothing matches, holding null, so the
    // test for null below is what detects a nozzle without dispensings.
    TConsulta c({"select max(a.encerrante) as ea", "from abastecimentos a", "where a.num_bico = :pBico"});
    c.P("pBico").SetAsString(bico);
    c.q.Open();
    // No dispensing recorded for the nozzle covers nothing of the loss (a last totalizer of 0
    // would offer the whole totalizer as the volume of the loss).
    const double ea = c.q.IsEmpty() || c.q.Fields(0).IsNull() ? ef : c.F("EA").AsFloat();
    return ea - ef;
}

// A product may be served by several nozzles; the one with the lowest id is returned, and an empty
// string when there is none.
std::string TDmQuendor::RetornaBicoProduto(int pIDProd) {
    TConsulta c({"select b.bico_concentrador", "from produtos p", "inner join tanques_abastec t on t.id_produto = p.id",
                 "inner join bicos_abastec b on b.id_tanque = t.id", "where p.id = :pID", "order by b.id"});
    c.P("pID").SetAsInteger(pIDProd);
    c.q.Open();
    return c.q.IsEmpty() ? std::string() : rtl::Trim(c.F("BICO_CONCENTRADOR").AsString());
}
