// The TEF exchange of the printer layer against the simulated TEF manager on
// its folders beside the program, the non-fiscal stand-in printer and an
// embedded data base: requests field by field, answers, receipts, the
// confirmation, refusal and cancellation, the pending transaction of an
// interrupted sale, and the ways a manager or its answer goes wrong.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>

#include <QLabel>

#include "sim/TefSim.h"
#include "tests/paf/FuncoesPAFTeste.h"

namespace {

using paf::TFuncoesPAF;
using paftest::EmOrdem;
using sim::TTefSim;

// The lines of an exchange file; every line must end with CR LF.
std::vector<std::string> LinhasTEF(const std::string& bytes) {
    std::vector<std::string> r;
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t f = bytes.find("\r\n", i);
        // A tail without CR LF comes back with a marker in front, so a comparison with the
        // expected lines fails and shows the text. Bytes that end in CR LF give no empty last
        // element, because i then equals the size.
        if (f == std::string::npos) {
            r.push_back("(sem CR LF) " + bytes.substr(i));
            break;
        }
        r.push_back(bytes.substr(i, f - i));
        // Steps over the two bytes of the line end: for "a\r\nb\r\n" f is 1 and i becomes 3, then
        // f is 4 and i becomes 6, which ends the loop.
        i = f + 2;
    }
    return r;
}

// Gives the value of the first line that starts with the key. The key takes 7 characters and " = "
// takes 3, so the value begins at index 10. A matching line of exactly 10 characters gives an
// empty value, a shorter one makes substr throw, and a missing key gives "(ausente)", which keeps
// it apart from an empty value.
std::string Valor(const std::vector<std::string>& linhas, const std::string& chave) {
    for (const std::string& l : linhas)
        if (l.compare(0, chave.size(), chave) == 0) return l.substr(10);
    return "(ausente)";
}

// Reduces the recorded requests to their 000-000 values in order, so a test can compare a whole
// exchange as one short list such as CRT, ATV, CNF.
std::vector<std::string> Tipos(const TTefSim& gp) {
    std::vector<std::string> r;
    for (const std::string& p : gp.Pedidos()) r.push_back(Valor(LinhasTEF(p), "000-000"));
    return r;
}

// Shrinks the waits of the printer layer: a nominal 7 seconds becomes 350 ms.
const double kEscala = 0.05;

// The process whose working folder is FOLDER (the manager the till started there), or 0.
pid_t ProcessoNaPasta(const std::string& folder) {
    // The cwd links under /proc hold resolved paths, so the folder has to be resolved the same way
    // before comparing. canonical throws when the folder does not exist.
    const std::filesystem::path alvo = std::filesystem::canonical(folder);
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string nome = e.path().filename().string();
        // /proc also has entries that are no processes, such as "self"; the digits-only test drops
        // them and gives std::stoi a number to read.
        if (nome.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ec;
        // A process may end or be unreadable while the loop runs; the error then lands in ec
        // instead of being thrown, and the search goes on.
        if (std::filesystem::read_symlink(e.path() / "cwd", ec) == alvo && !ec) return std::stoi(nome);
    }
    return 0;
}

// The files a process holds open.
std::vector<std::string> ArquivosAbertos(pid_t pid) {
    std::vector<std::string> r;
    std::error_code ec;
    // With the error code passed in, a process that is gone or closed to us yields an empty list
    // rather than an exception.
    for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const auto alvo = std::filesystem::read_symlink(e.path(), ec);
        if (!ec) r.push_back(alvo.string());
    }
    return r;
}

class TEF : public paftest::FuncoesPAF {
public:
    void SetUp() override {
        FuncoesPAF::SetUp();
        Configura(paf);
    }
    // Takes the layer as a parameter so that a second one, standing for the till started again,
    // gets the same settings as paf. sTipoTef is not among them: Gerenciador sets it for paf, and
    // another layer must have it set by the test.
    void Configura(TFuncoesPAF& p) {
        // A Windows path on purpose: the layer is expected to turn it into the Tef_Dial folder
        // under the test's own folder, the one Base() names.
        p.gPathTEF = "C:\\Tef_Dial\\";
        p.gEscalaEsperaTEF = kEscala;
        p.gLimiteRespostaTEF = 60;
        p.gCartoes = 2;
        p.sTEFViaUnica = true;
        p.ArqTemp = pasta.File("INTPOS.001");
        p.gNOME_APLICACAO = "QUENDOR PDV";
        p.gNOME_EXECUTAVEL = "Quendor";
        p.gVERSAO = "1.02.3";
        p.gRazao_social = "SOLUÇÕES QUENDOR";
        p.gCaixa = "001";
    }
    // Sets the kind on the layer and on the simulator together, so both sides use the same
    // dialect. The reference returned belongs to gp and dies when Gerenciador is called again.
    TTefSim& Gerenciador(int tipo) {
        paf.sTipoTef = tipo;
        gp = std::make_unique<TTefSim>(Base(), tipo);
        return *gp;
    }
    std::string Base() const { return rtl::IncludeTrailingPathDelimiter(pasta.Path()) + "Tef_Dial/"; }
    // The answer kept for card n, with the number put before the extension of ArqTemp's name:
    // INTPOS1.001 for card 1. It lies outside Req and Resp, so a kept answer does not make
    // PastasDeTrocaVazias false.
    std::string Guardada(int n) const { return pasta.File("INTPOS" + std::to_string(n) + ".001"); }
    // Holds when an exchange has left no request, answer, status or temporary file behind, nor
    // IMPRIME.000. Most tests end an exchange with this check, since a leftover could be met by
    // the next one.
    bool PastasDeTrocaVazias() const {
        for (const char* f : {"Resp/INTPOS.STS", "Resp/INTPOS.001", "Req/IntPos.001", "Req/IntPos.tmp"})
            if (rtl::FileExists(Base() + f)) return false;
        return !rtl::FileExists(pasta.File("IMPRIME.000"));
    }
    // A card sale of the amount for the coupon, sent and its answer read.
    void Venda(TFuncoesPAF& p, const std::string& valor, int controle) {
        p.gNumeroCupom = "000123";
        p.gValor = valor;
        // ASSERT_TRUE returns from this helper and not from the test that called it, so when the
        // request fails the caller goes on with the results of the previous sale.
        ASSERT_TRUE(p.FuncaoVendaTEF(2));
        aprovado = false;
        mensagem.clear();
        // Starts at the opposite of what a card sale should give, so a test that expects false
        // proves that the answer's reading wrote it.
        cheque = true;
        p.AnalizaArquivoRetorno(aprovado, mensagem, cheque, controle, "");
    }
    void Venda(const std::string& valor = "1050", int controle = 1) { Venda(paf, valor, controle); }
    // A card coupon of 10.50 on the printer; the payment form's index.
    std::string CupomCartao() {
        AtivaImpressora();
        // The rate and the payment form come before the coupon because the item is sold at 18 and
        // the payment names the form by its index.
        dm.BrioECF1->ProgramaAliquota(18, 'T');
        std::string fpg = "CARTAO";
        dm.BrioECF1->ProgramaFormaPagamento(fpg);
        // The index is asked of the printer layer by description rather than assumed; the coupon's
        // payment and later the voucher must name the same form.
        const std::string indice = dm.BrioECF1->AchaFPGDescricao("CARTAO")->Indice;
        ClienteCupom.CPF = "11111111111";
        EXPECT_TRUE(paf.AbreCupomFiscal());
        EXPECT_TRUE(paf.ImprimeItemECF("UN", "7891234567895", "PARAFUSO", "18", "", "D", 1, 10.5, 0));
        EXPECT_TRUE(paf.IniciaFechamentoCupom("D", "0"));
        // One item at 10.50 and a payment of 10.50 settle the coupon exactly, so it can be
        // finished without change or a balance.
        EXPECT_TRUE(paf.RegistraFormaPagtoCupom(indice, 10.5));
        EXPECT_TRUE(paf.TerminaFechamentoCupom("OBRIGADO"));
        // Called for its effect: Impresso hands over what was printed since its last call, so the
        // next call returns the voucher without the coupon.
        Impresso();
        dialogs->Clear();
        dialogs->AcknowledgeMessages();
        return indice;
    }
    // The payment lines of order 10, as the start-up opens them.
    struct Pagamentos {
        // Runs the query at once, so the payment rows must be inserted before the object is built.
        // The order, "asc" or "desc" by id, is the order in which the layer meets the payments.
        Pagamentos(const std::string& ordem)
            : chain(ConexaoGlobal, "select * from pedido_formapag where idpedido = :pID order by id " + ordem,
                    "PEDIDO_FORMAPAG") {
            // The parameter must be known before it can be looked up by name, and must have its
            // value before Open runs the query.
            chain.cds.FetchParams();
            chain.cds.Params.ParamByName("pID").SetAsInteger(10);
            chain.cds.Open();
        }
        testsupport::TableChain chain;
    };
    // Adds a payment line to order 10. Document kind 0 is the cash line and gets vincular 'N', any
    // other kind gets 'S': Pagamento(1, 0, "S") stores the values 1, 10, 2, 0, 'N', 'S'.
    void Pagamento(int id, int tipoDocumento, const char* confirmado) {
        Exec("insert into pedido_formapag (id, idpedido, id_formapag_cupom, tipo_documento, vincular, confirmado) "
             "values (" + std::to_string(id) + ", 10, 2, " + std::to_string(tipoDocumento) + ", '" +
             (tipoDocumento == 0 ? "N" : "S") + "', '" + confirmado + "')");
    }

