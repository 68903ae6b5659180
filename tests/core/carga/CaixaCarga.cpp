// One till of the load test: a process with its own folder, settings and stand-in printer (on
// a pseudo-terminal of its own) that sells coupons on the shared data base of a Firebird server,
// through the program's sale screen: the codes typed into its queue, the payment window answered
// with the coupon's total in cash, and the screen's own closing, booking and stock walk.
//   core_caixa_carga DB FOLDER TILL N
// Prints one line "VENDA order coo" per coupon sold, "ADIADOS n" (the coupons whose stock the
// closing left for later) and "PENDENTES n" (notes still there when the till ends, after its
// bounded last walks); the printer's output goes to FOLDER/impresso.txt. A box the program would
// show goes to standard error. User and password come from ISC_USER and ISC_PASSWORD.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "core/uDMClientes.h"
#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "fuel/uDmPosto.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "pos/uFrmEmiCupom.h"
#include "pos/uFrmFecharCupom.h"
#include "sim/PtyPeer.h"
#include "tests/support/ImpressoraPty.h"
#include "tests/support/caixa/TelaDeVenda.h"

namespace {

// Boxes are written out; the stand-in printer's legal notice is accepted, everything else
// answered with its first button.
class DialogosNoTerminal : public ui::IDialogs {
public:
    int MessageDlg(const std::string& caption, const std::string& text, ui::TMsgDlgType, ui::TMsgDlgButtons b) override {
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
        if (b & ui::mbYes) return ui::mrYes;
        if (b & ui::mbOK) return ui::mrOk;
        return ui::mrCancel;
    }
    bool InputQuery(const std::string&, const std::string&, std::string&, bool) override { return false; }
    bool OpenFile(const std::string&, const std::string&, std::string&) override { return false; }
    bool SaveFile(const std::string&, const std::string&, std::string&) override { return false; }
};

[[noreturn]] void Falha(const std::string& o_que) {
    std::fprintf(stderr, "falhou: %s\n", o_que.c_str());
    std::exit(3);
}

void Exige(bool ok, const std::string& o_que) {
    if (!ok) Falha(o_que);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string banco = argv[1], pasta = rtl::IncludeTrailingPathDelimiter(argv[2]);
    const int caixa = std::atoi(argv[3]), cupons = std::atoi(argv[4]);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::TApplication app(argc, argv);
    ui::SetDialogs(std::make_unique<DialogosNoTerminal>());
    try {
        rtl::SetApplicationPath(pasta);
        sim::TPtyPeer impressora;
        const std::string numeroCaixa = ZerosEsquerda(std::to_string(caixa), 3);
        const std::string serie = ZerosEsquerda(std::to_string(caixa), 10);
        {
            ini::TIniFile ini(paf::ArquivoArqVerifica());
            ini.WriteString("PAFECF", "Serial", CodificaTexto(serie, paf::ChaveArqVerifica));
            ini.WriteString("PAFECF", "GTECF", CodificaTexto("0", paf::ChaveArqVerifica));
            ini.WriteInteger("PAFECF", "Modelo", ecf::ecfNaoFiscal);
            ini.WriteString("PAFECF", "Porta", impressora.SlavePath());
            ini.WriteString("PAFECF", "CAIXA", numeroCaixa);
            ini.WriteInteger("GERAL", "DECIMAIS", 2);
        }
        // The stand-in printer's notice that it is no fiscal printer, answered once for all.
        ini::TIniFile(pasta + "BrioECF001.INI").WriteString("Variaveis", "Aviso_Legal", "NAO");

        db::TSQLConnection conn;
        conn.Params.SetValues("Database", banco);
        conn.Params.SetValues("User_Name", std::getenv("ISC_USER") ? std::getenv("ISC_USER") : "SYSDBA");
        conn.Params.SetValues("Password", std::getenv("ISC_PASSWORD") ? std::getenv("ISC_PASSWORD") : "");
        conn.Open();
        ConexaoGlobal = &conn;
        IdEmpresa = 1;
        TipoEmissor = 0;
        DadosECF = TDadosECF{serie, 0, DataAtual(), HoraAtual()};

        auto brio = std::make_unique<paf::TDmBrio>();
        auto q = std::make_unique<TDmQuendor>();
        DmQuendor = q.get();
        auto posto = std::make_unique<TDmPosto>();
        posto->BrioECF = brio->BrioECF1.get();
        DmPosto = posto.get();
        auto clientes = std::make_unique<TDmClientes>();
        DmClientes = clientes.get();
        auto produtos = std::make_unique<TDmProdutos>();
        DmProdutos = produtos.get();
        Exige(q->Dados_Empresa(1), "empresa");
        q->CarregaDadosEmpresa();
        paf::TFuncoesPAF& paf = *q->PAFECF;
        ecf::TBrioECF& ecf = *brio->BrioECF1;

        Exige(paf.AbrePortaSerial(), "impressora");
        ecf.SetIntervaloAposComando(0);
        ecf.ProgramaAliquota(18, 'T');
        std::string dinheiro = "DINHEIRO";
        ecf.ProgramaFormaPagamento(dinheiro);

        paf.gIDOperador = caixa;
        q->Dados_Caixa(DataAtual(), true);
        q->CdsCaixa.Append();
        q->CdsCaixa.FieldByName("IDFUNC").SetAsInteger(1);
        q->CdsCaixa.FieldByName("IDOPERADOR").SetAsInteger(paf.gIDOperador);
        q->CdsCaixa.FieldByName("CAIXA").SetAsString(paf.gCaixa);
        q->CdsCaixa.FieldByName("NUMSERIEFAB").SetAsString(paf.gSerial);
        Exige(GravaDataSet(q->CdsCaixa), "abertura do caixa");

        // The sale screen as the program opens it, with no pause between items and the buyer's
        // window taken as answered; the payment window pays the coupon's total in cash.
        std::unique_ptr<TFrmEmiCupom> tela = testsupport::NovaTelaDeVenda();
        tela->MostraFechamento = [](TFrmFecharCupom& f) {
            f.FormShow(nullptr);
            f.PerguntaValor = [](const std::string&, double&) { return true; };  // the value offered: what is left
            f.IncluiForma(0);
            if (!f.sOK) f.ActConfirmarExecute();
            return f.sOK;
        };
        const auto valor = [&conn](const std::string& sql) {
            db::TSQLQuery c(&conn);
            c.SQL.Add(sql);
            c.Open();
            return c.IsEmpty() ? 0 : c.Fields(0).AsInteger();
        };

        int adiados = 0;  // coupons whose stock the closing left for a later walk
        for (int n = 0; n < cupons; ++n) {
            // Two products that every till sells: their stock is shared. Half the coupons ring
            // them up in the other order.
            const char* codigos[2] = {"4", "2X3"};
            for (int i = 0; i < 2; ++i) tela->EnfileiraCodigo(codigos[(i + n + caixa) % 2], false);
            for (int voltas = 0; !tela->CdsListaProd.empty(); ++voltas) {
                Exige(voltas < 100, "fila de itens parada");
                tela->TimerItensTimer();
            }
            tela->TimerItens->stop();
            const int id = q->CdsPedidos.FieldByName("ID").AsInteger();
            Exige(id > 0 && valor("select count(*) from pedido_itens where idpedido = " + std::to_string(id)) == 2,
                  "itens do cupom " + std::to_string(n + 1));
            tela->ActFechamentoCupomExecute();
            Exige(valor("select count(*) from pedido where confirmada = 'S' and id = " + std::to_string(id)) == 1,
                  "fechamento do cupom " + std::to_string(n + 1));
            if (valor("select count(*) from estoque_pendente where idpedido = " + std::to_string(id)) > 0) ++adiados;
            std::printf("VENDA %d %d\n", id, valor("select coo from pedido where id = " + std::to_string(id)));
        }
        tela.reset();
        // What was left for later goes before the till closes, for a bounded time.
        int pendentes = 0;
        for (int volta = 0; volta < 200; ++volta) {
            if (q->MovimentaEstoquePendente()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        pendentes = valor("select count(*) from estoque_pendente where caixa = '" + numeroCaixa + "'");
        std::printf("ADIADOS %d\n", adiados);
        std::printf("PENDENTES %d\n", pendentes);

        // What the printer printed, once it has all arrived (nothing left unread in the terminal).
        size_t vistos = 0;
        std::ofstream(pasta + "impresso.txt", std::ios::binary) << testsupport::Recebido(impressora, vistos);
        ecf.Desativar();
        DmProdutos = nullptr;
        produtos.reset();
        DmClientes = nullptr;
        clientes.reset();
        DmPosto = nullptr;
        posto.reset();
        DmQuendor = nullptr;
        q.reset();
        brio.reset();
        ConexaoGlobal = nullptr;
        conn.Close();
    } catch (const std::exception& e) {
        Falha(e.what());
    }
    return 0;
}