    // Null until Gerenciador is called; tests that write the answers by hand or start a real
    // manager process may do without it.
    std::unique_ptr<TTefSim> gp;
    bool aprovado = false, cheque = false;
    std::string mensagem;
};

TEST_F(TEF, VendaNoCartaoPedidoRespostaComprovanteVinculadoEConfirmacao) {
    const std::string indice = CupomCartao();
    TTefSim& g = Gerenciador(0);
    Venda();
    ASSERT_EQ(g.Pedidos().size(), 1u);
    const std::vector<std::string> pedido = LinhasTEF(g.Pedidos()[0]);
    // Stops the test when the count differs, since the indexes and iterators below rely on these
    // nine lines.
    ASSERT_EQ(pedido.size(), 9u) << g.Pedidos()[0];
    EXPECT_EQ(pedido[0], "000-000 = CRT");
    EXPECT_EQ(pedido[1], "001-000 = " + paf.gIdentifica);
    // The identification changes with each request, so its form is checked (six characters, digits
    // alone) and the remaining lines are compared from the third on.
    EXPECT_EQ(paf.gIdentifica.size(), 6u);
    EXPECT_EQ(SomenteNumeros(paf.gIdentifica), paf.gIdentifica);
    // The amount travels in cents without a separator, 1050 for 10.50, and the company name in the
    // ANSI code page, which is why the UTF-8 literal is converted before comparing.
    EXPECT_EQ(std::vector<std::string>(pedido.begin() + 2, pedido.end()),
              (std::vector<std::string>{"002-000 = 000123", "003-000 = 1050", "004-000 = 0",
                                        "701-000 = QUENDOR PDV v1.02.3", "706-000 = 3",
                                        "716-000 = " + rtl::Utf8ToAnsi("SOLUÇÕES QUENDOR"),
                                        "999-999 = 0"}));

    EXPECT_TRUE(aprovado) << mensagem;
    EXPECT_FALSE(cheque);
    EXPECT_EQ(mensagem, "TRANSACAO APROVADA");
    EXPECT_EQ(paf.gNSU, "000101");
    EXPECT_EQ(paf.gNomeRede, "REDECARD");
    EXPECT_EQ(paf.gParcelas, 1);
    EXPECT_EQ(paf.gQuantLinhas, 4);
    EXPECT_TRUE(paf.gPossuiCampo29);
    EXPECT_DOUBLE_EQ(paf.gVrOriginalTEF, 10.5);
    EXPECT_TRUE(PastasDeTrocaVazias());
    ASSERT_TRUE(rtl::FileExists(Guardada(1)));
    // The kept answer is a byte-for-byte copy; confirmation, receipt and later recovery all draw
    // on it.
    EXPECT_EQ(rtl::ReadFileBytes(Guardada(1)), g.Respostas()[0]);

    // The voucher row takes the printer's time at the voucher's opening, not the coupon's (or
    // any last document's) time.
    HoraDocumentoECF = rtl::EncodeTime(9, 15, 30, 0);
    // Two minutes and twelve seconds after the last document's time, so the row shows which of the
    // two times was taken.
    const rtl::TDateTime relogio = rtl::Date() + rtl::EncodeTime(9, 17, 42, 0);
    rtl::SetClock([relogio] { return relogio; });
    const bool impresso1 = paf.ImprimeTransacaoTEF(0, 2, 1, indice, dm.BrioECF1->NumCupom(), 10.5);
    // The clock is process-wide, so it is given back before the result is checked: a fatal
    // assertion first would leave it frozen for the tests that follow.
    rtl::SetClock({});
    ASSERT_TRUE(impresso1);
    EXPECT_EQ(paftest::FuncoesPAF::Linhas().back().hora, "09:17:42");
    const std::string impresso = Impresso();
    // Two copies with eight line feeds between them, the outcome of sTEFViaUnica being true; with
    // it false the copies follow each other directly.
    EXPECT_TRUE(EmOrdem(impresso, {"COMPROVANTE DE CREDITO", "RECONHECO E PAGAREI", "\n\n\n\n\n\n\n\n",
                                   "COMPROVANTE DE CREDITO", "RECONHECO E PAGAREI"}))
        << impresso;
    // Receipt lines arrive in quotation marks in the 029 fields; the marks must not reach the
    // paper.
    EXPECT_EQ(impresso.find('"'), std::string::npos) << impresso;
    EXPECT_EQ(paftest::FuncoesPAF::Linhas().back().sigla, "CC");
    EXPECT_TRUE(dialogs->Texts().empty());

    ASSERT_TRUE(paf.ConfirmaTransacao(1, ""));
    const std::vector<std::string> resposta = LinhasTEF(g.Respostas()[0]);
    std::vector<std::string> esperado = {"000-000 = CNF"};
    // The confirmation has to repeat these fields just as the answer gave them and in the same
    // order, so the expected list is built from the answer and not from fixed text.
    for (const std::string& l : resposta)
        if (l.rfind("002-", 0) == 0 || l.rfind("010-", 0) == 0 || l.rfind("012-", 0) == 0 || l.rfind("027-", 0) == 0)
            esperado.push_back(l);
    esperado.push_back("999-999 = 0");
    std::vector<std::string> cnf = LinhasTEF(g.Pedidos().back());
    ASSERT_GE(cnf.size(), 2u);
    EXPECT_EQ(cnf[1].substr(0, 10), "001-000 = ");
    // The CNF has an identification of its own that the test cannot foretell; its prefix is
    // checked and the line removed before the rest is compared.
    cnf.erase(cnf.begin() + 1);
    EXPECT_EQ(cnf, esperado);
    // The confirmation is preceded by an ATV request, while the sale's CRT goes out without one.
    EXPECT_EQ(Tipos(g), (std::vector<std::string>{"CRT", "ATV", "CNF"}));
    ASSERT_EQ(g.Transacoes().size(), 1u);
    EXPECT_EQ(g.Transacoes()[0].estado, "confirmada");
}

TEST_F(TEF, RespostaDeOutraIdentificacaoGerenciadorMudoERecusa) {
    TTefSim& g = Gerenciador(0);
    g.Proxima({TTefSim::kIdentificacaoErrada, "", 0});
    Venda();
    EXPECT_TRUE(aprovado) << mensagem;
    // One request, two answers: the one with the wrong identification and then the right one.
    ASSERT_EQ(g.Respostas().size(), 2u);
    EXPECT_EQ(paf.gNSU, "000101");  // the first answer (another request) was set aside
    EXPECT_TRUE(PastasDeTrocaVazias());

    // The text goes out in ANSI and is expected back in mensagem as UTF-8.
    g.Proxima({TTefSim::kRecusa, rtl::Utf8ToAnsi("CARTÃO VENCIDO"), 0});
    // Removes the answer kept by the sale before, so that the file's absence below speaks for the
    // refused sale.
    rtl::DeleteFile(Guardada(1));
    Venda();
    EXPECT_FALSE(aprovado);
    EXPECT_EQ(mensagem, "CARTÃO VENCIDO");
    EXPECT_TRUE(paf.gNSU.empty());
    EXPECT_FALSE(rtl::FileExists(Guardada(1)));

    // A late answer is awaited up to the limit, and refused past it.
    g.Proxima({TTefSim::kAtrasa, "", 400});
    Venda();
    EXPECT_TRUE(aprovado) << mensagem;
    rtl::DeleteFile(Guardada(1));
    paf.gLimiteRespostaTEF = 2;
    g.Proxima({TTefSim::kAtrasa, "", 1500});
    Venda();
    EXPECT_FALSE(aprovado);
    EXPECT_EQ(mensagem, "O Gerenciador Padrão não respondeu. Transação não efetuada!");
    EXPECT_FALSE(rtl::FileExists(Guardada(1)));
    // ... and its answer, when it comes, is not taken for the next request's.
    for (int i = 0; i < 500 && g.Respostas().size() < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(g.Respostas().size(), 5u);
    paf.gLimiteRespostaTEF = 60;
    Venda();
    EXPECT_TRUE(aprovado) << mensagem;
    // The answer accepted must carry the identification of the newest request, which shows that
    // the late one was not used in its place.
    EXPECT_EQ(Valor(LinhasTEF(g.Respostas().back()), "001-000"), paf.gIdentifica);
    rtl::DeleteFile(Guardada(1));

    g.SetAtivo(false);
    const auto antes = std::chrono::steady_clock::now();
    EXPECT_FALSE(paf.VerificaGerenciadorPadrao(""));
    // The check waits a nominal 7 seconds: 7000 ms times 0.05 is 350 ms, and a tenth is allowed
    // for timing, so at least 315 ms must pass.
    EXPECT_GE(std::chrono::steady_clock::now() - antes, std::chrono::milliseconds(int(7 * 1000 * kEscala * 0.9)));
    EXPECT_TRUE(dialogs->Texts().empty());
    // Writing the request succeeds even with the manager off; the sale is refused when its answer
    // is read. The check above stayed silent, so the one message belongs to this sale.
    Venda();
    EXPECT_FALSE(aprovado);
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{"Erro ao comunicar com o Gerenciador Padão!"}));
    EXPECT_TRUE(PastasDeTrocaVazias());

    // Two requests within one second still carry two identifications.
    ASSERT_TRUE(paf.FuncaoVendaTEF(2));
    const std::string primeira = paf.gIdentifica;
    ASSERT_TRUE(paf.FuncaoVendaTEF(2));
    EXPECT_NE(paf.gIdentifica, primeira);
}

TEST_F(TEF, VendaInterrompidaAntesDaConfirmacaoResolvidaNaAbertura) {
    TTefSim& g = Gerenciador(0);
    Venda();
    ASSERT_TRUE(aprovado);
    ASSERT_TRUE(rtl::FileExists(Guardada(1)));
    // The cash line before it is no card: it neither counts nor is resolved.
    Pagamento(1, 0, "S");
    // The card is the second payment line but its answer is kept as number 1, because the numbers
    // follow the cards and not the rows.
    Pagamento(2, 2, "N");

    // The till starts again: a new printer layer over what the crash left.
    TFuncoesPAF reaberto;
    Configura(reaberto);
    // Configura leaves the kind out, so the new layer must be told it before it looks for pending
    // transactions.
    reaberto.sTipoTef = 0;
    Pagamentos linhas("asc");
    reaberto.VerificaResolvePendenciaTEF(linhas.chain.cds, false, true);
    EXPECT_EQ(dialogs->Texts(),
              (std::vector<std::string>{"Cancelada a Transação\r\rRede:   REDECARD\rNSU:    000101\rValor:  10,50"}));
    // The payment was never confirmed, so for this kind the transaction is undone with NCN, after
    // an ATV.
    EXPECT_EQ(Tipos(g), (std::vector<std::string>{"CRT", "ATV", "NCN"}));
    const std::vector<std::string> ncn = LinhasTEF(g.Pedidos().back());
    EXPECT_EQ(Valor(ncn, "010-000"), "REDECARD");
    EXPECT_EQ(Valor(ncn, "012-000"), "000101");
    // Value unknown to the test, since the simulator makes it up; what matters is that the undoing
    // carries it back.
    EXPECT_NE(Valor(ncn, "027-000"), "(ausente)");
    EXPECT_EQ(ncn.back(), "999-999 = 0");
    EXPECT_EQ(g.Transacoes()[0].estado, "desfeita");
    EXPECT_FALSE(rtl::FileExists(Guardada(1)));
    EXPECT_TRUE(PastasDeTrocaVazias());
}

TEST_F(TEF, PagamentoConfirmadoPendenteNaAberturaECanceladoComComprovante) {
    AtivaImpressora();
    TTefSim& g = Gerenciador(0);
    Venda();
    ASSERT_TRUE(aprovado);
    // Confirmed in the data base while the answer is still kept: here the transaction must be
    // cancelled with CNC, not undone with NCN as for an 'N' row.
    Pagamento(1, 2, "S");
    Pagamentos linhas("asc");
    paf.VerificaResolvePendenciaTEF(linhas.chain.cds, false, true);
    // A cancellation is a transaction of its own: once its receipt is printed it needs its own
    // CNF, so the manager ends with two transactions, the sale "cancelada" and the cancellation
    // "confirmada".
    EXPECT_EQ(Tipos(g), (std::vector<std::string>{"CRT", "ATV", "CNC", "ATV", "CNF"}));
    const std::vector<std::string> cnc = LinhasTEF(g.Pedidos()[2]);
    EXPECT_EQ(Valor(cnc, "003-000"), "1050");
    EXPECT_EQ(Valor(cnc, "012-000"), "000101");
    EXPECT_NE(Valor(cnc, "022-000"), "(ausente)");
    ASSERT_EQ(g.Transacoes().size(), 2u);
    EXPECT_EQ(g.Transacoes()[0].estado, "cancelada");
    EXPECT_EQ(g.Transacoes()[1].estado, "confirmada");
    const std::string relatorio = Impresso();
    EXPECT_TRUE(EmOrdem(relatorio, {"COMPROVANTE DE CREDITO", "RECONHECO E PAGAREI", "COMPROVANTE DE CREDITO"}))
        << relatorio;
    // The cancellation's receipt is recorded as "RG", where the voucher of a sale is recorded as
    // "CC".
    EXPECT_EQ(paftest::FuncoesPAF::Linhas().back().sigla, "RG");
    EXPECT_FALSE(rtl::FileExists(Guardada(1)));
    EXPECT_TRUE(PastasDeTrocaVazias());
}

TEST_F(TEF, DoisCartoesNaVendaRecusaDoSegundoDesfazOPrimeiro) {
    TTefSim& g = Gerenciador(0);
    // 6.00 and 4.50 make up the 10.50 of the sale, each card with its own control number and
    // therefore its own kept answer.
    Venda("600", 1);
    ASSERT_TRUE(aprovado);
    g.Proxima({TTefSim::kRecusa, "SALDO INSUFICIENTE", 0});
    Venda("450", 2);
    ASSERT_FALSE(aprovado);
    EXPECT_EQ(mensagem, "SALDO INSUFICIENTE");
    EXPECT_TRUE(rtl::FileExists(Guardada(1)));
    EXPECT_FALSE(rtl::FileExists(Guardada(2)));

    Pagamento(1, 2, "N");
    Pagamento(2, 2, "N");
    Pagamentos linhas("desc");
    paf.VerificaResolvePendenciaTEF(linhas.chain.cds, true, false);
    // Two payment rows are pending but one answer is kept, so one NCN goes out, for the first
    // card; the refused card leaves nothing to undo.
    EXPECT_EQ(Tipos(g), (std::vector<std::string>{"CRT", "CRT", "ATV", "NCN"}));
    EXPECT_EQ(Valor(LinhasTEF(g.Pedidos().back()), "012-000"), "000101");
    EXPECT_EQ(g.Transacoes()[0].estado, "desfeita");
    EXPECT_EQ(dialogs->Texts(),
              (std::vector<std::string>{"Cancelada a Transação\r\rRede:   REDECARD\rNSU:    000101\rValor:  6,00"}));
    EXPECT_FALSE(rtl::FileExists(Guardada(1)));

    // Two approved cards keep one stored answer each.
    Venda("600", 1);
    Venda("450", 2);
    EXPECT_TRUE(rtl::FileExists(Guardada(1)));
    EXPECT_TRUE(rtl::FileExists(Guardada(2)));
    EXPECT_NE(rtl::ReadFileBytes(Guardada(1)), rtl::ReadFileBytes(Guardada(2)));
}

TEST_F(TEF, ClienteSiTefCamposDeAutomacaoEValores) {
    TTefSim& g = Gerenciador(1);
    ASSERT_TRUE(paf.FuncaoAdministrativaTEF());
    // The request call does not wait for the manager, so the test must, before it reads the list
    // of requests. After Venda no such wait is needed, because the answer has been read by then.
    ASSERT_TRUE(g.AguardaPedidos(1, 5000));
    EXPECT_EQ(LinhasTEF(g.Pedidos()[0]),
              (std::vector<std::string>{"000-000 = ADM", "001-000 = " + paf.gIdentifica, "210-084 = QUENDORPDV",
                                        "210-084 = Quendo1010", "701-034 = 4", "999-999 = 0"}));
    aprovado = false;
    paf.AnalizaArquivoRetorno(aprovado, mensagem, cheque, 1, "");
    EXPECT_TRUE(aprovado);
    rtl::DeleteFile(Guardada(1));

    // In cents: 1.00 off the sale. The original amount must stay 10.50 with the discount reported
    // apart.
    g.SetDesconto(100);
    Venda("1050", 1);
    const std::vector<std::string> crt = LinhasTEF(g.Pedidos()[1]);
    // Kind 1 names the currency as R$ where kind 0 sends 0, and has the 210-084 and 701-034 fields
    // in place of 701-000, 706-000 and 716-000.
    EXPECT_EQ(std::vector<std::string>(crt.begin() + 2, crt.end()),
              (std::vector<std::string>{"002-000 = 000123", "003-000 = 1050", "004-000 = R$",
                                        "210-084 = QUENDO1010", "701-034 = 4", "999-999 = 0"}));
    EXPECT_TRUE(aprovado);
    EXPECT_DOUBLE_EQ(paf.gVrOriginalTEF, 10.5);
    EXPECT_DOUBLE_EQ(paf.gVrDescontoTEF, 1.0);

    g.SetDesconto(0);
    // An amount written with a decimal comma must come to the same 10.50 as the plain cents
    // "1050".
    Venda("10,50", 1);
    EXPECT_DOUBLE_EQ(paf.gVrOriginalTEF, 10.5);
    EXPECT_DOUBLE_EQ(paf.gVrDescontoTEF, 0.0);

    // A kind-1 confirmation needs an NSU: without one nothing is sent.
    rtl::WriteFileBytes(Guardada(2), "000-000 = CRT\r\n001-000 = 101010\r\n009-000 = 0\r\n999-999 = 0\r\n");
    // The layer still holds the NSU of the last sale, and the hand-written answer has no 012
    // field; both must be empty for this case.
    paf.gNSU.clear();
    const size_t antes = g.Pedidos().size();
    EXPECT_TRUE(paf.ConfirmaTransacao(2, ""));
    EXPECT_EQ(Tipos(g).back(), "ATV");
    // Exactly one more request, the ATV: the confirmation itself was left out, yet the call
    // reports success.
    EXPECT_EQ(g.Pedidos().size(), antes + 1);
}

TEST_F(TEF, ValoresDoGerenciadorDiscadoEBandeira) {
    TTefSim& g = Gerenciador(0);
    g.SetDesconto(100);
    g.SetRede("tecban");
    Venda("1050", 1);
    EXPECT_DOUBLE_EQ(paf.gVrOriginalTEF, 10.5);
    EXPECT_DOUBLE_EQ(paf.gVrDescontoTEF, 1.0);
    EXPECT_EQ(paf.RetornaNumeroBandeira(Guardada(1)), 1);
    // No answer is kept under number 7, and a missing file gives 0 instead of failing.
    EXPECT_EQ(paf.RetornaNumeroBandeira(Guardada(7)), 0);
    g.SetRede("HCard");
    g.SetDesconto(0);
    Venda("0", 2);
    EXPECT_DOUBLE_EQ(paf.gVrOriginalTEF, 0.0);
    EXPECT_EQ(paf.RetornaNumeroBandeira(Guardada(2)), 2);

    // Where the till found the manager's folders: beside the program.
    EXPECT_EQ(paf.gPathReqTEF, Base() + "Req/");
    EXPECT_EQ(paf.gPathRespTEF, Base() + "Resp/");
    EXPECT_EQ(paf.gPathGT, Base() + "Tef_dial.exe");
    // A folder that is no Windows Tef_Dial path is kept as it is and just gains the closing
    // delimiter.
    EXPECT_EQ(paf::PastaTEF("/opt/tef"), "/opt/tef/");
}

TEST_F(TEF, RespostasDefeituosasRecusamSemDeixarNada) {
    TTefSim& g = Gerenciador(0);
    for (TTefSim::Falha f : {TTefSim::kTruncada, TTefSim::kSomeAoLer, TTefSim::kCaiNoMeio}) {
        g.Proxima({f, "", 150});
        // The answer that goes away does so while the till lets it settle.
        paf.gEscalaEsperaTEF = f == TTefSim::kSomeAoLer ? 0.2 : kEscala;
        Venda();
        EXPECT_FALSE(aprovado) << f;
        EXPECT_EQ(mensagem, "Resposta incompleta ou inválida do Gerenciador Padrão. Transação não efetuada!") << f;
        // With the flag cleared no later step can take the receipt lines of a refused answer as
        // present.
        EXPECT_FALSE(paf.gPossuiCampo29) << f;
        EXPECT_FALSE(rtl::FileExists(Guardada(1))) << f;
        EXPECT_TRUE(PastasDeTrocaVazias()) << f;
    }
    paf.gEscalaEsperaTEF = kEscala;
    // Hand-made answers from a manager that is not running any more.
    const std::string id = "101010";
    // Each body breaks one thing: a line too short for a field, letters in the field number, no
    // closing 999-999, no identification, or no content at all. The one without 999-999 even has a
    // receipt line, so it must be refused as incomplete.
    const struct {
        const char* nome;
        std::string corpo;
    } casos[] = {
        {"linha curta", "000-000 = CRT\r\n001-000 = " + id + "\r\n009-000 = 0\r\n02-01\r\n999-999 = 0\r\n"},
        {"campo nao numerico", "000-000 = CRT\r\n001-000 = " + id + "\r\nabc-000 = 1\r\n999-999 = 0\r\n"},
        {"sem 999", "000-000 = CRT\r\n001-000 = " + id + "\r\n009-000 = 0\r\n028-000 = 1\r\n029-001 = \"X\"\r\n"},
        {"sem identificacao", "000-000 = CRT\r\n009-000 = 0\r\n999-999 = 0\r\n"},
        {"vazia", ""},
    };
    for (const auto& c : casos) {
        // Makes the request match the identification in the bodies, so a refusal comes from the
        // named defect and not from a foreign answer.
        paf.gIdentifica = id;
        rtl::WriteFileBytes(Base() + "Resp/INTPOS.STS", "000-000 = CRT\r\n");
        rtl::WriteFileBytes(Base() + "Resp/INTPOS.001", c.corpo);
        // Starts as true so that the refusal has to clear it.
        aprovado = true;
        paf.AnalizaArquivoRetorno(aprovado, mensagem, cheque, 1, "");
        EXPECT_FALSE(aprovado) << c.nome;
        EXPECT_EQ(mensagem, "Resposta incompleta ou inválida do Gerenciador Padrão. Transação não efetuada!")
            << c.nome;
        EXPECT_FALSE(rtl::FileExists(Guardada(1))) << c.nome;
        EXPECT_TRUE(PastasDeTrocaVazias()) << c.nome;
    }
    // The value starts at the 11th character whatever it holds.
    paf.gIdentifica = id;
    rtl::WriteFileBytes(Base() + "Resp/INTPOS.STS", "x");
    rtl::WriteFileBytes(Base() + "Resp/INTPOS.001", "000-000 = CRT\r\n001-000 = " + id +
                                                        "\r\n009-000 = 0\r\n012-000 = 00 12=3\r\n"
                                                        "028-000 = 4\r\n030-000 = OK\r\n999-999 = 0\r\n");
    paf.AnalizaArquivoRetorno(aprovado, mensagem, cheque, 1, "");
    EXPECT_TRUE(aprovado);
    // The value holds a blank and an equals sign; cutting the line at "=" or trimming at blanks
    // would lose part of the NSU.
    EXPECT_EQ(paf.gNSU, "00 12=3");
    EXPECT_EQ(paf.gQuantLinhas, 4);
    // Kept although it has no 029 line: it announces four lines in 028. The withdrawal answer in a
    // later test has no 028 field and is not kept.
    EXPECT_TRUE(rtl::FileExists(Guardada(1)));
}

TEST_F(TEF, Campo9FFEConfirmacaoNoBanco) {
    Gerenciador(0);
    rtl::WriteFileBytes(Base() + "Resp/INTPOS.001", "000-000 = CRT\r\n009-000 = FF\r\n999-999 = 0\r\n");
    rtl::WriteFileBytes(Base() + "Resp/INTPOS.STS", "x");
    // An FF in field 009 must lead to both exchange files being removed.
    paf.Verifica_Campo9();
    EXPECT_TRUE(PastasDeTrocaVazias());

    // The quote in the network name must survive the data base lookup; in the insert below it is
    // doubled, so the stored name is REDE X' as well.
    rtl::WriteFileBytes(Guardada(1), "010-000 = REDE X'\r\n012-000 = 55\r\n999-999 = 0\r\n");
    Exec("insert into pedido_formapag (id, idpedido, id_formapag_cupom, vincular, confirmado, nome_rede, nsu_doc) "
         "values (1, 10, 2, 'S', 'S', 'REDE X''', '55')");
    EXPECT_TRUE(paf.TransasaoTEFConfirmada(Guardada(1)));
    Exec("update pedido_formapag set confirmado = 'N'");
    // The same network and NSU are still there, but the row is no longer confirmed; a missing kept
    // answer gives false too.
    EXPECT_FALSE(paf.TransasaoTEFConfirmada(Guardada(1)));
    EXPECT_FALSE(paf.TransasaoTEFConfirmada(Guardada(2)));
}

TEST_F(TEF, ChequeRecargaEAdministrativoDoGerenciadorDiscado) {
    TTefSim& g = Gerenciador(2);
    QLabel painel;
    paf.Painel = &painel;
    paf.gNumeroCupom = "000124";
    paf.gValor = "2000";
    // The argument picks the request: 1 sends CHQ, 2 sends CRT, and 3, used at the end, sends
    // nothing but the closing line.
    ASSERT_TRUE(paf.FuncaoVendaTEF(1));
    EXPECT_EQ(painel.text().toStdString(), "Realizando TEF venda.");
    paf.AnalizaArquivoRetorno(aprovado, mensagem, cheque, 1, "");
    EXPECT_TRUE(aprovado);
    EXPECT_TRUE(cheque);
    EXPECT_EQ(LinhasTEF(g.Pedidos()[0])[0], "000-000 = CHQ");
    EXPECT_EQ(painel.text().toStdString(), "Aguarde processamento...");

    ASSERT_TRUE(paf.FuncaoVendaRecarga("11", "987654321", "01001-000"));
    ASSERT_TRUE(g.AguardaPedidos(2, 5000));
    EXPECT_EQ(LinhasTEF(g.Pedidos()[1]),
              (std::vector<std::string>{"000-000 = CEL", "001-000 = " + paf.gIdentifica, "150-001 = 11",
                                        "150-002 = 987654321", "210-036 = 01001-000", "999-999 = 0"}));
    // Each answer is read before the next request goes out, so the following step starts with
    // empty exchange folders.
    paf.AnalizaArquivoRetorno(aprovado, mensagem, cheque, 1, "");
    EXPECT_TRUE(aprovado);

    ASSERT_TRUE(paf.FuncaoAdministrativaTEF());
    ASSERT_TRUE(g.AguardaPedidos(3, 5000));
    // The administrative request gives the executable's name with the version, where the kind-0
    // sale gives the application's name, and it has no coupon or amount fields.
    EXPECT_EQ(LinhasTEF(g.Pedidos()[2]),
              (std::vector<std::string>{"000-000 = ADM", "001-000 = " + paf.gIdentifica,
                                        "701-000 = Quendor v1.02.3", "706-000 = 3",
                                        "716-000 = " + rtl::Utf8ToAnsi("SOLUÇÕES QUENDOR"), "999-999 = 0"}));
    paf.AnalizaArquivoRetorno(aprovado, mensagem, cheque, 1, "");
    // paf outlives the label, which is destroyed at the end of this test, so the pointer is
    // cleared first. The request that follows also shows that the layer works without a panel.
    paf.Painel = nullptr;

    // A cheque or card request of another kind carries no field.
    ASSERT_TRUE(paf.FuncaoVendaTEF(3));
    ASSERT_TRUE(g.AguardaPedidos(4, 5000));
    EXPECT_EQ(LinhasTEF(g.Pedidos()[3]), (std::vector<std::string>{"999-999 = 0"}));
}

TEST_F(TEF, SaqueDoClienteSiTef) {
    // The simulator is built for its folders and the kind, then switched off so that it leaves the
    // hand-written files alone.
    Gerenciador(1).SetAtivo(false);
    paf.gIdentifica = "101010";
    rtl::WriteFileBytes(Base() + "Resp/INTPOS.STS", "x");
    rtl::WriteFileBytes(Base() + "Resp/INTPOS.001",
                        "000-000 = CRT\r\n001-000 = 101010\r\n003-000 = 60.00\r\n009-000 = 0\r\n200-000 = 2000\r\n"
                        "210-081 = 55,50\r\n018-000 = 3\r\n999-999 = 0\r\n");
    paf.AnalizaArquivoRetorno(aprovado, mensagem, cheque, 1, "");
    EXPECT_TRUE(aprovado);
    // The amounts come in three notations: 60.00 with a point, the withdrawal as 2000 cents for
    // 20.00, and 55,50 with a comma. The discount is the difference, 60.00 - 55.50 = 4.50,
    // compared with a tolerance because it is calculated.
    EXPECT_DOUBLE_EQ(paf.gVrOriginalTEF, 60.0);
    EXPECT_DOUBLE_EQ(paf.gVrSaqueTEF, 20.0);
    EXPECT_NEAR(paf.gVrDescontoTEF, 4.5, 1e-9);
    // Field 018 stands after 210-081 in the answer, so the reading must not depend on ascending
    // field numbers.
    EXPECT_EQ(paf.gParcelas, 3);
    EXPECT_FALSE(rtl::FileExists(Guardada(1)));  // no receipt lines, nothing stored
}

TEST_F(TEF, VendaMortaPeloSistemaDeixaARespostaGuardada) {
    TTefSim& g = Gerenciador(0);
    // The sale runs in a process that dies right after the approval.
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        Venda();
        // SIGKILL cannot be caught and runs no destructors, so nothing tidies up the kept answer.
        if (aprovado && rtl::FileExists(Guardada(1))) raise(SIGKILL);
        // Reached when the sale was not approved or not kept. _exit leaves without running the
        // exit handlers of the test program copied into the child.
        _exit(1);
    }
    int estado = 0;
    ASSERT_EQ(waitpid(filho, &estado, 0), filho);
    // Tells a child killed after the approval from one that left through _exit(1); the checks
    // below have a meaning in the first case alone.
    ASSERT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL) << estado;
    ASSERT_TRUE(rtl::FileExists(Guardada(1)));
    EXPECT_EQ(g.Transacoes().at(0).estado, "pendente");

    Pagamento(1, 2, "N");
    Pagamentos linhas("asc");
    paf.VerificaResolvePendenciaTEF(linhas.chain.cds, false, true);
    EXPECT_EQ(Tipos(g), (std::vector<std::string>{"CRT", "ATV", "NCN"}));
    EXPECT_EQ(g.Transacoes().at(0).estado, "desfeita");
    EXPECT_EQ(dialogs->Texts().size(), 1u);
    EXPECT_FALSE(rtl::FileExists(Guardada(1)));
}

TEST_F(TEF, ClienteSiTefPendenteConfirmadoComCupomFechadoERecusadoSemEle) {
    TTefSim& g = Gerenciador(1);
    Venda("1000", 1);
    Venda("500", 2);
    ASSERT_TRUE(rtl::FileExists(Guardada(2)));
    Pagamento(1, 2, "N");
    Pagamento(2, 2, "N");
    {
        Pagamentos linhas("desc");
        paf.VerificaResolvePendenciaTEF(linhas.chain.cds, false, true);
    }
    // Kind 1 confirms the unconfirmed cards where kind 0 undoes them, and every card gets its own
    // ATV and CNF. The rows are read in descending order, so the message lists 000102 before
    // 000101.
    EXPECT_EQ(Tipos(g), (std::vector<std::string>{"CRT", "CRT", "ATV", "CNF", "ATV", "CNF"}));
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{"Transação TEF efetuada. Favor re-imprimir último cupom.\r\n"
                                                          "NSU(s): 000102,000101\r\n"
                                                          "Para Rede Cielo utilizar últimos 6 digitos"}));
    EXPECT_EQ(g.Transacoes()[0].estado, "confirmada");
    EXPECT_FALSE(rtl::FileExists(Guardada(1)));

    // The day's last coupon left open: the pending card is refused.
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    Venda("700", 1);
    // An unconfirmed order and a document of today share the number 77, which makes the last
    // coupon an open one.
    Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, coo, confirmada) "
         "values (5, 1, 1, 1, 1, 77, 'N')");
    Exec("insert into controledocecf (id, idempresa, sigla, data, coo) values (900, 1, 'RV', current_date, 77)");
    // One card was sold this time, so the row of the second one has to go.
    Exec("delete from pedido_formapag where id = 2");
    Pagamentos linhas("desc");
    paf.VerificaResolvePendenciaTEF(linhas.chain.cds, false, true);
    EXPECT_EQ(Tipos(g).back(), "NCN");
    EXPECT_EQ(g.Transacoes().back().estado, "desfeita");
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{"Transação nao efetuada. Favor reter o cupom!!!"}));
}

TEST_F(TEF, CancelamentoComImpressoraDesligadaPerguntaEDesfaz) {
    TTefSim& g = Gerenciador(0);
    Venda();
    ASSERT_TRUE(aprovado);
    // No printer: the cancellation's receipt cannot print; the operator gives up.
    dialogs->Clear();
    // Messages are acknowledged and the question whether to try the printer again is answered with
    // No, which ends the retries.
    dialogs->AcknowledgeMessages().Answer(ui::mrNo);
    ASSERT_TRUE(paf.CancelaTransacaoTEF(1, ""));
    // The cancellation was approved but its receipt could not be printed, so it is undone with
    // NCN. The call still returns true and the sale's kept answer is removed.
    EXPECT_EQ(Tipos(g), (std::vector<std::string>{"CRT", "ATV", "CNC", "ATV", "NCN"}));
    std::vector<std::string> textos = dialogs->Texts();
    ASSERT_FALSE(textos.empty());
    EXPECT_NE(std::find(textos.begin(), textos.end(), "Impressora não responde. Tentar novamente? "), textos.end());
    EXPECT_EQ(g.Transacoes().at(1).estado, "desfeita");
    EXPECT_TRUE(PastasDeTrocaVazias());
    EXPECT_FALSE(rtl::FileExists(Guardada(1)));

    // A cancellation answered without receipt lines is confirmed all the same.
    Venda();
    g.Proxima({TTefSim::kSemComprovante, "", 0});
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    const size_t antes = g.Pedidos().size();
    ASSERT_TRUE(paf.CancelaTransacaoTEF(1, ""));
    const std::vector<std::string> tipos = Tipos(g);
    // Only the requests after the second sale are compared; the count was taken before the
    // cancellation, so the list begins with its ATV.
    EXPECT_EQ(std::vector<std::string>(tipos.begin() + antes, tipos.end()),
              (std::vector<std::string>{"ATV", "CNC", "ATV", "CNF"}));
    // Indexes 0 and 1 are the first sale and its undone cancellation, so the second pair is at 2
    // and 3.
    EXPECT_EQ(g.Transacoes().at(2).estado, "cancelada");
    EXPECT_EQ(g.Transacoes().at(3).estado, "confirmada");
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{"CANCELAMENTO EFETUADO"}));
    EXPECT_FALSE(rtl::FileExists(Guardada(1)));
    EXPECT_TRUE(PastasDeTrocaVazias());

    // A cancellation the manager refuses shows its text and sends nothing more.
    Venda();
    g.Proxima({TTefSim::kRecusa, "CANCELAMENTO NAO PERMITIDO", 0});
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    ASSERT_TRUE(paf.CancelaTransacaoTEF(1, ""));
    // CNC as the last request means that neither a confirmation nor an undoing followed the
    // refusal.
    EXPECT_EQ(Tipos(g).back(), "CNC");
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{"CANCELAMENTO NAO PERMITIDO"}));
    EXPECT_FALSE(paf.CancelaTransacaoTEF(1, ""));
}

TEST_F(TEF, GerenciadorParadoEIniciadoPeloExecutavelDaPasta) {
    // No simulator object is made here, so the test creates the folders the manager works in.
    ASSERT_TRUE(rtl::ForceDirectories(Base() + "Req"));
    ASSERT_TRUE(rtl::ForceDirectories(Base() + "Resp"));
    // The simulator's program takes the place of the manager's executable through a link under the
    // name the layer looks for with kind 0.
    ASSERT_EQ(symlink(QUENDOR_TEFSIM, (Base() + "Tef_dial.exe").c_str()), 0);
    rtl::WriteFileBytes(Guardada(1), "000-000 = CRT\r\n001-000 = 101010\r\n002-000 = 000123\r\n009-000 = 0\r\n"
                                     "010-000 = REDECARD\r\n012-000 = 000555\r\n027-000 = 90005550000\r\n"
                                     "999-999 = 0\r\n");
    paf.sTipoTef = 0;
    ASSERT_TRUE(paf.ConfirmaTransacao(1, ""));
    const std::vector<std::string> textos = dialogs->Texts();
    ASSERT_FALSE(textos.empty());
    EXPECT_EQ(textos[0], "Gerenciador padrão desativado e será ativado automaticamente!");
    // How many times the activation is retried depends on how fast the process starts, so any
    // number of these messages is accepted, but no other text.
    for (size_t i = 1; i < textos.size(); ++i)
        EXPECT_EQ(textos[i], "Erro ao ativar o GP automaticamente. Proceda a ativação manual!");
    EXPECT_TRUE(PastasDeTrocaVazias());

    // The manager outlives the till, so it must hold none of the till's files: with the data base
    // still open in it, the next start of the till would find it locked.
    const pid_t gerenciador = ProcessoNaPasta(Base());
    // Must stop the test on 0: kill with pid 0 would send the signal to the whole process group,
    // the test included.
    ASSERT_GT(gerenciador, 0);
    // Read while the process lives, since its /proc entry goes away with it.
    const std::vector<std::string> abertos = ArquivosAbertos(gerenciador);
    ::kill(gerenciador, SIGTERM);
    for (const std::string& a : abertos) {
        EXPECT_NE(a, base.Path());
        EXPECT_NE(a, peer.SlavePath());
        // The manager's own folder lies inside the test folder, so its files are let through
        // first; anything else below the test folder would be a file inherited from the till.
        if (a.rfind(Base(), 0) != 0) {
            EXPECT_NE(a.rfind(pasta.Path(), 0), 0u) << a;
        }
    }

    // Without the executable the manager is simply not started.
    rtl::DeleteFile(Base() + "Tef_dial.exe");
    // A missing executable counts as success, so the caller is not stopped by it.
    EXPECT_TRUE(paf.AbreGerenciadorPadrao());
}

TEST_F(TEF, PastaTEFDoArquivoDeConfiguracao) {
    const struct {
        const char* valor;
        // The Windows folder is recognised in any case and without its last backslash, and an
        // empty setting means the same folder; another path is used as written, with the delimiter
        // added.
        std::string pasta;
    } casos[] = {{"C:\\Tef_Dial\\", Base()}, {"c:\\TEF_DIAL", Base()}, {"", Base()}, {"/srv/tef", "/srv/tef/"}};
    for (const auto& c : casos) {
        GravaINI("TEF", "PathTEFDial", c.valor);
        TFuncoesPAF lido;
        // The settings must be read first, because CarregarDadosPathTEF builds the Req, Resp and
        // program paths from them.
        lido.LeArquivoINI();
        lido.CarregarDadosPathTEF();
        EXPECT_EQ(lido.gPathReqTEF, c.pasta + "Req/") << c.valor;
        // the settings rewritten keep the value as it was written, not the folder of this machine
        lido.GravaArqINI("NAOFISCAL0000001", "0", "", 0);
        EXPECT_EQ(ini::TIniFile(paf::ArquivoArqVerifica()).ReadString("TEF", "PathTEFDial", "?"), c.valor) << c.valor;
    }
    GravaINI("TEF", "PathTEFDial", "C:\\Tef_Dial\\");
    GravaINI("TEF", "TIPOTEF", "1");
    TFuncoesPAF lido;
    lido.LeArquivoINI();
    lido.CarregarDadosPathTEF();
    // The kind decides the program's name: ClientSitef.exe for 1, Tef_dial.exe for 0.
    EXPECT_EQ(lido.gPathGT, Base() + "ClientSitef.exe");
}

// ---------------------------------------------------------------- receipts

class ComprovanteTEF : public TEF {
public:
    // Puts an answer in place as if a sale had kept it. The flag for receipt lines must be set by
    // hand, because it is normally set while an answer is read and no reading takes place here.
    void Guarda(const std::string& linhas029, const std::string& extra = {}) {
        rtl::WriteFileBytes(Guardada(1), "000-000 = CRT\r\n009-000 = 0\r\n028-000 = 3\r\n" + linhas029 + extra +
                                             "999-999 = 0\r\n");
        paf.gPossuiCampo29 = true;
    }
};

TEST_F(ComprovanteTEF, ViasCorteEPassagensPorTipoDeGerenciador) {
    AtivaImpressora();
    const std::string tres = "029-001 = \"LINHA 1\"\r\n029-002 = \"LINHA 2\"\r\n029-003 = \"LINHA 3\"\r\n";
    const std::string feed = "\n\n\n\n\n\n\n\n";

    // Kind 0, copies setting off: the lines twice, no feed between them.
    paf.sTipoTef = 0;
    paf.sTEFViaUnica = false;
    Guarda(tres);
    ASSERT_TRUE(paf.ImprimeTransacaoTEF(1, 2, 1, "0", "0", 0));
    std::string r = Impresso();
    EXPECT_TRUE(EmOrdem(r, {"LINHA 1", "LINHA 3", "LINHA 1", "LINHA 3"})) << r;
    // The direct neighbourhood of the two lines is what shows that nothing was fed between the
    // copies.
    EXPECT_NE(r.find("LINHA 3\nLINHA 1"), std::string::npos) << r;

    // Kind 1, cut after 2 lines: the feed after the 2nd line of each copy.
    paf.sTipoTef = 1;
    paf.gLinhaCorte = 2;
    // Uses the same kept answer again: printing a receipt does not remove it.
    ASSERT_TRUE(paf.ImprimeTransacaoTEF(1, 2, 1, "0", "0", 0));
    r = Impresso();
    EXPECT_TRUE(EmOrdem(r, {"LINHA 2", feed, "LINHA 3", "LINHA 2", feed, "LINHA 3"})) << r;

    // Kind 2: the customer copy, the feed, the reduced receipt.
    paf.sTipoTef = 2;
    // Set by hand like the flag in Guarda; for kind 2 these two texts are printed instead of the
    // 029 lines.
    paf.gPossuiCampo711 = paf.gPossuiCampo715 = true;
    Guarda(tres, "711-001 = \"VIA CLIENTE\"\r\n715-001 = \"VIA REDUZIDA\"\r\n");
    ASSERT_TRUE(paf.ImprimeTransacaoTEF(1, 1, 1, "0", "0", 0));
    r = Impresso();
    EXPECT_TRUE(EmOrdem(r, {"VIA CLIENTE", feed, "VIA REDUZIDA"})) << r;
    EXPECT_EQ(r.find("LINHA"), std::string::npos) << r;

    // Kind 0 with no copies: the report opens and closes empty.
    paf.sTipoTef = 0;
    Guarda(tres);
    ASSERT_TRUE(paf.ImprimeTransacaoTEF(1, 0, 1, "0", "0", 0));
    r = Impresso();
    EXPECT_EQ(r.find("LINHA"), std::string::npos) << r;
    // Even an empty report has to be closed, or the next document would find the printer busy.
    EXPECT_FALSE(paf.VerificaCupomAberto());

    // No stored answer: nothing to print is a success.
    rtl::DeleteFile(Guardada(1));
    EXPECT_TRUE(paf.ImprimeTransacaoTEF(1, 2, 1, "0", "0", 0));
    EXPECT_EQ(Impresso().find("LINHA"), std::string::npos);
}

TEST_F(ComprovanteTEF, ReciboNFCeNaImpressoraComum) {
    paf.sTipoTef = 0;
    paf.sTEFViaUnica = true;
    // A plain file stands in for the printer, so the bytes sent can be compared exactly.
    paf.gImpressoraNFCe = pasta.File("recibo.prn");
    Guarda("029-001 = \"APROVADO\"\r\n029-002 = \"VALOR 10,50\"\r\n");
    ASSERT_TRUE(paf.ImprimeTransacaoTEFNFCe(0, 2, 1, "", "", 0));
    std::string feed;
    for (int i = 0; i < 8; ++i) feed += "\r\n";
    // Starts with the ESC @ printer reset and ends with a form feed. The title has 19 characters
    // with 11 blanks on each side and appears once, above the first copy; the eight empty lines
    // stand between the copies and not after the last.
    EXPECT_EQ(rtl::ReadFileBytes(pasta.File("recibo.prn")),
              "\x1b@" + std::string(11, ' ') + "CUPOM TEF VINCULADO" + std::string(11, ' ') +
                  "\r\nAPROVADO\r\nVALOR 10,50\r\n" + feed + "APROVADO\r\nVALOR 10,50\r\n\x0c");
    EXPECT_TRUE(dialogs->Texts().empty());

    // A printer that cannot be reached fails the receipt; the stored answer stays.
    paf.gImpressoraNFCe = pasta.File("sem-pasta/recibo.prn");
    EXPECT_FALSE(paf.ImprimeTransacaoTEFNFCe(0, 2, 1, "", "", 0));
    EXPECT_TRUE(rtl::FileExists(Guardada(1)));
}

}  // namespace
